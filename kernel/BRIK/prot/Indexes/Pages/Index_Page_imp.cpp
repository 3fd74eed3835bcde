#include "Indexes/Pages/Index_Page_imp.h"

#include <cstring>
#include <vector>

#include "Base/Invariant.h"
#include "Exceptions/Exceptions.h"
#include "Indexes/Core/Index_Imp.h"
#include "Indexes/KeyPoints/I_KeyPoints.h"
#include "Indexes/Pages/Index_Page_Inventory.h"
#include "Streams/I_Stream.h"

namespace brik {

#ifndef NDEBUG
namespace {

// What the invariant checks of a split and a merge compare of a loaded page.
struct PageShape {
    u32 values;
    u32 recIds;
    bool fits;
    bool ascends;
};

PageShape ShapeOf(const Index_Page_imp& page) {
    return {page.get_ValuesCount(), page.get_RecIDsCount(), page.LayoutFits(), page.KeysAscend()};
}

// Only a page whose counts were checked on load is split; what it held must come out whole.
void CheckSplit(const PageShape& whole, const PageShape& left, const PageShape& right) {
    if (!whole.fits) return;
    ZINVARIANT(left.fits && right.fits, "2: a split leaves both pages' counts inside them");
    ZINVARIANT(left.recIds + right.recIds == whole.recIds, "3: a split keeps every record id");
    ZINVARIANT(left.values + right.values == whole.values ||
                   (whole.values == 1 && left.values == 1 && right.values == 1),
               "3: a split keeps every entry (a one-value page becomes a run of that value)");
    ZINVARIANT(whole.values < 2 || (left.values > 0 && right.values > 0),
               "4: a split of several values leaves values on both pages");
    ZINVARIANT(!whole.ascends || (left.ascends && right.ascends), "5: a split keeps the key order");
}

}  // namespace
#endif

Index_Page_imp::Index_Page_imp(Index_Imp* index, u16 headerSize)
    : Page(index, 0),
      mIndex(index),
      mHeaderSize(headerSize),
      mPageSize(index->get_PageSize()),
      mValueSize(static_cast<u16>(index->get_ValueTemplate()->get_Allocated())) {}

void* Index_Page_imp::QueryInterface(u32 id) const {
    if (id == iid::I_Index_Page) return const_cast<I_Index_Page*>(static_cast<const I_Index_Page*>(this));
    return Page::QueryInterface(id);
}

void Index_Page_imp::OnLoad() {
    Page::OnLoad();
    // Pages are also placed to be moved or checked, so a damaged one is only marked here; Load
    // refuses it.
    mLayoutFits = !mBody || LayoutFits();
    AttachData(mBody, true);
}

void Index_Page_imp::OnUnload() {
    Page::OnUnload();
    AttachData(nullptr, false);
}

// ---------------------------------------------------------------- loading

bool Index_Page_imp::IsLoaded() const {
    // A page refused for its counts is never taken as loaded: every use loads it again and is refused.
    if (mLogical == 0 || !mBody || !mLayoutFits || !mIndex->get_PageStillLoaded()) return false;
    Index_Page_Inventory* inventory = mIndex->get_Inventory();
    return inventory && mLogical <= mIndex->get_LogicalPageCount() &&
           inventory->EntryToPhysical(inventory->get_Entry(mLogical)) == mPhysical;
}

bool Index_Page_imp::Place(u32 m, bool* same) {
    *same = false;
    mIndex->IncrementStat(idxstat::kLoadPage);
    if (m == mLogical) {
        mIndex->IncrementStat(idxstat::kLoadPageSame);
        if (IsLoaded()) {
            *same = true;
            return true;
        }
    }
    mIndex->put_PageStillLoaded(true);
    if (m == 0 || m > mIndex->get_LogicalPageCount()) return false;
    // A map entry naming no page is reported, not followed.
    mIndex->get_Inventory()->LogicalToPhysical(m);
    return GoToLogicalPage(m);
}

bool Index_Page_imp::Load(u32 m, bool learn) {
    bool same = false;
    if (!Place(m, &same)) return false;
    // Counts pointing outside the page (a damaged or forged file) must never be followed.
    if (!mLayoutFits) mIndex->ThrowCorrupted(ERR_INDEX_PAGE_CORRUPTED);
    if (same) return true;
    if (learn) {
        if (I_KeyPoints* points = mIndex->get_KeyPoints()) {
            if (smart_ptr<I_Value> first = FirstValue()) points->AddPoint(m, first);
        }
    }
    return true;
}

void Index_Page_imp::OnPageInserted(u32 page) {
    if (I_KeyPoints* points = mIndex->get_KeyPoints()) points->ShiftFrom(page);
    mIndex->put_PageStillLoaded(false);
}

void Index_Page_imp::OnPageDeleted(u32 page) {
    if (I_KeyPoints* points = mIndex->get_KeyPoints()) points->RemovePoint(page, true);
    mIndex->put_PageStillLoaded(false);
}

void Index_Page_imp::InsertNewPage(u32 m, bool big) {
    OnPageInserted(m);
    mIndex->MakeNewLogicalPage(m);
    if (big) mIndex->get_Inventory()->MarkBig(m);
    // Whatever the new page held before is cleared, not checked.
    bool same = false;
    if (!Place(m, &same)) mIndex->ThrowCorrupted(ERR_INDEX_CORRUPTED);
    Touch();
    std::memset(mBody, 0, mPageSize);
    mLayoutFits = true;
    AttachData(mBody, true);
}

// ---------------------------------------------------------------- insert

void Index_Page_imp::Insert(IndexLocator& locator) {
    if (!locator.FreshPage) {
        LocateInPage(locator);
        if (PairExists(locator)) {
            locator.RecIDsDelta = 0;
            return;
        }
    }
    while (FreeSpace() < InsertSize(locator)) {
        Split(locator);
        LocateInPage(locator);
    }
    [[maybe_unused]] const u32 before = get_RecIDsCount();
    InsertHere(locator);
    ZINVARIANT(get_RecIDsCount() == before + static_cast<u32>(locator.RecIDsDelta),
               "6: an insert stores exactly the pairs it counts");
}

void Index_Page_imp::AppendNewPage(bool big) { InsertNewPage(mLogical + 1, big); }

bool Index_Page_imp::IsAppendPosition(IndexLocator& locator) {
    if (mLogical != mIndex->get_LogicalPageCount()) return false;
    ComparePosition(locator);
    return locator.Position == 1;
}

void Index_Page_imp::Split(IndexLocator& locator) {
    const u32 n = mLogical;
    if (IsAppendPosition(locator)) {
        AppendNewPage(mIndex->get_Inventory()->IsBig(n));
        locator.FreshPage = 1;
        return;
    }
#ifndef NDEBUG
    const PageShape whole = ShapeOf(*this);
#endif
    std::vector<u8> copy(mBody, mBody + mPageSize);
    AppendNewPage(false);
    Touch();
    SplitInto(copy.data());
#ifndef NDEBUG
    const PageShape right = ShapeOf(*this);
#endif
    if (!Load(n, false)) mIndex->ThrowCorrupted(ERR_INDEX_CORRUPTED);
    Touch();
    std::memcpy(mBody, copy.data(), mPageSize);
    AttachData(mBody, true);
#ifndef NDEBUG
    CheckSplit(whole, ShapeOf(*this), right);
#endif
    ComparePosition(locator);
    if (locator.Position > 0 && !Load(n + 1, false)) mIndex->ThrowCorrupted(ERR_INDEX_CORRUPTED);
}

// ---------------------------------------------------------------- remove

void Index_Page_imp::Remove(IndexLocator& locator) {
    RemoveHere(locator);
    AfterRemove(locator);
}

bool Index_Page_imp::NeedsMerge(IndexLocator&) {
    return static_cast<double>(FreeSpace()) > 0.8 * static_cast<double>(mPageSize) &&
           mLogical > mIndex->get_CatalogPageCount() + 1;
}

u32 Index_Page_imp::FindMergeTarget() {
    const u32 n = mLogical;
    u32 target = 0;
    if (!Load(n - 1, false)) mIndex->ThrowCorrupted(ERR_INDEX_CORRUPTED);
    if (static_cast<double>(FreeSpace()) >= 0.4 * static_cast<double>(mPageSize)) target = mPhysical;
    mMergeTargetRecIDs = get_RecIDsCount();
    if (!Load(n, false)) mIndex->ThrowCorrupted(ERR_INDEX_CORRUPTED);
    return target;
}

void Index_Page_imp::AfterRemove(IndexLocator& locator) {
    const u32 n = mLogical;
    if (mPageSize - FreeSpace() == mHeaderSize) {
        OnPageDeleted(n);
        mIndex->DeleteLogicalPage(n);
        return;
    }
    if (!NeedsMerge(locator)) return;
    const u32 target = FindMergeTarget();
    if (target == 0) return;
    [[maybe_unused]] const u32 targetIds = mMergeTargetRecIDs;
    [[maybe_unused]] const u32 movedIds = get_RecIDsCount();
    std::vector<u8> copy(mBody, mBody + mPageSize);
    MergeInto(copy.data(), target);
    // Both pages were checked on load and the target had room for all of this one.
    ZINVARIANT(LayoutFits() && get_RecIDsCount() == targetIds + movedIds,
               "7: a merge moves every record id into the page before, inside its counts");
    OnPageDeleted(n);
    mIndex->DeleteLogicalPage(n);
}

// ---------------------------------------------------------------- dump

void Index_Page_imp::Dump(I_OStream* stream, I_IndexIterator*, I_Value*) {
    if (!stream) return;
    stream->put(std::string(79, '-').c_str(), -1);
    stream->put("\n", -1);
    stream->put("LogicalIndex  = ", -1);
    stream->put(mLogical);
    stream->put("\n", -1);
    stream->put("PhysicalIndex = ", -1);
    stream->put(mPhysical);
    stream->put("\n", -1);
    stream->put("\n", -1);
}

void Index_Page_imp::UpdateFirstKeyPoint(const u8* entry) {
    I_KeyPoints* points = mIndex->get_KeyPoints();
    if (!points) return;
    if (points->get_HoldsValueObjects()) {
        // Variable-length and converted keys (strings) can only be read back by the page.
        points->UpdatePointFromValue(mLogical, FirstValue());
        return;
    }
    if (!mIndex->get_NeedsSwap()) {
        points->UpdatePointFromIndexValue(mLogical, entry);
        return;
    }
    // Key points hold values in the machine's order.
    smart_ptr<I_Value> v = mIndex->get_ValueTemplate()->Clone(false);
    v->CopyFromIndex(entry, true);
    std::vector<u8> native(mValueSize + 8u, 0);
    v->CopyToIndex(native.data(), false);
    points->UpdatePointFromIndexValue(mLogical, native.data());
}

}  // namespace brik
