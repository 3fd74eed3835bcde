// Failed writes, failed fsyncs, a full disk and failed reads, injected at every call in turn:
// the workload must stop with an exception, and after the power goes the database reopens
// holding a flushed state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "FaultDisk.h"
#include "ScratchFolder.h"
#include "StorageDriver.h"

namespace brik::test {
namespace {

struct ErrorKind {
    DiskOp op;
    u32 error;
    const char* name;
};

// ZELORA_IO_KIND names a case by its index here.
const ErrorKind kKinds[] = {
    {DiskOp::Write, kWinErrorDiskFull, "disk full on a write"},
    {DiskOp::Write, kWinErrorIo, "failed write"},
    {DiskOp::Sync, kWinErrorIo, "failed fsync"},
    {DiskOp::Length, kWinErrorDiskFull, "disk full on a length change"},
    {DiskOp::Read, kWinErrorIo, "failed read"},
};
constexpr size_t kFirstReadKind = 4;

constexpr u64 kSeed = 4242;
constexpr u32 kSteps = 12;

StorageConfig Config() {
    StorageConfig c;
    c.mode = 4;
    c.segmentSize = 8192;
    return c;
}

// A database with three flushed files, closed.
void Prepare(StorageDriver& db, Workload& w) {
    db.Create(Config());
    w.Populate(3);
    w.Close();
}

void RunWorkload(StorageDriver& db, Workload& w) {
    db.Open();
    for (u32 i = 0; i < kSteps; ++i) w.Step();
    w.Close();
}

u64 CountCalls(const std::string& folder, DiskOp op) {
    FaultDisk disk(folder + "/", kSeed);
    disk.Install();
    StorageDriver db(folder + "/io.zdb");
    Workload w(kSeed, db);
    Prepare(db, w);
    u64 before = disk.get_CallCount(op);
    RunWorkload(db, w);
    return disk.get_CallCount(op) - before;
}

// Injects each error kind of kKinds[first, end) at every call of its kind in turn.
void RunErrorKinds(size_t first, size_t end) {
    ScratchFolder folder;
    const std::string path = folder / "io.zdb";
    // ZELORA_IO_KIND=<index in kKinds> ZELORA_IO_CALL=<n> repeat one case.
    const char* onlyKind = std::getenv("ZELORA_IO_KIND");
    const char* onlyCall = std::getenv("ZELORA_IO_CALL");
    for (size_t k = first; k < end; ++k) {
        const ErrorKind& kind = kKinds[k];
        if (onlyKind && std::strtoul(onlyKind, nullptr, 10) != k) continue;
        const u64 calls = CountCalls(folder.path(), kind.op);
        ASSERT_GT(calls, 0u) << kind.name;
        const char* maxText = std::getenv("ZELORA_CRASH_MAX_FAILURES");
        const u64 maxFailures = maxText ? std::strtoull(maxText, nullptr, 10) : 3;
        u64 failures = 0;
        for (u64 n = 1; n <= calls && failures < maxFailures; ++n) {
            if (onlyCall && std::strtoull(onlyCall, nullptr, 10) != n) continue;
            SCOPED_TRACE(std::string(kind.name) + " at call " + std::to_string(n) + " of " + std::to_string(calls) +
                         "; repeat with ZELORA_IO_KIND=" + std::to_string(k) + " ZELORA_IO_CALL=" + std::to_string(n));
            const int before = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
            FaultDisk disk(folder.path() + "/", kSeed + n);
            disk.Install();
            std::vector<ModelState> acceptable;
            std::map<u64, u16> everNamed;
            {
                StorageDriver db(path);
                Workload w(kSeed, db);
                Prepare(db, w);
                disk.FailOperation(kind.op, n, kind.error);
                bool threw = false;
                try {
                    RunWorkload(db, w);
                } catch (const xException&) {
                    threw = true;
                }
                EXPECT_EQ(disk.get_FailureCount(), 1u);
                EXPECT_TRUE(threw) << "the failure was swallowed: the workload reported success";
                acceptable = w.Acceptable();
                everNamed = w.EverNamed();
                disk.CrashNow();
                db.Abandon();
            }
            disk.Restart();
            StorageDriver db(path);
            try {
                db.Open();
                ModelState seen = Observe(db, everNamed);
                bool matched = false;
                for (const ModelState& s : acceptable) matched = matched || s == seen;
                EXPECT_TRUE(matched) << "not a flushed state: " << Difference(acceptable.front(), seen);
                EXPECT_TRUE(db.Storage()->Diagnose(nullptr, 1));
                db.Close();
            } catch (xException& e) {
                const String message = e.get_ErrorString();
                const char* text = message.getBufferUtf8();
                ADD_FAILURE() << "reopening failed: error " << std::hex << e.get_ErrorCode() << std::dec << " "
                              << (text ? text : "");
            }
            if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() != before)
                ++failures;
        }
    }
}

TEST(CrashSafety, EveryInjectedWriteFsyncOrDiskFullEndsInAnExceptionAndAnIntactDatabase) {
    RunErrorKinds(0, kFirstReadKind);
}

// A failed read while the storage opens must never lead to a header written from memory that
// was never loaded.
TEST(CrashSafety, EveryFailedReadEndsInAnExceptionAndAnIntactDatabase) {
    RunErrorKinds(kFirstReadKind, std::size(kKinds));
}

// A database must not run on without the journal that makes it crash-safe: when the journal
// cannot be made (its first write or fsync fails), the open fails.
TEST(CrashSafety, AJournalThatCannotBeMadeStopsTheOpen) {
    ScratchFolder folder;
    const std::string path = folder / "io.zdb";
    const ErrorKind kinds[] = {{DiskOp::Write, kWinErrorDiskFull, "write"}, {DiskOp::Sync, kWinErrorIo, "fsync"}};
    for (const ErrorKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        FaultDisk disk(folder.path() + "/", kSeed);
        disk.Install();
        StorageDriver db(path);
        Workload w(kSeed, db);
        Prepare(db, w);
        // Opening writes nothing before the journal is made.
        disk.FailOperation(kind.op, 1, kind.error);
        bool threw = false;
        try {
            db.Open();
        } catch (const xException&) {
            threw = true;
        }
        EXPECT_EQ(disk.get_FailureCount(), 1u);
        EXPECT_TRUE(threw || !db.HasJournal()) << "the journal failed and the open said nothing of it";
        EXPECT_TRUE(threw) << "the database opened without a journal";
        db.Abandon();
    }
}

// An open that fails on its first reads must leave the files as they were.
TEST(CrashSafety, AnOpenThatCannotReadChangesNothing) {
    ScratchFolder folder;
    const std::string path = folder / "io.zdb";
    for (u64 n = 1; n <= 6; ++n) {
        SCOPED_TRACE("failed read " + std::to_string(n));
        FaultDisk disk(folder.path() + "/", kSeed);
        disk.Install();
        StorageDriver db(path);
        Workload w(kSeed, db);
        Prepare(db, w);
        std::map<std::string, std::vector<u8>> before;
        for (const std::string& f : disk.ListFiles()) before[f] = disk.CurrentBytes(f);
        disk.FailOperation(DiskOp::Read, n, kWinErrorIo);
        EXPECT_THROW(db.Open(), xException);
        db.Abandon();
        for (const std::string& f : disk.ListFiles()) {
            EXPECT_EQ(before.count(f), 1u) << f << " appeared";
            EXPECT_TRUE(before[f] == disk.CurrentBytes(f)) << f << " changed";
        }
        try {
            db.Open();
            EXPECT_EQ(Difference(w.Current(), Observe(db, w.EverNamed())), "");
            db.Close();
        } catch (xException& e) {
            const String message = e.get_ErrorString();
            const char* text = message.getBufferUtf8();
            ADD_FAILURE() << "the database no longer opens: error " << std::hex << e.get_ErrorCode() << std::dec << " "
                          << (text ? text : "");
        }
    }
}

}  // namespace
}  // namespace brik::test
