// The backuper on real databases: where a backup lands, which volume files it copies for each
// mode, open and closed databases, the refusals (missing folder, missing files, a target that
// exists) and a backup that opens as the same database.
#include <gtest/gtest.h>

#include "BackupKit.h"
#include "Deadline.h"
#include "Locks/GlobalEngineLocker.h"
#include "Structure/Fields/ZField_Blob.h"
#include "LowLevel/Volume/VolumeOnFile/VolumeOnFile.h"

namespace brik::backuptest {

using test::ErrorCodeOf;

namespace {

std::string Slashless(std::string path) {
    while (!path.empty() && path.back() == '/') path.pop_back();
    return path;
}

class DatabaseBackuperTest : public BackupSuite {};

TEST_F(DatabaseBackuperTest, WithoutFolderPathLandsInBackupFolderBesideTheDatabaseUnderOwnNames) {
    test::ScratchFolder folder("zbackup");
    smart_ptr<I_Database> db = MakeDatabase(folder.path() + "/shop.zdb", 4, 20);
    Backup(db.get(), "");
    const std::string made = folder.path() + "/Backup/" + kMarchFolder;
    ASSERT_TRUE(std::filesystem::is_directory(made));
    EXPECT_EQ(FileNames(made), (std::set<std::string>{"shop.zdb", "shop.dat", "shop.blb"}));
    // The database is flushed and untouched since: each copy equals its source byte for byte.
    for (const char* name : {"shop.zdb", "shop.dat", "shop.blb"})
        EXPECT_EQ(test::ReadAll(made + "/" + name), test::ReadAll(folder.path() + "/" + name)) << name;
    db->Close();
}

TEST_F(DatabaseBackuperTest, EachModeCopiesItsMainDataAndBlobFilesNeverTheIndexFile) {
    struct Case {
        u16 mode;
        std::set<std::string> files;
    };
    const Case cases[] = {
        {1, {"m.zdb"}},          {2, {"m.zdb", "m.dat"}}, {3, {"m.zdb", "m.dat"}},
        {4, {"m.zdb", "m.dat", "m.blb"}}, {5, {"m.zdb"}}, {6, {"m.zdb", "m.blb"}},
        {7, {"m.zdb", "m.blb"}}, {8, {"m.zdb", "m.dat", "m.blb"}},
    };
    for (const Case& c : cases) {
        for (bool open : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "mode " << c.mode << (open ? " open" : " closed"));
            test::ScratchFolder folder("zbackup");
            smart_ptr<I_Database> db = MakeDatabase(folder.path() + "/m.zdb", c.mode, 5);
            if (!open) db->Close();
            Backup(db.get(), folder.path());
            EXPECT_EQ(FileNames(folder.path() + "/" + kMarchFolder), c.files);
            if (open) db->Close();
        }
    }
}

TEST_F(DatabaseBackuperTest, ClosedDatabaseInFolderWithDotsFindsItsFiles) {
    test::ScratchFolder scratch("zbackup");
    const std::string folder = scratch.path() + "/v1.2.data";
    std::filesystem::create_directory(folder);
    smart_ptr<I_Database> db = MakeDatabase(folder + "/a.zdb", 4, 30);
    db->Close();
    std::filesystem::create_directory(scratch.path() + "/out");
    // The folder as the server hands it: a location, used as it is.
    DatabaseBackuper backuper(db.get(), dbdisk::DiskAt(scratch.path() + "/out/"));
    backuper.put_Clock(&FixedClock);
    backuper.Execute();
    const std::string made = scratch.path() + "/out/" + kMarchFolder;
    EXPECT_EQ(Slashless(test::Utf8(backuper.get_BackupLocation()->get_Path())), made);
    for (const char* name : {"a.zdb", "a.dat", "a.blb"})
        EXPECT_EQ(test::ReadAll(made + "/" + name), test::ReadAll(folder + "/" + name)) << name;
    EXPECT_FALSE(test::Exists(made + "/a.ind"));
}

// A closed database's mode, read from its main file, says which files must be there.
TEST_F(DatabaseBackuperTest, ClosedDatabaseMissingFileOfItsModeIsNamedAndOthersAreNotLookedFor) {
    struct Case {
        u16 mode;
        const char* removed;  // nullptr: none
        const char* stray;    // a file the mode lacks, put beside the database
        u32 code;             // 0: the backup succeeds
        std::set<std::string> files;
    };
    const Case cases[] = {
        {4, "c.blb", nullptr, ERR_OS_FILE_NOT_FOUND, {}},
        {4, "c.dat", nullptr, ERR_OS_FILE_NOT_FOUND, {}},
        {4, "c.zdb", nullptr, ERR_OS_FILE_NOT_FOUND, {}},
        {5, nullptr, "c.dat", 0, {"c.zdb"}},
        {2, nullptr, "c.blb", 0, {"c.zdb", "c.dat"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " " << (c.removed ? c.removed : c.stray));
        test::ScratchFolder folder("zbackup");
        smart_ptr<I_Database> db = MakeDatabase(folder.path() + "/c.zdb", c.mode, 3);
        db->Close();
        if (c.removed) std::filesystem::remove(folder.path() + "/" + c.removed);
        if (c.stray) test::WriteAll(folder.path() + "/" + c.stray, {1, 2, 3});
        std::filesystem::create_directory(folder.path() + "/out");
        DatabaseBackuper backuper(db.get(), String((folder.path() + "/out").c_str()));
        backuper.put_Clock(&FixedClock);
        if (c.code) {
            try {
                backuper.Execute();
                ADD_FAILURE() << "a missing file was skipped";
            } catch (xException& e) {
                EXPECT_EQ(e.get_ErrorCode(), c.code);
                EXPECT_EQ(test::Utf8(e.get_Param(1)), folder.path() + "/" + c.removed);
            }
            EXPECT_TRUE(std::filesystem::is_empty(folder.path() + "/out")) << "nothing is made";
        } else {
            backuper.Execute();
            EXPECT_EQ(FileNames(folder.path() + "/out/" + kMarchFolder), c.files);
        }
    }
}

TEST_F(DatabaseBackuperTest, DatabaseInMemoryIsRefusedAndNothingIsMade) {
    test::ScratchFolder folder("zbackup");
    smart_ptr<I_Database> db = DatabaseAt(folder.path() + "/r.zdb", 4, 32768, kStorage_RAM);
    db->Create();
    db->CreateTable(String("t"), kTblPermanent, kStorage_Default, 0)->CreateField(String("n"), 8, 0, nullptr);
    std::filesystem::create_directory(folder.path() + "/out");
    DatabaseBackuper backuper(db.get(), String((folder.path() + "/out").c_str()));
    EXPECT_EQ(ErrorCodeOf([&] { backuper.Execute(); }), 0x99000u);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path() + "/out"));
    db->Close();
}

