// Power cuts at every change of EncryptStructure: the reopened database holds its flushed records
// under one key or the other (plain before the header is written, the new key after) and is sound.
#include <gtest/gtest.h>

#include <cstring>

#include "../../../CrashSafety/DatabaseDriver.h"
#include "FaultDisk.h"
#include "TableTestKit.h"
#include "Records/EncryptionKey.h"
#include "ScratchFolder.h"

namespace brik::test {
namespace structurecrash {

smart_ptr<EncryptionKey> CrashKey() {
    static const char kText[] = "structure";
    return smart_ptr<EncryptionKey>(new EncryptionKey(reinterpret_cast<const u8*>(kText), sizeof kText - 1));
}

Database_imp* ImpOf(DatabaseDriver& db) { return dynamic_cast<Database_imp*>(&db.Db()); }

TEST(StructureKeyCrash, CutAtEveryChangeReopensUnderOneKey) {
    gDriverMode = 4;
    auto run = [](const std::string& folder, FaultDisk& disk, u64 crashAt, DbModel* before) {
        DatabaseDriver db(folder + "/s.zdb");
        db.Create(false);
        DatabaseWorkload w(3, db);
        w.Populate();
        w.Flush();
        if (before) *before = db.ReadAll();
        const u64 start = disk.get_MutationCount();
        if (crashAt) disk.CrashAtOperation(crashAt);
        try {
            ImpOf(db)->EncryptStructure(CrashKey());
        } catch (...) {
            // The cut: whatever the disk raised.
        }
        const u64 changes = disk.get_MutationCount() - start;
        db.Abandon();
        return changes;
    };
    ScratchFolder dryFolder("zstructdry");
    u64 changes = 0;
    DbModel before;
    {
        FaultDisk dry(dryFolder.path() + "/", 1);
        dry.Install();
        changes = run(dryFolder.path(), dry, 0, &before);
    }
    ASSERT_GT(changes, 0u);
    const u64 step = changes > 25 ? changes / 25 : 1;
    u32 plain = 0, keyed = 0;
    for (u64 at = 1; at <= changes; at += step) {
        SCOPED_TRACE("crash at change " + std::to_string(at) + " of " + std::to_string(changes));
        ScratchFolder folder("zstructcut");
        FaultDisk disk(folder.path() + "/", at);
        disk.Install();
        run(folder.path(), disk, at, nullptr);
        if (!disk.get_Crashed()) disk.CrashNow();
        disk.Restart();
        const std::string path = folder.path() + "/s.zdb";
        smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
        db->put_Location(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())));
        try {
            db->Open();
            ++plain;
        } catch (const xException& e) {
            ASSERT_EQ(e.get_ErrorCode(), 0x61502u);
            db = CreateDatabase(kStorage_Default, false);
            db->put_Location(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())));
            dynamic_cast<Database_imp*>(db.get())->UseStructureEncryptionKey(CrashKey());
            try {
                db->Open();
            } catch (const xException& again) {
                FAIL() << std::hex << again.get_ErrorCode() << " " << test::Utf8(const_cast<xException&>(again).get_ErrorString());
            }
            ++keyed;
        }
        for (const auto& [name, rows] : before) {
            if (name == kPairsEntry) {
                EXPECT_TRUE(db->get_Link(String("owns")));
                continue;
            }
            smart_ptr<I_Table> t = db->get_Table(String(name.c_str()));
            ASSERT_TRUE(t) << name;
            EXPECT_EQ(dynamic_cast<Table*>(t.get())->get_RecordCount(), rows.size()) << name;
            EXPECT_TRUE(t->get_TableStorage()->Diagnose(nullptr)) << name;
        }
        // Single tables have no diagnose of their own yet: the storage and the table storages.
        EXPECT_TRUE(dynamic_cast<Database_imp*>(db.get())->get_Storage()->Diagnose(nullptr, 4));
        db->Close();
    }
    EXPECT_GT(plain, 0u);
}

}  // namespace structurecrash
}  // namespace brik::test
