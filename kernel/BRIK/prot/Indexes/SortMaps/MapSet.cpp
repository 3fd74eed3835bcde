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

[[noreturn]] void ThrowOutside() { throw xInternalError(ERR_INTERNAL_ERROR, "Record id outside the loaded sort map"); }

// Keys of pairs [0, n) read from a loaded map, one item width and signedness per loop. Signed values
// move up by 2^31 so that the unsigned order of keys is their signed order.
template <class Item, bool kSigned>
void KeysFrom(const u8* data, u64 items, MapSetPair* pairs, u64 n) {
    for (u64 i = 0; i < n; ++i) {
        const REC_ID r = pairs[i].recID;
        if (r == 0 || r > items) ThrowOutside();
        Item v;
        std::memcpy(&v, data + static_cast<u64>(r - 1) * sizeof(Item), sizeof(Item));
        if constexpr (kSigned)
            pairs[i].key = static_cast<u32>(static_cast<i64>(v) + 0x80000000ll);
        else
            pairs[i].key = static_cast<u32>(v);
    }
}

void KeysFromBuffer(const LoadFileToRamBufferResult& buffer, MapSetPair* pairs, u64 n) {
    const u8* data = buffer.data.get();
    const u32 width = buffer.itemSize == 1 || buffer.itemSize == 2 ? buffer.itemSize : 4;
    const u64 items = buffer.size / width;
    switch (width) {
        case 1: KeysFrom<u8, false>(data, items, pairs, n); break;
        case 2:
            if (buffer.isUnsigned)
                KeysFrom<u16, false>(data, items, pairs, n);
            else
                KeysFrom<i16, true>(data, items, pairs, n);
            break;
        default:
            if (buffer.isUnsigned)
                KeysFrom<u32, false>(data, items, pairs, n);
            else
                KeysFrom<i32, true>(data, items, pairs, n);
            break;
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
    if (last > mCount) throw xInternalError(ERR_INTERNAL_ERROR, "Pair range outside the map set");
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
        KeysFromBuffer(buffer, pairs, count);
        return;
    }
    const u32 threads = static_cast<u32>(std::max(pool->get_Size(), 1));
    u32 chunk = count / threads;
    if (chunk < 2) chunk = 1;
    // Every chunk task is waited for before a failure passes on: the buffer outlives them all.
    details::RunChunks_mt(count, chunk, [&buffer, pairs](u64 offset, u64 length) -> bool {
        KeysFromBuffer(buffer, pairs + offset, length);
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
