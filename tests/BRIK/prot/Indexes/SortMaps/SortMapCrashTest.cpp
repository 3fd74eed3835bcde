// Simulated power cuts while a sort-map file of a database changes: after every crash the reopened
// map must report its count and hold exactly a flushed state.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../../LogicalFile/CrashDatabase.h"
#include "CrashLoop.h"
#include "Exceptions/Exceptions.h"
#include "FaultDisk.h"
#include "Indexes/SortMaps/SM_Imp.h"
#include "ScratchFolder.h"
#include "Start/KernelStart.h"

namespace brik::test::sm_crash {

constexpr u64 kName = 0x000A000600000071ull;
// More bytes of keys than the kernel's smallest cache holds: pages are evicted between flushes.
constexpr u64 kFileBytes = 1536u * 1024u;

u32 ItemSizeOf(u64 seed) { return seed % 3 == 0 ? 1u : seed % 3 == 1 ? 2u : 4u; }
u32 CountOf(u32 itemSize) { return static_cast<u32>(kFileBytes / itemSize); }

smart_ptr<SM_OnFile> MakeMap(smart_ptr<I_File> file, u32 itemSize) {
    const u32 count = CountOf(itemSize);
    switch (itemSize) {
        case 1: return smart_ptr<SM_OnFile>(new SM_OnFile_1(std::move(file), count));
        case 2: return smart_ptr<SM_OnFile>(new SM_OnFile_2(std::move(file), count));
        default: return smart_ptr<SM_OnFile>(new SM_OnFile_4(std::move(file), count));
    }
}

class Database : public CrashDatabase<SM_OnFile> {
  public:
    Database(std::string path, u32 itemSize)
        : CrashDatabase(std::move(path), kName,
                        [itemSize](smart_ptr<I_File> file) { return MakeMap(std::move(file), itemSize); }) {}
    // For the crash runner, which builds a database from its path alone.
    explicit Database(std::string path) : Database(std::move(path), sItemSize) {}

    SM_OnFile* Map() const { return File(); }
    static inline u32 sItemSize = 4;
};

using State = std::vector<u32>;

State Observe(SM_OnFile* map) {
    LoadFileToRamBufferResult loaded = map->LoadToRam();
    State keys(map->get_Count(), 0);
    for (u32 i = 0; i < keys.size() && loaded.data; ++i) {
        u32 key = 0;
        std::memcpy(&key, loaded.data.get() + static_cast<u64>(i) * loaded.itemSize, loaded.itemSize);
        keys[i] = key;
    }
    return keys;
}

// Keys put one by one all over the map, whole-map writes, flushes.
class Workload : public FlushedStates<State> {
  public:
    Workload(u64 seed, Database& db) : mRng(seed), mDb(db), mState(db.Map()->get_Count(), 0) {
        const u32 size = db.Map()->get_ItemSize();
        mMask = size == 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1;
    }

    void Populate() {
        for (int i = 0; i < 200; ++i) PutKey();
        Flush();
    }

    void Step() {
        const u32 op = static_cast<u32>(mRng() % 16);
        if (op == 0) {
            Flush();
        } else if (op == 1) {
            std::vector<u32> keys(mState.size());
            for (u32& k : keys) k = static_cast<u32>(mRng());
            mDb.Map()->WriteAllKeys(keys.data(), static_cast<u32>(keys.size()));
            for (size_t i = 0; i < keys.size(); ++i) mState[i] = keys[i] & mMask;
        } else {
            for (int i = 0; i < 50; ++i) PutKey();
        }
    }

  private:
    void PutKey() {
        const REC_ID r = 1 + static_cast<REC_ID>(mRng() % mState.size());
        const u32 key = static_cast<u32>(mRng());
        mDb.Map()->PutKey(r, key);
        mState[r - 1] = key & mMask;
    }

    void Flush() {
        Flushed([this] { mDb.Flush(); }, mState);
    }

    std::mt19937_64 mRng;
    Database& mDb;
    State mState;
    u32 mMask;
};

void RunCrash(const std::string& folder, u64 seed) {
    Database::sItemSize = ItemSizeOf(seed);
    FaultDisk disk(folder + "/", seed);
    const auto crash = RunUntilCrash<Database, Workload>(disk, folder, {seed, 13, seed % 2 == 0, 12, "sm.zdb"});
    SCOPED_TRACE(crash.where + ", item size " + std::to_string(Database::sItemSize));
    Database db(folder + "/sm.zdb");
    if (!ReopenAfterCrash(db)) return;
    EXPECT_EQ(db.Map()->get_Count(), CountOf(Database::sItemSize));
    const State seen = Observe(db.Map());
    bool matched = false;
    for (const State& s : crash.acceptable) matched = matched || s == seen;
    EXPECT_TRUE(matched) << "the reopened map holds none of the " << crash.acceptable.size() << " flushed states";
    db.Close();
}

class KernelStarted {
  public:
    KernelStarted() { ZeloraInit(1048576); }
    ~KernelStarted() { ZeloraShutDown(); }
};

// ZELORA_CRASH_SEED=n runs seed n alone.
TEST(SortMapCrash, EveryCrashLeavesAFlushedSortMap) {
    KernelStarted kernel;
    CrashLoop loop;
    loop.iterations = 9;
    loop.maxFailures = 1;
    loop.Run([&](u64 seed) {
        ScratchFolder folder("zsmcrash");
        RunCrash(folder.path(), seed);
        return true;
    });
}

}  // namespace brik::test::sm_crash
