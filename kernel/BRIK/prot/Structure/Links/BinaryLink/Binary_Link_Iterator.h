// A column of a binary link read as an index of the other table: the column of side A holds, for
// record a, its partner b; walked in the order of a, it gives each b with a as its value, so values
// rise and each value has one record, as a unique index keyed by the partners would give them.
#pragma once

#include "Indexes/Iterators/IndexIterator_Imp.h"
#include "LogicalFile/I_LogicalFile.h"

namespace brik {

class Binary_Link_ColumnIterator : public IndexIterator_Imp {
  public:
    explicit Binary_Link_ColumnIterator(smart_ptr<I_LogicalFile> column);

    smart_ptr<I_Value> get_ValueTemplate() override;
    bool get_IsUnique() const override { return true; }
    // The entry's position: the record of the column's side.
    void GetValue(I_Value* value) override;
    u32 get_ValueCount() override { return mPosition ? 1 : 0; }
    // The entry: the partner.
    REC_ID get_RecID() override { return mPartner; }
    smart_ptr<I_IndexIterator> Clone() override;
    bool Assign(I_IndexIterator* other) override;
    REC_ID First() override;
    REC_ID Last() override;
    REC_ID Next(bool* valueStarts) override;
    REC_ID Prev(bool* valueStarts) override;
    REC_ID NextValue() override { return Next(nullptr); }

  private:
    u32 EntryCount() const;
    // Stands on the first non-zero entry from position p on, stepping by step; 0 when none.
    REC_ID Walk(u32 p, int step);

    smart_ptr<I_LogicalFile> mColumn;
    u32 mPosition = 0;
    REC_ID mPartner = 0;
};

}  // namespace brik
