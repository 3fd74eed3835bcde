// A failed fsync, short write or length change stops the database's storage: the flush the caller
// retries fails too (a retried fsync on Linux may succeed over writes the kernel dropped), and
// whether the power goes or the database is closed and opened again, it reopens as a flushed
// state or refuses to open with a clear error; never a mix of two states.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CrashLoop.h"
#include "Exceptions/Exceptions.h"
#include "FaultDisk.h"
#include "FileBytes.h"
#include "ScratchFolder.h"
#include "StorageDriver.h"

namespace brik::test {
namespace {

constexpr u32 ERR_OS_FILE = 0x59000;
constexpr u32 ERR_OS_FILE_NOT_ZELORA_DATABASE_ = 0x59509;
constexpr u32 kSteps = 16;
constexpr u64 kSeeds = 16;

struct Case {
    const char* what;
    DiskOp op;
    u32 error;
    bool journalOnly;  // the failing call is on the journal file, else on a volume file
    bool shortWrites;
};

const Case kCases[] = {
    {"journal fsync fails", DiskOp::Sync, kWinErrorIo, true, false},
    {"volume fsync fails", DiskOp::Sync, kWinErrorIo, false, false},
    {"short write", DiskOp::Write, kWinErrorIo, false, true},
    {"length change fails", DiskOp::Length, kWinErrorDiskFull, false, false},
};

StorageConfig ConfigFor(u64 seed) {
    StorageConfig c;
    c.mode = seed % 2 ? 4 : 1;
    c.segmentSize = seed % 3 ? 8192 : 4096;
    return c;
}

std::string Text(xException& e) {
    const String message = e.get_ErrorString();
    const char* text = message.getBufferUtf8();
    return text ? text : "";
}

// The file the failure is aimed at: the journal, or one of the volume files the seed picks.
std::string Target(const FaultDisk& disk, const Case& c, u64 seed) {
    std::vector<std::string> volumes;
    for (const std::string& f : disk.ListFiles()) {
        const bool journal = f.size() > 8 && f.compare(f.size() - 8, 8, "_journal") == 0;
        if (journal && c.journalOnly) return f;
        if (!journal) volumes.push_back(f);
    }
    return c.journalOnly || volumes.empty() ? std::string("_journal") : volumes[seed % volumes.size()];
}

// A flushed database, then steps; the fault is armed after the first flush.
void Start(StorageDriver& db, Workload& w, u64 seed) {
    db.Create(ConfigFor(seed));
    w.Populate(3);
}

u64 CountCalls(const std::string& folder, const Case& c, u64 seed, std::string* target) {
    FaultDisk disk(folder + "/", seed);
    disk.Install();
    StorageDriver db(folder + "/se.zdb");
    Workload w(seed, db);
    Start(db, w, seed);
    *target = Target(disk, c, seed);
    const std::string onFile = c.op == DiskOp::Sync ? *target : std::string();
    disk.CountCallsOn(c.op, onFile);
    for (u32 i = 0; i < kSteps; ++i) w.Step();
    db.Close();
    return disk.get_CallCountOn(c.op, onFile);
}

// One seeded run of a case; `crash` chooses between a power cut and a close and open.
void RunCase(const std::string& folder, const Case& c, u64 seed, bool crash) {
    std::string target;
    const u64 calls = CountCalls(folder, c, seed, &target);
    if (calls == 0) return;
    const u64 nth = 1 + seed * 7 % calls;
    const std::string onFile = c.op == DiskOp::Sync ? target : std::string();
    SCOPED_TRACE(std::string(c.what) + ", seed " + std::to_string(seed) + ", call " + std::to_string(nth) + " on '" +
                 onFile + "', " + (crash ? "power cut" : "close and open"));

    FaultDisk disk(folder + "/", seed);
    disk.Install();
    disk.put_SyncFailure(FaultDisk::SyncFailure::Linux);
    disk.put_ShortWrites(c.shortWrites);
    const std::string path = folder + "/se.zdb";
    std::vector<ModelState> acceptable;
    std::map<u64, u16> everNamed;
    {
        StorageDriver db(path);
        Workload w(seed, db);
        Start(db, w, seed);
        disk.FailOperationOn(c.op, nth, c.error, onFile);
        bool threw = false;
        try {
            for (u32 i = 0; i < kSteps; ++i) w.Step();
            w.Close();
        } catch (const xException&) {
            threw = true;
        }
        ASSERT_EQ(disk.get_FailureCount(), 1u);
        ASSERT_TRUE(threw) << "the failure was swallowed";
        acceptable = w.Acceptable();
        everNamed = w.EverNamed();
        // The caller retries: the storage refuses, naming the file that failed. In a power-cut
        // run the power goes during the retry if the retry writes anything at all.
        if (crash) disk.CrashAtOperation(1 + seed % 24);
        if (db.IsOpen()) {
            xOSFileError* seen = nullptr;
            try {
                db.Flush();
            } catch (xOSFileError& e) {
                seen = &e;
                EXPECT_EQ(e.get_ErrorCode(), ERR_OS_FILE);
                EXPECT_NE(Text(e).find("/se."), std::string::npos) << Text(e);
            }
            EXPECT_NE(seen, nullptr) << "a retried flush succeeded after a lost write";
            EXPECT_THROW(db.Write(kSlotData, EmbeddedName(98, 3, 0), 0, std::vector<u8>(70000, 1)); db.Flush(),
                         xOSFileError);
        }
        if (crash) {
            EXPECT_FALSE(disk.get_Crashed()) << "the stopped storage still wrote";
            if (!disk.get_Crashed()) disk.CrashNow();
            db.Abandon();
        } else if (db.IsOpen()) {
            EXPECT_EQ(ErrorCodeOf([&] { db.Close(); }), ERR_OS_FILE) << "a close that wrote nothing said nothing";
        }
    }
    if (crash) disk.Restart();
    disk.put_ShortWrites(false);

    StorageDriver db(path);
    try {
        db.Open();
    } catch (xException& e) {
        // Refusing is sound when it names the damage clearly.
        EXPECT_EQ(e.get_ErrorCode(), ERR_OS_FILE_NOT_ZELORA_DATABASE_) << Text(e);
        EXPECT_NE(Text(e).find("/se."), std::string::npos) << Text(e);
        return;
    }
    const ModelState seen = Observe(db, everNamed);
    bool matched = false;
    for (const ModelState& s : acceptable) matched = matched || s == seen;
    EXPECT_TRUE(matched) << "not a flushed state: " << Difference(acceptable.front(), seen);
    EXPECT_TRUE(db.Storage()->Diagnose(nullptr, 1));
    // The database works again after the open.
    db.Write(kSlotData, EmbeddedName(99, 3, 0), 0, std::vector<u8>(5000, 0x5A));
    db.Close();
    db.Open();
    EXPECT_EQ(db.ReadAll(kSlotData, EmbeddedName(99, 3, 0)), std::vector<u8>(5000, 0x5A));
    db.Close();
}

TEST(CrashSafety, ALostWriteStopsTheStorageUntilItIsOpenedAgain) {
    ScratchFolder folder;
    for (const Case& c : kCases) {
        CrashLoop loop;
        loop.iterations = kSeeds;
        loop.maxFailures = 1;  // one failing seed of a case says enough
        loop.Run([&](u64 seed) {
            RunCase(folder.path(), c, seed, seed % 2 == 0);
            return true;
        });
    }
}

}  // namespace
}  // namespace brik::test
