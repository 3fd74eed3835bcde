// Walks a byte index record by record through the index's page object; the current value is the
// group the current page belongs to. Builds an index in ascending value order by appending pages.
#pragma once

#include "Indexes/Iterators/IndexIterator_Imp.h"

namespace brik {

class Index_Byte;
class Index_Byte_Page;

class Index_Byte_Iterator : public IndexIterator_Imp {
  public:
    explicit Index_Byte_Iterator(Index_Byte* index);
    Index_Byte_Iterator(const Index_Byte_Iterator& other);

    smart_ptr<I_Index> get_Index() const override;
    void GetValue(I_Value* value) override;
    u32 get_ValueCount() override { return mRecsCount; }
    REC_ID get_RecID() override;
    smart_ptr<I_IndexIterator> Clone() override;
    bool Assign(I_IndexIterator* other) override;
    REC_ID First() override;
    REC_ID Last() override;
    REC_ID Next(bool* valueStarts) override;
    REC_ID Prev(bool* valueStarts) override;
    REC_ID NextValue() override;
    bool LoadPage(u32 page, bool toEnd) override;
    u32 BulkReadAllPairs(REC_ID*, u32*, u32, const BitSet*) override { return 0; }
    u32 BulkReadAllPairs(REC_ID*, u32*, u32) override { return 0; }

    void AppendValue(const I_Value* value, u32 count) override;
    void AppendRecID(REC_ID r) override;
    bool MoreValuesOnPage() override { return false; }
    bool ValueFitsPage(const I_Value* value) override;
    REC_ID StandOnLocated() override { return 0; }

    u8 get_CurrentByte() const { return mValue; }

  private:
    Index_Byte_Page* PageObject();
    // The page object stands on the iterator's page again (it may have served others meanwhile).
    bool EnsurePage();
    void Clear();
    void AppendPageAtEnd();

    smart_ptr<Index_Byte> mIndexRef;
    u8 mValue = 0;
    u32 mPos = 0;  // 0-based position of the current record id on the page
    u32 mRecsCount = 0;
};

}  // namespace brik
