// The database's life cycle on disk: create, open, flush, close and delete with the rollback
// journal; the properties around the journal; a failed flush and a failed open.
#include <gtest/gtest.h>

#include "BlockEncryptor/Encryptor.h"
#include "FaultDisk.h"
#include "OnDiskKit.h"
#include "ScratchFolder.h"
#include "TableTestKit.h"

namespace brik::dbdisk {

using test::ErrorCodeOf;

namespace {

std::string JournalOf(const std::string& folder, const char* name) {
    return folder + "/" + name + "_journal";
}

smart_ptr<I_Table> LongTable(const smart_ptr<I_Database>& db, const char* name) {
    smart_ptr<I_Table> table = db->CreateTable(String(name), kTblPermanent, kStorage_Default, 0);
    table->CreateField(String("n"), 8, 0, nullptr);
    return table;
}

}  // namespace

TEST(DatabaseLifeCycle, CreateWithoutLocationIsRefused) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    try {
        db->Create();
        FAIL() << "created without a location";
    } catch (xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), ERR_DB_LOCATION);
        EXPECT_EQ(test::MessageOf(e), "DB location is wrong.");
    }
    EXPECT_FALSE(db->get_IsOpen());
}

TEST(DatabaseLifeCycle, SegmentSizesFollowTheMode) {
    struct Case {
        u16 mode;
        u32 asked;
        u32 main;
        u32 others;
    };
    const Case cases[] = {{2, 32768, 4096, 32768}, {1, 1000, 4096, 4096}, {4, 8192, 4096, 8192}, {5, 1000, 4096, 4096}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        test::ScratchFolder folder("zdblife");
        smart_ptr<I_Database> db = DatabaseAt(folder.path() + "/s.zdb", c.mode, c.asked);
        db->Create();
        I_DatabaseStorage* storage = Imp(db)->get_Storage();
        EXPECT_EQ(storage->get_Volume(kSlotDescription)->get_SegmentSize(), c.main);
        for (u16 slot = kSlotData; slot < kSlotTemporary; ++slot) {
            if (storage->get_Volume(slot) == storage->get_Volume(kSlotDescription)) continue;
            EXPECT_EQ(storage->get_Volume(slot)->get_SegmentSize(), c.others) << "slot " << slot;
        }
        db->Close();
    }
}

TEST(DatabaseLifeCycle, NewDatabaseHasTheNineBuiltInTypesAndNoUserObjects) {
    test::ScratchFolder folder("zdblife");
    smart_ptr<I_Database> db = DatabaseAt(folder.path() + "/t.zdb");
    db->Create();
    const char* names[] = {"Integer", "UInteger", "Real", "String", "Date", "Time", "DateTime", "Binary", "Money"};
    ASSERT_EQ(db->get_TypeCount(), 9u);
    for (u16 i = 1; i <= 9; ++i) {
        smart_ptr<I_Type> type = db->get_Type(i);
        ASSERT_TRUE(type);
        EXPECT_EQ(type->get_ID(), i);
        EXPECT_EQ(test::Utf8(type->get_TypeName()), names[i - 1]);
    }
    EXPECT_EQ(db->get_TableCount(), 0u);
    EXPECT_EQ(db->get_LinkCount(), 0u);
    const String first = Imp(db)->get_UUID();
    EXPECT_EQ(first.length(), 36);
    const u32 firstTableID = Imp(db)->PeekNextTableID(false);
    LongTable(db, "t");
    db->Close();
    // Created again on the same object: a new identity, counters back at their start.
    db->Create();
    EXPECT_NE(Imp(db)->get_UUID(), first);
    EXPECT_EQ(Imp(db)->PeekNextTableID(false), firstTableID);
    EXPECT_EQ(db->get_TableCount(), 0u);
    db->Close();
}

TEST(DatabaseLifeCycle, CleanCloseLeavesNoJournalAndThrowOutLeavesNoFile) {
    test::ScratchFolder folder("zdblife");
    const std::string path = folder.path() + "/c.zdb";
    smart_ptr<I_Database> db = DatabaseAt(path);
    db->Create();
    EXPECT_TRUE(db->get_Journaled());
    EXPECT_TRUE(test::Exists(JournalOf(folder.path(), "c.zdb")));
    EXPECT_FALSE(db->CheckRollback()) << "an open database answers false";
    db->Close();
    EXPECT_FALSE(test::Exists(JournalOf(folder.path(), "c.zdb")));
    EXPECT_FALSE(db->CheckRollback());
    EXPECT_FALSE(FolderBytes(folder.path()).empty());
    db->ThrowOut();
    EXPECT_TRUE(FolderBytes(folder.path()).empty());
    EXPECT_FALSE(db->get_Exists());
}

