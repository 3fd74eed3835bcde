#include "Indexes/WithOrder/Index_NotUnique_WithOrder.h"

#include <algorithm>
#include <cstring>

#include "Base/Invariant.h"
#include "Exceptions/Exceptions.h"
#include "Indexes/Pages/Index_Page_Inventory.h"
#include "Indexes/Pages/PageBytes.h"
#include "Sets/ArraySet.h"
#include "Sets/RowSet.h"

namespace brik {

using namespace page_bytes;

// ---------------------------------------------------------------- index

Index_NotUnique_WithOrder::Index_NotUnique_WithOrder(const I_Value* value, I_FieldEx* field, smart_ptr<I_File> file,
                                                     u32 id, const String& name, I_Converter* converter)
    : Index_NotUnique(value, field, std::move(file), id, name, converter) {}

smart_ptr<Index_Page_imp> Index_NotUnique_WithOrder::CreatePageObject() {
    return smart_ptr<Index_Page_imp>(new Index_NotUnique_WithOrder_Page(this));
}

Index_NotUnique_WithOrder_Page* Index_NotUnique_WithOrder::get_WithOrderPage() const {
    return static_cast<Index_NotUnique_WithOrder_Page*>(mPage.get());
}

void Index_NotUnique_WithOrder::SetRecIDsOrdered(const I_Value* value, smart_ptr<I_Set> records) {
    EnsureStarted();
    DiagnoseMTGuard guard;
    // NULL values are never stored.
    if (!value || value->get_IsNull()) return;
    std::vector<REC_ID> ids;
    if (records) {
        ids.reserve(records->get_Count());
        smart_ptr<I_SetIterator> it = records->MakeNewIterator();
        for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) ids.push_back(r);
    }
    // A pair is stored at most once: a list naming a record twice is refused whole.
    std::vector<REC_ID> sorted(ids);
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) throw xIndexError(ERR_INDEX_ERROR);
    // Removing an absent value changes nothing (and must not leave a fresh empty page behind).
    if (ids.empty() && !FindCount(value, nullptr)) return;
    IndexLocator locator(value, 1, true);
    Locate(locator, true);
    get_WithOrderPage()->ReplaceList(locator, ids);
    AddValueCount(locator.ValuesDelta);
    AddRecordCountRaw(locator.RecIDsDelta);
    MarkHeaderChanged();
}

smart_ptr<I_RowSet> Index_NotUnique_WithOrder::FindAsArraySet(const I_Value* value, u32 limit) {
    smart_ptr<I_RowSet> rows = Index_Imp::FindAsArraySet(value, limit);
    if (!rows) return rows;
    std::vector<REC_ID> ids;
    smart_ptr<I_SetIterator> it = rows->MakeNewIterator();
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) ids.push_back(r);
    if (std::is_sorted(ids.begin(), ids.end())) return rows;
    smart_ptr<ArraySet> listOrder(new ArraySet(static_cast<u32>(ids.size())));
    for (REC_ID r : ids) listOrder->Append(r);
    return MakeNewRowSet(smart_ptr<I_Set>(listOrder.get()));
}

// ---------------------------------------------------------------- page

Index_NotUnique_WithOrder_Page::Index_NotUnique_WithOrder_Page(Index_Imp* index) : Index_NotUnique_Page(index) {
    mIdsSorted = false;
}

u32 Index_NotUnique_WithOrder_Page::RunPageOf(REC_ID r) {
    Index_Page_Inventory* inventory = mIndex->get_Inventory();
    const u32 first = inventory->FirstOfRun(mLogical);
    if (first == 0) return 0;
    const u32 last = inventory->LastOfRun(first);
    for (u32 p = first; p <= last; ++p) {
        mIndex->LoadOrThrow(p, false);
        bool found = false;
        FindSlot(0, get_RecIDsCount(), r, &found);
        if (found) return p;
    }
    return 0;
}

bool Index_NotUnique_WithOrder_Page::PairExists(IndexLocator& locator) {
    if (!IsBigPage()) return Index_NotUnique_Page::PairExists(locator);
    if (locator.RecID == 0 || !mFound || !mBody) return false;
    const u32 here = mLogical;
    const bool found = RunPageOf(locator.RecID) != 0;
    // Back on the located page for the insert that follows.
    mIndex->LoadOrThrow(here, false);
    Relocate(locator);
    return found;
}

