// Presents a file of one u32 per record (record r at byte (r - 1) * 4) as an index: each record whose
// u32 is not 0 is a pair of the record and that value.
#pragma once

#include "Indexes/Iterators/IndexIterator_Imp.h"
#include "LogicalFile/I_LogicalFile.h"

namespace brik {

class IndexIterator_Ulong : public IndexIterator_Imp {
  public:
    explicit IndexIterator_Ulong(smart_ptr<I_LogicalFile> file);

    smart_ptr<I_Value> get_ValueTemplate() override;
    bool get_IsUnique() const override { return true; }
    void GetValue(I_Value* value) override;
    u32 get_ValueCount() override { return mRecord ? 1 : 0; }
    REC_ID get_RecID() override { return mRecord; }
    smart_ptr<I_IndexIterator> Clone() override;
    bool Assign(I_IndexIterator* other) override;
    REC_ID First() override;
    REC_ID Last() override;
    REC_ID Next(bool* valueStarts) override;
    REC_ID Prev(bool* valueStarts) override;
    REC_ID NextValue() override { return Next(nullptr); }

  private:
    u32 RecordCount() const;
    // Stands on the first record from r on (step +1 or -1) whose u32 is not 0.
    REC_ID Walk(u32 r, int step);

    smart_ptr<I_LogicalFile> mFile;
    u32 mRecord = 0;
    u32 mValue = 0;
};

}  // namespace brik
