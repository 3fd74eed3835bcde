// Compact, defragment, repair, the storage's file codes and the database dumps.
#include <gtest/gtest.h>

#include <cstdio>
#include "UpkeepKit.h"

namespace brik::upkeeptest {

namespace {

using Calls = std::vector<std::string>;

TEST_F(UpkeepTest, CompactWalksTablesLinksKeyValuesInListOrder) {
    OpenFiles();
    db()->Compact();
    EXPECT_EQ(gCalls, (Calls{"compact:t1", "compact:tmp", "compact:t2", "compact:l1", "compact:ltmp", "compact:k1",
                             "compact:k2"}));
}

TEST_F(UpkeepTest, DefragmentLeavesKeyValuesAlone) {
    OpenFiles();
    db()->Defragment();
    EXPECT_EQ(gCalls, (Calls{"defragment:t1", "defragment:tmp", "defragment:t2", "defragment:l1", "defragment:ltmp"}));
}

TEST_F(UpkeepTest, RepairRepairsEveryTableOfSoundStorage) {
    OpenFiles();
    db()->Repair();
    EXPECT_EQ(gCalls, (Calls{"repair:t1", "repair:tmp", "repair:t2"}));
}

TEST_F(UpkeepTest, DumpOtherThanXmlMakesNoFile) {
    OpenFiles();
    const std::string target = mFolder / "dump.sql";
    smart_ptr<I_Location> location(CreateDiskLocation(target.c_str()));
    db()->Dump(location.get(), 1, 2, false, 0, "UTF-8");
    EXPECT_FALSE(std::filesystem::exists(target));
    // The XML database dumper is not built: the file is made and closed, the call reports it.
    try {
        db()->Dump(location.get(), 2, 2, false, 0, "UTF-8");
        FAIL() << "no error";
    } catch (const xFeatureError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
    }
}

TEST_F(UpkeepTest, LoadDumpWithResultAlwaysRefuses) {
    try {
        db()->LoadDump(nullptr, nullptr, nullptr);
        FAIL() << "no error";
    } catch (const xFeatureError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
        EXPECT_EQ(Narrow(e.get_Param(1)), "LoadDump for XML dump.");
    }
}

// Triggers are off while loading and on again afterwards, also after a failure; a database
// without a location takes the one given.
TEST_F(UpkeepTest, LoadDumpSwitchesTriggersAndGivesLocation) {
    smart_ptr<I_Database> bare = CreateDatabase(kStorage_Default, false);
    smart_ptr<KitTrigger> trigger(new KitTrigger);
    Imp(bare)->AddTrigger(trigger.get());
    const std::string dump = mFolder / "dump.xml";
    std::FILE* made = std::fopen(dump.c_str(), "w");
    ASSERT_TRUE(made);
    std::fclose(made);
    smart_ptr<I_Location> dumpAt(CreateDiskLocation(dump.c_str()));
    smart_ptr<I_Location> dbAt(CreateDiskLocation((mFolder / "loaded").c_str()));
    struct Case {
        u8 type;
        bool fails;
    };
    for (Case c : {Case{1, false}, Case{2, true}}) {
        SCOPED_TRACE(c.type);
        gCalls.clear();
        if (c.fails) EXPECT_THROW(Imp(bare)->LoadDump(dumpAt.get(), dbAt.get(), c.type, "UTF-8"), xFeatureError);
        else Imp(bare)->LoadDump(dumpAt.get(), dbAt.get(), c.type, "UTF-8");
        EXPECT_EQ(gCalls, (Calls{"triggers off", "triggers on"}));
        EXPECT_TRUE(trigger->mEnabled);
        ASSERT_TRUE(Imp(bare)->get_Storage()->get_Location());
        EXPECT_EQ(Narrow(Imp(bare)->get_Storage()->get_Location()->get_Path()), mFolder / "loaded");
    }
}

}  // namespace

}  // namespace brik::upkeeptest