void Index_NotUnique_WithOrder_Page::RemoveHere(IndexLocator& locator) {
    if (IsBigPage() && LocateInPage(locator)) {
        bool found = false;
        FindSlot(0, get_RecIDsCount(), locator.RecID, &found);
        if (!found && RunPageOf(locator.RecID) == 0) mIndex->ThrowCorrupted(ERR_INDEX_PAGE_CORRUPTED);
        Relocate(locator);
    }
    Index_NotUnique_Page::RemoveHere(locator);
}

void Index_NotUnique_WithOrder_Page::AddListInOrder(I_Set* set, u32 i, u32& limit) {
    const u32 start = ListOffset(i);
    const u32 count = ValueCountOf(i);
    if (get_RecIDsCount() < start + count) mIndex->ThrowCorrupted(ERR_INDEX_PAGE_CORRUPTED);
    // The caller's first RecID is at the lowest address, that is the highest slot.
    for (u32 j = 0; j < count && limit > 0; ++j, --limit) set->Append(*Slot(start + count - 1 - j));
}

void Index_NotUnique_WithOrder_Page::AddValueRecIDs(I_Set* set, const I_Value* value, u32 limit) {
    if (mIndex->get_ValueCount() == 0) return;
    IndexLocator locator(value, 0, false);
    mIndex->Locate(locator, true);
    if (!LocateInPage(locator)) return;
    if (!IsBigPage()) {
        AddListInOrder(set, mCurrent, limit);
        return;
    }
    // Single inserts and removes leave the pages of a run holding any number of RecIDs.
    Index_Page_Inventory* inventory = mIndex->get_Inventory();
    const u32 first = inventory->FirstOfRun(mLogical);
    const u32 last = inventory->LastOfRun(first);
    for (u32 p = first; p <= last && limit > 0; ++p) {
        mIndex->LoadOrThrow(p, false);
        AddListInOrder(set, 0, limit);
    }
}

void Index_NotUnique_WithOrder_Page::SplitInto(u8* copy) {
    // Pages of several values move whole lists, which keeps each list's order.
    if (Get16(copy) != 1) return Index_NotUnique_Page::SplitInto(copy);
    // The loaded page is the new page after the copied one.
    const u32 n = mLogical - 1;
    Index_Page_Inventory* inventory = mIndex->get_Inventory();
    const u32 rc = Get16(copy + 2);
    auto copySlot = [&](u32 k) { return copy + mPageSize - 4 - 4 * k; };
    u8* first = copy + kHeaderSize;
    // The caller's later RecIDs are those nearest the page end: they move, and the earlier ones
    // shift down to the page end.
    const u32 move = rc / 2;
    const u32 keep = rc - move;
    std::memcpy(Entry(0), first, EntryBytesAt(first));
    put_ValueCountOf(0, move);
    for (u32 k = 0; k < move; ++k) std::memcpy(Slot(k), copySlot(k), 4);
    put_ValuesCount(1);
    put_RecIDsCount(static_cast<u16>(move));
    EntriesChanged();
    Put32(first + ValueBytesAt(first), keep);
    Put16(copy + 2, static_cast<u16>(keep));
    if (move > 0) {
        std::memmove(copySlot(keep - 1), copySlot(rc - 1), 4 * static_cast<size_t>(keep));
        std::memset(copySlot(rc - 1), 0, 4 * static_cast<size_t>(move));
    }
    if (!inventory->IsBig(n)) inventory->MarkFirstBig(n);
    inventory->MarkBig(n + 1);
}

