// The binary fields: FixedBinary (21), bytes in a fixed slot with a length prefix, and VarBinary
// (22), bytes as items of their own length in a var-char file.
#pragma once

#include "Structure/Fields/Field_Imp.h"

namespace brik {

struct I_OStream;

inline constexpr u32 kDefaultFixedBinaryLength = 40;

// What both classes share: index kinds, flags, the maximum length in the schema.
class FldBinary_Imp : public Field_Imp {
  public:
    using Field_Imp::Field_Imp;

    // Identity only: a binary field may have a hashed index.
    u16 get_FlagsAlwaysOFF() const override { return 0x0040; }
    u32 GetIndexKind(bool forceNotUnique) const override;
    smart_ptr<I_PropertyContainer> get_Properties() const override;

    // Schema: 81 becomes a "maxlen" creation property; it must equal the field's maximum length.
    void ReadSchemaFlags(u16& flags, I_PropertyContainer* properties) const override;
    void VerifySchemaAttributes() const override;
    void StoreSchemaAttributes() const;
    // The base's store, then the maximum length (81).
    void SaveSchemaItem() override;
};

class ZFixedBinary : public FldBinary_Imp {
    BRIK_FIELD_CLASS(ZFixedBinary)
  public:
    using FldBinary_Imp::FldBinary_Imp;

    void CreateValues(u32 type, u16 flags, I_PropertyContainer* properties) override;
    // Reports a file that is no whole number of slots and every record that cannot be read, and
    // reads on past them.
    bool Diagnose(I_OStream* stream, u32 level);
};

class ZVarBinary : public FldBinary_Imp {
    BRIK_FIELD_CLASS(ZVarBinary)
  public:
    using FldBinary_Imp::FldBinary_Imp;

    void CreateFldStorage(u16 flags) override;
    void CreateValues(u32 type, u16 flags, I_PropertyContainer* properties) override;
    void CreateStorageMaster() override;
    // The base's, then the source's maximum length (the var-char file follows the shared storage).
    void InitCloned(Field_Imp* source, I_Table* table) override;
    u32 get_MaxLength() const override { return mMaxLength; }
    // At most 2044 (0x80511, the text names VarChar); the same length rebuilds and reindexes too.
    bool put_MaxLength(u32 maxLength);

    void ReadValue(REC_ID r, I_Value* value) const override;
    u32 LoadValue(REC_ID r) override;
    void WriteValue(REC_ID r, I_Value* value) override;
    void StoreValue(REC_ID r) override;
    void SetValueNull() override;
    // A removed record keeps no bytes: its item is emptied (the self-check demands it).
    void OnRecordRemoved(REC_ID r) override;

    bool Diagnose(I_OStream* stream, u32 level);
    void RepairData(bool forced) override;
    // The format upgrade: the older value file of slots becomes a var-char file.
    void ConvertLegacyVarBinaryFile();

  private:
    u32 ReadStored(REC_ID r, I_Value* value) const;
    u32 WriteStored(REC_ID r, I_Value* value);

    u32 mMaxLength = 2044;
};

}  // namespace brik
