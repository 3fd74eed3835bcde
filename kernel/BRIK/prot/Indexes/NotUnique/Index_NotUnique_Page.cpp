#include "Indexes/NotUnique/Index_NotUnique_Page.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Base/Invariant.h"
#include "Exceptions/Exceptions.h"
#include "FileIterators/I_FileIterator.h"
#include "Indexes/Core/Index_Imp.h"
#include "Indexes/Pages/Index_Page_Inventory.h"
#include "Indexes/Pages/PageBytes.h"
#include "Services/Logs/KernelLogs.h"
#include "Sets/I_Set.h"
#include "Streams/I_Stream.h"

namespace brik {

namespace {

using page_bytes::Get16;
using page_bytes::Get32;
using page_bytes::Put16;
using page_bytes::Put32;



void Put(I_OStream* s, const char* text) { s->put(text, -1); }
void Put(I_OStream* s, u32 n) { s->put(n); }

}  // namespace

Index_NotUnique_Page::Index_NotUnique_Page(Index_Imp* index)
    : Index_Page_imp(index, kHeaderSize), mEntrySize(static_cast<u16>(mValueSize + 4)) {}

bool Index_NotUnique_Page::Swap() const { return mIndex->get_NeedsSwap(); }

bool Index_NotUnique_Page::IsBigPage() const { return mLogical != 0 && mIndex->get_Inventory()->IsBig(mLogical); }

bool Index_NotUnique_Page::IsFirstBigPage() const {
    return mLogical != 0 && mIndex->get_Inventory()->IsFirstBig(mLogical);
}

// ---------------------------------------------------------------- header and layout

u16 Index_NotUnique_Page::get_ValuesCount() const { return mBody ? Get16(mBody) : 0; }
void Index_NotUnique_Page::put_ValuesCount(u16 count) { Put16(mBody, count); }
u16 Index_NotUnique_Page::get_RecIDsCount() const { return mBody ? Get16(mBody + 2) : 0; }
void Index_NotUnique_Page::put_RecIDsCount(u16 count) { Put16(mBody + 2, count); }

u16 Index_NotUnique_Page::FreeSpace() const {
    if (!mBody) return 0;
    const i64 free = static_cast<i64>(mPageSize) - kHeaderSize - static_cast<i64>(EntriesSize()) -
                     4 * static_cast<i64>(get_RecIDsCount());
    return free > 0 ? static_cast<u16>(free) : 0;
}

u32 Index_NotUnique_Page::ValueCountOf(u32 i) const {
    const u8* p = Entry(i);
    return Get32(p + ValueBytesAt(p));
}
void Index_NotUnique_Page::put_ValueCountOf(u32 i, u32 count) {
    u8* p = Entry(i);
    Put32(p + ValueBytesAt(p), count);
}

u32 Index_NotUnique_Page::ListOffset(u32 i) const {
    const u32 n = get_ValuesCount();
    // Summed from the nearer end of the entry array.
    if (i <= n / 2) {
        u32 sum = 0;
        for (u32 j = 0; j < i; ++j) sum += ValueCountOf(j);
        return static_cast<u16>(sum);
    }
    u32 sum = get_RecIDsCount();
    for (u32 j = i; j < n; ++j) sum -= ValueCountOf(j);
    return static_cast<u16>(sum);
}

bool Index_NotUnique_Page::LayoutFits() const {
    if (!mBody) return true;
    const u32 vc = get_ValuesCount();
    const u32 rc = get_RecIDsCount();
    if (kHeaderSize + 4 * rc > mPageSize) return false;
    const u32 limit = mPageSize - kHeaderSize - 4 * rc;
    const u32 least = std::max<u32>(MinEntryBytes(), 4);
    const u8* entries = mBody + kHeaderSize;
    u64 off = 0;
    u64 sum = 0;
    for (u32 i = 0; i < vc; ++i) {
        if (off + least > limit) return false;
        const u64 next = off + ValueBytesAt(entries + off) + 4;
        if (next > limit) return false;
        sum += Get32(entries + next - 4);
        off = next;
    }
    return sum == rc;
}

bool Index_NotUnique_Page::KeysAscend() const {
    // Entries are walked only when the counts keep them inside the page.
    if (!mBody || !LayoutFits()) return false;
    try {
        const I_Value* key = mIndex->get_ValueTemplate();
        const u32 n = get_ValuesCount();
        for (u32 i = 0; i + 1 < n; ++i)
            if (key->CompareIndexValues(Entry(i), Entry(i + 1), Swap()) >= 0) return false;
    } catch (...) {
        return false;  // bytes that do not compare are no order
    }
    return true;
}

bool Index_NotUnique_Page::NewEntryInPlace(const IndexLocator& locator) const {
    const u32 n = get_ValuesCount();
    const u32 i = mCurrent;
    return (i == 0 || CompareEntry(locator, i - 1, locator.PrefixLength) > 0) &&
           (i + 1 >= n || CompareEntry(locator, i + 1, locator.PrefixLength) < 0);
}

void Index_NotUnique_Page::AttachData(u8* data, bool) {
    (void)data;
    mCurrent = 0;
    mFound = false;
}

int Index_NotUnique_Page::CompareEntry(const IndexLocator& locator, u32 i, u32 prefixLength) const {
    // The index's key value compares: its collation and width are the entries' order, whatever
    // settings the searched value carries.
    return mIndex->get_ValueTemplate()->CompareToIndexValue(locator.Value, Entry(i), prefixLength, Swap());
}

void Index_NotUnique_Page::CopyValueInto(u8* entry, u32 bytes, const IndexLocator& locator) {
    const I_Value* v = locator.IndexValue ? locator.IndexValue.get() : locator.Value;
    std::memset(entry, 0, bytes);
    v->CopyToIndex(entry, Swap());
}

u32 Index_NotUnique_Page::FindSlot(u32 from, u32 count, REC_ID id, bool* found) const {
    // Slots ascend with k: the smallest RecID lies nearest the page end.
    u32 lo = from;
    u32 hi = from + count;
    while (lo < hi) {
        const u32 mid = (lo + hi) / 2;
        if (*Slot(mid) < id)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (mIdsSorted) {
        *found = lo < from + count && *Slot(lo) == id;
        return lo;
    }
    // A list in the caller's order: a RecID is found by a linear scan; a new one goes where the
    // binary search ended.
    for (u32 k = from; k < from + count; ++k) {
        if (*Slot(k) == id) {
            *found = true;
            return k;
        }
    }
    *found = false;
    return lo;
}

void Index_NotUnique_Page::InsertSlot(u32 k, REC_ID id) {
    const u32 rc = get_RecIDsCount();
    // Slots k..rc-1 move one place toward the page start.
    if (rc > k) std::memmove(Slot(rc), Slot(rc - 1), 4 * static_cast<size_t>(rc - k));
    *Slot(k) = id;
}

void Index_NotUnique_Page::RemoveSlot(u32 k) {
    const u32 rc = get_RecIDsCount();
    if (rc > k + 1) std::memmove(Slot(rc - 2), Slot(rc - 1), 4 * static_cast<size_t>(rc - 1 - k));
    *Slot(rc - 1) = 0;
}

void Index_NotUnique_Page::OnFirstValueChanged() {
    if (!mIndex->get_KeyPoints() || mCurrent != 0 || get_ValuesCount() == 0) return;
    UpdateFirstKeyPoint(Entry(0));
}

smart_ptr<I_Value> Index_NotUnique_Page::FirstValue() {
    if (!mBody || get_ValuesCount() == 0) return nullptr;
    if (IsBigPage() && !IsFirstBigPage()) return nullptr;
    smart_ptr<I_Value> v = mIndex->get_ValueTemplate()->Clone(false);
    mIndex->ReadEntryValue(Entry(0), v.get(), Swap());
    return v;
}

// ---------------------------------------------------------------- locating

bool Index_NotUnique_Page::LocateInPage(IndexLocator& locator) {
    mCurrent = 0;
    mFound = false;
    if (!mBody) return false;
    if (locator.Page == mLogical && locator.Position == -1) return false;
    const u32 n = get_ValuesCount();
    if (n == 0) return false;
    if (IsBigPage()) {
        mFound = CompareEntry(locator, 0, 0) == 0;
        return mFound;
    }
    u32 lo = 0;
    u32 hi = n;
    while (lo < hi) {
        const u32 mid = (lo + hi) / 2;
        if (CompareEntry(locator, mid, locator.PrefixLength) <= 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    mCurrent = static_cast<u16>(hi);
    if (hi < n) mFound = CompareEntry(locator, hi, locator.PrefixLength) == 0;
    return mFound;
}

void Index_NotUnique_Page::ComparePosition(IndexLocator& locator) {
    locator.Page = mLogical;
    const u32 n = get_ValuesCount();
    if (n == 0) {
        locator.Position = 0;
        return;
    }
    const u32 prefix = locator.PrefixLength;
    if (locator.RecID != 0) {
        if (!IsBigPage()) {
            if (CompareEntry(locator, 0, 0) < 0)
                locator.Position = -1;
            else
                locator.Position = CompareEntry(locator, n - 1, 0) > 0 ? 1 : 0;
            return;
        }
        const int c = CompareEntry(locator, 0, 0);
        if (c != 0) {
            locator.Position = c < 0 ? -4 : 4;
            return;
        }
        const u32 rc = get_RecIDsCount();
        if (rc == 0 || IsFirstBigPage()) {
            locator.Position = (rc != 0 && locator.RecID > *Slot(rc - 1)) ? 2 : 0;
            return;
        }
        if (locator.RecID > *Slot(rc - 1))
            locator.Position = 2;
        else
            locator.Position = locator.RecID >= *Slot(0) ? 0 : -2;
        return;
    }
    if (IsBigPage()) {
        const int c = CompareEntry(locator, 0, prefix);
        if (c != 0)
            locator.Position = c > 0 ? 4 : -4;
        else if (prefix == 0)
            locator.Position = 0;
        else
            locator.Position = locator.PrefixUpper ? 4 : -4;
        return;
    }
    const int first = CompareEntry(locator, 0, prefix);
    if (first < 0 || (first == 0 && prefix > 0 && !locator.PrefixUpper)) {
        locator.Position = -1;
        return;
    }
    const int last = CompareEntry(locator, n - 1, prefix);
    if (last < 0)
        locator.Position = 0;
    else if (last == 0)
        locator.Position = (locator.PrefixUpper && prefix > 0) ? 1 : 0;
    else
        locator.Position = 1;
}

u16 Index_NotUnique_Page::InsertSize(IndexLocator&) {
    return (mFound || IsBigPage()) ? u16{4} : static_cast<u16>(mEntrySize + 4);
}

bool Index_NotUnique_Page::PairExists(IndexLocator& locator) {
    if (locator.RecID == 0 || !mFound || !mBody) return false;
    bool found = false;
    if (IsBigPage())
        FindSlot(0, get_RecIDsCount(), locator.RecID, &found);
    else
        FindSlot(ListOffset(mCurrent), ValueCountOf(mCurrent), locator.RecID, &found);
    return found;
}

// ---------------------------------------------------------------- insert and remove

void Index_NotUnique_Page::InsertHere(IndexLocator& locator) {
    Touch();
    locator.RecIDsDelta = 0;
    if (locator.FreshPage) {
        locator.FreshPage = 0;
        CopyValueInto(Entry(0), NewEntryBytes(locator) - 4, locator);
        put_ValueCountOf(0, 1);
        *Slot(0) = locator.RecID;
        put_ValuesCount(1);
        put_RecIDsCount(1);
        EntriesChanged();
        mCurrent = 0;
        mFound = true;
        OnFirstValueChanged();
        locator.ValuesDelta = IsBigPage() ? 0 : 1;
        locator.RecIDsDelta = 1;
        return;
    }
    const u32 rc = get_RecIDsCount();
    if (IsBigPage()) {
        // A big page holds its run's value only.
        if (!mFound) mIndex->ThrowCorrupted(ERR_INDEX_PAGE_CORRUPTED);
        bool found = false;
        const u32 k = FindSlot(0, rc, locator.RecID, &found);
        if (found) return;
        InsertSlot(k, locator.RecID);
        put_ValueCountOf(0, ValueCountOf(0) + 1);
        put_RecIDsCount(static_cast<u16>(rc + 1));
        locator.RecIDsDelta = 1;
        return;
    }
    if (mFound) {
        if (mIndex->get_UniqueValues()) mIndex->ThrowCorrupted(ERR_INDEX_UNIQUE_VIOLATION);
        const u32 start = ListOffset(mCurrent);
        const u32 count = ValueCountOf(mCurrent);
        bool found = false;
        const u32 k = FindSlot(start, count, locator.RecID, &found);
        // A pair already stored is not stored twice.
        if (found) return;
        InsertSlot(k, locator.RecID);
        put_ValueCountOf(mCurrent, count + 1);
        put_RecIDsCount(static_cast<u16>(rc + 1));
        locator.RecIDsDelta = 1;
        return;
    }
    const u32 n = get_ValuesCount();
    const u32 start = ListOffset(mCurrent);
    u8* at = Entry(mCurrent);
    const u32 bytes = NewEntryBytes(locator);
    const size_t tail = static_cast<size_t>(Entry(0) + EntriesSize() - at);
    if (tail > 0) std::memmove(at + bytes, at, tail);
    CopyValueInto(at, bytes - 4, locator);
    Put32(at + bytes - 4, 1);
    put_ValuesCount(static_cast<u16>(n + 1));
    EntriesChanged();
    locator.ValuesDelta = 1;
    if (rc < start) mIndex->ThrowCorrupted(ERR_INDEX_PAGE_CORRUPTED);
    mFound = true;
    OnFirstValueChanged();
    InsertSlot(start, locator.RecID);
    put_RecIDsCount(static_cast<u16>(rc + 1));
    locator.RecIDsDelta = 1;
    ZINVARIANT(NewEntryInPlace(locator), "1: a new entry lies between its neighbours in key order");
}

void Index_NotUnique_Page::RemoveHere(IndexLocator& locator) {
    LocateInPage(locator);
    if (!mFound) mIndex->ThrowCorrupted(ERR_INDEX_CORRUPTED);
    const u32 rc = get_RecIDsCount();
    bool found = false;
    if (IsBigPage()) {
        const u32 k = FindSlot(0, rc, locator.RecID, &found);
        if (!found) mIndex->ThrowCorrupted(ERR_INDEX_PAGE_CORRUPTED);
        Touch();
        RemoveSlot(k);
        put_ValueCountOf(0, ValueCountOf(0) - 1);
    } else {
        const u32 start = ListOffset(mCurrent);
        const u32 count = ValueCountOf(mCurrent);
        const u32 k = FindSlot(start, count, locator.RecID, &found);
        if (!found) mIndex->ThrowCorrupted(ERR_INDEX_PAGE_CORRUPTED);
        Touch();
        RemoveSlot(k);
        if (count == 1) {
            const u32 n = get_ValuesCount();
            u8* at = Entry(mCurrent);
            u8* end = Entry(0) + EntriesSize();
            const u32 bytes = EntryBytesAt(at);
            if (at + bytes < end) std::memmove(at, at + bytes, static_cast<size_t>(end - at - bytes));
            std::memset(end - bytes, 0, bytes);
            put_ValuesCount(static_cast<u16>(n - 1));
            EntriesChanged();
            locator.ValuesDelta = -1;
            OnFirstValueChanged();
        } else {
            put_ValueCountOf(mCurrent, count - 1);
        }
    }
    put_RecIDsCount(static_cast<u16>(rc - 1));
    if (rc - 1 == 0) put_ValuesCount(0);
    locator.RecIDsDelta = -1;
}

u16 Index_NotUnique_Page::RemoveEntries(u16 from, u16 to) {
    const u32 n = get_ValuesCount();
    if (!mBody || n == 0 || from > to || to >= n) return 0;
    Touch();
    const u32 rc = get_RecIDsCount();
    const u32 start = ListOffset(from);
    const u32 end = ListOffset(to + 1u);
    const u32 removed = end - start;
    // Lists after `to` move up over the removed ones.
    if (rc > end) std::memmove(Slot(rc - 1 - removed), Slot(rc - 1), 4 * static_cast<size_t>(rc - end));
    if (removed > 0) std::memset(Slot(rc - 1), 0, 4 * static_cast<size_t>(removed));
    const u32 entries = to - from + 1u;
    u8* at = Entry(from);
    u8* stop = Entry(to + 1u);
    u8* entriesEnd = Entry(0) + EntriesSize();
    const u32 bytes = static_cast<u32>(stop - at);
    if (stop < entriesEnd) std::memmove(at, stop, static_cast<size_t>(entriesEnd - stop));
    std::memset(entriesEnd - bytes, 0, bytes);
    put_ValuesCount(static_cast<u16>(n - entries));
    EntriesChanged();
    put_RecIDsCount(static_cast<u16>(rc - removed));
    mCurrent = from;
    OnFirstValueChanged();
    IndexLocator none;
    AfterRemove(none);
    return static_cast<u16>(bytes);
}

// ---------------------------------------------------------------- split and merge

bool Index_NotUnique_Page::IsAppendPosition(IndexLocator& locator) {
    if (IsBigPage()) {
        if (mIndex->get_Inventory()->LastOfRun(mLogical) != mLogical) return false;
        ComparePosition(locator);
        return locator.Position == 2;
    }
    return Index_Page_imp::IsAppendPosition(locator);
}

void Index_NotUnique_Page::Split(IndexLocator& locator) {
    // A full page of one value takes no other value: the other value starts a page of its own
    // beside it instead of joining the value's big run.
    if (!IsBigPage() && get_ValuesCount() == 1 && !mFound) {
        if (CompareEntry(locator, 0, 0) > 0)
            AppendNewPage(false);
        else
            InsertNewPage(mLogical, false);
        locator.FreshPage = 1;
        return;
    }
    Index_Page_imp::Split(locator);
}

void Index_NotUnique_Page::SplitInto(u8* copy) {
    // The loaded page is the new page after the copied one.
    const u32 n = mLogical - 1;
    Index_Page_Inventory* inventory = mIndex->get_Inventory();
    const u32 vc = Get16(copy);
    const u32 rc = Get16(copy + 2);
    auto copySlot = [&](u32 k) { return copy + mPageSize - 4 - 4 * k; };
    u8* first = copy + kHeaderSize;
    if (vc == 1) {
        const u32 move = rc / 2;
        const u32 keep = rc - move;
        std::memcpy(Entry(0), first, EntryBytesAt(first));
        put_ValueCountOf(0, move);
        for (u32 k = 0; k < move; ++k) *Slot(k) = Get32(copySlot(keep + k));
        put_ValuesCount(1);
        put_RecIDsCount(static_cast<u16>(move));
        EntriesChanged();
        Put32(first + ValueBytesAt(first), keep);
        Put16(copy + 2, static_cast<u16>(keep));
        if (move > 0) std::memset(copySlot(rc - 1), 0, 4 * static_cast<size_t>(move));
        if (!inventory->IsBig(n)) inventory->MarkFirstBig(n);
        inventory->MarkBig(n + 1);
        return;
    }
    u32 keepEntries = 0;
    u32 keepIds = 0;
    u32 bytes = 0;
    u8* cut = first;
    while (keepEntries < vc - 1) {
        const u32 valueBytes = ValueBytesAt(cut);
        const u32 count = Get32(cut + valueBytes);
        bytes += valueBytes + 4 + 4 * count;
        keepIds += count;
        ++keepEntries;
        cut += valueBytes + 4;
        if (bytes >= mPageSize / 2) break;
    }
    u8* end = cut;
    for (u32 i = keepEntries; i < vc; ++i) end += EntryBytesAt(end);
    const u32 moveEntries = vc - keepEntries;
    const u32 moveIds = rc - keepIds;
    const size_t movedBytes = static_cast<size_t>(end - cut);
    std::memcpy(Entry(0), cut, movedBytes);
    for (u32 k = 0; k < moveIds; ++k) *Slot(k) = Get32(copySlot(keepIds + k));
    put_ValuesCount(static_cast<u16>(moveEntries));
    put_RecIDsCount(static_cast<u16>(moveIds));
    EntriesChanged();
    std::memset(cut, 0, movedBytes);
    if (moveIds > 0) std::memset(copySlot(rc - 1), 0, 4 * static_cast<size_t>(moveIds));
    Put16(copy, static_cast<u16>(keepEntries));
    Put16(copy + 2, static_cast<u16>(keepIds));
}

bool Index_NotUnique_Page::NeedsMerge(IndexLocator& locator) {
    if (!Index_Page_imp::NeedsMerge(locator)) return false;
    Index_Page_Inventory* inventory = mIndex->get_Inventory();
    if (inventory->IsFirstBig(mLogical)) return false;
    return inventory->IsBig(mLogical) || !inventory->IsBig(mLogical - 1);
}

void Index_NotUnique_Page::MergeInto(u8* copy, u32 physical) {
    const u32 n = mLogical;
    const bool big = IsBigPage();
    const u32 vc = Get16(copy);
    const u32 rc = Get16(copy + 2);
    if (!Load(n - 1, false) || mPhysical != physical) mIndex->ThrowCorrupted(ERR_INDEX_CORRUPTED);
    Touch();
    const u32 myVc = get_ValuesCount();
    const u32 myRc = get_RecIDsCount();
    if (big) {
        put_ValueCountOf(0, ValueCountOf(0) + rc);
    } else {
        const u8* first = copy + kHeaderSize;
        const u8* end = first;
        for (u32 i = 0; i < vc; ++i) end += EntryBytesAt(end);
        std::memcpy(Entry(myVc), first, static_cast<size_t>(end - first));
        put_ValuesCount(static_cast<u16>(myVc + vc));
        EntriesChanged();
    }
    for (u32 k = 0; k < rc; ++k) *Slot(myRc + k) = Get32(copy + mPageSize - 4 - 4 * k);
    put_RecIDsCount(static_cast<u16>(myRc + rc));
}

// ---------------------------------------------------------------- searches

bool Index_NotUnique_Page::FindValue(const I_Value* value, u32* count) {
    if (count) *count = 0;
    if (mIndex->get_ValueCount() == 0) return false;
    IndexLocator locator(value, 0, false);
    mIndex->Locate(locator, true);
    if (!LocateInPage(locator)) return false;
    if (!count) return true;
    if (!IsBigPage()) {
        *count = ValueCountOf(mCurrent);
        return true;
    }
    Index_Page_Inventory* inventory = mIndex->get_Inventory();
    const u32 first = inventory->FirstOfRun(mLogical);
    const u32 last = inventory->LastOfRun(first);
    u32 sum = 0;
    for (u32 p = first; p <= last; ++p) {
        mIndex->LoadOrThrow(p, false);
        sum += get_RecIDsCount();
    }
    *count = sum;
    return true;
}

void Index_NotUnique_Page::AddEntriesRecIDs(I_Set* set, u32 from, u32 to, u32& limit) {
    if (from >= to || limit == 0) return;
    const u32 start = ListOffset(from);
    u32 total = 0;
    for (u32 i = from; i < to; ++i) total += ValueCountOf(i);
    const u32 n = std::min(total, limit);
    if (n == 0) return;
    REC_ID* lastItem = Slot(start);
    REC_ID* before = lastItem - n;
    set->AppendSorted_321(before, lastItem);
    limit -= n;
}

void Index_NotUnique_Page::AddValueRecIDs(I_Set* set, const I_Value* value, u32 limit) {
    if (mIndex->get_ValueCount() == 0) return;
    IndexLocator locator(value, 0, false);
    mIndex->Locate(locator, true);
    if (!LocateInPage(locator)) return;
    if (!IsBigPage()) {
        AddEntriesRecIDs(set, mCurrent, mCurrent + 1u, limit);
        return;
    }
    Index_Page_Inventory* inventory = mIndex->get_Inventory();
    const u32 first = inventory->FirstOfRun(mLogical);
    const u32 last = inventory->LastOfRun(first);
    for (u32 p = first; p <= last && limit > 0; ++p) {
        mIndex->LoadOrThrow(p, false);
        AddEntriesRecIDs(set, 0, 1, limit);
    }
}

IndexKeyPosition Index_NotUnique_Page::LowerBound(const I_Value* value, bool inclusive, u32 prefixLength) {
    IndexLocator locator(value, 0, false);
    locator.PrefixLength = prefixLength;
    mIndex->Locate(locator, true);
    const bool found = LocateInPage(locator);
    Index_Page_Inventory* inventory = mIndex->get_Inventory();
    u32 page = mLogical;
    u32 entry = mCurrent;
    bool pastPage = false;
    if (IsBigPage()) {
        entry = 0;
        const int c = CompareEntry(locator, 0, prefixLength);
        if (c > 0 || (found && !inclusive))
            page = inventory->LastOfRun(mLogical) + 1;
        else
            page = inventory->FirstOfRun(mLogical);
    } else {
        if (found && !inclusive) ++entry;
        pastPage = entry >= get_ValuesCount();
        if (pastPage) {
            page = mLogical + 1;
            entry = 0;
        }
    }
    if (page == 0 || page > mIndex->get_LogicalPageCount()) return IndexKeyPosition{2, page, 0};
    return IndexKeyPosition{1, page, static_cast<u16>(entry)};
}

IndexKeyPosition Index_NotUnique_Page::UpperBound(const I_Value* value, bool inclusive, u32 prefixLength) {
    IndexLocator locator(value, 0, false);
    locator.PrefixLength = prefixLength;
    locator.PrefixUpper = 1;
    mIndex->Locate(locator, true);
    const bool found = LocateInPage(locator);
    Index_Page_Inventory* inventory = mIndex->get_Inventory();
    u32 page = mLogical;
    u32 entry = mCurrent;
    if (IsBigPage()) {
        const int c = CompareEntry(locator, 0, prefixLength);
        if (c > 0 || (found && inclusive)) {
            page = inventory->LastOfRun(mLogical);
            entry = 0;
        } else {
            const u32 first = inventory->FirstOfRun(mLogical);
            page = first > 0 ? first - 1 : 0;
            entry = 0xFFFF;
        }
    } else if (!(found && inclusive)) {
        if (entry > 0) {
            --entry;
        } else {
            page = mLogical - 1;
            entry = 0xFFFF;
        }
    }
    if (page <= mIndex->get_CatalogPageCount()) return IndexKeyPosition{0, 0, 0};
    return IndexKeyPosition{1, page, static_cast<u16>(entry)};
}

void Index_NotUnique_Page::EstimateRange(IndexKeyRange& range) {
    const u32 first = range.Left.Code == 0 ? mIndex->get_FirstDataPage() : range.Left.Page;
    const u32 last = range.Right.Code == 2 ? mIndex->get_LogicalPageCount() : range.Right.Page;
    range.FirstPage = first;
    range.LastPage = last;
    range.Estimate = 0;
    if (last < first) return;
    if (first == last) {
        mIndex->LoadOrThrow(first, false);
        const u32 n = get_ValuesCount();
        if (n == 0) return;
        const u32 from = range.Left.Code == 0 ? 0 : range.Left.Entry;
        const u32 to = range.Right.Code == 2 ? n - 1 : std::min<u32>(range.Right.Entry, n - 1);
        // The records of the entries in between: an upper bound that is exact on one page.
        for (u32 i = from; i <= to && i < n; ++i) range.Estimate += ValueCountOf(i);
        return;
    }
    const u32 perPage = std::max<u32>(1, (mPageSize - mValueSize - 4) / 4);
    range.Estimate = static_cast<u32>(std::min<u64>(0xFFFFFFFFull, u64(perPage) * (last - first + 1)));
}

bool Index_NotUnique_Page::AddRangeRecIDs(I_Set* set, const IndexKeyRange& range, u32 limit, I_ValueMatcher*) {
    const u32 first = range.Left.Code == 0 ? mIndex->get_FirstDataPage() : range.Left.Page;
    const u32 last = range.Right.Code == 2 ? mIndex->get_LogicalPageCount() : range.Right.Page;
    const u32 before = limit;
    for (u32 p = first; p <= last && limit > 0; ++p) {
        mIndex->LoadOrThrow(p, false);
        const u32 n = get_ValuesCount();
        if (n == 0) continue;
        const u32 from = (p == first && range.Left.Code == 1) ? range.Left.Entry : 0;
        const u32 to = (p == last && range.Right.Code == 1) ? std::min<u32>(range.Right.Entry, n - 1) : n - 1;
        if (from > to) continue;
        AddEntriesRecIDs(set, from, to + 1, limit);
    }
    return limit != before;
}

// ---------------------------------------------------------------- bulk writers

void Index_NotUnique_Page::WriteSingleEntries(const std::vector<smart_ptr<I_Value>>& values, REC_ID r) {
    const u32 perPage = (mPageSize - kHeaderSize) / (mEntrySize + 4u);
    u32 k = 0;
    Touch();
    for (const smart_ptr<I_Value>& v : values) {
        if (k == perPage) {
            put_ValuesCount(static_cast<u16>(k));
            put_RecIDsCount(static_cast<u16>(k));
            AppendNewPage(false);
            Touch();
            k = 0;
        }
        std::memset(Entry(k), 0, mValueSize);
        v->CopyToIndex(Entry(k), Swap());
        put_ValueCountOf(k, 1);
        *Slot(k) = r;
        ++k;
    }
    put_ValuesCount(static_cast<u16>(k));
    put_RecIDsCount(static_cast<u16>(k));
}

void Index_NotUnique_Page::WriteBigRun(const I_Value* value, const std::vector<REC_ID>& ids) {
    Index_Page_Inventory* inventory = mIndex->get_Inventory();
    inventory->MarkFirstBig(mLogical);
    const u32 capacity = BigPageCapacity();
    size_t next = 0;
    while (true) {
        Touch();
        std::memset(Entry(0), 0, mValueSize);
        value->CopyToIndex(Entry(0), Swap());
        const u32 take = static_cast<u32>(std::min<size_t>(capacity, ids.size() - next));
        for (u32 k = 0; k < take; ++k) *Slot(k) = ids[next + k];
        next += take;
        put_ValueCountOf(0, take);
        put_ValuesCount(1);
        put_RecIDsCount(static_cast<u16>(take));
        EntriesChanged();
        if (next >= ids.size()) break;
        AppendNewPage(true);
    }
}

// ---------------------------------------------------------------- dump and self-check

void Index_NotUnique_Page::Dump(I_OStream* stream, I_IndexIterator* iterator, I_Value* value) {
    if (!stream || !mBody) return;
    Index_Page_imp::Dump(stream, iterator, value);
    const u32 n = get_ValuesCount();
    Put(stream, "Header { ValuesCount = ");
    Put(stream, n);
    Put(stream, "; RecIDsCount = ");
    Put(stream, u32{get_RecIDsCount()});
    Put(stream, "; IsBig = ");
    Put(stream, IsBigPage() ? "YES" : "NO");
    Put(stream, " }");
    Put(stream, "\n\n");
    smart_ptr<I_Value> scratch = value ? smart_ptr<I_Value>(value) : mIndex->get_ValueTemplate()->Clone(false);
    u32 slot = 0;
    for (u32 i = 0; i < n; ++i) {
        const u32 count = ValueCountOf(i);
        mIndex->ReadEntryValue(Entry(i), scratch.get(), Swap());
        Put(stream, i + 1);
        Put(stream, ":\tValueCount = ");
        Put(stream, count);
        Put(stream, "\t Value = ");
        const String text = scratch->get_String();
        stream->put(text.c_str(), -1);
        Put(stream, "\n");
        for (u32 j = 0; j < count; ++j) {
            if (j % 10 == 0) Put(stream, "\t{ ");
            Put(stream, *Slot(slot + j));
            if (j % 10 < 9) Put(stream, ",");
            if (j % 10 == 9 || j + 1 == count) {
                Put(stream, " } ");
                Put(stream, "\n");
            }
        }
        slot += count;
        Put(stream, "\n");
    }
}

bool Index_NotUnique_Page::DiagnoseSelf(I_OStream* stream, u32 level) {
    bool valuesCountBad = false, recIdsBad = false, valuesVsRecIdsBad = false, bigBad = false;
    bool sumBad = false, orderBad = false, offsetBad = false, listsBad = false;
    u32 sum = 0;
    u32 leftId = 0, rightId = 0;
    String leftText, rightText;
    u32 leftLength = 0, rightLength = 0;
    bool ok = true;
    try {
        if (!mBody) return false;
        const u32 vc = get_ValuesCount();
        const u32 rc = get_RecIDsCount();
        const u32 capacity = BigPageCapacity();
        valuesCountBad = vc > capacity;
        recIdsBad = rc > capacity;
        valuesVsRecIdsBad = vc > rc;
        bigBad = IsBigPage() && vc != 1;
        // Entries or lists running past the page are not walked.
        if (!mLayoutFits && !valuesCountBad && !recIdsBad && !valuesVsRecIdsBad && !bigBad) offsetBad = true;
        if (!valuesCountBad && !recIdsBad && !valuesVsRecIdsBad && !bigBad && !offsetBad) {
            const I_Value* key = mIndex->get_ValueTemplate();
            const u32 limit = mPageSize - 4 - EntriesSize();
            bool walkFailed = false;
            for (u32 i = 0; i + 1 < vc && !walkFailed; ++i) {
                const u32 left = ListOffset(i);
                const u32 right = ListOffset(i + 1);
                if (key->CompareIndexValues(Entry(i), Entry(i + 1), Swap()) >= 0) {
                    orderBad = true;
                    leftId = left < rc ? *Slot(left) : 0;
                    rightId = right < rc ? *Slot(right) : 0;
                    if (key->get_Type() == kTypeString) {
                        smart_ptr<I_Value> v = key->Clone(false);
                        mIndex->ReadEntryValue(Entry(i), v.get(), Swap());
                        leftText = v->get_String();
                        leftLength = static_cast<u32>(leftText.length()) * 2;
                        mIndex->ReadEntryValue(Entry(i + 1), v.get(), Swap());
                        rightText = v->get_String();
                        rightLength = static_cast<u32>(rightText.length()) * 2;
                    }
                }
                if (left > limit || right > limit) offsetBad = true;
                if (left >= right) listsBad = true;
                walkFailed = orderBad || offsetBad || listsBad;
            }
            if (!walkFailed) {
                for (u32 i = 0; i < vc; ++i) sum += ValueCountOf(i);
                sumBad = sum != rc;
            }
        }
        ok = !(valuesCountBad || recIdsBad || valuesVsRecIdsBad || bigBad || sumBad || orderBad || offsetBad ||
               listsBad);
    } catch (xException& e) {
        ok = false;
        if (gWarningsMode.get() != 0) {
            String text = mIndex->get_Name();
            text += String(" - ");
            text += e.get_ErrorString();
            text += String(".");
            LogWarning("Index_NotUnique_Page::DiagnoseSelf() have catch exception:", text.c_str());
        }
        return false;
    } catch (...) {
        if (gWarningsMode.get() != 0) {
            String text = mIndex->get_Name();
            text += String(".");
            LogWarning("Index_NotUnique_Page::DiagnoseSelf() have catch unknown exception", text.c_str());
        }
        return false;
    }
    if (!stream || level <= 2) return ok;
    if (ok) {
        Put(stream, "OK.");
        return true;
    }
    if (valuesCountBad) Put(stream, "Corrupted Header (Values Count). ");
    if (recIdsBad) Put(stream, "Corrupted Header (RecIDs Count). ");
    if (valuesVsRecIdsBad) Put(stream, "Corrupted Header (Values count < RecID count). ");
    if (sumBad) {
        Put(stream, "At least one value counter is wrong. PageHeader.RecIDCount = ");
        Put(stream, u32{get_RecIDsCount()});
        Put(stream, ", but calculated TotalPairsOnPage = ");
        Put(stream, sum);
        Put(stream, ".");
    }
    if (orderBad) {
        Put(stream, "Values have wrong order. LeftRecID, RightRecID = ");
        Put(stream, leftId);
        Put(stream, ",");
        Put(stream, rightId);
        if (mIndex->get_ValueTemplate()->get_Type() == kTypeString) {
            Put(stream, "\nLeft value\n");
            Put(stream, leftLength);
            Put(stream, "\n");
            if (leftLength != 0) {
                stream->put(leftText.c_str(), static_cast<i32>(leftLength / 2));
                Put(stream, "\n");
            }
            Put(stream, "Right value\n");
            Put(stream, rightLength);
            Put(stream, "\n");
            if (rightLength != 0) {
                stream->put(rightText.c_str(), static_cast<i32>(rightLength / 2));
                Put(stream, "\n");
            }
        }
    }
    if (offsetBad) Put(stream, "List offset is too big. ");
    if (listsBad) Put(stream, "Lists have wrong order. ");
    if (bigBad) Put(stream, "Big page has > 1 values. ");
    return false;
}

// ---------------------------------------------------------------- byte swapper

Index_NotUnique_Page_ByteSwapper::Index_NotUnique_Page_ByteSwapper(const I_Value* key, u32 pageSize)
    : mKey(key->Clone(false)),
      mValueSize(key->get_Allocated()),
      mEntrySize(key->get_Allocated() + 4),
      mPageSize(pageSize) {}

void Index_NotUnique_Page_ByteSwapper::Swap(u8* data, bool toNative) const {
    u16 vc = Get16(data);
    u16 rc = Get16(data + 2);
    if (toNative) {
        vc = __builtin_bswap16(vc);
        rc = __builtin_bswap16(rc);
    }
    Put16(data, __builtin_bswap16(Get16(data)));
    Put16(data + 2, __builtin_bswap16(Get16(data + 2)));
    // A damaged header must not lead the conversion outside the page.
    const u32 entries = std::min<u32>(vc, (mPageSize - Index_NotUnique_Page::kHeaderSize) / mEntrySize);
    const u32 ids = std::min<u32>(rc, (mPageSize - Index_NotUnique_Page::kHeaderSize) / 4);
    for (u32 i = 0; i < entries; ++i) {
        u8* count = data + Index_NotUnique_Page::kHeaderSize + i * mEntrySize + mValueSize;
        Put32(count, __builtin_bswap32(Get32(count)));
    }
    for (u32 k = 0; k < ids; ++k) {
        u8* id = data + mPageSize - 4 - 4 * k;
        Put32(id, __builtin_bswap32(Get32(id)));
    }
}

void Index_NotUnique_Page_ByteSwapper::SwapFromNative(const LockedPage& page) {
    if (page.bytes) Swap(reinterpret_cast<u8*>(page.bytes), false);
}

void Index_NotUnique_Page_ByteSwapper::SwapToNative(const LockedPage& page, Cache*) {
    if (page.bytes) Swap(reinterpret_cast<u8*>(page.bytes), true);
}

}  // namespace brik