void Index_NotUnique_WithOrder_Page::MergeInto(u8* copy, u32 physical) {
    if (!IsBigPage()) return Index_NotUnique_Page::MergeInto(copy, physical);
    const u32 n = mLogical;
    const u32 rc = Get16(copy + 2);
    if (!Load(n - 1, false) || mPhysical != physical) mIndex->ThrowCorrupted(ERR_INDEX_CORRUPTED);
    Touch();
    const u32 myRc = get_RecIDsCount();
    put_ValueCountOf(0, ValueCountOf(0) + rc);
    // The predecessor's RecIDs come first in the caller's order: they move away from the page end.
    if (myRc > 0 && rc > 0) std::memmove(Slot(myRc + rc - 1), Slot(myRc - 1), 4 * static_cast<size_t>(myRc));
    for (u32 k = 0; k < rc; ++k) std::memcpy(Slot(k), copy + mPageSize - 4 - 4 * k, 4);
    put_RecIDsCount(static_cast<u16>(myRc + rc));
}

void Index_NotUnique_WithOrder_Page::Relocate(IndexLocator& locator) {
    // The last comparison was with another page: it must not cut the search short.
    locator.Page = 0;
    locator.Position = kIndexNoPosition;
    LocateInPage(locator);
}

void Index_NotUnique_WithOrder_Page::DeletePage(u32 n) {
    OnPageDeleted(n);
    mIndex->DeleteLogicalPage(n);
}

void Index_NotUnique_WithOrder_Page::WriteList(u32 start, const std::vector<REC_ID>& ids, size_t from, u32 count) {
    // The caller's first RecID at the lowest address, that is the highest slot.
    for (u32 j = 0; j < count; ++j) *Slot(start + count - 1 - j) = ids[from + j];
}

void Index_NotUnique_WithOrder_Page::ReplaceList(IndexLocator& locator, const std::vector<REC_ID>& ids) {
    locator.ValuesDelta = 0;
    locator.RecIDsDelta = 0;
    if (locator.FreshPage) {
        mCurrent = 0;
        mFound = false;
    } else {
        Relocate(locator);
    }
    if (IsBigPage()) {
        // A big page holds its run's value only.
        if (!mFound) mIndex->ThrowCorrupted(ERR_INDEX_CORRUPTED);
        ReplaceRun(locator, ids);
        return;
    }
    const u32 n = static_cast<u32>(ids.size());
    const u32 old = mFound ? ValueCountOf(mCurrent) : 0;
    if (n > old) {
        GrowList(locator, ids, old);
    } else if (n < old) {
        ShrinkList(locator, ids, old);
    } else if (n > 0) {
        const u32 start = ListOffset(mCurrent);
        if (get_RecIDsCount() < start + n) mIndex->ThrowCorrupted(ERR_INDEX_PAGE_CORRUPTED);
        Touch();
        WriteList(start, ids, 0, n);
    } else if (get_ValuesCount() == 0) {
        // Nothing to store on a fresh page: it goes again.
        AfterRemove(locator);
    }
    locator.FreshPage = 0;
}

void Index_NotUnique_WithOrder_Page::GrowList(IndexLocator& locator, const std::vector<REC_ID>& ids, u32 old) {
    const u32 n = static_cast<u32>(ids.size());
    if (n > BigPageCapacity()) {
        if (!locator.FreshPage) MoveValueToOwnPage(locator);
        WriteBigRun(locator, ids);
        // The value moves to a run of its own: it counts once whether it was stored before or not.
        locator.ValuesDelta = old > 0 ? 0 : 1;
        locator.RecIDsDelta = static_cast<i32>(n - old);
        return;
    }
    // The page must take the list's growth, and the entry of a new value.
    while (FreeSpace() < 4 * (n - old) + (mFound ? 0u : mEntrySize)) {
        Split(locator);
        Relocate(locator);
        ZINVARIANT(mFound == (old > 0), "5: a split keeps the value's entry");
    }
    Touch();
    if (!mFound) {
        const u32 vc = get_ValuesCount();
        if (mCurrent < vc)
            std::memmove(Entry(mCurrent + 1u), Entry(mCurrent), static_cast<size_t>(vc - mCurrent) * mEntrySize);
        CopyValueInto(mCurrent, locator);
        put_ValueCountOf(mCurrent, 0);
        put_ValuesCount(static_cast<u16>(vc + 1));
        mFound = true;
        locator.ValuesDelta += 1;
        OnFirstValueChanged();
    }
    const u32 start = ListOffset(mCurrent);
    const u32 rc = get_RecIDsCount();
    if (rc < start + old) mIndex->ThrowCorrupted(ERR_INDEX_PAGE_CORRUPTED);
    const u32 grow = n - old;
    // The lists of the following entries move down by the growth.
    if (rc > start + old) std::memmove(Slot(rc - 1 + grow), Slot(rc - 1), 4 * static_cast<size_t>(rc - start - old));
    WriteList(start, ids, 0, n);
    put_ValueCountOf(mCurrent, n);
    put_RecIDsCount(static_cast<u16>(rc + grow));
    locator.RecIDsDelta += static_cast<i32>(grow);
}

