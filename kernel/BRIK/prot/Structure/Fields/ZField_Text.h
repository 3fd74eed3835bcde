// Text (24) and JSON (40) fields: texts of any length kept as BLOB chains. Callers see a text
// value; the chain is written from it when the record is stored and read into it when loaded.
#pragma once

#include "Structure/Fields/ZField_Blob.h"
#include "Structure/Fields/ZField_String.h"

namespace brik {

class ZText : public ZBlob, public FldString_Imp, public Localizable_Imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(ZText)
    BRIK_FIELD_BASE_INTERFACES()
    BRIK_INTERFACE(I_FldBlob, ::brik::iid::I_FldBlob)
    BRIK_INTERFACE(I_FldBlobEx, ::brik::iid::I_FldBlobEx)
    BRIK_INTERFACE(I_FldString, ::brik::iid::I_FldString)
    BRIK_INTERFACE(I_Localizable, ::brik::iid::I_Localizable)
    BRIK_INTERFACE_TABLE_END()
  public:
    explicit ZText(String name, u32 type = 24);
    // A prefix LIKE ("abc%") is the starts-with search under the field's collator.
    bool get_HasStartsWith() const override { return true; }
    smart_ptr<I_RowSet> FindStartsWithText(const String& prefix, smart_ptr<I_RowSet> selection) override;

    // Text fields may be indexed (string index kinds) and have defaults.
    u16 get_FlagsAlwaysOFF() const override { return 0x0240; }
    u32 GetIndexKind(bool forceNotUnique) const override { return !forceNotUnique && get_Unique() ? 5 : 4; }
    u32 get_MaxLength() const override { return 0xFFFFFFFF; }
    void put_DefaultValue(smart_ptr<I_Value> value) override { Field_Imp::put_DefaultValue(value); }
    void put_DefaultExpression(const String& text) override { Field_Imp::put_DefaultExpression(text); }
    void AssignDefault() override { Field_Imp::AssignDefault(); }
    void SetBlank(EValueAccess access) override { Field_Imp::SetBlank(access); }

    // The table's language settings become the parent of settings without a locale of their own.
    void FinishConvert(I_Table* table, u32 type, u16 flags, smart_ptr<I_PropertyContainer> properties) override;
    // The source's language settings, the BLOB's cloning, then a text value of this class.
    void InitCloned(Field_Imp* source, I_Table* table) override;
    void CreateValues(u32 type, u16 flags, I_PropertyContainer* properties) override;

    smart_ptr<I_Value> get_Value() const override { return mText; }
    // The index keys records by their text, not by their chain.
    I_Value* IndexKeyValue(bool useOld) const override { return useOld ? mOldText.get() : mText.get(); }
    smart_ptr<I_Value> get_Value(EValueAccess access) override;
    using Field_Imp::get_Value;
    void put_Value(smart_ptr<I_Value> value) override;
    bool get_IsNull() const override { return mText->get_IsNull(); }
    void put_IsNull(bool isNull, EValueAccess access) override;
    void CopyValueFrom(I_Field* other) override;
    I_Value* PrepareValueForChange(EValueAccess access) override;
    I_Value* get_ValuePtr() const override { return mText.get(); }
    bool get_IsValueChanged() const override;

    // The record's text leaves the index (when there is one) before its chain goes.
    void OnRecordRemoved(REC_ID r) override;
    void ReadValue(REC_ID r, I_Value* value) const override;
    u32 LoadValue(REC_ID r) override;
    void WriteValue(REC_ID r, I_Value* value) override;
    void StoreValue(REC_ID r) override;
    void StoreOldValue(REC_ID r) override;
    void LoadOldValue(REC_ID r) override;
    smart_ptr<I_Value> get_OldValue(REC_ID r) override;

    void DeleteData() override;
    u32 ReadData(char* buffer, u32 length) const override;
    void WriteData(const char* buffer, u32 length) override;

    // The index keeps its keys in the storage encoding, as its key value's conversion flag reads them.
    I_Converter* get_IndexConverter() const override { return get_StorageConverter(); }

    // Localizable_Imp
    bool get_NeedSwap() const override { return false; }
    void OnStorageEncodingChanged() override {}

    // The bytes the text is stored as: UTF-16 units, or the storage converter's encoding.
    std::vector<char> EncodeText(const I_Value& text) const;
    // The chain's bytes into target (a text value decodes them); answers the bytes read.
    u32 ReadTextOfChain(u32 chain, I_Value* target) const;

  protected:
    // A NULL text value of the class's kind and its old copy.
    void MakeTextValues();

    smart_ptr<I_Value> mText;
    smart_ptr<I_Value> mOldText;
};

class ZJSON : public ZText {
  public:
    explicit ZJSON(String name) : ZText(std::move(name), 40) {}
    // The old text is not written back.
    void StoreOldValue(REC_ID) override {}
};

}  // namespace brik
