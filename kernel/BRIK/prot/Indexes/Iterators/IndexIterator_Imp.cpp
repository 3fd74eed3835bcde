#include "Indexes/Iterators/IndexIterator_Imp.h"

#include "Exceptions/Exceptions.h"
#include "Indexes/Core/Index_Imp.h"
#include "Indexes/Pages/Index_Page_imp.h"
#include "Sets/BitSet.h"

namespace brik {

IndexIterator_Imp::IndexIterator_Imp(Index_Imp* index)
    : mIndex(index),
      mPageObject(index ? index->get_PageObject() : nullptr),
      mNeedSwap(index ? index->get_NeedsSwap() : false) {}

IndexIterator_Imp::IndexIterator_Imp(const IndexIterator_Imp& other)
    : I_IndexIterator(),
      mIndex(other.mIndex),
      mPageObject(other.mPageObject),
      mValueTemplate(other.mValueTemplate),
      mNeedSwap(other.mNeedSwap),
      mPage(other.mPage) {}

smart_ptr<I_Value> IndexIterator_Imp::get_ValueTemplate() {
    if (!mValueTemplate && mIndex) mValueTemplate = mIndex->get_ValueTemplate()->Clone(true);
    return mValueTemplate;
}

u32 IndexIterator_Imp::get_IndexValueCount() { return mIndex ? mIndex->get_ValueCount() : 0; }

bool IndexIterator_Imp::get_IsUnique() const { return mIndex ? mIndex->get_IsUnique() : false; }

u32 IndexIterator_Imp::BulkReadAllPairs(REC_ID* ids, u32* starts, u32 count, const BitSet* filter) {
    // The generic walk: pair by pair.
    if (!ids || !starts || count == 0) return 0;
    u32 n = 0;
    bool valueStarts = true;
    bool pending = true;
    for (REC_ID r = First(); r != 0 && n < count; r = Next(&valueStarts)) {
        if (valueStarts) pending = true;
        if (filter && !filter->Include(r)) continue;
        ids[n] = r;
        if (pending) starts[n / 32] |= 1u << (n % 32);
        pending = false;
        ++n;
    }
    return n;
}

void IndexIterator_Imp::AppendValue(const I_Value*, u32) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "AppendValue of this iterator");
}

void IndexIterator_Imp::AppendRecID(REC_ID) { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "AppendRecID of this iterator"); }

REC_ID IndexIterator_Imp::StandAfterLocate(const I_Value* value, IndexLocator& locator) {
    (void)value;
    if (locator.Position == 1) {
        if (!LoadPage(mPageObject->get_Logical() + 1, false)) return 0;
        return get_RecID();
    }
    mPageObject->LocateInPage(locator);
    return StandOnLocated();
}

REC_ID IndexIterator_Imp::Seek(const I_Value* target, bool* pastEnd) {
    bool ignored = false;
    if (!pastEnd) pastEnd = &ignored;
    *pastEnd = false;
    if (!target) return 0;
    smart_ptr<I_Value> current = get_ValueTemplate();
    if (!current) return 0;
    bool jumped = false;
    REC_ID r = get_RecID();
    while (r != 0) {
        GetValue(current.get());
        const int c = target->Compare(*current);
        if (c == 0) return r;
        if (c < 0) return 0;
        if (jumped || ValueFitsPage(target) || !MoreValuesOnPage() || !mIndex) {
            r = NextValue();
            continue;
        }
        jumped = true;
        IndexLocator locator(target, 0, false);
        locator.LowPage = mPage + 1;
        locator.HighPage = mIndex->get_LogicalPageCount();
        if (locator.HighPage < locator.LowPage) {
            r = NextValue();
            continue;
        }
        mIndex->LocatePage(locator, true);
        if (locator.Page == mIndex->get_LogicalPageCount() && locator.Position > 0) {
            r = 0;
            break;
        }
        r = StandAfterLocate(target, locator);
        if (r == 0 && LoadPage(mPage + 1, false)) r = get_RecID();
    }
    *pastEnd = true;
    return 0;
}

}  // namespace brik
