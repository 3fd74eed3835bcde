#include "Indexes/Sorters/ValueSorter.h"
#include "Indexes/Sorters/ValueSorter_ByWords.h"
#include "Indexes/String/Index_String.h"

#include <algorithm>
#include <cstring>

#include "Exceptions/Exceptions.h"
#include "Indexes/Core/Index_Imp.h"
#include "Indexes/KeyPoints/I_KeyPoints.h"
#include "Sets/ArraySet.h"
#include "Sets/BitSet.h"
#include "System/SystemUtils.h"
#include "Values/I_Value.h"

namespace brik {

namespace {

// The largest string entry: record id, length byte, 255 bytes.
constexpr u64 kLargestStringEntry = 260;

REC_ID RecIDOf(const u8* entry) {
    REC_ID r;
    std::memcpy(&r, entry, 4);
    return r;
}

u32 ClampU32(u64 v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(v); }

}  // namespace

// ---------------------------------------------------------------- ValueSorter_InPlace

ValueSorter_InPlace::ValueSorter_InPlace(I_Index* index, const I_Value* value)
    : ValueSorter_InPlace(index, value, 0) {}

ValueSorter_InPlace::ValueSorter_InPlace(I_Index* index, const I_Value* value, u32 overhead)
    : mIndex(index),
      mPrototype(value->Clone(true)),
      mValueSize(mPrototype->get_Allocated()),
      mEntrySize(mValueSize + 4),
      mOverhead(overhead),
      mSwap(mEntrySize) {}

ValueSorter_InPlace::~ValueSorter_InPlace() = default;

void ValueSorter_InPlace::AllocateBuffer(u64 bytes) {
    mBuffer.reset(bytes ? new u8[bytes] : nullptr);
    mBufferSize = bytes;
    mPreparedSize = bytes;
    mBegin = mBuffer.get();
    mEnd = mBegin + bytes;
    mWrite = mBegin;
    mEntryCount = 0;
}

void ValueSorter_InPlace::Prepare(u64 count) {
    const u64 half = getTotalSystemMemory() / 2;
    const u64 per = static_cast<u64>(mEntrySize) + mOverhead;
    u64 capacity = count;
    if (count * per > half) capacity = half / per;
    mCapacity = ClampU32(capacity);
    AllocateBuffer(static_cast<u64>(mCapacity) * mEntrySize);
}

bool ValueSorter_InPlace::HasRoom(const I_Value* value) const {
    if (mEntryCount >= mCapacity) return false;
    return static_cast<u64>(mEnd - mWrite) >= static_cast<u64>(value->get_ByteLengthForIndex()) + 4;
}

void ValueSorter_InPlace::Append(const I_Value* value, REC_ID recID) {
    std::memcpy(mWrite, &recID, 4);
    const u32 written = value->CopyToIndex(mWrite + 4, false);
    RecordItem(mWrite);
    mWrite += EntryBytes(written);
    ++mEntryCount;
}

void ValueSorter_InPlace::Add(const I_Value* value, REC_ID recID) {
    if (!value) throw xInternalError(ERR_INTERNAL_ERROR, "Value sorter given no value");
    if (!HasRoom(value)) FlushToIndex();
    // Without an index to flush into, a full sorter has nowhere to put the entry.
    if (!HasRoom(value)) throw xInternalError(ERR_INTERNAL_ERROR, "Value sorter is full");
    Append(value, recID);
}

bool ValueSorter_InPlace::Less(const u8* a, const u8* b) const {
    const int c = mPrototype->CompareIndexValues(a + 4, b + 4, false);
    if (c != 0) return c < 0;
    return RecIDOf(a) < RecIDOf(b);
}

void ValueSorter_InPlace::SortItems() {
    const u32 n = mEntryCount;
    if (n < 2) return;
    const u32 size = mEntrySize;
    auto at = [this, size](u32 i) { return mBegin + static_cast<u64>(i) * size; };
    auto swap = [this, size](u8* a, u8* b) {
        std::memcpy(mSwap.data(), a, size);
        std::memcpy(a, b, size);
        std::memcpy(b, mSwap.data(), size);
    };
    auto siftDown = [&](u32 root, u32 end) {
        for (;;) {
            const u64 child64 = 2ull * root + 1;
            if (child64 >= end) return;
            u32 child = static_cast<u32>(child64);
            if (child + 1 < end && Less(at(child), at(child + 1))) ++child;
            if (!Less(at(root), at(child))) return;
            swap(at(root), at(child));
            root = child;
        }
    };
    for (u32 i = n / 2; i-- > 0;) siftDown(i, n);
    for (u32 end = n - 1; end > 0; --end) {
        swap(at(0), at(end));
        siftDown(0, end);
    }
}

const u8* ValueSorter_InPlace::EntryAt(u32 i) const { return mBegin + static_cast<u64>(i) * mEntrySize; }

void ValueSorter_InPlace::Produce(ArraySet* out, BitSet* groupStarts, i32 direction) {
    const u32 n = mEntryCount;
    const u8* previous = nullptr;
    const u32 starts = groupStarts ? groupStarts->get_MaxValue() : 0;
    for (u32 k = 1; k <= n; ++k) {
        const u8* entry = EntryAt(direction == 1 ? k - 1 : n - k);
        if (out) out->Append(RecIDOf(entry));
        const bool starts_group = !previous || mPrototype->CompareIndexValues(previous + 4, entry + 4, false) != 0;
        if (starts_group && k <= starts) groupStarts->Append(k);
        previous = entry;
    }
}

void ValueSorter_InPlace::Empty() {
    mWrite = mBegin;
    mEntryCount = 0;
}

void ValueSorter_InPlace::InsertSorted() {
    try {
        for (u32 i = 0; i < mEntryCount; ++i) {
            const u8* entry = EntryAt(i);
            mPrototype->CopyFromIndex(entry + 4, false);
            mIndex->AddRecord(mPrototype.get(), RecIDOf(entry));
        }
    } catch (...) {
        Empty();
        ReleaseItems();
        throw;
    }
    Empty();
}

void ValueSorter_InPlace::FlushToIndex() {
    if (!mIndex || mEntryCount == 0) return;
    SortItems();
    InsertSorted();
}

u32 ValueSorter_InPlace::get_FlushThreshold() const { return ClampU32(mBufferSize / 10 * 9); }

u32 ValueSorter_InPlace::get_MaxEntries() const {
    return ClampU32(mBufferSize / (static_cast<u64>(mEntrySize) + mOverhead) + 1);
}

bool ValueSorter_InPlace::Check() const {
    return mBufferSize != 0 && mValueSize < mEntrySize && mValueSize < mBufferSize && mBufferSize >= mPreparedSize &&
           mWrite >= mBegin && mWrite <= mEnd;
}

// ---------------------------------------------------------------- ValueSorter_Indirect

void ValueSorter_Indirect::Prepare(u64 count) {
    ValueSorter_InPlace::Prepare(count);
    mItems.clear();
    mItems.reserve(mCapacity);
}

void ValueSorter_Indirect::RecordItem(u8* entry) { mItems.push_back(entry); }

void ValueSorter_Indirect::Empty() {
    ValueSorter_InPlace::Empty();
    mItems.clear();
}

void ValueSorter_Indirect::Produce(ArraySet* out, BitSet* groupStarts, i32 direction) {
    if (mItems.size() != mEntryCount) throw xInternalError(ERR_INTERNAL_ERROR, "Value sorter items not built");
    ValueSorter_InPlace::Produce(out, groupStarts, direction);
}

void ValueSorter_Indirect::SortItems() {
    std::sort(mItems.begin(), mItems.end(), [this](const u8* a, const u8* b) { return Less(a, b); });
}

void ValueSorter_Indirect::FlushToIndex() {
    if (!mIndex || mEntryCount == 0) return;
    BuildItems();
    SortItems();
    InsertSorted();
    ReleaseItems();
}

// ---------------------------------------------------------------- ValueSorter_Indirect_Str

void ValueSorter_Indirect_Str::Prepare(u64 count) {
    // No index reports its field's data size yet: the size follows the count.
    const u64 memory = getTotalSystemMemory();
    u64 size = std::min<u64>(memory / 520, count) * kLargestStringEntry;
    if (size == 0) size = memory / 2;
    size = std::min<u64>(size, memory / 2);
    size = std::max<u64>(size, kLargestStringEntry);
    mCapacity = ClampU32(count);
    AllocateBuffer(size);
    mItems.clear();
}

void ValueSorter_Indirect_Str::BuildItems() {
    mItems.clear();
    mItems.reserve(mEntryCount);
    u8* p = mBegin;
    for (u32 i = 0; i < mEntryCount; ++i) {
        mItems.push_back(p);
        p += 5u + p[4];
    }
}

void ValueSorter_Indirect_Str::ReleaseItems() { std::vector<u8*>().swap(mItems); }

bool ValueSorter_Indirect_Str::Check() const {
    return mBufferSize >= kLargestStringEntry && mValueSize < mEntrySize && mBufferSize >= mPreparedSize &&
           mWrite >= mBegin && mWrite <= mEnd;
}

// ---------------------------------------------------------------- factory

smart_ptr<I_ValueSorter> CreateValueSorter(I_Index* index, const I_Value* value) {
    if (!value || !gIndex_Opt3_Allowed) return nullptr;
    switch (value->get_Type()) {
        case kTypeLLong:
        case kTypeULLong:
        case kTypeFloat:
        case kTypeDouble:
        case kTypeMoney: return smart_ptr<I_ValueSorter>(new ValueSorter_Indirect(index, value));
        case kTypeString:
        case kTypeVarChar:
        case kTypeText: {
            auto* imp = dynamic_cast<Index_Imp*>(index);
            if (imp && imp->get_IndexByWords()) {
                if (!gIndex_Opt4_Allowed) return nullptr;
                return smart_ptr<I_ValueSorter>(
                    new ValueSorter_Indirect_StrByWords(dynamic_cast<Index_String*>(imp), value));
            }
            return smart_ptr<I_ValueSorter>(new ValueSorter_Indirect_Str(index, value));
        }
        default: return nullptr;
    }
}

}  // namespace brik
