// Map sets: record ids in, keys from a map (one thread or in chunks on the global pool), group starts
// and refinement.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Files/File.h"
#include "Indexes/SortMaps/MapSet.h"
#include "Indexes/SortMaps/SM_Imp.h"
#include "Sets/ArraySet.h"
#include "Sets/BitSet.h"
#include "Threads/ThreadInit.h"
#include "Threads/ThreadPool.h"

namespace brik {
namespace {

// The process-wide pool for one test; counts the tasks its workers run.
std::atomic<u32> gTasks{0};
struct Pool {
    explicit Pool(unsigned n) {
        gTasks = 0;
        pZeloraThread_Synch_GTLS_Vars = [] { gTasks.fetch_add(1); };
        SetGlobalThreadPool(new ThreadPool(n));
    }
    ~Pool() {
        delete GetGlobalThreadPool();
        pZeloraThread_Synch_GTLS_Vars = nullptr;
    }
};

// A map that hands out a prepared buffer and counts the keys asked one by one.
class BufferMap final : public SM_OnArray {
  public:
    BufferMap(u32 count, u32 itemSize, bool isUnsigned, std::vector<u8> bytes)
        : SM_OnArray(count, itemSize), mBytes(std::move(bytes)), mUnsigned(isUnsigned) {}
    bool get_Exists() const override { return true; }
    bool get_IsOpen() const override { return true; }
    u64 get_Size() const override { return mBytes.size(); }
    void Create() override {}
    void ThrowOut() override {}
    u32 GetKey(REC_ID r) override {
        ++asked;
        return 1000 + r;
    }
    void PutKey(REC_ID, u32) override {}
    void WriteAllKeys(const u32*, u32) override {}
    bool CanLoadToRam(u32) override { return loadable; }
    LoadFileToRamBufferResult LoadToRam() override {
        LoadFileToRamBufferResult result;
        if (!giveData) return result;
        result.data.reset(new u8[mBytes.size()]);
        std::copy(mBytes.begin(), mBytes.end(), result.data.get());
        result.size = mBytes.size();
        result.isUnsigned = mUnsigned;
        result.itemSize = mItemSize;
        return result;
    }

    bool loadable = true;
    bool giveData = true;
    u32 asked = 0;

