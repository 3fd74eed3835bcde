#include "Indexes/NotUnique/Index_NotUnique_Iterator.h"

#include "Exceptions/Exceptions.h"
#include "Indexes/NotUnique/Index_NotUnique.h"
#include "Indexes/NotUnique/Index_NotUnique_Page.h"
#include "Indexes/Pages/Index_Page_Inventory.h"
#include "Sets/BitSet.h"

namespace brik {

Index_NotUnique_Iterator::Index_NotUnique_Iterator(Index_NotUnique* index)
    : IndexIterator_Imp(index), mIndexRef(index), mInventory(index->get_Inventory()) {
    index->EnsureStarted();
    mPageObject = index->get_PageObject();
    mInventory = index->get_Inventory();
}

Index_NotUnique_Iterator::Index_NotUnique_Iterator(const Index_NotUnique_Iterator& other)
    : IndexIterator_Imp(other),
      mIndexRef(other.mIndexRef),
      mInventory(other.mInventory),
      mValuesOnPage(other.mValuesOnPage),
      mPageIsBig(other.mPageIsBig),
      mEntryNo(other.mEntryNo),
      mListCount(other.mListCount),
      mListPos(other.mListPos),
      mCursor(other.mCursor),
      mAppendValue(other.mAppendValue) {}

smart_ptr<I_Index> Index_NotUnique_Iterator::get_Index() const {
    return smart_ptr<I_Index>(static_cast<I_Index*>(mIndexRef.get()));
}

Index_NotUnique_Page* Index_NotUnique_Iterator::PageObject() {
    // Asked anew each time: a closed and reopened index has new page objects (a closed one raises).
    mIndex->EnsureStarted();
    mPageObject = mIndex->get_PageObject();
    mInventory = mIndex->get_Inventory();
    if (!mPageObject || !mInventory) throw xIndexError(ERR_INDEX_ERROR);
    return static_cast<Index_NotUnique_Page*>(mPageObject);
}

void Index_NotUnique_Iterator::Clear() {
    mPage = 0;
    mValuesOnPage = 0;
    mPageIsBig = false;
    mEntryNo = 0;
    mListCount = 0;
    mListPos = 0;
    mCursor = 0;
}

bool Index_NotUnique_Iterator::EnsurePage() {
    if (mPage == 0) return false;
    Index_NotUnique_Page* page = PageObject();
    if (page->get_Logical() == mPage && page->IsLoaded()) return true;
    return page->Load(mPage, false);
}

bool Index_NotUnique_Iterator::LoadPage(u32 page, bool toEnd) {
    Index_NotUnique_Page* p = PageObject();
    if (page < mIndex->get_FirstDataPage() || page > mIndex->get_LogicalPageCount() || !p->Load(page, false)) {
        Clear();
        return false;
    }
    mPage = page;
    mValuesOnPage = p->get_ValuesCount();
    mPageIsBig = mInventory->IsBig(page);
    if (mValuesOnPage == 0) {
        mEntryNo = mListCount = mListPos = mCursor = 0;
        return true;
    }
    if (!toEnd) {
        mEntryNo = 1;
        mListCount = p->ValueCountOf(0);
        mListPos = 1;
        mCursor = 0;
    } else {
        mEntryNo = mValuesOnPage;
        mListCount = mListPos = p->ValueCountOf(mValuesOnPage - 1);
        mCursor = p->get_RecIDsCount() > 0 ? p->get_RecIDsCount() - 1u : 0;
    }
    return true;
}

REC_ID Index_NotUnique_Iterator::get_RecID() {
    if (mPage == 0 || mEntryNo == 0 || mListPos == 0 || !EnsurePage()) return 0;
    if (mCursor >= PageObject()->get_RecIDsCount()) return 0;
    return *PageObject()->Slot(mCursor);
}

void Index_NotUnique_Iterator::GetValue(I_Value* value) {
    if (!value) return;
    if (mPage == 0 || mEntryNo == 0 || !EnsurePage()) {
        value->put_IsNull(false);
        return;
    }
    mIndex->ReadEntryValue(PageObject()->Entry(mEntryNo - 1), value, mNeedSwap);
}

smart_ptr<I_IndexIterator> Index_NotUnique_Iterator::Clone() {
    return smart_ptr<I_IndexIterator>(new Index_NotUnique_Iterator(*this));
}

bool Index_NotUnique_Iterator::Assign(I_IndexIterator* other) {
    auto* from = dynamic_cast<Index_NotUnique_Iterator*>(other);
    if (!from || from->mIndexRef.get() != mIndexRef.get()) return false;
    mPage = from->mPage;
    mValuesOnPage = from->mValuesOnPage;
    mPageIsBig = from->mPageIsBig;
    mEntryNo = from->mEntryNo;
    mListCount = from->mListCount;
    mListPos = from->mListPos;
    mCursor = from->mCursor;
    return true;
}

REC_ID Index_NotUnique_Iterator::First() {
    if (!LoadPage(mIndex->get_FirstDataPage(), false)) return 0;
    return get_RecID();
}

REC_ID Index_NotUnique_Iterator::Last() {
    if (!LoadPage(mIndex->get_LogicalPageCount(), true)) return 0;
    return get_RecID();
}

REC_ID Index_NotUnique_Iterator::Next(bool* valueStarts) {
    bool ignored = false;
    if (!valueStarts) valueStarts = &ignored;
    if (mPage == 0 || !EnsurePage()) {
        *valueStarts = true;
        return 0;
    }
    *valueStarts = false;
    if (mListPos < mListCount) {
        ++mCursor;
        ++mListPos;
        return get_RecID();
    }
    if (mEntryNo < mValuesOnPage) {
        ++mEntryNo;
        ++mCursor;
        mListCount = PageObject()->ValueCountOf(mEntryNo - 1);
        mListPos = 1;
        *valueStarts = true;
        return get_RecID();
    }
    const bool wasBig = mPageIsBig;
    const u32 next = mPage + 1;
    if (next > mIndex->get_LogicalPageCount() || !LoadPage(next, false)) {
        Clear();
        *valueStarts = true;
        return 0;
    }
    *valueStarts = !(wasBig && mPageIsBig && !mInventory->IsFirstBig(next));
    return get_RecID();
}

REC_ID Index_NotUnique_Iterator::Prev(bool* valueStarts) {
    bool ignored = false;
    if (!valueStarts) valueStarts = &ignored;
    if (mPage == 0 || !EnsurePage()) {
        *valueStarts = true;
        return 0;
    }
    *valueStarts = false;
    if (mListPos >= 2) {
        --mCursor;
        --mListPos;
        return get_RecID();
    }
    *valueStarts = true;
    if (mEntryNo >= 2) {
        --mEntryNo;
        --mCursor;
        mListCount = mListPos = PageObject()->ValueCountOf(mEntryNo - 1);
        return get_RecID();
    }
    if (mPage <= mIndex->get_FirstDataPage() || !LoadPage(mPage - 1, true)) {
        Clear();
        return 0;
    }
    return get_RecID();
}

REC_ID Index_NotUnique_Iterator::NextValue() {
    if (mPage == 0 || !EnsurePage()) return 0;
    if (mPageIsBig) {
        const u32 after = mInventory->LastOfRun(mPage) + 1;
        if (!LoadPage(after, false)) return 0;
        return get_RecID();
    }
    if (mEntryNo >= mValuesOnPage) {
        if (!LoadPage(mPage + 1, false)) return 0;
        return get_RecID();
    }
    mCursor += mListCount - (mListPos - 1);
    ++mEntryNo;
    mListCount = PageObject()->ValueCountOf(mEntryNo - 1);
    mListPos = 1;
    return get_RecID();
}

bool Index_NotUnique_Iterator::ValueFitsPage(const I_Value* value) {
    if (mPage == 0 || mValuesOnPage == 0 || !EnsurePage()) return true;
    smart_ptr<I_Value> last = mIndex->get_ValueTemplate()->Clone(false);
    mIndex->ReadEntryValue(PageObject()->Entry(mValuesOnPage - 1), last.get(), mNeedSwap);
    return value->Compare(*last) <= 0;
}

REC_ID Index_NotUnique_Iterator::StandOnLocated() {
    Index_NotUnique_Page* p = PageObject();
    const u32 page = p->get_Logical();
    const u32 current = p->get_Current();
    if (current >= p->get_ValuesCount()) {
        if (!LoadPage(page + 1, false)) return 0;
        return get_RecID();
    }
    mPage = page;
    mValuesOnPage = p->get_ValuesCount();
    mPageIsBig = mInventory->IsBig(page);
    mEntryNo = current + 1u;
    mListCount = p->ValueCountOf(current);
    mListPos = 1;
    mCursor = mPageIsBig ? 0 : p->ListOffset(current);
    return get_RecID();
}

REC_ID Index_NotUnique_Iterator::StandAfterLocate(const I_Value* value, IndexLocator& locator) {
    (void)value;
    Index_NotUnique_Page* p = PageObject();
    const u32 page = p->get_Logical();
    if (locator.Position == 1) {
        if (!LoadPage(page + 1, false)) return 0;
        return get_RecID();
    }
    if (locator.Position == 4) {
        if (!LoadPage(mInventory->LastOfRun(page) + 1, false)) return 0;
        return get_RecID();
    }
    p->LocateInPage(locator);
    if (!mInventory->IsBig(page)) return StandOnLocated();
    if (!LoadPage(mInventory->FirstOfRun(page), false)) return 0;
    return get_RecID();
}

u32 Index_NotUnique_Iterator::BulkReadAllPairs(REC_ID* ids, u32* starts, u32 count, const BitSet* filter) {
    if (!ids || !starts || count == 0) return 0;
    u32 n = 0;
    const u32 last = mIndex->get_LogicalPageCount();
    for (u32 page = mIndex->get_FirstDataPage(); page <= last && n < count; ++page) {
        if (!LoadPage(page, false)) break;
        Index_NotUnique_Page* p = PageObject();
        const bool continues = mInventory->IsBig(page) && !mInventory->IsFirstBig(page);
        u32 slot = 0;
        for (u32 e = 0; e < mValuesOnPage && n < count; ++e) {
            bool pending = !(continues && e == 0);
            const u32 list = p->ValueCountOf(e);
            for (u32 j = 0; j < list && n < count; ++j) {
                const REC_ID r = *p->Slot(slot + j);
                if (filter && !filter->Include(r)) continue;
                ids[n] = r;
                if (pending) starts[n / 32] |= 1u << (n % 32);
                pending = false;
                ++n;
            }
            slot += list;
        }
    }
    Clear();
    return n;
}

// ---------------------------------------------------------------- appending

void Index_NotUnique_Iterator::AppendPageAtEnd(bool big) {
    const u32 page = mIndex->get_LogicalPageCount() + 1;
    PageObject()->InsertNewPage(page, big);
    mPage = page;
    mPageIsBig = big;
    mValuesOnPage = 0;
    mEntryNo = 0;
    mListCount = 0;
    mListPos = 0;
    mCursor = 0;
}

void Index_NotUnique_Iterator::AppendValue(const I_Value* value, u32 count) {
    Index_NotUnique_Page* p = PageObject();
    // Appends size entries by the fixed entry size; variable-size kinds build by inserts.
    if (!p->get_HasFixedEntries()) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "AppendValue for an index of variable-size values");
    const bool onPage = mPage != 0 && EnsurePage();
    const u32 need = p->get_ValueSize() + 4u * count + 4u;
    if (!onPage || mPageIsBig || p->FreeSpace() < need) {
        // More RecIDs than one page holds start a big run (the capacity depends on the key size).
        const bool big = count > p->BigPageCapacity();
        AppendPageAtEnd(false);
        if (big) {
            mInventory->MarkFirstBig(mPage);
            mPageIsBig = true;
        }
    }
    p->SetDirty();
    const u32 entry = mEntryNo;  // the entry after the current one
    p->put_ValuesCount(static_cast<u16>(entry + 1));
    value->CopyToIndex(p->Entry(entry), mNeedSwap);
    p->put_ValueCountOf(entry, 0);
    p->AttachData(p->get_Data(), true);
    mValuesOnPage = entry + 1;
    mEntryNo = entry + 1;
    mListCount = 0;
    mListPos = 0;
    mCursor = p->get_RecIDsCount();
    mAppendValue = value->Clone(true);
}

void Index_NotUnique_Iterator::AppendRecID(REC_ID r) {
    Index_NotUnique_Page* p = PageObject();
    if (mPage == 0 || mEntryNo == 0 || !EnsurePage() || !mAppendValue) throw xIndexError(ERR_INDEX_ERROR);
    if (p->FreeSpace() < 4) {
        // Only a big run continues on a new page; a normal page was promised room by AppendValue.
        if (!mPageIsBig) throw xIndexError(ERR_INDEX_ERROR);
        AppendPageAtEnd(true);
        p->SetDirty();
        p->put_ValuesCount(1);
        mAppendValue->CopyToIndex(p->Entry(0), mNeedSwap);
        p->put_ValueCountOf(0, 0);
        mValuesOnPage = 1;
        mEntryNo = 1;
        mCursor = 0;
        mListCount = 0;
    }
    p->SetDirty();
    const u32 entry = mEntryNo - 1;
    p->put_ValueCountOf(entry, p->ValueCountOf(entry) + 1);
    const u16 rc = p->get_RecIDsCount();
    *p->Slot(rc) = r;
    p->put_RecIDsCount(static_cast<u16>(rc + 1));
    mCursor = rc;
    ++mListCount;
    mListPos = mListCount;
}

}  // namespace brik
