// The database's side of the format upgrade: the header marked 800 on disk at the end of a
// conversion, and a conversion that cannot run leaving the files as they were.
#include <gtest/gtest.h>

#include <cstring>

#include "FileBytes.h"
#include "Structure/Database/Convert/DatabaseUpgradeSteps.h"
#include "Structure_Storage/DbStorage/DbStorage.h"
#include "UpkeepKit.h"

namespace brik::upkeeptest {

namespace {

u16 DiskVersion(const std::string& path) {
    const std::vector<u8> bytes = test::ReadAll(path);
    u16 version = 0;
    std::memcpy(&version, &bytes.at(1024 + 6), 2);
    return version;
}

class DatabaseUpgradeTest : public UpkeepTest {
  protected:
    // Files that say they were written by that version.
    void OpenAsVersion(u16 version) {
        OpenFiles();
        auto* storage = dynamic_cast<DbStorage*>(db()->get_Storage());
        storage->Header().put_FormatVersion(version);
        storage->Header().MarkDirty();
        storage->get_Volume(kSlotDescription)->FlushHeader();
        storage->Flush();
        ASSERT_EQ(DiskVersion(Path()), version);
    }
    DatabaseUpgradeSteps Steps() {
        return DatabaseUpgradeSteps(
            *db(), [] { gCalls.push_back("load"); }, [this] { db()->get_Storage()->Flush(); });
    }
};

TEST_F(DatabaseUpgradeTest, ConvertedFilesEndAtTheCurrentVersion) {
    OpenAsVersion(700);
    DatabaseUpgradeSteps steps = Steps();
    EXPECT_TRUE(RunFormatUpgrade(700, false, steps));
    EXPECT_EQ(gCalls, (std::vector<std::string>{"load"}));
    EXPECT_EQ(DiskVersion(Path()), 800u);
}

TEST_F(DatabaseUpgradeTest, CurrentFilesAreOnlyLoaded) {
    OpenAsVersion(800);
    const std::vector<u8> before = test::ReadAll(Path());
    DatabaseUpgradeSteps steps = Steps();
    EXPECT_FALSE(RunFormatUpgrade(800, false, steps));
    EXPECT_EQ(gCalls, (std::vector<std::string>{"load"}));
    EXPECT_EQ(test::ReadAll(Path()), before);
}

// The volumes of versions up to 591 cannot be read yet: the open fails with the files untouched.
TEST_F(DatabaseUpgradeTest, UnavailableConversionLeavesFilesAsBefore) {
    OpenAsVersion(560);
    const std::vector<u8> before = test::ReadAll(Path());
    DatabaseUpgradeSteps steps = Steps();
    EXPECT_THROW(RunFormatUpgrade(560, false, steps), xFeatureError);
    db()->get_Storage()->Flush();
    EXPECT_EQ(test::ReadAll(Path()), before);
    EXPECT_EQ(DiskVersion(Path()), 560u);
}

}  // namespace

}  // namespace brik::upkeeptest
