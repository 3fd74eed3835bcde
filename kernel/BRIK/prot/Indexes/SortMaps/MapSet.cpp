#include "Indexes/SortMaps/MapSet.h"

#include <algorithm>
#include <cstring>

#include "Base/Invariant.h"
#include "Exceptions/Exceptions.h"
#include "Indexes/SortMaps/I_SM.h"
#include "Sets/ArraySet.h"
#include "Sets/BitSet.h"
#include "System/MemoryMT.h"
#include "Threads/ThreadPool.h"

namespace brik {

namespace {

constexpr u32 ERR_INTERNAL = 0x99000;

// The key of a record read from a loaded map: signed values move up by 2^31 so that the unsigned
// order of keys is their signed order.
u32 KeyFromBuffer(const LoadFileToRamBufferResult& buffer, REC_ID recID) {
    const u64 at = static_cast<u64>(recID) - 1;
    if (recID == 0 || (at + 1) * buffer.itemSize > buffer.size)
        throw xInternalError(ERR_INTERNAL, "Record id outside the loaded sort map");
    const u8* p = buffer.data.get() + at * buffer.itemSize;
    switch (buffer.itemSize) {
        case 1: return *p;
        case 2: {
            if (buffer.isUnsigned) {
                u16 v;
                std::memcpy(&v, p, 2);
                return v;
            }
            i16 v;
            std::memcpy(&v, p, 2);
            return static_cast<u32>(static_cast<i64>(v) + 0x80000000ll);
        }
        default: {
            if (buffer.isUnsigned) {
                u32 v;
                std::memcpy(&v, p, 4);
                return v;
            }
            i32 v;
            std::memcpy(&v, p, 4);
            return static_cast<u32>(static_cast<i64>(v) + 0x80000000ll);
        }
    }
}

}  // namespace

MapSet::MapSet(u32 count) : mCount(count), mPairs(new MapSetPair[count ? count : 1]()) {}

MapSet::~MapSet() = default;

void MapSet::FillKeys(I_SM* map, u32 tableNo) { FillKeysRange(0, mCount, map, tableNo); }

void MapSet::TouchField(I_Unknown* object) {
    if (object) (void)object->QueryInterface(iid::I_FieldEx);
}

void MapSet::FillKeysRange(u32 first, u32 last, I_SM* map, u32) {
    if (!map || first >= last) return;
    if (last > mCount) throw xInternalError(ERR_INTERNAL, "Pair range outside the map set");
    const u32 count = last - first;
    MapSetPair* pairs = mPairs.get() + first;
    LoadFileToRamBufferResult buffer;
    if (map->CanLoadToRam(count)) buffer = map->LoadToRam();
    if (!buffer.data) {
        for (u32 i = 0; i < count; ++i) pairs[i].key = map->GetKey(pairs[i].recID);
        return;
    }
    ThreadPool* pool = GetGlobalThreadPool();
    if (!pool || buffer.size < kMapSetParallelBytes) {
        for (u32 i = 0; i < count; ++i) pairs[i].key = KeyFromBuffer(buffer, pairs[i].recID);
        return;
    }
    const u32 threads = static_cast<u32>(std::max(pool->get_Size(), 1));
    u32 chunk = count / threads;
    if (chunk < 2) chunk = 1;
    // Every chunk task is waited for before a failure passes on: the buffer outlives them all.
    details::RunChunks_mt(count, chunk, [&buffer, pairs](u64 offset, u64 length) -> bool {
        for (u64 i = offset; i < offset + length; ++i) pairs[i].key = KeyFromBuffer(buffer, pairs[i].recID);
        return true;
    });
}

void MapSet::FillRecIDs(I_Set* set) {
    if (!set) return;
    if (!set->get_IsSorted()) set->Sort();
    u32 n = 0;
    if (set->get_Kind() == ArraySet_Kind) {
        auto* array = static_cast<ArraySet*>(set);
        for (const REC_ID* p = array->begin(); p != array->end() && n < mCount; ++p) mPairs[n++].recID = *p;
    } else {
        smart_ptr<I_SetIterator> it = set->MakeNewIterator();
        for (REC_ID r = it->FirstItem(); r != 0 && n < mCount; r = it->NextItem()) mPairs[n++].recID = r;
    }
}

smart_ptr<ArraySet> MapSet::MakeArraySet() const {
    smart_ptr<ArraySet> set(new ArraySet(mCount));
    for (u32 i = 0; i < mCount; ++i) set->Append(mPairs[i].recID);
    return set;
}

smart_ptr<BitSet> MapSet::MakeGroupStarts() const {
    smart_ptr<BitSet> starts(new BitSet(mCount));
    if (mCount == 0) return starts;
    if (mSorted && !mHasTies) {
        starts->SetAll();
        return starts;
    }
    starts->Append(1);
    for (u32 i = 1; i < mCount; ++i)
        if (mPairs[i].key != mPairs[i - 1].key) starts->Append(i + 1);
    return starts;
}

void MapSet::CheckTies() {
    mHasTies = false;
    for (u32 i = 1; i < mCount && !mHasTies; ++i) mHasTies = mPairs[i].key == mPairs[i - 1].key;
    mSorted = true;
}

void MapSet::Refine(I_SM* map, i32 direction, u32 tableNo) {
    if (mCount == 0) return;
    u32 d = 1;
    u32 q = 0;
    while (q < mCount) {
        u32 r = q + 1;
        while (r < mCount && mPairs[r].key == mPairs[q].key) ++r;
        if (r - q == 1) {
            mPairs[q].key = d;
        } else {
            FillKeysRange(q, r, map, tableNo);
            SortPairsByKey(mPairs.get() + q, mPairs.get() + r, direction);
            u32 previous = mPairs[q].key;
            mPairs[q].key = d;
            for (u32 i = q + 1; i < r; ++i) {
                const u32 key = mPairs[i].key;
                if (key != previous) ++d;
                previous = key;
                mPairs[i].key = d;
            }
        }
        ++d;
        q = r;
    }
    mSorted = true;
    mHasTies = d != mCount + 1;
}

void SortPairsByKey(MapSetPair* first, MapSetPair* last, i32 direction) {
    if (direction == 1)
        std::sort(first, last, [](const MapSetPair& a, const MapSetPair& b) { return a.key < b.key; });
    else
        std::sort(first, last, [](const MapSetPair& a, const MapSetPair& b) { return a.key > b.key; });
}

}  // namespace brik
