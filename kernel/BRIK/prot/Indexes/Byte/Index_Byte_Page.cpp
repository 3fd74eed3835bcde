#include "Indexes/Byte/Index_Byte_Page.h"

#include <algorithm>
#include <cstring>

#include "Base/Invariant.h"
#include "Cache/PageHeader.h"
#include "Exceptions/Exceptions.h"
#include "FileIterators/I_FileIterator.h"
#include "Indexes/Byte/Index_Byte.h"
#include "Indexes/Pages/PageBytes.h"
#include "Sets/I_Set.h"
#include "Streams/I_Stream.h"

namespace brik {

namespace {

using page_bytes::Get16;
using page_bytes::Get32;
using page_bytes::Put16;
using page_bytes::Put32;




void Say(I_OStream* stream, u32 level, const char* text) {
    if (stream && level >= 3) stream->put(text, -1);
}

}  // namespace

// ---------------------------------------------------------------- groups page

u32 Index_Byte_Page_Groups::FirstPage(u8 v) const { return mBody ? Get32(mBody + 8u * v) : 0; }

u32 Index_Byte_Page_Groups::RecsCount(u8 v) const { return mBody ? Get32(mBody + 8u * v + 4) : 0; }

void Index_Byte_Page_Groups::put_FirstPage(u8 v, u32 page) {
    ZINVARIANT(mBody != nullptr, "6: groups page loaded before it is written");
    Put32(mBody + 8u * v, page);
}

void Index_Byte_Page_Groups::put_RecsCount(u8 v, u32 count) {
    ZINVARIANT(mBody != nullptr, "6: groups page loaded before it is written");
    Put32(mBody + 8u * v + 4, count);
}

bool Index_Byte_Page_Groups::NextGroupFrom(u32 v, u8* value, u32* page) const {
    for (u32 w = v; w < kValues; ++w) {
        const u32 first = FirstPage(static_cast<u8>(w));
        if (first != 0) {
            if (value) *value = static_cast<u8>(w);
            if (page) *page = first;
            return true;
        }
    }
    return false;
}

u32 Index_Byte_Page_Groups::LastPageOf(u8 v) const {
    u32 next = 0;
    if (NextGroupFrom(u32(v) + 1, nullptr, &next)) return next - 1;
    return mIndex->get_LogicalPageCount();
}

u8 Index_Byte_Page_Groups::GroupOfPage(u32 p) const {
    bool any = false;
    u8 found = 0;
    for (u32 w = 0; w < kValues; ++w) {
        const u32 first = FirstPage(static_cast<u8>(w));
        if (first == 0) continue;
        if (!any) found = static_cast<u8>(w);  // p before every group: the first group
        any = true;
        if (first <= p)
            found = static_cast<u8>(w);
        else
            break;
    }
    return found;
}

void Index_Byte_Page_Groups::PageInserted(u8 v, u32 p) {
    Touch();
    if (FirstPage(v) == 0) put_FirstPage(v, p);
    ShiftAfter(v, 1);
}

void Index_Byte_Page_Groups::ShiftAfter(u8 v, i32 delta) {
    Touch();
    for (u32 w = u32(v) + 1; w < kValues; ++w) {
        const u32 first = FirstPage(static_cast<u8>(w));
        if (first != 0) put_FirstPage(static_cast<u8>(w), static_cast<u32>(static_cast<i64>(first) + delta));
    }
}

bool Index_Byte_Page_Groups::DiagnoseSelf(I_OStream* stream, u32 level) {
    if (!mBody) return false;
    bool ok = true;
    u64 sum = 0;
    for (u32 w = 0; w < kValues; ++w) sum += RecsCount(static_cast<u8>(w));
    if (sum > mIndex->get_RecordCount()) {
        Say(stream, level, "Count of recs on Groups Page must be <= of ByteIndexHeader.RecordCount.\n");
        ok = false;
    }
    // Groups of values with records start in ascending order; values without a page are passed
    // over, so an order broken across them is found too.
    u32 last = FirstPage(0);
    for (u32 w = 1; w < kValues; ++w) {
        const u32 first = FirstPage(static_cast<u8>(w));
        if (first == 0) continue;
        if (first > last) {
            last = first;
            continue;
        }
        if (stream && level >= 3) {
            stream->put("GROUPS PAGE is broken in the ", -1);
            stream->put(w);
            stream->put(" group.\n", -1);
        }
        ok = false;
    }
    return ok;
}

// ---------------------------------------------------------------- data page

Index_Byte_Page::Index_Byte_Page(Index_Byte* index) : Index_Page_imp(index, kHeaderSize), mByteIndex(index) {}

u32 Index_Byte_Page::Count() const { return mBody ? Get32(mBody) : 0; }

void Index_Byte_Page::put_Count(u32 count) { Put32(mBody, count); }

u16 Index_Byte_Page::FreeSpace() const {
    const u32 n = Count();
    if (n >= Capacity()) return 0;
    return static_cast<u16>(mPageSize - kHeaderSize - 4 * n);
}

u32 Index_Byte_Page::Find(REC_ID r) const {
    const REC_ID* ids = Ids();
    const u32 n = std::min(Count(), Capacity());
    return static_cast<u32>(std::lower_bound(ids, ids + n, r) - ids);
}

void Index_Byte_Page::ComparePosition(IndexLocator& locator) {
    locator.Page = mLogical;
    const u32 n = std::min(Count(), Capacity());
    if (n == 0) {
        locator.Position = 0;
        return;
    }
    if (locator.RecID < Ids()[0])
        locator.Position = -1;
    else if (locator.RecID > Ids()[n - 1])
        locator.Position = 1;
    else
        locator.Position = 0;
}

bool Index_Byte_Page::PairExists(IndexLocator& locator) {
    // Looked for before a full page splits, so a stored pair changes nothing at all.
    if (!mBody) return false;
    const u32 i = Find(locator.RecID);
    return i < std::min(Count(), Capacity()) && Ids()[i] == locator.RecID;
}

void Index_Byte_Page::InsertHere(IndexLocator& locator) {
    const u32 n = Count();
    if (n >= Capacity()) mIndex->ThrowCorrupted(ERR_INDEX_CORRUPTED);
    const u32 i = Find(locator.RecID);
    if (i < n && Ids()[i] == locator.RecID) {
        // Stored already: nothing changes and nothing is counted.
        locator.RecIDsDelta = 0;
        return;
    }
    Touch();
    REC_ID* ids = MutableIds();
    std::memmove(ids + i + 1, ids + i, 4 * static_cast<size_t>(n - i));
    ids[i] = locator.RecID;
    put_Count(n + 1);
    const u8 v = Index_Byte::ByteOf(locator.Value);
    Index_Byte_Page_Groups* groups = mByteIndex->Groups();
    groups->MarkDirty();
    groups->put_RecsCount(v, groups->RecsCount(v) + 1);
    locator.RecIDsDelta = 1;
}

void Index_Byte_Page::RemoveHere(IndexLocator& locator) {
    const u8 v = Index_Byte::ByteOf(locator.Value);
    Index_Byte_Page_Groups* groups = mByteIndex->Groups();
    const u32 first = groups->FirstPage(v);
    // Only a page of the value's own group can hold the record.
    if (first == 0 || !mBody || mLogical < first || mLogical > groups->LastPageOf(v))
        throw xIndexError(ERR_INDEX_BYTE_RECLIST_CORRUPTED);
    const u32 n = std::min(Count(), Capacity());
    const u32 i = Find(locator.RecID);
    if (i >= n || Ids()[i] != locator.RecID) throw xIndexError(ERR_INDEX_BYTE_RECLIST_CORRUPTED);
    const u32 records = groups->RecsCount(v);
    if (records == 0) mIndex->ThrowCorrupted(ERR_INDEX_CORRUPTED);
    Touch();
    REC_ID* ids = MutableIds();
    std::memmove(ids + i, ids + i + 1, 4 * static_cast<size_t>(n - i - 1));
    ids[n - 1] = 0;
    put_Count(n - 1);
    groups->MarkDirty();
    groups->put_RecsCount(v, records - 1);
    if (records == 1) locator.ValuesDelta = -1;
    locator.RecIDsDelta = -1;
}

void Index_Byte_Page::SplitInto(u8* copy) {
    // This object stands on the new page; copy is the full page, which keeps the first half.
    const u32 n = std::min(Get32(copy), Capacity());
    const u32 keep = n / 2;
    const u32 move = n - keep;
    Touch();
    std::memcpy(mBody + kHeaderSize, copy + kHeaderSize + 4 * keep, 4 * static_cast<size_t>(move));
    put_Count(move);
    std::memset(copy + kHeaderSize + 4 * keep, 0, 4 * static_cast<size_t>(move));
    Put32(copy, keep);
}

void Index_Byte_Page::Split(IndexLocator& locator) {
    const u32 n = mLogical;
    Index_Page_imp::Split(locator);
    mByteIndex->Groups()->PageInserted(Index_Byte::ByteOf(locator.Value), n + 1);
}

void Index_Byte_Page::MergeInto(u8* copy, u32 physical) {
    const u32 n = mLogical;
    const u32 moving = std::min(Get32(copy), Capacity());
    if (!Load(n - 1, false) || mPhysical != physical) mIndex->ThrowCorrupted(ERR_INDEX_CORRUPTED);
    const u32 mine = Count();
    if (mine + moving > Capacity()) mIndex->ThrowCorrupted(ERR_INDEX_CORRUPTED);
    Touch();
    std::memcpy(mBody + kHeaderSize + 4 * mine, copy + kHeaderSize, 4 * static_cast<size_t>(moving));
    put_Count(mine + moving);
}

bool Index_Byte_Page::NeedsMerge(IndexLocator& locator) {
    // The first page of a group never merges into the previous group's last page.
    const u32 first = mByteIndex->Groups()->FirstPage(Index_Byte::ByteOf(locator.Value));
    if (first >= mLogical) return false;
    return static_cast<double>(FreeSpace()) > 0.8 * static_cast<double>(mPageSize);
}

bool Index_Byte_Page::KeysAscend() const {
    if (!mBody || !LayoutFits()) return false;
    const REC_ID* ids = Ids();
    return std::adjacent_find(ids, ids + Count(), [](REC_ID a, REC_ID b) { return a >= b; }) == ids + Count();
}

void Index_Byte_Page::AppendId(REC_ID r) {
    const u32 n = Count();
    ZINVARIANT(n < Capacity(), "7: append to a byte page with room");
    Touch();
    MutableIds()[n] = r;
    put_Count(n + 1);
}

// ---------------------------------------------------------------- searches

u32 Index_Byte_Page::ReadRun(I_Set* set, u32 first, u32 last, u32 limit) {
    u32 added = 0;
    for (u32 p = first; p <= last && limit > 0; ++p) {
        mIndex->LoadOrThrow(p, false);
        const u32 n = std::min({limit, Count(), Capacity()});
        set->AppendSortedRange(Ids(), Ids() + n);
        limit -= n;
        added += n;
    }
    return added;
}

bool Index_Byte_Page::FindValue(const I_Value* value, u32* count) {
    const u32 n = mByteIndex->Groups()->RecsCount(Index_Byte::ByteOf(value));
    if (count) *count = n;
    return n != 0;
}

void Index_Byte_Page::AddValueRecIDs(I_Set* set, const I_Value* value, u32 limit) {
    const u8 v = Index_Byte::ByteOf(value);
    Index_Byte_Page_Groups* groups = mByteIndex->Groups();
    if (!set || groups->RecsCount(v) == 0 || groups->FirstPage(v) == 0) return;
    const u32 first = groups->FirstPage(v);
    const u32 last = groups->LastPageOf(v);
    ReadRun(set, first, last, limit);
}

void Index_Byte_Page::EstimateRange(IndexKeyRange& range) {
    const u32 first = range.Left.Code == 0 ? mIndex->get_FirstDataPage() : range.Left.Page;
    const u32 last = range.Right.Code == 2 ? mIndex->get_LogicalPageCount() : range.Right.Page;
    range.FirstPage = first;
    range.LastPage = last;
    range.Estimate = last < first ? 0 : static_cast<u32>(std::min<u64>(0xFFFFFFFFull, u64(Capacity()) * (last - first + 1)));
}

bool Index_Byte_Page::AddRangeRecIDs(I_Set* set, const IndexKeyRange& range, u32 limit, I_ValueMatcher*) {
    if (!set) return false;
    const u32 first = std::max(range.Left.Code == 0 ? mIndex->get_FirstDataPage() : range.Left.Page,
                               mIndex->get_FirstDataPage());
    const u32 last = range.Right.Code == 2 ? mIndex->get_LogicalPageCount() : range.Right.Page;
    if (last < first) return false;
    return ReadRun(set, first, last, limit) != 0;
}

IndexKeyPosition Index_Byte_Page::LowerBound(const I_Value* value, bool inclusive, u32) {
    const u8 v = Index_Byte::ByteOf(value);
    if (!inclusive && v == 255) return kIndexOpenRight;
    const u32 b = inclusive ? v : u32(v) + 1;
    u32 page = 0;
    if (!mByteIndex->Groups()->NextGroupFrom(b, nullptr, &page)) page = mIndex->get_LogicalPageCount() + 1;
    if (page > mIndex->get_LogicalPageCount()) return kIndexOpenRight;
    return IndexKeyPosition{1, page, 0};
}

IndexKeyPosition Index_Byte_Page::UpperBound(const I_Value* value, bool inclusive, u32) {
    u8 v = Index_Byte::ByteOf(value);
    if (!inclusive) {
        if (v == 0) return kIndexOpenLeft;
        --v;
    }
    const u32 page = mByteIndex->Groups()->LastPageOf(v);
    if (page == 0) return kIndexOpenLeft;
    return IndexKeyPosition{1, page, 0};
}

// ---------------------------------------------------------------- self-check

bool Index_Byte_Page::DiagnoseSelf(I_OStream* stream, u32 level) {
    if (!mBody) return false;
    const u32 n = Count();
    if (n > Capacity()) {
        Say(stream, level, "Corrupted Header. ");
        return false;
    }
    const REC_ID* ids = Ids();
    for (u32 i = 1; i < n; ++i) {
        if (ids[i - 1] >= ids[i]) {
            Say(stream, level, "Corrupted Record List. ");
            return false;
        }
    }
    Say(stream, level, "OK.");
    return true;
}

// ---------------------------------------------------------------- byte swapper

bool Index_Byte_Page_ByteSwapper::IsGroups(const LockedPage& page) const {
    return page.page && page.page->offset.load() == mGroupsOffset.load();
}

void Index_Byte_Page_ByteSwapper::Swap(u8* data, bool groups, bool toNative) const {
    if (groups) {
        for (u32 i = 0; i < 2 * Index_Byte_Page_Groups::kValues; ++i) Put32(data + 4 * i, __builtin_bswap32(Get32(data + 4 * i)));
        return;
    }
    u32 count = Get32(data);
    if (toNative) count = __builtin_bswap32(count);
    Put32(data, __builtin_bswap32(Get32(data)));
    // A damaged count must not lead the conversion outside the page.
    const u32 n = std::min(count, (mPageSize - Index_Byte_Page::kHeaderSize) / 4);
    for (u32 i = 0; i < n; ++i) {
        u8* id = data + Index_Byte_Page::kHeaderSize + 4 * i;
        Put32(id, __builtin_bswap32(Get32(id)));
    }
}

void Index_Byte_Page_ByteSwapper::SwapFromNative(const LockedPage& page) {
    if (page.bytes) Swap(reinterpret_cast<u8*>(page.bytes), IsGroups(page), false);
}

void Index_Byte_Page_ByteSwapper::SwapToNative(const LockedPage& page, Cache*) {
    if (page.bytes) Swap(reinterpret_cast<u8*>(page.bytes), IsGroups(page), true);
}

}  // namespace brik
