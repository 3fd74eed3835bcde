// The sort map of an integer, date or time field of at most 4 bytes: it keeps no keys of its own but
// reads them from the field, and can load the field's value file for a bulk fill.
#pragma once

#include "Indexes/SortMaps/SM_Imp.h"

namespace brik {

struct I_FieldEx;
struct I_Value;

// Bytes of a value of the type as the field-file map reads it; 0 for a type it cannot bulk-load.
u32 FieldFileWidth(u32 valueType);
// Types whose stored values are unsigned.
bool FieldFileIsUnsigned(u32 valueType);

class SM_OnFieldFile final : public SM_Imp {
  public:
    // The field is borrowed: its storage owns the index that caches this map.
    SM_OnFieldFile(I_FieldEx* field, u32 count);

    bool get_Exists() const override;
    bool get_IsOpen() const override;
    bool get_IsReadOnly() const override;
    // Its keys are the field's values: an index that counts its map's bytes adds none.
    u64 get_Size() const override { return 0; }
    // The field's storage owns the files: the map's own life cycle touches nothing.
    void Create() override {}
    void Open() override {}
    void Close() override {}
    void Flush() override {}
    void ThrowOut() override {}

    bool get_HoldsOrdinals() const override { return false; }
    // A NULL value has key 0, as a record without a value in an ordinal map.
    u32 GetKey(REC_ID recID) override;
    void PutKey(REC_ID, u32) override {}
    bool CopyKey(REC_ID, bool, REC_ID) override { return true; }
    bool CanLoadToRam(u32 count) override;
    LoadFileToRamBufferResult LoadToRam() override;
    bool CanFillInRam(u32) override { return false; }
    void WriteAllKeys(const u32*, u32) override {}

    I_FieldEx* get_Field() const { return mField; }

  private:
    I_FieldEx* mField;
    smart_ptr<I_Value> mScratch;
    bool mIsUnsigned = false;
};

}  // namespace brik