TEST_F(DatabaseBackuperTest, WithoutDatabaseOrItsLocationNothingIsMade) {
    EXPECT_EQ(ErrorCodeOf([] { DatabaseBackuper backuper(nullptr, String()); }), 0x99000u);
    test::ScratchFolder folder("zbackup");
    smart_ptr<I_Database> nowhere = CreateDatabase(kStorage_Default, false);
    for (const std::string& path : {std::string(), folder.path()}) {
        SCOPED_TRACE(path);
        DatabaseBackuper backuper(nowhere.get(), String(path.c_str()));
        EXPECT_EQ(ErrorCodeOf([&] { backuper.Execute(); }), ERR_DB_LOCATION);
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST_F(DatabaseBackuperTest, MissingFolderPathRaisesAndCreatesNothing) {
    test::ScratchFolder folder("zbackup");
    smart_ptr<I_Database> db = MakeDatabase(folder.path() + "/f.zdb", 4, 3);
    for (bool open : {true, false}) {
        SCOPED_TRACE(open ? "open" : "closed");
        if (!open) db->Close();
        const std::string missing = folder.path() + "/nowhere";
        DatabaseBackuper backuper(db.get(), String(missing.c_str()));
        try {
            backuper.Execute();
            ADD_FAILURE() << "backed up into a missing folder";
        } catch (xException& e) {
            EXPECT_EQ(e.get_ErrorCode(), ERR_OS_FILE_NOT_FOUND);
            EXPECT_EQ(test::Utf8(e.get_Param(1)), missing);
            EXPECT_EQ(test::MessageOf(e), "File \"" + missing + "\" does not exist.");
        }
        EXPECT_FALSE(std::filesystem::exists(missing));
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            EXPECT_FALSE(entry.is_directory()) << entry.path();
    }
}

// Two backups in the same second share their subfolder: the second must not touch the first's
// files, whichever of its targets already exists.
TEST_F(DatabaseBackuperTest, ExistingTargetIsRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* existing;  // nullptr: a whole earlier backup
    };
    const Case cases[] = {{nullptr}, {"o.zdb"}, {"o.blb"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.existing ? c.existing : "earlier backup");
        test::ScratchFolder folder("zbackup");
        smart_ptr<I_Database> db = MakeDatabase(folder.path() + "/o.zdb", 4, 10);
        const std::string made = folder.path() + "/Backup/" + kMarchFolder;
        std::map<std::string, std::vector<u8>> before;
        if (c.existing) {
            std::filesystem::create_directories(made);
            test::WriteAll(made + "/" + c.existing, {7, 7, 7});
        } else {
            Backup(db.get(), "");
            AddRows(db, 100, 5);
        }
        before = dbdisk::FolderBytes(made);
        const std::string expectedName = made + "/" + (c.existing ? c.existing : "o.zdb");
        brik::testing::RunWithDeadline("a refused backup, then a write", [&] {
            DatabaseBackuper backuper(db.get(), String());
            backuper.put_Clock(&FixedClock);
            try {
                backuper.Execute();
                ADD_FAILURE() << "an existing backup file was overwritten";
            } catch (xException& e) {
                EXPECT_EQ(e.get_ErrorCode(), ERR_OS_FILE_NAME_NOT_UNIQUE);
                EXPECT_EQ(test::Utf8(e.get_Param(1)), expectedName);
                EXPECT_EQ(test::MessageOf(e), "File \"" + expectedName + "\" already exists.");
            }
            // The failed backup gave its reader locks back: this thread writes while it lives.
            AddRows(db, 200, 3);
        });
        EXPECT_EQ(dbdisk::FolderBytes(made), before);
        db->Close();
    }
}

// Table "b" of the one-file database: BLOBs on both sides of a segment's 256 bytes and of several
// segments, and object pointers into "t".
struct BlobRow {
    std::string bytes;
    bool null = false;
    REC_ID pointer = 0;
    bool operator==(const BlobRow& o) const { return bytes == o.bytes && null == o.null && pointer == o.pointer; }
};

std::map<REC_ID, BlobRow> BlobRows(const smart_ptr<I_Database>& db) {
    std::map<REC_ID, BlobRow> rows;
    Table* b = AsTable(db->get_Table(String("b")));
    for (REC_ID r = 1; r <= b->get_TableStorage()->get_PhysicalRecordCount(); ++r) {
        if (!b->get_TableStorage()->get_RecordExists(r)) continue;
        b->put_RecID(r);
        BlobRow row;
        auto* blob = dynamic_cast<ZBlob*>(FieldAt(b, 1));
        row.null = blob->get_IsNull();
        row.bytes.assign(blob->get_DataSize(), '\0');
        if (!row.bytes.empty()) blob->ReadData(row.bytes.data(), static_cast<u32>(row.bytes.size()));
        Field_Imp* p = FieldAt(b, 2);
        row.pointer = p->get_IsNull() ? 0 : p->get_Value()->get_ULong();
        rows[r] = row;
    }
    return rows;
}

TEST_F(DatabaseBackuperTest, BackupOfOneFileDatabaseOpensAsTheSameDatabase) {
    test::ScratchFolder folder("zbackup");
    smart_ptr<I_Database> db = MakeDatabase(folder.path() + "/one.zdb", 1, 400);
    Table* t = AsTable(db->get_Table(String("t")));
    for (REC_ID r = 2; r <= 400; r += 3) t->DeleteRecord(r);
    smart_ptr<I_Table> bt = db->CreateTable(String("b"), kTblPermanent, kStorage_Default, 0);
    CreateBLOBField(bt, String("blob"), 256, kFldNullable);
    CreateObjectPtr(bt, String("p"), db->get_Table(String("t")), kOnDelete_SetNull, kFldNullable, String("b_t"));
    Table* b = AsTable(bt);
    const u32 sizes[] = {0, 1, 255, 256, 257, 5000, 70000};
    for (u32 i = 0; i < 21; ++i) {
        b->SetBlank(kForAdd);
        const u32 size = sizes[i % 7];
        std::string bytes(size, '\0');
        for (u32 k = 0; k < size; ++k) bytes[k] = static_cast<char>((k * 13 + i) & 0xFF);
        if (size) dynamic_cast<ZBlob*>(FieldAt(b, 1))->WriteData(bytes.data(), size);
        else FieldAt(b, 1)->put_IsNull(true, kForAdd);
        if (i % 4) FieldAt(b, 2)->get_Value(kForAdd)->put_ULong(3 * i + 1);
        else FieldAt(b, 2)->put_IsNull(true, kForAdd);
        b->AddRecord();
    }
    db->Flush();
    const auto rows = Rows(db);
    const auto blobs = BlobRows(db);
    Backup(db.get(), "");
    db->Close();
    EXPECT_EQ(FileNames(folder.path() + "/Backup/" + kMarchFolder), std::set<std::string>{"one.zdb"});

    smart_ptr<I_Database> copy = DatabaseAt(folder.path() + "/Backup/" + kMarchFolder + "/one.zdb");
    copy->Open();
    EXPECT_EQ(rows.size(), 400u - 133u);
    EXPECT_EQ(Rows(copy), rows);
    EXPECT_EQ(blobs.size(), 21u);
    EXPECT_EQ(BlobRows(copy), blobs);
    EXPECT_TRUE(dbdisk::Imp(copy)->get_Storage()->Diagnose(nullptr, 4));
    for (const char* name : {"t", "b"})
        EXPECT_TRUE(AsTable(copy->get_Table(String(name)))->get_TableStorage()->Diagnose(nullptr)) << name;
    copy->Close();
}

// The caller may be inside a write of the volume (its writer, holding the table, list and file
// locks, taken in the volume's lock order): the reader lock then only counts. Once Execute returns the
// volumes take writes again, on this thread while the backuper still lives, and on others.
TEST_F(DatabaseBackuperTest, WriterThreadBacksUpAndWritesGoOnAfterExecute) {
    test::ScratchFolder folder("zbackup");
    smart_ptr<I_Database> db = MakeDatabase(folder.path() + "/w.zdb", 4, 10);
    auto* main = dynamic_cast<VolumeOnFile*>(dbdisk::Imp(db)->get_Storage()->get_Volume(kSlotDescription).get());
    ASSERT_NE(main, nullptr);
    brik::testing::RunWithDeadline("backup by the volume's writer, then writes", [&] {
        DatabaseBackuper backuper(db.get(), String());
        backuper.put_Clock(&FixedClock);
        {
            GlobalEngineLocker engine;
            ExclusiveGuard table(main->TableLock());
            ExclusiveGuard list(main->ListLock());
            ExclusiveGuard writer(main->FileLock());
            backuper.Execute();
        }
        AddRows(db, 100, 5);
    });
    brik::testing::RunWithDeadline("a writer on another thread", [&] { ExclusiveGuard other(main->FileLock()); });
    EXPECT_EQ(Rows(db).size(), 15u);
    EXPECT_EQ(FileNames(folder.path() + "/Backup/" + kMarchFolder), (std::set<std::string>{"w.zdb", "w.dat", "w.blb"}));
    db->Close();
}

}  // namespace
}  // namespace brik::backuptest