void Index_NotUnique_WithOrder_Page::ShrinkList(IndexLocator& locator, const std::vector<REC_ID>& ids, u32 old) {
    const u32 n = static_cast<u32>(ids.size());
    const u32 start = ListOffset(mCurrent);
    const u32 rc = get_RecIDsCount();
    if (rc < start + old) mIndex->ThrowCorrupted(ERR_INDEX_PAGE_CORRUPTED);
    const u32 shrink = old - n;
    Touch();
    // The lists of the following entries move up by the shrink; the freed slots are zeroed.
    if (rc > start + old) std::memmove(Slot(rc - 1 - shrink), Slot(rc - 1), 4 * static_cast<size_t>(rc - start - old));
    std::memset(Slot(rc - 1), 0, 4 * static_cast<size_t>(shrink));
    WriteList(start, ids, 0, n);
    put_RecIDsCount(static_cast<u16>(rc - shrink));
    locator.RecIDsDelta -= static_cast<i32>(shrink);
    if (n == 0) {
        const u32 vc = get_ValuesCount();
        if (mCurrent + 1u < vc)
            std::memmove(Entry(mCurrent), Entry(mCurrent + 1u), static_cast<size_t>(vc - mCurrent - 1) * mEntrySize);
        std::memset(Entry(vc - 1), 0, mEntrySize);
        put_ValuesCount(static_cast<u16>(vc - 1));
        mFound = false;
        locator.ValuesDelta -= 1;
        OnFirstValueChanged();
    } else {
        put_ValueCountOf(mCurrent, n);
    }
    AfterRemove(locator);
}

void Index_NotUnique_WithOrder_Page::ReplaceRun(IndexLocator& locator, const std::vector<REC_ID>& ids) {
    Index_Page_Inventory* inventory = mIndex->get_Inventory();
    const u32 n = static_cast<u32>(ids.size());
    const u32 capacity = BigPageCapacity();
    const u32 first = inventory->FirstOfRun(mLogical);
    if (first == 0) mIndex->ThrowCorrupted(ERR_INDEX_CORRUPTED);
    const u32 last = inventory->LastOfRun(first);
    u32 old = 0;
    for (u32 p = first; p <= last; ++p) {
        mIndex->LoadOrThrow(p, false);
        old += get_RecIDsCount();
    }
    locator.ValueExisted = 1;
    if (n == 0 || n <= capacity) {
        for (u32 p = last; p >= first; --p) DeletePage(p);
        if (n == 0) {
            locator.ValuesDelta = -1;
            locator.RecIDsDelta = -static_cast<i32>(old);
            return;
        }
        // A list one page holds leaves the run (a run of one page is no run): onto the normal page
        // before the run when there is one, else onto a page of its own where the run began.
        if (first > mIndex->get_FirstDataPage() && !inventory->IsBig(first - 1)) {
            mIndex->LoadOrThrow(first - 1, false);
            Relocate(locator);
        } else {
            InsertNewPage(first, false);
            locator.FreshPage = 1;
            mCurrent = 0;
            mFound = false;
        }
        GrowList(locator, ids, 0);
        locator.ValuesDelta = 0;
        locator.RecIDsDelta = static_cast<i32>(n) - static_cast<i32>(old);
        return;
    }
    // Refilled from its first page on; pages are added after its end or dropped from it.
    const u32 pages = (n + capacity - 1) / capacity;
    const u32 oldPages = last - first + 1;
    size_t next = 0;
    for (u32 k = 0; k < pages; ++k) {
        const u32 page = first + k;
        if (k < oldPages)
            mIndex->LoadOrThrow(page, false);
        else
            InsertNewPage(page, true);
        const u32 take = std::min<u32>(capacity, n - static_cast<u32>(next));
        const u32 rc = get_RecIDsCount();
        Touch();
        if (rc > 0) std::memset(Slot(std::min<u32>(rc, capacity) - 1), 0, 4 * static_cast<size_t>(std::min<u32>(rc, capacity)));
        CopyValueInto(0, locator);
        WriteList(0, ids, next, take);
        put_ValueCountOf(0, take);
        put_ValuesCount(1);
        put_RecIDsCount(static_cast<u16>(take));
        next += take;
    }
    for (u32 p = last; p >= first + pages && p > first; --p) DeletePage(p);
    locator.ValuesDelta = 0;
    locator.RecIDsDelta = static_cast<i32>(n) - static_cast<i32>(old);
}

