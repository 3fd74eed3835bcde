// Walks a unique index one (value, RecID) entry at a time through the index's one page object;
// reads it in bulk (every record starts a value) and appends values at the end of an index built
// in ascending order.
#pragma once

#include "Indexes/Iterators/IndexIterator_Imp.h"

namespace brik {

class Index_Unique;
class Index_Unique_Page;

class Index_Unique_Iterator : public IndexIterator_Imp {
  public:
    explicit Index_Unique_Iterator(Index_Unique* index);
    Index_Unique_Iterator(const Index_Unique_Iterator& other);

    smart_ptr<I_Index> get_Index() const override;
    void GetValue(I_Value* value) override;
    u32 get_ValueCount() override { return OnEntry() ? 1 : 0; }
    REC_ID get_RecID() override;
    smart_ptr<I_IndexIterator> Clone() override;
    bool Assign(I_IndexIterator* other) override;
    REC_ID First() override;
    REC_ID Last() override;
    REC_ID Next(bool* valueStarts) override;
    REC_ID Prev(bool* valueStarts) override;
    REC_ID NextValue() override { return Next(nullptr); }
    bool LoadPage(u32 page, bool toEnd) override;
    u32 BulkReadAllPairs(REC_ID* ids, u32* starts, u32 count, const BitSet* filter) override;

    void AppendValue(const I_Value* value, u32 count) override;
    void AppendRecID(REC_ID r) override;
    bool MoreValuesOnPage() override { return OnEntry() && mEntry < mLast; }
    bool ValueFitsPage(const I_Value* value) override;
    REC_ID StandOnLocated() override;

  private:
    Index_Unique_Page* PageObject();
    // The page object stands on the iterator's page again (it may have served others meanwhile).
    bool EnsurePage();
    bool OnEntry() const { return mPage != 0 && mCount != 0 && mEntry <= mLast; }
    void Clear();

    smart_ptr<Index_Unique> mIndexRef;
    u32 mCount = 0;  // entries on the current page
    u32 mLast = 0;   // its last entry
    u32 mEntry = 0;  // the current entry, 0-based
};

}  // namespace brik
