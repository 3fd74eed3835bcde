#include "Indexes/Byte/Index_Byte_Iterator.h"

#include "Exceptions/Exceptions.h"
#include "Indexes/Byte/Index_Byte.h"
#include "Indexes/Byte/Index_Byte_Page.h"

namespace brik {

namespace {
}

Index_Byte_Iterator::Index_Byte_Iterator(Index_Byte* index) : IndexIterator_Imp(index), mIndexRef(index) {
    index->EnsureStarted();
    mPageObject = index->get_PageObject();
}

Index_Byte_Iterator::Index_Byte_Iterator(const Index_Byte_Iterator& other)
    : IndexIterator_Imp(other),
      mIndexRef(other.mIndexRef),
      mValue(other.mValue),
      mPos(other.mPos),
      mRecsCount(other.mRecsCount) {}

smart_ptr<I_Index> Index_Byte_Iterator::get_Index() const {
    return smart_ptr<I_Index>(static_cast<I_Index*>(mIndexRef.get()));
}

Index_Byte_Page* Index_Byte_Iterator::PageObject() {
    // Asked anew each time: a closed and reopened index has new page objects (a closed one raises).
    mIndex->EnsureStarted();
    mPageObject = mIndex->get_PageObject();
    if (!mPageObject) throw xIndexError(ERR_INDEX_ERROR);
    return static_cast<Index_Byte_Page*>(mPageObject);
}

void Index_Byte_Iterator::Clear() {
    mPage = 0;
    mPos = 0;
}

bool Index_Byte_Iterator::EnsurePage() {
    if (mPage == 0) return false;
    Index_Byte_Page* page = PageObject();
    if (page->get_Logical() == mPage && page->IsLoaded()) return true;
    return page->Load(mPage, false);
}

bool Index_Byte_Iterator::LoadPage(u32 page, bool toEnd) {
    Index_Byte_Page* p = PageObject();
    if (page < mIndex->get_FirstDataPage() || page > mIndex->get_LogicalPageCount() || !p->Load(page, false)) {
        Clear();
        return false;
    }
    mPage = page;
    const u32 count = p->Count();
    mPos = toEnd && count > 0 ? count - 1 : 0;
    Index_Byte_Page_Groups* groups = mIndexRef->Groups();
    mValue = groups->GroupOfPage(page);
    mRecsCount = groups->RecsCount(mValue);
    return true;
}

REC_ID Index_Byte_Iterator::get_RecID() {
    if (mPage == 0 || !EnsurePage()) return 0;
    Index_Byte_Page* page = PageObject();
    if (mPos >= page->Count() || mPos >= page->Capacity()) return 0;
    return page->Ids()[mPos];
}

void Index_Byte_Iterator::GetValue(I_Value* value) {
    if (value) value->put_Byte(mValue);
}

smart_ptr<I_IndexIterator> Index_Byte_Iterator::Clone() {
    return smart_ptr<I_IndexIterator>(new Index_Byte_Iterator(*this));
}

bool Index_Byte_Iterator::Assign(I_IndexIterator* other) {
    auto* from = dynamic_cast<Index_Byte_Iterator*>(other);
    if (!from || from->mIndexRef.get() != mIndexRef.get()) return false;
    mPage = from->mPage;
    mValue = from->mValue;
    mPos = from->mPos;
    mRecsCount = from->mRecsCount;
    return true;
}

REC_ID Index_Byte_Iterator::First() {
    if (mIndex->get_DataPageCount() == 0 || !LoadPage(mIndex->get_FirstDataPage(), false)) return 0;
    return get_RecID();
}

REC_ID Index_Byte_Iterator::Last() {
    if (!LoadPage(mIndex->get_LogicalPageCount(), true)) return 0;
    return get_RecID();
}

REC_ID Index_Byte_Iterator::Next(bool* valueStarts) {
    bool ignored = false;
    if (!valueStarts) valueStarts = &ignored;
    *valueStarts = false;
    if (mPage == 0 || !EnsurePage()) return 0;
    if (mPos + 1 < PageObject()->Count()) {
        ++mPos;
        return get_RecID();
    }
    const u32 last = mIndexRef->Groups()->LastPageOf(mValue);
    const u32 next = mPage + 1;
    if (!LoadPage(next, false)) return 0;
    *valueStarts = next > last;
    return get_RecID();
}

REC_ID Index_Byte_Iterator::Prev(bool* valueStarts) {
    bool ignored = false;
    if (!valueStarts) valueStarts = &ignored;
    *valueStarts = false;
    if (mPage == 0 || !EnsurePage()) return 0;
    if (mPos > 0) {
        --mPos;
        return get_RecID();
    }
    if (mPage <= mIndex->get_FirstDataPage()) {
        Clear();
        return 0;
    }
    const u32 first = mIndexRef->Groups()->FirstPage(mValue);
    const u32 previous = mPage - 1;
    if (!LoadPage(previous, true)) return 0;
    *valueStarts = previous < first;
    return get_RecID();
}

REC_ID Index_Byte_Iterator::NextValue() {
    if (mPage == 0 || mValue == 255) return 0;
    u8 value = 0;
    u32 first = 0;
    if (!mIndexRef->Groups()->NextGroupFrom(u32(mValue) + 1, &value, &first) ||
        first > mIndex->get_LogicalPageCount()) {
        Clear();
        return 0;
    }
    if (!LoadPage(first, false)) return 0;
    return get_RecID();
}

bool Index_Byte_Iterator::ValueFitsPage(const I_Value* value) { return Index_Byte::ByteOf(value) == mValue; }

// ---------------------------------------------------------------- building in order

void Index_Byte_Iterator::AppendPageAtEnd() {
    Index_Byte_Page* page = PageObject();
    const u32 at = mIndex->get_LogicalPageCount() + 1;
    page->InsertNewPage(at, false);
    mPage = at;
    mPos = 0;
}

void Index_Byte_Iterator::AppendValue(const I_Value* value, u32 count) {
    const u8 v = Index_Byte::ByteOf(value);
    Index_Byte_Page_Groups* groups = mIndexRef->Groups();
    // Values come in ascending order, each once: a value with a page, or one below a stored
    // value, would break the groups.
    if (groups->NextGroupFrom(v, nullptr, nullptr)) throw xIndexError(ERR_INDEX_ERROR);
    AppendPageAtEnd();
    groups = mIndexRef->Groups();
    groups->MarkDirty();
    groups->put_FirstPage(v, mPage);
    groups->put_RecsCount(v, count);
    mValue = v;
    mRecsCount = count;
}

void Index_Byte_Iterator::AppendRecID(REC_ID r) {
    if (mPage == 0 || !EnsurePage()) throw xIndexError(ERR_INDEX_ERROR);
    Index_Byte_Page* page = PageObject();
    if (page->Count() >= page->Capacity()) {
        AppendPageAtEnd();
        page = PageObject();
    }
    page->AppendId(r);
    mPos = page->Count();
}

}  // namespace brik
