#include "Structure_Storage/Backup/BackupLocation.h"

#include <cstdio>

#include "Files/Location.h"

namespace brik {

std::string BackupFolderName(const std::tm& when) {
    char name[64];
    std::snprintf(name, sizeof name, "%.4d%.2d%.2d%c%.2d%.2d%.2d/", when.tm_year + 1900, when.tm_mon + 1,
                  when.tm_mday, '_', when.tm_hour, when.tm_min, when.tm_sec);
    return name;
}

smart_ptr<I_Location> CreateBackupLocation(smart_ptr<I_Location> folder) {
    return CreateBackupLocationAt(folder, std::time(nullptr));
}

smart_ptr<I_Location> CreateBackupLocationAt(smart_ptr<I_Location> folder, std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    return PrepareFolder(folder, BackupFolderName(local).c_str());
}

}  // namespace brik