  private:
    std::vector<u8> mBytes;
    bool mUnsigned;
};

std::vector<u8> Bytes32(const std::vector<u32>& keys) {
    std::vector<u8> out(keys.size() * 4);
    std::memcpy(out.data(), keys.data(), out.size());
    return out;
}

smart_ptr<MapSet> SetOfIds(u32 n) {
    smart_ptr<MapSet> set(new MapSet(n));
    smart_ptr<ArraySet> ids(new ArraySet(n));
    for (REC_ID r = n; r >= 1; --r) ids->Append(r);  // unsorted: FillRecIDs sorts it
    set->FillRecIDs(ids.get());
    return set;
}

std::vector<u32> Keys(const MapSet& set) {
    std::vector<u32> out;
    for (u32 i = 0; i < set.get_Count(); ++i) out.push_back(set.get_Pairs()[i].key);
    return out;
}

TEST(MapSet, FillRecIDsTakesAscendingIdsFromEverySetKind) {
    smart_ptr<MapSet> fromArray = SetOfIds(5);
    smart_ptr<BitSet> bits(new BitSet(20));
    for (REC_ID r : {19u, 2u, 7u, 11u, 3u}) bits->Append(r);
    MapSet fromBits(5);
    fromBits.FillRecIDs(bits.get());
    std::vector<REC_ID> a, b;
    for (u32 i = 0; i < 5; ++i) {
        a.push_back(fromArray->get_Pairs()[i].recID);
        b.push_back(fromBits.get_Pairs()[i].recID);
    }
    EXPECT_EQ(a, (std::vector<REC_ID>{1, 2, 3, 4, 5}));
    EXPECT_EQ(b, (std::vector<REC_ID>{2, 3, 7, 11, 19}));
    smart_ptr<ArraySet> back = fromArray->MakeArraySet();
    EXPECT_EQ(std::vector<REC_ID>(back->begin(), back->end()), a);
}

// Table: buffer size against the parallel threshold, with and without a pool. Every way gives the
// keys of the one-thread fill; only a buffer of 102,401 bytes or more with a pool runs pool tasks.
TEST(MapSet, ChunkedFillEqualsTheOneThreadFill) {
    struct Case {
        u32 count;
        bool pool;
    };
    // 25,600 keys = 102,400 bytes stays on one thread; 25,601 = 102,404 bytes goes to the pool.
    for (const Case c : {Case{25600, true}, Case{25601, true}, Case{100000, true}, Case{100000, false}, Case{3, true}}) {
        SCOPED_TRACE(c.count);
        std::vector<u32> keys(c.count);
        std::mt19937 rng(c.count);
        for (u32& k : keys) k = static_cast<u32>(rng());
        std::unique_ptr<Pool> pool;
        if (c.pool) pool = std::make_unique<Pool>(4);
        smart_ptr<BufferMap> map(new BufferMap(c.count, 4, true, Bytes32(keys)));
        smart_ptr<MapSet> set = SetOfIds(c.count);
        gTasks = 0;
        set->FillKeys(map.get(), 0);
        EXPECT_EQ(Keys(*set), keys);
        EXPECT_EQ(map->asked, 0u);
        const bool parallel = c.pool && c.count * 4ull >= 102401;
        EXPECT_EQ(gTasks.load() > 0, parallel);
    }
}

TEST(MapSet, SignedItemsMoveUpByHalfTheRange) {
    // Items of 2 and 4 bytes, unsigned and signed.
    const std::vector<i16> shorts{-32768, -1, 0, 32767};
    std::vector<u8> b2(shorts.size() * 2);
    std::memcpy(b2.data(), shorts.data(), b2.size());
    const std::vector<i32> longs{INT32_MIN, -1, 0, INT32_MAX};
    std::vector<u8> b4(longs.size() * 4);
    std::memcpy(b4.data(), longs.data(), b4.size());
    struct Case {
        u32 size;
        bool isUnsigned;
        std::vector<u8> bytes;
        std::vector<u32> keys;
    };
    const Case cases[] = {
        {2, false, b2, {0x7FFF8000u, 0x7FFFFFFFu, 0x80000000u, 0x80007FFFu}},
        {2, true, b2, {0x8000u, 0xFFFFu, 0u, 0x7FFFu}},
        {4, false, b4, {0u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}},
        {4, true, b4, {0x80000000u, 0xFFFFFFFFu, 0u, 0x7FFFFFFFu}},
        {1, false, {200, 1, 0, 255}, {200, 1, 0, 255}},
    };
    for (const Case& c : cases) {
        smart_ptr<BufferMap> map(new BufferMap(4, c.size, c.isUnsigned, c.bytes));
        smart_ptr<MapSet> set = SetOfIds(4);
        set->FillKeys(map.get(), 0);
        EXPECT_EQ(Keys(*set), c.keys) << c.size << " " << c.isUnsigned;
    }
}

TEST(MapSet, WithoutLoadedDataEachKeyIsAskedOfTheMap) {
    smart_ptr<BufferMap> map(new BufferMap(4, 4, true, Bytes32({1, 2, 3, 4})));
    for (const bool loadable : {false, true}) {
        map->loadable = loadable;
        map->giveData = false;
        map->asked = 0;
        smart_ptr<MapSet> set = SetOfIds(4);
        set->FillKeys(map.get(), 0);
        EXPECT_EQ(Keys(*set), (std::vector<u32>{1001, 1002, 1003, 1004}));
        EXPECT_EQ(map->asked, 4u);
    }
}

// A record beyond the loaded keys fails its chunk; the fill waits for every other chunk (they still
// read the buffer) and then passes the failure on.
TEST(MapSet, AFailingChunkIsPassedOnAfterEveryChunkFinished) {
    Pool pool(4);
    const u32 count = 200000;
    std::vector<u32> keys(count, 5);
    smart_ptr<BufferMap> map(new BufferMap(count, 4, true, Bytes32(keys)));
    smart_ptr<MapSet> set = SetOfIds(count);
    set->get_Pairs()[10].recID = count + 1;  // the first chunk fails at once
    EXPECT_THROW(set->FillKeys(map.get(), 0), xInternalError);
    // The other chunks were not cut short.
    EXPECT_EQ(set->get_Pairs()[count - 1].key, 5u);
    EXPECT_EQ(set->get_Pairs()[count / 2].key, 5u);
}

TEST(MapSet, GroupStartsMarkRunsUnlessSortedWithoutTies) {
    MapSet set(5);
    const u32 keys[] = {4, 4, 6, 9, 9};
    for (u32 i = 0; i < 5; ++i) set.get_Pairs()[i] = {keys[i], i + 1};
    smart_ptr<BitSet> starts = set.MakeGroupStarts();
    std::vector<REC_ID> on;
    for (REC_ID r = 1; r <= 5; ++r)
        if (starts->Include(r)) on.push_back(r);
    EXPECT_EQ(on, (std::vector<REC_ID>{1, 3, 4}));
    set.CheckTies();
    EXPECT_TRUE(set.get_HasTies());
    EXPECT_TRUE(set.get_Sorted());
    // Sorted and tie-free: every bit.
    for (u32 i = 0; i < 5; ++i) set.get_Pairs()[i].key = 10 * i;
    set.CheckTies();
    EXPECT_FALSE(set.get_HasTies());
    EXPECT_EQ(set.MakeGroupStarts()->get_Count(), 5u);
}

TEST(MapSet, RefineNumbersGroupsByTheNextKeys) {
    // Records 1..6 with first keys; the second-level keys come from the map.
    smart_ptr<SM_OnArray_T<u32>> map(new SM_OnArray_T<u32>(6));
    map->Create();
    const u32 second[] = {50, 70, 50, 10, 99, 10};
    for (REC_ID r = 1; r <= 6; ++r) map->PutKey(r, second[r - 1]);
    for (const i32 direction : {1, 0}) {
        MapSet set(6);
        // Sorted by the first key: {1}, {2, 3, 4}, {5, 6}.
        const MapSetPair pairs[] = {{1, 1}, {3, 2}, {3, 3}, {3, 4}, {8, 5}, {8, 6}};
        std::copy(std::begin(pairs), std::end(pairs), set.get_Pairs());
        set.Refine(map.get(), direction, 0);
        std::vector<std::pair<u32, REC_ID>> got;
        for (u32 i = 0; i < 6; ++i) got.emplace_back(set.get_Pairs()[i].key, set.get_Pairs()[i].recID);
        if (direction == 1) {
            // Run {2, 3, 4} by 70, 50, 10 ascending: 4, then 3, then 2; run {5, 6}: 6 (10), 5 (99).
            EXPECT_EQ(got, (std::vector<std::pair<u32, REC_ID>>{{1, 1}, {2, 4}, {3, 3}, {4, 2}, {5, 6}, {6, 5}}));
        } else {
            EXPECT_EQ(got, (std::vector<std::pair<u32, REC_ID>>{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}));
        }
        EXPECT_FALSE(set.get_HasTies());
        EXPECT_TRUE(set.get_Sorted());
    }
    // Two equal new keys in a run keep one group number.
    MapSet tied(3);
    const MapSetPair pairs[] = {{2, 1}, {2, 3}, {2, 6}};  // second keys 50, 50, 10
    std::copy(std::begin(pairs), std::end(pairs), tied.get_Pairs());
    tied.Refine(map.get(), 1, 0);
    EXPECT_EQ(Keys(tied), (std::vector<u32>{1, 2, 2}));
    EXPECT_TRUE(tied.get_HasTies());
}

}  // namespace
}  // namespace brik
