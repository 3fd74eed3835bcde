// The backup on a simulated disk: the chunks of the copy, a crash at every disk call of a backup
// and a failing write, each leaving the source database as it was.
#include <gtest/gtest.h>

#include "BackupKit.h"
#include "CrashLoop.h"
#include "FaultDisk.h"

namespace brik::backuptest {

using test::FaultDisk;

namespace {

class BackupFaultTest : public BackupSuite {};

std::vector<u8> Pattern(size_t size) {
    std::vector<u8> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<u8>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

TEST_F(BackupFaultTest, CopyGoesInChunksOfAHundredThousandBytes) {
    struct Case {
        size_t size;
        u64 writes;
    };
    // 100,000 in one write and 100,001 in two pin the chunk size; 250,000 is 100,000 + 100,000 +
    // 50,000.
    const Case cases[] = {{0, 0}, {1, 1}, {100000, 1}, {100001, 2}, {200000, 2}, {200001, 3}, {250000, 3}};
    test::ScratchFolder folder("zbackupchunks", test::ScratchFolder::Where::Disk);
    FaultDisk disk(folder.path(), 1);
    disk.Install();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string from = folder.path() + "/from" + std::to_string(n);
        const std::string to = folder.path() + "/to" + std::to_string(n++);
        disk.PutFile(from, Pattern(c.size));
        smart_ptr<I_File> source(CreateFile(from.c_str()));
        source->Open();
        smart_ptr<I_File> target(CreateFile(to.c_str()));
        target->Create();
        disk.CountCallsOn(test::DiskOp::Write, to);
        internal::CopyFileBytes(*source, *target);
        EXPECT_EQ(disk.get_CallCountOn(test::DiskOp::Write, to), c.writes);
        target->Close();
        source->Close();
        EXPECT_EQ(disk.CurrentBytes(to), Pattern(c.size));
    }
    disk.Uninstall();
}

// A database of mode 4 on the disk, closed; what its rows are.
struct Source {
    std::string path;
    std::map<REC_ID, std::pair<i32, std::string>> rows;
    std::map<std::string, std::vector<u8>> bytes;
};

Source MakeSource(FaultDisk& disk, const std::string& folder) {
    Source s;
    s.path = folder + "/src.zdb";
    smart_ptr<I_Database> db = MakeDatabase(s.path, 4, 60);
    s.rows = Rows(db);
    db->Close();
    for (const char* name : {"src.zdb", "src.dat", "src.blb"})
        s.bytes[name] = disk.CurrentBytes(folder + "/" + name);
    return s;
}

// The source opens with its rows and a sound storage.
void ExpectSourceIntact(const Source& s) {
    smart_ptr<I_Database> db = DatabaseAt(s.path);
    db->Open();
    EXPECT_EQ(Rows(db), s.rows);
    EXPECT_TRUE(dbdisk::Imp(db)->get_Storage()->Diagnose(nullptr, 4));
    db->Close();
}

void RunBackup(const Source& s, bool open, FaultDisk* disk, u64 crashAt) {
    smart_ptr<I_Database> db = DatabaseAt(s.path);
    if (open) db->Open();
    if (crashAt) disk->CrashAtOperation(crashAt);
    Backup(db.get(), "");
    try {
        if (db->get_IsOpen()) db->Close();
    } catch (...) {
    }
}

TEST_F(BackupFaultTest, CrashAtAnyCallOfABackupLeavesTheSourceUntouched) {
    for (bool open : {false, true}) {
        SCOPED_TRACE(open ? "open" : "closed");
        // How many disk calls a whole backup makes.
        u64 calls = 0;
        {
            test::ScratchFolder folder("zbackupcrash", test::ScratchFolder::Where::Disk);
            FaultDisk disk(folder.path(), 1);
            disk.Install();
            const Source s = MakeSource(disk, folder.path());
            smart_ptr<I_Database> db = DatabaseAt(s.path);
            if (open) db->Open();
            const u64 before = disk.get_MutationCount();
            Backup(db.get(), "");
            calls = disk.get_MutationCount() - before;
            if (open) db->Close();
            disk.Uninstall();
        }
        ASSERT_GE(calls, 6u) << "three files made and written at least";
        test::CrashLoop loop;
        loop.iterations = calls;
        EXPECT_EQ(loop.Run([&](u64 seed) {
            test::ScratchFolder folder("zbackupcrash", test::ScratchFolder::Where::Disk);
            FaultDisk disk(folder.path(), seed);
            disk.Install();
            const Source s = MakeSource(disk, folder.path());
            RunBackup(s, open, &disk, seed);
            const bool crashed = disk.get_Crashed();
            disk.Restart();
            if (!open) {
                for (const auto& [name, bytes] : s.bytes)
                    EXPECT_EQ(disk.CurrentBytes(folder.path() + "/" + name), bytes) << name;
            }
            ExpectSourceIntact(s);
            disk.Uninstall();
            return crashed;
        }), 0u);
    }
}

TEST_F(BackupFaultTest, FailingWriteReachesTheCallerAndTheSourceGoesOn) {
    for (bool open : {false, true}) {
        SCOPED_TRACE(open ? "open" : "closed");
        test::ScratchFolder folder("zbackupfail", test::ScratchFolder::Where::Disk);
        FaultDisk disk(folder.path(), 3);
        disk.Install();
        const Source s = MakeSource(disk, folder.path());
        smart_ptr<I_Database> db = DatabaseAt(s.path);
        if (open) db->Open();
        // The second file of the backup fails on its first write.
        const std::string second = "Backup/" + std::string(kMarchFolder) + "/src.dat";
        disk.FailOperationOn(test::DiskOp::Write, 1, test::kWinErrorDiskFull, second);
        DatabaseBackuper backuper(db.get(), String());
        backuper.put_Clock(&FixedClock);
        const std::string failing = folder.path() + "/Backup/" + kMarchFolder + "/src.dat";
        try {
            backuper.Execute();
            ADD_FAILURE() << "a failed write went unreported";
        } catch (xException& e) {
            EXPECT_EQ(e.get_ErrorCode(), test::kWinErrorDiskFull);
            EXPECT_NE(test::MessageOf(e).find(failing), std::string::npos) << test::MessageOf(e);
        }
        EXPECT_EQ(disk.get_FailureCount(), 1u);
        const std::string made = folder.path() + "/Backup/" + kMarchFolder;
        // The first file stayed whole; the source takes writes again at once.
        EXPECT_EQ(disk.CurrentBytes(made + "/src.zdb"), open ? disk.CurrentBytes(s.path) : s.bytes.at("src.zdb"));
        if (open) {
            AddRows(db, 500, 2);
            db->Close();
        }
        auto expected = s;
        if (open) {
            smart_ptr<I_Database> again = DatabaseAt(s.path);
            again->Open();
            expected.rows = Rows(again);
            again->Close();
            EXPECT_EQ(expected.rows.size(), s.rows.size() + 2);
        }
        ExpectSourceIntact(expected);
        disk.Uninstall();
    }
}

// A closed database whose last flush was cut short is left with its journal: the backup takes
// it along, so the copy opens to the same flushed state as the source.
TEST_F(BackupFaultTest, ClosedDatabaseLeftWithAJournalBacksUpToTheStateTheSourceOpensTo) {
    // How many disk calls adding the rows and the flush make.
    u64 calls = 0;
    {
        test::ScratchFolder folder("zbackupjournal", test::ScratchFolder::Where::Disk);
        FaultDisk disk(folder.path(), 1);
        disk.Install();
        smart_ptr<I_Database> db = MakeDatabase(folder.path() + "/j.zdb", 4, 40);
        const u64 before = disk.get_MutationCount();
        AddRows(db, 100, 40);
        calls = disk.get_MutationCount() - before;
        db->Close();
        disk.Uninstall();
    }
    u64 journals = 0;
    test::CrashLoop loop;
    loop.iterations = calls;
    EXPECT_EQ(loop.Run([&](u64 seed) {
        test::ScratchFolder folder("zbackupjournal", test::ScratchFolder::Where::Disk);
        FaultDisk disk(folder.path(), seed);
        disk.put_CrashStyle(FaultDisk::CrashStyle::KeepAll);
        disk.Install();
        const std::string path = folder.path() + "/j.zdb";
        {
            smart_ptr<I_Database> db = MakeDatabase(path, 4, 40);
            disk.CrashAtOperation(seed);
            AddRows(db, 100, 40);
            try {
                db->Close();
            } catch (...) {
            }
        }
        disk.Restart();
        smart_ptr<I_Database> closed = DatabaseAt(path);
        Backup(closed.get(), "");
        const std::string copyPath = folder.path() + "/Backup/" + kMarchFolder + "/j.zdb";
        if (disk.FileExists(copyPath + "_journal")) ++journals;
        smart_ptr<I_Database> copy = DatabaseAt(copyPath);
        copy->Open();
        const auto copied = Rows(copy);
        EXPECT_TRUE(dbdisk::Imp(copy)->get_Storage()->Diagnose(nullptr, 4));
        copy->Close();
        smart_ptr<I_Database> source = DatabaseAt(path);
        source->Open();
        EXPECT_EQ(copied, Rows(source));
        source->Close();
        disk.Uninstall();
        return true;
    }), 0u);
    EXPECT_GT(journals, 0u) << "no crash left a journal: the test proves nothing";
}

}  // namespace
}  // namespace brik::backuptest