TEST(DatabaseLifeCycle, RamDatabaseKeepsNoJournal) {
    test::ScratchFolder folder("zdblife");
    smart_ptr<I_Database> db = DatabaseAt(folder.path() + "/r.zdb", 4, 32768, kStorage_RAM);
    db->Create();
    EXPECT_FALSE(db->get_Journaled());
    EXPECT_FALSE(test::Exists(JournalOf(folder.path(), "r.zdb")));
    db->Close();
}

// Writable again after read-only: guarded by a new journal, unless journalling was turned off.
TEST(DatabaseLifeCycle, ReadOnlyOffStartsAJournalUnlessSwitchedOff) {
    test::ScratchFolder folder("zdblife");
    smart_ptr<I_Database> db = DatabaseAt(folder.path() + "/ro.zdb");
    db->Create();
    db->put_IsReadOnly(true);
    EXPECT_TRUE(db->get_IsReadOnly());
    EXPECT_FALSE(db->get_Journaled());
    db->put_IsReadOnly(false);
    EXPECT_FALSE(db->get_IsReadOnly());
    EXPECT_TRUE(db->get_Journaled());

    db->put_Journaled(false);
    EXPECT_FALSE(db->get_Journaled());
    db->put_IsReadOnly(true);
    db->put_IsReadOnly(false);
    EXPECT_FALSE(db->get_Journaled()) << "journalling stays off as asked";
    db->put_Journaled(true);
    EXPECT_TRUE(db->get_Journaled());
    db->Close();
}

TEST(DatabaseLifeCycle, JournalFolderMustBeAnExistingFolder) {
    test::ScratchFolder folder("zdblife");
    smart_ptr<I_Database> db = DatabaseAt(folder.path() + "/j.zdb");
    EXPECT_EQ(ErrorCodeOf([&] { db->put_JournalFolder(DiskAt(folder.path() + "/missing")); }), ERR_OS_FOLDER_NOT_FOUND);
    EXPECT_FALSE(db->get_JournalFolder());
    test::ScratchFolder journals("zdbjournals");
    db->put_JournalFolder(DiskAt(journals.path()));
    db->Create();
    EXPECT_TRUE(test::Exists(JournalOf(journals.path(), "j.zdb")));
    EXPECT_FALSE(test::Exists(JournalOf(folder.path(), "j.zdb")));
    db->Close();
}

TEST(DatabaseLifeCycle, ModeIsIgnoredWhileOpen) {
    test::ScratchFolder folder("zdblife");
    smart_ptr<I_Database> db = DatabaseAt(folder.path() + "/m.zdb", 2);
    db->Create();
    db->put_Mode(4);
    EXPECT_EQ(db->get_Mode(), 2u);
    db->Close();
}

TEST(DatabaseTablesOnDisk, GeneratedAndRefusedNames) {
    test::ScratchFolder folder("zdblife");
    smart_ptr<I_Database> db = DatabaseAt(folder.path() + "/n.zdb");
    db->Create();
    // The system tables take the first ids.
    for (char c = 'a'; Imp(db)->PeekNextTableID(false) < 4; ++c) LongTable(db, std::string(1, c).c_str());
    LongTable(db, "table_5");
    ASSERT_EQ(Imp(db)->PeekNextTableID(false), 5u);
    smart_ptr<I_Table> unnamed = db->CreateTable(String(), kTblPermanent, kStorage_Default, 0);
    EXPECT_EQ(test::Utf8(unnamed->get_Name()), "table_55");

    const std::string longest(128, 'x');
    EXPECT_TRUE(db->CreateTable(String(longest.c_str()), kTblPermanent, kStorage_Default, 0));
    const std::string tooLong(129, 'y');
    EXPECT_EQ(ErrorCodeOf([&] { db->CreateTable(String(tooLong.c_str()), kTblPermanent, kStorage_Default, 0); }),
              ERR_TABLE_BAD_NAME);
    EXPECT_EQ(ErrorCodeOf([&] { db->CreateTable(String("-x"), kTblPermanent, kStorage_Default, 0); }),
              ERR_TABLE_BAD_NAME);
    const u32 count = db->get_TableCount();
    EXPECT_EQ(ErrorCodeOf([&] { db->CreateTable(String("a"), kTblPermanent, kStorage_Default, 0); }),
              ERR_TABLE_NAME_NOT_UNIQUE);
    EXPECT_EQ(db->get_TableCount(), count) << "a refused table is not registered";

    // A permanent table asked for in memory is temporary.
    smart_ptr<I_Table> ram = db->CreateTable(String("inram"), kTblPermanent, kStorage_RAM, 0);
    EXPECT_TRUE(ram->get_IsTemporary());
    EXPECT_EQ(ram->get_ID(), 0xFFFFFFFFu);

    db->DropTable(unnamed);
    EXPECT_FALSE(db->get_Table(String("table_55")));
    db->Close();
}