void Index_NotUnique_WithOrder_Page::MoveValueToOwnPage(IndexLocator& locator) {
    const u32 here = mLogical;
    const u32 vc = get_ValuesCount();
    const u32 rc = get_RecIDsCount();
    const u32 keepEntries = mCurrent;
    const u32 keepIds = keepEntries < vc ? ListOffset(keepEntries) : rc;
    const u32 tailEntry = mFound ? mCurrent + 1u : mCurrent;
    const u32 tailIds = tailEntry < vc ? ListOffset(tailEntry) : rc;
    if (keepIds > rc || tailIds > rc) mIndex->ThrowCorrupted(ERR_INDEX_PAGE_CORRUPTED);
    if (mFound) locator.ValueExisted = 1;
    std::vector<u8> copy(mBody, mBody + mPageSize);
    auto copySlot = [&](u32 k) { return copy.data() + mPageSize - 4 - 4 * k; };
    // This page keeps the entries before the value.
    Touch();
    std::memset(Entry(keepEntries), 0, static_cast<size_t>(vc - keepEntries) * mEntrySize);
    if (rc > keepIds) std::memset(Slot(rc - 1), 0, 4 * static_cast<size_t>(rc - keepIds));
    put_ValuesCount(static_cast<u16>(keepEntries));
    put_RecIDsCount(static_cast<u16>(keepIds));
    // The run goes on this page when it kept nothing, else on a new page after it; the entries
    // after the value follow the run's page.
    const u32 runPage = keepEntries == 0 ? here : here + 1;
    if (runPage != here) InsertNewPage(runPage, false);
    if (tailEntry < vc) {
        InsertNewPage(runPage + 1, false);
        const u32 entries = vc - tailEntry;
        const u32 moved = rc - tailIds;
        std::memcpy(Entry(0), copy.data() + kHeaderSize + tailEntry * mEntrySize,
                    static_cast<size_t>(entries) * mEntrySize);
        for (u32 k = 0; k < moved; ++k) std::memcpy(Slot(k), copySlot(tailIds + k), 4);
        put_ValuesCount(static_cast<u16>(entries));
        put_RecIDsCount(static_cast<u16>(moved));
    }
    mIndex->LoadOrThrow(runPage, false);
    mCurrent = 0;
    mFound = false;
    locator.FreshPage = 1;
}

void Index_NotUnique_WithOrder_Page::WriteBigRun(IndexLocator& locator, const std::vector<REC_ID>& ids) {
    Index_Page_Inventory* inventory = mIndex->get_Inventory();
    inventory->MarkFirstBig(mLogical);
    const u32 capacity = BigPageCapacity();
    const size_t n = ids.size();
    size_t next = 0;
    bool firstPage = true;
    while (true) {
        Touch();
        CopyValueInto(0, locator);
        const u32 take = static_cast<u32>(std::min<size_t>(capacity, n - next));
        WriteList(0, ids, next, take);
        next += take;
        put_ValueCountOf(0, take);
        put_ValuesCount(1);
        put_RecIDsCount(static_cast<u16>(take));
        if (firstPage) {
            mCurrent = 0;
            OnFirstValueChanged();
            firstPage = false;
        }
        if (next >= n) break;
        AppendNewPage(true);
    }
    mCurrent = 0;
    mFound = true;
    locator.FreshPage = 0;
}

}  // namespace brik
