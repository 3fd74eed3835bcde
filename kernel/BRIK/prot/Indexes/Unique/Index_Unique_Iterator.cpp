#include "Indexes/Unique/Index_Unique_Iterator.h"

#include <algorithm>

#include "Exceptions/Exceptions.h"
#include "Indexes/Unique/Index_Unique.h"
#include "Indexes/Unique/Index_Unique_Page.h"
#include "Sets/BitSet.h"

namespace brik {

Index_Unique_Iterator::Index_Unique_Iterator(Index_Unique* index) : IndexIterator_Imp(index), mIndexRef(index) {
    index->EnsureStarted();
    mPageObject = index->get_PageObject();
}

Index_Unique_Iterator::Index_Unique_Iterator(const Index_Unique_Iterator& other)
    : IndexIterator_Imp(other),
      mIndexRef(other.mIndexRef),
      mCount(other.mCount),
      mLast(other.mLast),
      mEntry(other.mEntry) {}

smart_ptr<I_Index> Index_Unique_Iterator::get_Index() const {
    return smart_ptr<I_Index>(static_cast<I_Index*>(mIndexRef.get()));
}

Index_Unique_Page* Index_Unique_Iterator::PageObject() {
    // Asked anew each time: a closed and reopened index has new page objects (a closed one raises).
    mIndex->EnsureStarted();
    mPageObject = mIndex->get_PageObject();
    if (!mPageObject) throw xIndexError(ERR_INDEX_ERROR);
    return static_cast<Index_Unique_Page*>(mPageObject);
}

void Index_Unique_Iterator::Clear() {
    mPage = 0;
    mCount = 0;
    mLast = 0;
    mEntry = 0;
}

bool Index_Unique_Iterator::EnsurePage() {
    if (mPage == 0) return false;
    Index_Unique_Page* page = PageObject();
    if (page->get_Logical() == mPage && page->IsLoaded()) return true;
    return page->Load(mPage, false);
}

bool Index_Unique_Iterator::LoadPage(u32 page, bool toEnd) {
    Index_Unique_Page* p = PageObject();
    if (page < mIndex->get_FirstDataPage() || page > mIndex->get_LogicalPageCount() || !p->Load(page, false)) {
        Clear();
        return false;
    }
    mPage = page;
    mCount = std::min(p->get_Count32(), p->Capacity());
    mLast = mCount > 0 ? mCount - 1 : 0;
    mEntry = toEnd ? mLast : 0;
    return true;
}

REC_ID Index_Unique_Iterator::get_RecID() {
    if (!OnEntry() || !EnsurePage()) return 0;
    return PageObject()->RecIDOf(mEntry);
}

void Index_Unique_Iterator::GetValue(I_Value* value) {
    if (!value) return;
    if (!OnEntry() || !EnsurePage()) {
        value->put_IsNull(false);
        return;
    }
    value->CopyFromIndex(PageObject()->Entry(mEntry), mNeedSwap);
}

smart_ptr<I_IndexIterator> Index_Unique_Iterator::Clone() {
    return smart_ptr<I_IndexIterator>(new Index_Unique_Iterator(*this));
}

bool Index_Unique_Iterator::Assign(I_IndexIterator* other) {
    auto* from = dynamic_cast<Index_Unique_Iterator*>(other);
    if (!from || from->mIndexRef.get() != mIndexRef.get()) return false;
    mPage = from->mPage;
    mCount = from->mCount;
    mLast = from->mLast;
    mEntry = from->mEntry;
    return true;
}

REC_ID Index_Unique_Iterator::First() {
    if (!LoadPage(mIndex->get_FirstDataPage(), false)) return 0;
    return get_RecID();
}

REC_ID Index_Unique_Iterator::Last() {
    if (!LoadPage(mIndex->get_LogicalPageCount(), true)) return 0;
    return get_RecID();
}

REC_ID Index_Unique_Iterator::Next(bool* valueStarts) {
    if (valueStarts) *valueStarts = true;
    if (mPage == 0 || !EnsurePage()) return 0;
    if (mEntry < mLast) {
        ++mEntry;
        return get_RecID();
    }
    if (!LoadPage(mPage + 1, false)) return 0;
    return get_RecID();
}

REC_ID Index_Unique_Iterator::Prev(bool* valueStarts) {
    if (valueStarts) *valueStarts = true;
    if (mPage == 0 || !EnsurePage()) return 0;
    if (mEntry > 0 && mEntry <= mLast) {
        --mEntry;
        return get_RecID();
    }
    if (mPage <= mIndex->get_FirstDataPage() || !LoadPage(mPage - 1, true)) {
        Clear();
        return 0;
    }
    return get_RecID();
}

bool Index_Unique_Iterator::ValueFitsPage(const I_Value* value) {
    if (!OnEntry() || !EnsurePage()) return true;
    smart_ptr<I_Value> last = mIndex->get_ValueTemplate()->Clone(false);
    last->CopyFromIndex(PageObject()->Entry(mLast), mNeedSwap);
    return value->Compare(*last) <= 0;
}

REC_ID Index_Unique_Iterator::StandOnLocated() {
    Index_Unique_Page* p = PageObject();
    const u32 page = p->get_Logical();
    const u32 current = p->get_Current();
    if (current >= p->get_Count32()) {
        if (!LoadPage(page + 1, false)) return 0;
        return get_RecID();
    }
    mPage = page;
    mCount = std::min(p->get_Count32(), p->Capacity());
    mLast = mCount > 0 ? mCount - 1 : 0;
    mEntry = current;
    return get_RecID();
}

u32 Index_Unique_Iterator::BulkReadAllPairs(REC_ID* ids, u32* starts, u32 count, const BitSet* filter) {
    if (!ids || !starts || count == 0) return 0;
    u32 n = 0;
    const u32 last = mIndex->get_LogicalPageCount();
    for (u32 page = mIndex->get_FirstDataPage(); page <= last && n < count; ++page) {
        if (!LoadPage(page, false)) break;
        Index_Unique_Page* p = PageObject();
        for (u32 e = 0; e < mCount && n < count; ++e) {
            const REC_ID r = p->RecIDOf(e);
            if (filter && !filter->Include(r)) continue;
            ids[n] = r;
            // Every record is a value of its own.
            starts[n / 32] |= 1u << (n % 32);
            ++n;
        }
    }
    Clear();
    return n;
}

// ---------------------------------------------------------------- appending

void Index_Unique_Iterator::AppendValue(const I_Value* value, u32) {
    Index_Unique_Page* p = PageObject();
    const bool onPage = mPage != 0 && EnsurePage();
    // The next free entry: the one after the last appended.
    const u32 at = onPage ? p->get_Count32() : 0;
    if (!onPage || at >= p->Capacity()) {
        const u32 page = mIndex->get_LogicalPageCount() + 1;
        p->InsertNewPage(page, false);
        mPage = page;
    }
    const u32 entry = onPage && at < p->Capacity() ? at : 0;
    p->SetDirty();
    value->CopyToIndex(p->Entry(entry), mNeedSwap);
    p->put_RecIDOf(entry, 0);
    p->put_Count32(entry + 1);
    mCount = entry + 1;
    mLast = entry;
    mEntry = entry;
}

void Index_Unique_Iterator::AppendRecID(REC_ID r) {
    Index_Unique_Page* p = PageObject();
    if (!OnEntry() || !EnsurePage()) throw xIndexError(ERR_INDEX_ERROR);
    p->SetDirty();
    p->put_RecIDOf(mEntry, r);
    // The position moves on by one entry: the next AppendValue writes there.
    ++mEntry;
}

}  // namespace brik
