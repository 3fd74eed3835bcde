// The common base of index iterators: the value template and the seek to a value, built on the
// steps each kind gives.
#pragma once

#include "Indexes/Core/I_Index.h"
#include "Indexes/Core/IndexLocator.h"
#include "Interfaces/I_IndexIterator.h"

namespace brik {

class Index_Imp;
class Index_Page_imp;

class IndexIterator_Imp : public I_IndexIterator {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(IndexIterator_Imp)
    BRIK_INTERFACE(I_IndexIterator, iid::I_IndexIterator)
    BRIK_INTERFACE_TABLE_END()

  public:
    // index: borrowed (null for iterators over other data).
    explicit IndexIterator_Imp(Index_Imp* index);
    IndexIterator_Imp(const IndexIterator_Imp& other);
    IndexIterator_Imp& operator=(const IndexIterator_Imp&) = delete;

    smart_ptr<I_Value> get_ValueTemplate() override;
    u32 get_IndexValueCount() override;
    smart_ptr<I_Index> get_Index() const override { return nullptr; }
    bool get_IsUnique() const override;
    REC_ID Seek(const I_Value* target, bool* pastEnd) override;
    bool LoadPage(u32, bool) override { return false; }
    u32 BulkReadAllPairs(REC_ID* ids, u32* starts, u32 count, const BitSet* filter) override;
    u32 BulkReadAllPairs(REC_ID* ids, u32* starts, u32 count) override {
        return BulkReadAllPairs(ids, starts, count, nullptr);
    }

    // Building an index in ascending order (the kinds that can).
    virtual void AppendValue(const I_Value* value, u32 count);
    virtual void AppendRecID(REC_ID r);
    virtual bool MoreValuesOnPage() { return false; }
    // Target not beyond the last value of the current page.
    virtual bool ValueFitsPage(const I_Value*) { return true; }
    virtual REC_ID StandOnLocated() { return 0; }
    virtual REC_ID StandAfterLocate(const I_Value* value, IndexLocator& locator);

  protected:
    Index_Imp* mIndex;
    Index_Page_imp* mPageObject;
    smart_ptr<I_Value> mValueTemplate;
    bool mNeedSwap = false;
    u32 mPage = 0;
};

}  // namespace brik
