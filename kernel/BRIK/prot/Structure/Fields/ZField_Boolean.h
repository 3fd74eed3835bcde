// The boolean field (type 2): one bit per record in a file of bits, searched by loading the bits
// whole instead of through an index.
#pragma once

#include "Structure/Fields/Field_Imp.h"

namespace brik {

class FileOfBits;
struct I_RowSet;

class ZBoolean : public Field_Imp {
    BRIK_FIELD_CLASS(ZBoolean)
  public:
    using Field_Imp::Field_Imp;

    // Always indexed: the bits are the index.
    u16 get_FlagsAlwaysON() const override { return 0x0002; }

    void CreateFldStorage(u16 flags) override;
    void CreateStorageMaster() override;

    void ReadValue(REC_ID r, I_Value* value) const override;
    u32 LoadValue(REC_ID r) override;
    void WriteValue(REC_ID r, I_Value* value) override;
    void StoreValue(REC_ID r) override;
    void PrepareForNewRecord() override;
    void StoreNullValue(REC_ID r) override;
    void LoadOldValue(REC_ID r) override;
    smart_ptr<I_Value> get_OldValue(REC_ID r) override;

    // Searches over the bits; null answers as the field searches give them (no records, no table).
    smart_ptr<I_RowSet> FindValue(I_Value* value, I_RowSet* selection);
    smart_ptr<I_RowSet> FindNotValue(I_Value* value, I_RowSet* selection);
    smart_ptr<I_RowSet> FindValueAsArraySet(I_Value* value, I_RowSet* selection, u32 count);
    bool ValueExists(I_Value* value, I_RowSet* selection, u32* count);
    smart_ptr<I_RowSet> FindNulls(I_RowSet* selection);
    smart_ptr<I_RowSet> FindNotNulls(I_RowSet* selection);

    // Dropping the index of a boolean field is refused with a warning: the bits stay.
    void put_Indexed(bool indexed);

    // The format upgrade: a value file of one byte per record becomes a file of bits.
    void ConvertToBitStorage();

    // The storage's value file; null while the storage has none.
    FileOfBits* get_BitFile() const;

  private:
    void ReadBit(REC_ID r, I_Value* value) const;
    void WriteBit(REC_ID r, I_Value* value);
    // Live records, narrowed by the selection when there is one.
    smart_ptr<I_RowSet> Narrow(smart_ptr<I_RowSet> rows, I_RowSet* selection) const;
    void GrowNullBits();
};

}  // namespace brik
