// Simulated power cuts at random instants of a workload on a database's storage and journal:
// after every crash the reopened database must hold exactly a flushed state.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CrashLoop.h"
#include "Exceptions/Exceptions.h"
#include "FaultDisk.h"
#include "ScratchFolder.h"
#include "Start/KernelStart.h"
#include "StorageDriver.h"

namespace brik::test {
namespace {

StorageConfig ConfigFor(u64 seed) {
    static const u16 kModes[] = {4, 1, 2, 8};
    static const u32 kSegments[] = {4096, 8192, 32768};
    std::mt19937_64 r(seed ^ 0x5bd1e995u);
    StorageConfig c;
    c.mode = kModes[r() % 4];
    c.segmentSize = kSegments[r() % 3];
    c.foreignByteOrder = r() % 4 == 0;
    return c;
}

constexpr u32 kSteps = 30;

// One seed in eight writes up to 400 KB at a time: more than the 1 MB page cache holds between
// flushes, so dirty pages of journalled volumes are evicted.
constexpr u32 kBigWrite = 400000;
bool IsBig(u64 seed) { return seed % 8 == 0; }

std::string Describe(u64 seed, const StorageConfig& c, u64 crashAt) {
    return "seed " + std::to_string(seed) + " (mode " + std::to_string(c.mode) + ", segment " +
           std::to_string(c.segmentSize) + (c.foreignByteOrder ? ", foreign order" : "") +
           (IsBig(seed) ? ", big writes" : "") + ", crash at change " +
           std::to_string(crashAt) + "); repeat with ZELORA_CRASH_SEED=" + std::to_string(seed);
}

// The workload's state-changing disk calls after its first flush, when nothing crashes.
u64 CountChanges(const std::string& folder, u64 seed, const StorageConfig& config) {
    FaultDisk disk(folder + "/", seed);
    disk.Install();
    StorageDriver db(folder + "/db.zdb");
    db.Create(config);
    Workload w(seed, db);
    if (IsBig(seed)) w.put_MaxWrite(kBigWrite);
    w.Populate(3);
    u64 start = disk.get_MutationCount();
    for (u32 i = 0; i < kSteps; ++i) w.Step();
    db.Close();
    return disk.get_MutationCount() - start;
}

// One seeded crash (and for some seeds a second one during the recovery); answers false on failure.
bool RunCrash(const std::string& folder, u64 seed) {
    const StorageConfig config = ConfigFor(seed);
    const u64 changes = CountChanges(folder, seed, config);
    std::mt19937_64 pick(seed * 0x9E3779B97F4A7C15ull + 1);
    const u64 crashAt = 1 + pick() % (changes + 1);
    const std::string what = Describe(seed, config, crashAt);
    SCOPED_TRACE(what);

    FaultDisk disk(folder + "/", seed);
    disk.Install();
    const std::string path = folder + "/db.zdb";
    std::vector<ModelState> acceptable;
    std::map<u64, u16> everNamed;
    {
        StorageDriver db(path);
        db.Create(config);
        Workload w(seed, db);
        if (IsBig(seed)) w.put_MaxWrite(kBigWrite);
        w.Populate(3);
        w.WatchCrashes(&disk);
        disk.CrashAtOperation(crashAt);
        for (u32 i = 0; i < kSteps && !disk.get_Crashed(); ++i) w.Step();
        if (!disk.get_Crashed()) disk.CrashNow();
        acceptable = w.Acceptable();
        everNamed = w.EverNamed();
        db.Abandon();
    }
    disk.Restart();

    // A crash while the recovery itself runs must not harm either.
    if (pick() % 4 == 0) {
        disk.CrashAtOperation(1 + pick() % 40);
        {
            StorageDriver db(path);
            try {
                db.Open();
            } catch (const xException&) {
                // Crashed part-way: the run is gone anyway.
            }
            if (!disk.get_Crashed()) disk.CrashNow();
        }
        disk.Restart();
    }

    StorageDriver db(path);
    try {
        const bool restored = db.Open();
        if (std::getenv("ZELORA_CRASH_TRACE")) std::fprintf(stderr, "reopened, %s\n", restored ? "played back" : "no playback");
    } catch (xException& e) {
        const String message = e.get_ErrorString();
        const char* text = message.getBufferUtf8();
        ADD_FAILURE() << "reopening after the crash failed: error " << std::hex << e.get_ErrorCode() << std::dec
                      << " " << (text ? text : "");
        return false;
    }
    ModelState seen = Observe(db, everNamed);
    bool matched = false;
    for (const ModelState& s : acceptable) matched = matched || s == seen;
    if (!matched) {
        std::string detail = Difference(acceptable[0], seen);
        if (acceptable.size() > 1) detail += " | against the state being flushed: " + Difference(acceptable[1], seen);
        ADD_FAILURE() << "the reopened database is not a flushed state: " << detail;
        return false;
    }
    EXPECT_TRUE(db.Storage()->Diagnose(nullptr, 1));

    // The recovered database keeps working: one more change survives a clean close.
    db.Write(kSlotData, EmbeddedName(99, 3, 0), 0, std::vector<u8>(5000, 0x5A));
    db.Close();
    db.Open();
    if (db.ReadAll(kSlotData, EmbeddedName(99, 3, 0)) != std::vector<u8>(5000, 0x5A)) {
        ADD_FAILURE() << "a change after the recovery did not survive a clean close";
        return false;
    }
    db.Close();
    return true;
}

// The baseline the crash checks rest on: with no crash, a clean close keeps every change, and
// the power going off after it loses nothing.
TEST(CrashSafety, CleanCloseKeepsEverything) {
    ScratchFolder folder;
    for (u64 seed = 1; seed <= 8; ++seed) {
        const StorageConfig config = ConfigFor(seed);
        SCOPED_TRACE(Describe(seed, config, 0));
        FaultDisk disk(folder.path() + "/", seed);
        disk.Install();
        ModelState expected;
        std::map<u64, u16> everNamed;
        {
            StorageDriver db(folder.path() + "/db.zdb");
            db.Create(config);
            Workload w(seed, db);
            if (IsBig(seed)) w.put_MaxWrite(kBigWrite);
            w.Populate(3);
            for (u32 i = 0; i < kSteps; ++i) w.Step();
            db.Close();
            expected = w.Current();
            everNamed = w.EverNamed();
        }
        disk.Restart();
        StorageDriver db(folder.path() + "/db.zdb");
        ASSERT_FALSE(db.Open()) << "a cleanly closed database needs no playback";
        ModelState seen = Observe(db, everNamed);
        EXPECT_EQ(Difference(expected, seen), "");
        db.Close();
        EXPECT_FALSE(disk.FileExists(folder.path() + "/db.zdb_journal")) << "a clean close leaves no journal";
    }
}

// Deleting the file of the table's last record after a flush, then losing power with every
// unsynced write kept: the playback must bring the file back.
TEST(CrashSafety, ADeletedFileComesBackAfterACrash) {
    ScratchFolder folder;
    const u64 keep = EmbeddedName(100, 3, 0);
    const u64 gone = EmbeddedName(101, 3, 0);
    for (u16 mode : {u16{4}, u16{1}}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        FaultDisk disk(folder.path() + "/", 1);
        disk.Install();
        disk.put_CrashStyle(FaultDisk::CrashStyle::KeepAll);
        const std::vector<u8> a(5000, 0x11), b(7000, 0x22);
        {
            StorageDriver db(folder / "db.zdb");
            StorageConfig config;
            config.mode = mode;
            db.Create(config);
            db.Write(kSlotData, keep, 0, a);
            db.Write(kSlotData, gone, 0, b);
            db.Flush();
            db.Delete(kSlotData, gone);
            disk.CrashNow();
            db.Abandon();
        }
        disk.Restart();
        StorageDriver db(folder / "db.zdb");
        db.Open();
        EXPECT_EQ(db.ReadAll(kSlotData, keep), a);
        const bool back = db.Exists(kSlotData, gone);
        EXPECT_TRUE(back) << "the deleted file did not come back";
        if (back) {
            EXPECT_EQ(db.ReadAll(kSlotData, gone), b);
        }
        db.Close();
    }
}

// Shrinking the file at the volume's end after a flush gives its segments back to the file
// system; after a crash the playback must bring back their flushed contents too.
TEST(CrashSafety, ATruncatedFileComesBackAfterACrash) {
    ScratchFolder folder;
    const u64 name = EmbeddedName(100, 3, 0);
    std::vector<u8> bytes(100000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<u8>(i / 512 + 1);
    for (u32 segment : {4096u, 32768u}) {
        for (FaultDisk::CrashStyle style : {FaultDisk::CrashStyle::KeepAll, FaultDisk::CrashStyle::DropAll}) {
            SCOPED_TRACE("segment " + std::to_string(segment) + ", unsynced writes " +
                         (style == FaultDisk::CrashStyle::KeepAll ? "kept" : "lost"));
            FaultDisk disk(folder.path() + "/", 1);
            disk.Install();
            disk.put_CrashStyle(style);
            {
                StorageDriver db(folder / "db.zdb");
                StorageConfig config;
                config.segmentSize = segment;
                db.Create(config);
                db.Write(kSlotData, name, 0, bytes);
                db.Flush();
                db.Truncate(kSlotData, name, 100);
                db.Flush();  // the cut itself is durable; this flush completes
                db.Truncate(kSlotData, name, 10);
                db.Write(kSlotData, name, 10, std::vector<u8>(50000, 0xEE));
                disk.CrashNow();
                db.Abandon();
            }
            disk.Restart();
            StorageDriver db(folder / "db.zdb");
            db.Open();
            const ModelState expected{{name, ModelFile{kSlotData, std::vector<u8>(bytes.begin(), bytes.begin() + 100)}}};
            const ModelState seen{{name, ModelFile{kSlotData, db.ReadAll(kSlotData, name)}}};
            EXPECT_EQ(Difference(expected, seen), "");
            db.Close();
        }
    }
}

TEST(CrashSafety, EveryCrashLeavesAFlushedState) {
    ScratchFolder folder;
    CrashLoop loop;
    loop.scalable = true;
    loop.Run([&](u64 seed) { return RunCrash(folder.path(), seed); });
}

// Without the kernel's page caches (kernel not started) embedded files write straight to their
// volume: the old images must still reach the journal first.
TEST(CrashSafety, AStorageWithoutPageCachesIsCrashSafe) {
    struct KernelPause {
        KernelPause() { ZeloraShutDown(); }
        ~KernelPause() { ZeloraInit(1048576); }
    } pause;
    ScratchFolder folder;
    CrashLoop loop;
    loop.iterations = 300;
    loop.maxFailures = 3;
    loop.Run([&](u64 seed) { return RunCrash(folder.path(), seed); });
}

}  // namespace
}  // namespace brik::test
