#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "Files/BackupHooks.h"
#include "Files/Location.h"
#include "Structure_Storage/Backup/BackupLocation.h"
#include "Start/KernelStart.h"
#include "ScratchFolder.h"

namespace brik {
namespace {

TEST(BackupLocation, FolderNameIsPaddedLocalTimeWithUnderscoreAndSlash) {
    std::tm when{};
    when.tm_year = 2025 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 5;
    when.tm_hour = 14;
    when.tm_min = 7;
    when.tm_sec = 9;
    EXPECT_EQ(BackupFolderName(when), "20250305_140709/");
    when.tm_year = 999 - 1900;
    when.tm_mon = 11;
    when.tm_mday = 31;
    when.tm_hour = 23;
    when.tm_min = 59;
    when.tm_sec = 59;
    EXPECT_EQ(BackupFolderName(when), "09991231_235959/");
}

TEST(BackupLocation, MakesTheSubfolderOnDisk) {
    test::ScratchFolder scratch("zbackup", test::ScratchFolder::Where::Disk);
    const std::filesystem::path root = scratch.path();
    smart_ptr<I_Location> folder(CreateDiskLocation((root.string() + "/").c_str()));
    smart_ptr<I_Location> made = CreateBackupLocation(folder);
    ASSERT_TRUE(made);
    EXPECT_TRUE(std::filesystem::is_directory(std::u16string(made->get_Path().c_str())));
    int subfolders = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        EXPECT_TRUE(entry.is_directory());
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.size(), 15u);
        EXPECT_EQ(name[8], '_');
        ++subfolders;
    }
    EXPECT_EQ(subfolders, 1);
}

TEST(BackupLocation, KernelStartInstallsBothHooks) {
    ZeloraShutDown();
    ZeloraInit(524288);
    EXPECT_EQ(zsql::gCreateBackupLocation, &CreateBackupLocation);
    ASSERT_NE(zsql::gServerBackupLocation, nullptr);
    EXPECT_FALSE(zsql::gServerBackupLocation().has_value()) << "no client handler outside the server";
    ZeloraShutDown();
}

}  // namespace
}  // namespace brik
