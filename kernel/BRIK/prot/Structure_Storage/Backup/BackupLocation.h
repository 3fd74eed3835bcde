// Where a backup of a database goes.
#pragma once

#include <ctime>
#include <string>

#include "Files/I_Location.h"

namespace brik {

// The subfolder of this moment in the folder ("yyyymmdd_hhmmss/", local time), made when missing.
smart_ptr<I_Location> CreateBackupLocation(smart_ptr<I_Location> folder);
// The same for the given moment (its local time).
smart_ptr<I_Location> CreateBackupLocationAt(smart_ptr<I_Location> folder, std::time_t when);

// The subfolder name for a broken-down local time.
std::string BackupFolderName(const std::tm& when);

}  // namespace brik
