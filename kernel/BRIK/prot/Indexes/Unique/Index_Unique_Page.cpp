#include "Indexes/Unique/Index_Unique_Page.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Base/Invariant.h"
#include "Exceptions/Exceptions.h"
#include "Indexes/Core/Index_Imp.h"
#include "Indexes/KeyPoints/I_KeyPoints.h"
#include "Indexes/Pages/PageBytes.h"
#include "Sets/I_Set.h"
#include "Streams/I_Stream.h"

namespace brik {

namespace {

using page_bytes::Get16;
using page_bytes::Get32;
using page_bytes::Put16;
using page_bytes::Put32;



}  // namespace

Index_Unique_Page::Index_Unique_Page(Index_Imp* index)
    : Index_Page_imp(index, kHeaderSize), mEntrySize(static_cast<u16>(mValueSize + 4)) {}

bool Index_Unique_Page::Swap() const { return mIndex->get_NeedsSwap(); }

// ---------------------------------------------------------------- header and layout

u32 Index_Unique_Page::get_Count32() const { return mBody ? Get32(mBody) : 0; }
void Index_Unique_Page::put_Count32(u32 count) { Put32(mBody, count); }

u16 Index_Unique_Page::get_ValuesCount() const {
    // A damaged count reads as more than any page holds.
    return static_cast<u16>(std::min<u32>(get_Count32(), 0xFFFFu));
}

void Index_Unique_Page::put_ValuesCount(u16 count) { put_Count32(count); }

u16 Index_Unique_Page::FreeSpace() const {
    if (!mBody) return 0;
    const i64 free = static_cast<i64>(mPageSize) - kHeaderSize - static_cast<i64>(get_Count32()) * mEntrySize;
    return free > 0 ? static_cast<u16>(free) : 0;
}

REC_ID Index_Unique_Page::RecIDOf(u32 i) const { return Get32(Entry(i) + mValueSize); }
void Index_Unique_Page::put_RecIDOf(u32 i, REC_ID r) { Put32(Entry(i) + mValueSize, r); }

u32 Index_Unique_Page::CheckedCount() const {
    if (!mBody) mIndex->ThrowCorrupted(ERR_INDEX_CORRUPTED);
    const u32 n = get_Count32();
    if (n > Capacity()) mIndex->ThrowCorrupted(ERR_INDEX_CORRUPTED);
    return n;
}

void Index_Unique_Page::AttachData(u8*, bool) {
    mCurrent = 0;
    mFound = false;
}

int Index_Unique_Page::CompareEntry(const IndexLocator& locator, u32 i) const {
    // The index's key value compares, as the entries were ordered.
    return mIndex->get_ValueTemplate()->CompareToIndexValue(locator.Value, Entry(i), 0, Swap());
}

void Index_Unique_Page::OnFirstValueChanged() {
    if (!mIndex->get_KeyPoints() || mCurrent != 0 || get_Count32() == 0) return;
    UpdateFirstKeyPoint(Entry(0));
}

smart_ptr<I_Value> Index_Unique_Page::FirstValue() {
    if (!mBody || get_Count32() == 0) return nullptr;
    smart_ptr<I_Value> v = mIndex->get_ValueTemplate()->Clone(false);
    v->CopyFromIndex(Entry(0), Swap());
    return v;
}

// ---------------------------------------------------------------- locating

bool Index_Unique_Page::LocateInPage(IndexLocator& locator) {
    mFound = false;
    mCurrent = 0;
    const u32 n = CheckedCount();
    if (!locator.Value || !mIndex->get_ValueTemplate()) mIndex->ThrowCorrupted(ERR_INDEX_CORRUPTED);
    if (n == 0) return false;
    u32 lo = 0;
    u32 hi = n;
    while (lo < hi) {
        const u32 mid = (lo + hi) / 2;
        if (CompareEntry(locator, mid) <= 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    mCurrent = static_cast<u16>(hi);
    if (hi < n) mFound = CompareEntry(locator, hi) == 0;
    return mFound;
}

void Index_Unique_Page::ComparePosition(IndexLocator& locator) {
    locator.Page = mLogical;
    const u32 n = CheckedCount();
    if (n == 0 || !locator.Value) mIndex->ThrowCorrupted(ERR_INDEX_CORRUPTED);
    if (CompareEntry(locator, 0) < 0)
        locator.Position = -1;
    else
        locator.Position = CompareEntry(locator, n - 1) > 0 ? 1 : 0;
}

// ---------------------------------------------------------------- insert and remove

void Index_Unique_Page::Insert(IndexLocator& locator) {
    if (!locator.FreshPage && LocateInPage(locator)) mIndex->ThrowCorrupted(ERR_INDEX_UNIQUE_VIOLATION);
    Index_Page_imp::Insert(locator);
}

void Index_Unique_Page::InsertHere(IndexLocator& locator) {
    if (locator.FreshPage) {
        locator.FreshPage = 0;
        Touch();
        std::memset(Entry(0), 0, mValueSize);
        locator.Value->CopyToIndex(Entry(0), Swap());
        put_RecIDOf(0, locator.RecID);
        put_Count32(1);
        mCurrent = 0;
        mFound = true;
        OnFirstValueChanged();
        locator.ValuesDelta = 1;
        locator.RecIDsDelta = 1;
        return;
    }
    if (mFound) mIndex->ThrowCorrupted(ERR_INDEX_UNIQUE_VIOLATION);
    const u32 n = CheckedCount();
    Touch();
    if (mCurrent < n)
        std::memmove(Entry(mCurrent + 1u), Entry(mCurrent), static_cast<size_t>(n - mCurrent) * mEntrySize);
    std::memset(Entry(mCurrent), 0, mValueSize);
    locator.Value->CopyToIndex(Entry(mCurrent), Swap());
    put_RecIDOf(mCurrent, locator.RecID);
    put_Count32(n + 1);
    mFound = true;
    OnFirstValueChanged();
    locator.ValuesDelta = 1;
    locator.RecIDsDelta = 1;
    // The search that placed the entry compared the value with both neighbours.
    ZINVARIANT((mCurrent == 0 || CompareEntry(locator, mCurrent - 1u) > 0) &&
                   (mCurrent + 1u > n || CompareEntry(locator, mCurrent + 1u) < 0),
               "1: a new entry lies between its neighbours in key order");
}

void Index_Unique_Page::RemoveHere(IndexLocator& locator) {
    // The entry goes whatever RecID it holds: a value has one record.
    if (!LocateInPage(locator)) mIndex->ThrowCorrupted(ERR_INDEX_CORRUPTED);
    const u32 n = get_Count32();
    Touch();
    if (mCurrent + 1u < n)
        std::memmove(Entry(mCurrent), Entry(mCurrent + 1u), static_cast<size_t>(n - mCurrent - 1) * mEntrySize);
    std::memset(Entry(n - 1), 0, mEntrySize);
    put_Count32(n - 1);
    mFound = false;
    OnFirstValueChanged();
    locator.ValuesDelta = -1;
    locator.RecIDsDelta = -1;
}

// ---------------------------------------------------------------- split and merge

void Index_Unique_Page::SplitInto(u8* copy) {
    // The loaded page is the new page after the copied one: the second half moves here.
    const u32 n = std::min(Get32(copy), Capacity());
    const u32 keep = n / 2;
    const u32 move = n - keep;
    u8* from = copy + kHeaderSize + keep * mEntrySize;
    std::memcpy(Entry(0), from, static_cast<size_t>(move) * mEntrySize);
    put_Count32(move);
    std::memset(from, 0, static_cast<size_t>(move) * mEntrySize);
    Put32(copy, keep);
}

void Index_Unique_Page::MergeInto(u8* copy, u32 physical) {
    const u32 n = mLogical;
    const u32 count = std::min(Get32(copy), Capacity());
    if (!Load(n - 1, false) || mPhysical != physical) mIndex->ThrowCorrupted(ERR_INDEX_CORRUPTED);
    const u32 mine = CheckedCount();
    if (mine + count > Capacity()) mIndex->ThrowCorrupted(ERR_INDEX_CORRUPTED);
    Touch();
    std::memcpy(Entry(mine), copy + kHeaderSize, static_cast<size_t>(count) * mEntrySize);
    put_Count32(mine + count);
}

// ---------------------------------------------------------------- searches

bool Index_Unique_Page::FindValue(const I_Value* value, u32* count) {
    if (mIndex->get_ValueCount() == 0) return false;
    IndexLocator locator(value, 0, false);
    mIndex->Locate(locator, true);
    const bool found = LocateInPage(locator);
    if (count) *count = found ? 1 : 0;
    return found;
}

void Index_Unique_Page::AddValueRecIDs(I_Set* set, const I_Value* value, u32 limit) {
    if (limit == 0 || mIndex->get_ValueCount() == 0) return;
    IndexLocator locator(value, 0, false);
    mIndex->Locate(locator, true);
    if (LocateInPage(locator)) set->Append(RecIDOf(mCurrent));
}

IndexKeyPosition Index_Unique_Page::LowerBound(const I_Value* value, bool inclusive, u32) {
    IndexLocator locator(value, 0, false);
    mIndex->Locate(locator, true);
    const bool found = LocateInPage(locator);
    u32 page = mLogical;
    u32 entry = mCurrent;
    if (found && !inclusive) ++entry;
    if (entry >= get_Count32()) {
        ++page;
        entry = 0;
    }
    if (page > mIndex->get_LogicalPageCount()) return IndexKeyPosition{2, page, 0};
    return IndexKeyPosition{1, page, static_cast<u16>(entry)};
}

IndexKeyPosition Index_Unique_Page::UpperBound(const I_Value* value, bool inclusive, u32) {
    IndexLocator locator(value, 0, false);
    mIndex->Locate(locator, true);
    const bool found = LocateInPage(locator);
    u32 page = mLogical;
    u32 entry = mCurrent;
    if (!(found && inclusive)) {
        if (entry > 0) {
            --entry;
        } else {
            // To the end of the previous page.
            page = mLogical - 1;
            entry = Capacity() + 1;
        }
    }
    if (page <= mIndex->get_CatalogPageCount()) return IndexKeyPosition{0, 0, 0};
    return IndexKeyPosition{1, page, static_cast<u16>(entry)};
}

void Index_Unique_Page::EstimateRange(IndexKeyRange& range) {
    const u32 first = range.Left.Code == 0 ? mIndex->get_FirstDataPage() : range.Left.Page;
    const u32 last = range.Right.Code == 2 ? mIndex->get_LogicalPageCount() : range.Right.Page;
    range.FirstPage = first;
    range.LastPage = last;
    range.Estimate = 0;
    if (last < first) return;
    range.Estimate = static_cast<u32>(std::min<u64>(0xFFFFFFFFull, u64(Capacity()) * (last - first + 1)));
}

bool Index_Unique_Page::AddRangeRecIDs(I_Set* set, const IndexKeyRange& range, u32 limit, I_ValueMatcher*) {
    const u32 first = range.Left.Code == 0 ? mIndex->get_FirstDataPage() : range.Left.Page;
    const u32 last = range.Right.Code == 2 ? mIndex->get_LogicalPageCount() : range.Right.Page;
    const u32 before = limit;
    for (u32 p = first; p <= last && limit > 0; ++p) {
        mIndex->LoadOrThrow(p, false);
        const u32 n = CheckedCount();
        if (n == 0) continue;
        const u32 from = (p == first && range.Left.Code == 1) ? range.Left.Entry : 0;
        const u32 to = (p == last && range.Right.Code == 1) ? std::min<u32>(range.Right.Entry, n - 1) : n - 1;
        for (u32 i = from; i <= to && limit > 0; ++i, --limit) set->Append(RecIDOf(i));
    }
    return limit != before;
}

// ---------------------------------------------------------------- self-check

bool Index_Unique_Page::KeysAscend() const {
    if (!mBody || !LayoutFits()) return false;
    try {
        const I_Value* key = mIndex->get_ValueTemplate();
        const u32 n = get_Count32();
        for (u32 i = 0; i + 1 < n; ++i)
            if (key->CompareIndexValues(Entry(i), Entry(i + 1), Swap()) >= 0) return false;
    } catch (...) {
        return false;  // bytes that do not compare are no order
    }
    return true;
}

bool Index_Unique_Page::DiagnoseSelf(I_OStream* stream, u32 level) {
    if (!mBody) return false;
    const u32 n = get_Count32();
    const bool countOk = n <= Capacity();
    bool orderOk = true;
    if (countOk) {
        const I_Value* key = mIndex->get_ValueTemplate();
        for (u32 i = 0; i + 1 < n; ++i)
            if (key->CompareIndexValues(Entry(i), Entry(i + 1), Swap()) >= 0) orderOk = false;
    }
    const bool ok = countOk && orderOk;
    if (stream && level > 2) {
        if (ok) stream->put("OK.", -1);
        if (!countOk) stream->put("Corrupted Header. ", -1);
        if (!orderOk) stream->put("Values have wrong order! ", -1);
    }
    return ok;
}

// ---------------------------------------------------------------- byte swapper

Index_Unique_Page_ByteSwapper::Index_Unique_Page_ByteSwapper(const I_Value* key, u32 pageSize)
    : mValueSize(key->get_Allocated()), mEntrySize(key->get_Allocated() + 4), mPageSize(pageSize) {}

void Index_Unique_Page_ByteSwapper::Swap(u8* data, bool toNative) const {
    u32 n = Get32(data);
    if (toNative) n = __builtin_bswap32(n);
    Put32(data, __builtin_bswap32(Get32(data)));
    // A damaged count must not lead the conversion outside the page.
    const u32 entries = std::min<u32>(n, (mPageSize - Index_Unique_Page::kHeaderSize) / mEntrySize);
    for (u32 i = 0; i < entries; ++i) {
        u8* id = data + Index_Unique_Page::kHeaderSize + i * mEntrySize + mValueSize;
        Put32(id, __builtin_bswap32(Get32(id)));
    }
}

void Index_Unique_Page_ByteSwapper::SwapFromNative(const LockedPage& page) {
    if (page.bytes) Swap(reinterpret_cast<u8*>(page.bytes), false);
}

void Index_Unique_Page_ByteSwapper::SwapToNative(const LockedPage& page, Cache*) {
    if (page.bytes) Swap(reinterpret_cast<u8*>(page.bytes), true);
}

}  // namespace brik
