// Simulated power cuts while a file of bits of a database changes: after every crash the reopened
// file must hold exactly a flushed state, header values and bits alike.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "../LogicalFile/CrashDatabase.h"
#include "Exceptions/Exceptions.h"
#include "FaultDisk.h"
#include "FileOfBits/FileOfBits.h"
#include "CrashLoop.h"
#include "ScratchFolder.h"
#include "Start/KernelStart.h"

namespace brik::test {
namespace {

constexpr u64 kName = 0x000A000300000051ull;
constexpr u16 kHeader = 8;

class Database : public CrashDatabase<FileOfBits> {
  public:
    explicit Database(std::string path)
        : CrashDatabase(
              std::move(path), kName,
              [](smart_ptr<I_File> file) { return smart_ptr<FileOfBits>(new FileOfBits(std::move(file), kHeader)); },
              [](FileOfBits& bits) { bits.FillBy(0, kHeader, 0); }) {}

    FileOfBits* Bits() const { return File(); }
};

// The model: the header's two counters and the bytes of the bit area.
struct State {
    u32 changes = 0;
    u32 stamp = 0;
    std::vector<u8> area;
    bool operator==(const State&) const = default;
};

State Observe(FileOfBits* f) {
    State s;
    s.changes = f->Read_ulong(0);
    s.stamp = f->Read_ulong(4);
    s.area.resize(static_cast<size_t>(f->get_BitAreaLength()));
    if (!s.area.empty()) f->Read(reinterpret_cast<char*>(s.area.data()), kHeader, static_cast<u32>(s.area.size()));
    return s;
}

// The bit area spans more pages than the cache holds, so pages are evicted (and their old
// images journaled) between flushes.
constexpr u32 kMaxBit = 8u * 1536u * 1024u;

// Bits set and cleared all over the area, bit counts cut and grown, header values rewritten.
class Workload : public FlushedStates<State> {
  public:
    Workload(u64 seed, Database& db) : mRng(seed), mDb(db) {}

    void Populate() {
        for (int i = 0; i < 50; ++i) PutBit();
        Flush();
    }

    void Step() {
        const u32 op = static_cast<u32>(mRng() % 12);
        if (op == 0) {
            Flush();
        } else if (op == 1) {
            const u32 n = static_cast<u32>(mRng() % kMaxBit);
            const bool v = mRng() % 2 != 0;
            mDb.Bits()->put_BitCount(n, v);
            BitCount(n, v);
            Touch();
        } else {
            PutBit();
        }
    }

  private:
    void BitCount(u32 n, bool v) {
        const size_t bytes = n == 0 ? 0 : (n - 1) / 8 + 1;
        const size_t old = mState.area.size();
        if (bytes <= old) {
            mState.area.resize(bytes);
            return;
        }
        mState.area.resize(bytes, v ? 0xFF : 0x00);
        if (v && n % 8 != 0) mState.area.back() = static_cast<u8>((1u << (n % 8)) - 1);
    }

    void PutBit() {
        const u32 n = 1 + static_cast<u32>(mRng() % kMaxBit);
        const bool v = mRng() % 3 != 0;
        mDb.Bits()->put_Bit(n, v);
        const size_t index = (n - 1) / 8;
        if (mState.area.size() <= index) mState.area.resize(index + 1, 0);
        const u8 mask = static_cast<u8>(1u << ((n - 1) % 8));
        mState.area[index] = v ? static_cast<u8>(mState.area[index] | mask) : static_cast<u8>(mState.area[index] & ~mask);
        Touch();
    }

    void Touch() {
        ++mState.changes;
        mState.stamp = static_cast<u32>(mRng());
        mDb.Bits()->Write_ulong(0, mState.changes);
        mDb.Bits()->Write_ulong(4, mState.stamp);
    }

    void Flush() {
        Flushed([this] { mDb.Flush(); }, mState);
    }

