// Walks a not-unique index one (value, RecID) pair at a time through the index's one page object;
// reads it in bulk with value-start bits; appends values at the end of an index built in order.
#pragma once

#include "Indexes/Iterators/IndexIterator_Imp.h"

namespace brik {

class Index_NotUnique;
class Index_NotUnique_Page;
class Index_Page_Inventory;

class Index_NotUnique_Iterator : public IndexIterator_Imp {
  public:
    explicit Index_NotUnique_Iterator(Index_NotUnique* index);
    Index_NotUnique_Iterator(const Index_NotUnique_Iterator& other);

    smart_ptr<I_Index> get_Index() const override;
    void GetValue(I_Value* value) override;
    u32 get_ValueCount() override { return mListCount; }
    REC_ID get_RecID() override;
    smart_ptr<I_IndexIterator> Clone() override;
    bool Assign(I_IndexIterator* other) override;
    REC_ID First() override;
    REC_ID Last() override;
    REC_ID Next(bool* valueStarts) override;
    REC_ID Prev(bool* valueStarts) override;
    REC_ID NextValue() override;
    bool LoadPage(u32 page, bool toEnd) override;
    u32 BulkReadAllPairs(REC_ID* ids, u32* starts, u32 count, const BitSet* filter) override;

    void AppendValue(const I_Value* value, u32 count) override;
    void AppendRecID(REC_ID r) override;
    bool MoreValuesOnPage() override { return mEntryNo < mValuesOnPage; }
    bool ValueFitsPage(const I_Value* value) override;
    REC_ID StandOnLocated() override;
    REC_ID StandAfterLocate(const I_Value* value, IndexLocator& locator) override;

  private:
    Index_NotUnique_Page* PageObject();
    // The page object stands on the iterator's page again (it may have served others meanwhile).
    bool EnsurePage();
    void Clear();
    void AppendPageAtEnd(bool big);

    smart_ptr<Index_NotUnique> mIndexRef;
    Index_Page_Inventory* mInventory;
    u32 mValuesOnPage = 0;
    bool mPageIsBig = false;
    u32 mEntryNo = 0;    // 1-based
    u32 mListCount = 0;
    u32 mListPos = 0;    // 1-based
    u32 mCursor = 0;     // slot of the current RecID, counted from the page end
    smart_ptr<I_Value> mAppendValue;
};

}  // namespace brik