// After a failed fsync nothing more is flushed or changed; the close writes nothing and keeps
// the journal, and the reopen rolls back to exactly the last flushed files.
TEST(DatabaseFailedFlush, RetriedFlushRaisesAndTheReopenRollsBack) {
    test::ScratchFolder folder("zdbflush");
    const std::string path = folder.path() + "/f.zdb";
    test::FaultDisk disk(folder.path() + "/", 7);
    disk.put_SyncFailure(test::FaultDisk::SyncFailure::Linux);
    disk.Install();
    {
        smart_ptr<I_Database> db = DatabaseAt(path);
        db->Create();
        Table* table = AsTable(LongTable(db, "t"));
        for (i32 i = 1; i <= 50; ++i) AddLongs(table, {i});
        db->Flush();
        for (i32 i = 51; i <= 400; ++i) AddLongs(table, {i});
        disk.FailOperation(test::DiskOp::Sync, 1, 1117);
        EXPECT_NE(ErrorCodeOf([&] { db->Flush(); }), 0u);
        EXPECT_NE(ErrorCodeOf([&] { db->Flush(); }), 0u) << "a retried flush must not succeed";
        EXPECT_NE(ErrorCodeOf([&] { AddLongs(table, {999}); }), 0u) << "changes are refused";
        EXPECT_NE(ErrorCodeOf([&] { db->Close(); }), 0u);
        EXPECT_FALSE(db->get_IsOpen());
        EXPECT_TRUE(db->CheckRollback());
    }
    smart_ptr<I_Database> db = DatabaseAt(path);
    db->Open();
    EXPECT_TRUE(Imp(db)->get_RolledBack());
    Table* table = AsTable(db->get_Table(String("t")));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->get_RecordCount(), 50u);
    for (REC_ID r = 1; r <= 50; ++r) EXPECT_EQ(LongAt(table, r, 1), static_cast<i32>(r));
    db->Close();
    disk.Uninstall();
}

// An open that fails writes nothing: every file stays as it was, no journal is left behind.
TEST(DatabaseFailedOpen, WrongStructureKeyLeavesEveryFileAsItWas) {
    test::ScratchFolder folder("zdbopen");
    const std::string path = folder.path() + "/k.zdb";
    const u8 bytes[] = {9, 8, 7, 6, 5, 4, 3, 2};
    smart_ptr<EncryptionKey> key(new EncryptionKey(bytes, sizeof bytes));
    smart_ptr<I_Encryptor> enc(CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kEncrypt));
    {
        smart_ptr<I_Database> db = DatabaseAt(path);
        db->Create();
        Table* table = AsTable(LongTable(db, "t"));
        for (i32 i = 1; i <= 20; ++i) AddLongs(table, {i});
        auto* storage = dynamic_cast<DbStorage*>(Imp(db)->get_Storage());
        storage->Header().put_StructureEncryption(enc.get());
        storage->Header().MarkDirty();
        db->Close();
    }
    const auto before = FolderBytes(folder.path());
    smart_ptr<I_Database> db = DatabaseAt(path);
    EXPECT_EQ(ErrorCodeOf([&] { db->Open(); }), ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
    EXPECT_FALSE(db->get_IsOpen());
    const auto after = FolderBytes(folder.path());
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [name, content] : before) EXPECT_TRUE(after.count(name) && after.at(name) == content) << name;
}

}  // namespace brik::dbdisk
