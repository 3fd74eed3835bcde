// Power cuts and I/O errors at database level: after every simulated crash the reopened database
// holds exactly a flushed state (schema, records, links) and checks sound; a crash inside Create
// leaves a file Open refuses or a complete empty database. Modes 1-8 and both byte orders.
#include <gtest/gtest.h>

#include <algorithm>

#include "CrashSeeds.h"
#include "DatabaseDriver.h"
#include "FaultDisk.h"
#include "FileBytes.h"
#include "ScratchFolder.h"

namespace brik::test {
namespace dbcrash {

constexpr u32 kSteps = 12;

void SetUpRun(u64 seed) { gDriverMode = static_cast<u16>(1 + seed % 8); }
bool ForeignFor(u64 seed) { return (seed / 8) % 2 == 1; }

void RunDatabaseCrash(const std::string& folder, u64 seed) {
    SetUpRun(seed);
    FaultDisk disk(folder + "/", seed);
    const auto crash =
        RunUntilCrash<DatabaseDriver, DatabaseWorkload>(disk, folder, {seed, 11, ForeignFor(seed), kSteps, "c.zdb"});
    SCOPED_TRACE(crash.where + ", mode " + std::to_string(gDriverMode));
    DatabaseDriver db(folder + "/c.zdb");
    if (!ReopenAfterCrash(db)) return;
    EXPECT_TRUE(db.Diagnose());
    const DbModel seen = db.ReadAll();
    const bool matched = std::find(crash.acceptable.begin(), crash.acceptable.end(), seen) != crash.acceptable.end();
    EXPECT_TRUE(matched) << "the reopened database holds " << seen.size() << " tables, not a flushed state";
    db.Close();
}

// A few hundred seeds by default, fewer in sanitized builds; ZELORA_CRASH_ITERATIONS sets any count
// (`make soak`).
#if defined(__SANITIZE_ADDRESS__)
constexpr u64 kCrashSeeds = 150;
#else
constexpr u64 kCrashSeeds = 400;
#endif

TEST(DatabaseCrash, EveryCrashReopensToExactlyAFlushedState) {
    RunSeeds("zdbcrash", kCrashSeeds, [](const std::string& folder, u64 seed) { RunDatabaseCrash(folder, seed); });
}

// An index volume of its own (mode 4) is journalled like the data: a power cut at any change of
// a flush that rewrites many index pages, torn writes included, reopens sound to one of the two
// states.
TEST(DatabaseCrash, OwnIndexVolumeSurvivesACutAtEveryChangeOfAFlush) {
    gDriverMode = 4;
    auto run = [](const std::string& folder, FaultDisk& disk, u64 crashAt, DbModel* before, DbModel* after) {
        DatabaseDriver db(folder + "/i.zdb");
        db.Create(false);
        DatabaseWorkload w(5, db);
        w.Populate();
        for (int i = 0; i < 6; ++i) w.Step();
        w.Flush();
        if (before) *before = w.LastAttempt();
        // Every key of both start tables changes: their index pages are rewritten.
        for (const char* table : {"parent", "child"}) {
            const DbModel model = db.ReadAll();
            for (const auto& [r, row] : model.at(table)) {
                DbRow changed = row;
                changed.k = row.k + 100000;
                db.Change(table, r, changed);
            }
        }
        if (after) *after = db.ReadAll();
        const u64 start = disk.get_MutationCount();
        if (crashAt) disk.CrashAtOperation(crashAt);
        db.Flush();
        const u64 changes = disk.get_MutationCount() - start;
        db.Abandon();
        return changes;
    };
    test::ScratchFolder dryFolder("zdbidxdry");
    u64 changes = 0;
    DbModel before, after;
    {
        FaultDisk dry(dryFolder.path() + "/", 1);
        dry.Install();
        changes = run(dryFolder.path(), dry, 0, &before, &after);
    }
    ASSERT_GT(changes, 0u);
    const u64 step = changes > 30 ? changes / 30 : 1;
    for (u64 at = 1; at <= changes; at += step) {
        SCOPED_TRACE("crash at change " + std::to_string(at) + " of " + std::to_string(changes));
        test::ScratchFolder folder("zdbidx");
        FaultDisk disk(folder.path() + "/", at);
        disk.Install();
        run(folder.path(), disk, at, nullptr, nullptr);
        if (!disk.get_Crashed()) disk.CrashNow();
        disk.Restart();
        DatabaseDriver db(folder.path() + "/i.zdb");
        ASSERT_NO_THROW(db.Open());
        EXPECT_TRUE(db.Diagnose());
        const DbModel seen = db.ReadAll();
        EXPECT_TRUE(seen == before || seen == after);
        db.Close();
    }
}

// A crash while the files of a new database are made: Open refuses what is left with an error,
// or finds a complete empty database.
TEST(DatabaseCrash, CrashInsideCreateLeavesNothingHalfMade) {
    RunSeeds("zdbcrashcreate", 200, [](const std::string& folder, u64 seed) {
        SetUpRun(seed);
        const std::string path = folder + "/n.zdb";
        u64 changes = 0;
        {
            FaultDisk dry(folder + "/", seed);
            dry.Install();
            DatabaseDriver db(path);
            db.Create(ForeignFor(seed));
            db.Close();
            changes = dry.get_MutationCount();
        }
        FaultDisk disk(folder + "/", seed);
        disk.Install();
        disk.CrashAtOperation(1 + seed * 7919 % changes);
        {
            DatabaseDriver db(path);
            try {
                db.Create(ForeignFor(seed));
            } catch (xException&) {
            }
            if (!disk.get_Crashed()) disk.CrashNow();
            db.Abandon();
        }
        disk.Restart();
        DatabaseDriver db(path);
        try {
            db.Open();
        } catch (xException&) {
            EXPECT_FALSE(db.File()) << "a refused open leaves the database closed";
            return;
        }
        ASSERT_TRUE(db.File());
        EXPECT_EQ(db.Db().get_TableCount(), 0u);
        EXPECT_EQ(db.Db().get_TypeCount(), 9u);
        EXPECT_TRUE(db.Diagnose());
        db.Close();
    });
}

// An I/O error injected at a call of the workload ends in an exception; the reopened database
// holds a flushed state.
TEST(DatabaseIoErrors, AnInjectedErrorEndsInAFlushedState) {
    CrashLoop loop;
    loop.iterations = 120;
    loop.scalable = true;
    loop.maxFailures = 2;
    loop.Run([](u64 seed) {
        ScratchFolder folder("zdbioerr");
        SetUpRun(seed);
        const DiskOp ops[] = {DiskOp::Write, DiskOp::Sync, DiskOp::Length};
        const DiskOp op = ops[seed % 3];
        FaultDisk disk(folder.path() + "/", seed);
        disk.put_SyncFailure(FaultDisk::SyncFailure::Linux);
        disk.Install();
        std::vector<DbModel> acceptable;
        {
            DatabaseDriver db(folder.path() + "/e.zdb");
            db.Create(ForeignFor(seed));
            DatabaseWorkload w(seed, db);
            w.Populate();
            acceptable = w.Acceptable();
            disk.FailOperation(op, 1 + seed % 40, seed % 2 ? 1117 : 112);
            bool failed = false;
            try {
                for (u32 i = 0; i < kSteps; ++i) {
                    w.Step();
                    acceptable = w.Acceptable();
                }
                w.Flush();
                acceptable = w.Acceptable();
                db.Close();
            } catch (xException&) {
                failed = true;
            }
            acceptable.push_back(w.LastAttempt());
            if (disk.get_FailureCount() == 0) return true;  // the call was never reached
            EXPECT_TRUE(failed) << "seed " << seed << ": the failure was swallowed";
            db.Abandon();
        }
        disk.ClearFaults();
        DatabaseDriver db(folder.path() + "/e.zdb");
        db.Open();
        EXPECT_TRUE(db.Diagnose());
        const DbModel seen = db.ReadAll();
        const bool matched = std::find(acceptable.begin(), acceptable.end(), seen) != acceptable.end();
        EXPECT_TRUE(matched) << "seed " << seed << ": not a flushed state";
        db.Close();
        return true;
    });
}

}  // namespace dbcrash
}  // namespace brik::test