    std::mt19937_64 mRng;
    Database& mDb;
    State mState;
};

constexpr u32 kSteps = 30;

void RunCrash(const std::string& folder, u64 seed) {
    FaultDisk disk(folder + "/", seed);
    const auto crash = RunUntilCrash<Database, Workload>(disk, folder, {seed, 11, seed % 2 == 0, kSteps, "bits.zdb"});
    SCOPED_TRACE(crash.where);
    const std::vector<State>& acceptable = crash.acceptable;
    const std::string path = folder + "/bits.zdb";

    Database db(path);
    try {
        db.Open();
    } catch (xException& e) {
        ADD_FAILURE() << "reopening after the crash failed: error " << std::hex << e.get_ErrorCode();
        return;
    }
    ASSERT_NE(db.Bits(), nullptr) << "the file of bits is gone";
    const State seen = Observe(db.Bits());
    bool matched = false;
    for (const State& s : acceptable) matched = matched || s == seen;
    std::string differences;
    for (const State& s : acceptable) {
        size_t first = 0;
        while (first < s.area.size() && first < seen.area.size() && s.area[first] == seen.area[first]) ++first;
        differences += " {change " + std::to_string(s.changes) + ", " + std::to_string(s.area.size()) +
                       " bytes, first difference at " + std::to_string(first) + "}";
    }
    EXPECT_TRUE(matched) << "the reopened file shows change " << seen.changes << " with " << seen.area.size()
                         << " bytes of bits; acceptable:" << differences;
    db.Close();
}

// The kernel started with its smallest main cache, so the database's volumes are cached and
// the file's pages are evicted while it works.
class KernelStarted {
  public:
    KernelStarted() { ZeloraInit(1048576); }
    ~KernelStarted() { ZeloraShutDown(); }
};

// ZELORA_CRASH_SEED=n runs seed n alone.
TEST(FileOfBitsCrash, EveryCrashLeavesAFlushedFileOfBits) {
    KernelStarted kernel;
    CrashLoop loop;
    loop.iterations = 10;
    loop.maxFailures = 1;
    loop.Run([&](u64 seed) {
        ScratchFolder folder("zbitscrash");
        RunCrash(folder.path(), seed);
        return true;
    });
}

// A page the file gives up and takes back before the next flush must still come back as flushed.
TEST(FileOfBitsCrash, CutAndRegrownBitsComeBackAfterACrash) {
    KernelStarted kernel;
    for (bool foreign : {false, true}) {
        ScratchFolder folder("zbitscut");
        FaultDisk disk(folder.path() + "/", 5);
        disk.Install();
        const std::string path = folder.path() + "/bits.zdb";
        State flushed;
        {
            Database db(path);
            db.Create(foreign);
            for (u32 n = 1; n <= 8 * 4096 * 6; n += 7) db.Bits()->put_Bit(n, true);
            db.Bits()->Write_ulong(0, 77);
            db.Flush();
            flushed = Observe(db.Bits());
            db.Bits()->put_BitCount(8 * 4096, false);  // cut to one page of bits
            db.Bits()->put_BitCount(8 * 4096 * 6, true);  // and grown back, all set
            db.Bits()->Write_ulong(0, 78);
            db.Bits()->Flush();  // the pages reach the volume, the database is not flushed
            disk.CrashNow();
            db.Abandon();
        }
        disk.Restart();
        Database db(path);
        db.Open();
        ASSERT_NE(db.Bits(), nullptr);
        const State seen = Observe(db.Bits());
        EXPECT_EQ(seen.changes, 77u) << foreign;
        ASSERT_EQ(seen.area.size(), flushed.area.size()) << foreign;
        size_t first = 0;
        while (first < seen.area.size() && seen.area[first] == flushed.area[first]) ++first;
        EXPECT_EQ(first, seen.area.size()) << "first difference at " << first << (foreign ? " (foreign)" : "");
        db.Close();
        disk.Uninstall();
    }
}

}  // namespace
}  // namespace brik::test
