// Presents a record set as an index whose every record's value is its own record id (object-pointer
// fields, links whose side is the record id).
#pragma once

#include "Indexes/Iterators/IndexIterator_Imp.h"
#include "Sets/I_Set.h"

namespace brik {

class IndexIterator_RecID : public IndexIterator_Imp {
  public:
    explicit IndexIterator_RecID(smart_ptr<I_Set> records);

    smart_ptr<I_Value> get_ValueTemplate() override;
    bool get_IsUnique() const override { return true; }
    void GetValue(I_Value* value) override;
    u32 get_ValueCount() override { return 1; }
    REC_ID get_RecID() override { return mCurrent; }
    smart_ptr<I_IndexIterator> Clone() override;
    bool Assign(I_IndexIterator* other) override;
    REC_ID First() override;
    REC_ID Last() override;
    REC_ID Next(bool* valueStarts) override;
    REC_ID Prev(bool* valueStarts) override;
    REC_ID NextValue() override { return Next(nullptr); }

    const I_Set* get_Set() const { return mSet.get(); }

  private:
    smart_ptr<I_Set> mSet;
    u32 mCount;
    smart_ptr<I_SetIterator> mIterator;
    REC_ID mCurrent = 0;
};

}  // namespace brik
