// The string field (type 19): text of at most a declared number of characters in a fixed slot per
// record, with its own language settings and storage encoding, a words index, and the prefix,
// suffix and substring searches that the other text fields share (FldString_Imp).
#pragma once

#include "Interfaces/I_IndexStyle.h"
#include "Services/Localizable/Localizable_Imp.h"
#include "Structure/Fields/TypedFieldClass.h"
#include "Values/Value_string.h"

namespace brik {

class Value_string;
struct I_IndexStyle;
struct I_RowSet;
class Predicate_Field;

// Schema attributes of the field record.
inline constexpr i32 kFieldAttrIndexStyle = 72;
inline constexpr i32 kFieldAttrIndexByWords = 77;
inline constexpr i32 kFieldAttrMaxLength = 81;
inline constexpr i32 kFieldAttrIndexHashed = 98;

inline constexpr u32 kDefaultStringLength = 20;

struct I_FldString : public I_Unknown {
    virtual bool get_IndexByWords() const = 0;
    virtual void put_IndexByWords(bool byWords) = 0;
    virtual bool get_IsSingleByte() const = 0;
    virtual smart_ptr<I_RowSet> FindStartsWith(I_Value* value, I_RowSet* selection) = 0;
    virtual smart_ptr<I_RowSet> FindEndsWith(I_Value* value, I_RowSet* selection) = 0;
    virtual smart_ptr<I_RowSet> FindContains(I_Value* value, I_RowSet* selection) = 0;
    virtual String SplitToWords(const String& text) = 0;
};

// The words index, the storage-encoding value and the text searches of a text field.
class FldString_Imp : public I_FldString {
  public:
    explicit FldString_Imp(Field_Imp* owner) : mOwner(owner) {}
    FldString_Imp(const FldString_Imp&) = delete;
    FldString_Imp& operator=(const FldString_Imp&) = delete;
    ~FldString_Imp() override;

    bool get_IndexByWords() const override;
    void put_IndexByWords(bool byWords) override;
    bool get_IsSingleByte() const override;
    smart_ptr<I_RowSet> FindStartsWith(I_Value* value, I_RowSet* selection) override;
    smart_ptr<I_RowSet> FindEndsWith(I_Value* value, I_RowSet* selection) override;
    smart_ptr<I_RowSet> FindContains(I_Value* value, I_RowSet* selection) override;
    String SplitToWords(const String& text) override;

    // Makes the temporary style "_tmp_<table id>_<field id>" when there is none; brings its
    // "bywords" property in line with the words flag.
    I_IndexStyle* EnsureIndexStyle();
    void SetIndexStyle(I_IndexStyle* style);
    I_IndexStyle* get_HeldIndexStyle() const { return mIndexStyle.get(); }

    Value_string* get_StorageValue() const { return mStorageValue.get(); }

  protected:
    enum class TextSearch { StartsWith, EndsWith, Contains };
    smart_ptr<I_RowSet> FindText(TextSearch kind, I_Value* value, I_RowSet* selection);
    // The storage-encoding value follows the converter: a single-byte copy of the current value
    // with room for max + 1 bytes, two-byte for the UTF-16 encodings; none without a converter.
    void RebuildStorageValue(I_Converter* converter, u32 maxChars);

    Field_Imp* mOwner;
    smart_ptr<Value_string> mStorageValue;
    smart_ptr<I_IndexStyle> mIndexStyle;
};

// The language steps of creation and conversion: the table's settings become the parent of settings
// without a locale of their own; a "LocaleName" creation property names the field's locale.
void TakeTableLanguage(Localizable_Imp& settings, I_Table* table, I_PropertyContainer* properties);

// Encodes text into the storage-encoding value, cut at the last whole character that fits, so the
// stored bytes always decode to a prefix of the text.
void EncodeForStorage(const Value_string& text, Value_string& target, I_Converter* converter);

// The end of the text read from a fixed slot: the first zero code unit of the storage encoding
// (four bytes for UTF-32, two for UTF-16 with a byte order mark, else one).
void LocateStoredEnd(Value_string& stored, I_Converter* converter);

class ZString : public Field_Imp, public FldString_Imp, public Localizable_Imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(ZString)
    BRIK_FIELD_BASE_INTERFACES()
    BRIK_INTERFACE(I_FldString, ::brik::iid::I_FldString)
    BRIK_INTERFACE(I_Localizable, ::brik::iid::I_Localizable)
    BRIK_INTERFACE_TABLE_END()
  public:
    explicit ZString(String name);
    // A prefix LIKE ("abc%") is the starts-with search under the field's collator.
    bool get_HasStartsWith() const override { return true; }
    smart_ptr<I_RowSet> FindStartsWithText(const String& prefix, smart_ptr<I_RowSet> selection) override;

    // Identity only: a string field may have a hashed index.
    u16 get_FlagsAlwaysOFF() const override { return 0x0040; }
    u32 GetIndexKind(bool forceNotUnique) const override;
    u32 get_MaxLength() const override;
    // Rebuilds the slots for the new length (values cut to it) and reindexes.
    virtual bool put_MaxLength(u32 maxLength);
    smart_ptr<I_PropertyContainer> get_Properties() const override;
    I_IndexStyle* get_IndexStyle() const override;
    void put_IndexStyle(I_IndexStyle* style) override;
    void DropIndexing();

    void FinishCreate(I_Table* table, u32 type, u16 flags, smart_ptr<I_PropertyContainer> properties) override;
    void FinishConvert(I_Table* table, u32 type, u16 flags, smart_ptr<I_PropertyContainer> properties) override;
    // The source's language settings, the base's cloning, the source's maximum length and a
    // storage-encoding value for it.
    void InitCloned(Field_Imp* source, I_Table* table) override;
    void CreateValues(u32 type, u16 flags, I_PropertyContainer* properties) override;
    void ApplyStringProperties(u32 type, I_PropertyContainer* properties);

    void ReadValue(REC_ID r, I_Value* value) const override;
    u32 LoadValue(REC_ID r) override;
    void WriteValue(REC_ID r, I_Value* value) override;
    void StoreValue(REC_ID r) override;

    // Schema: 77 adds the words flag, 98 the hashed flag, 81 a "maxlen" creation property.
    void ReadSchemaFlags(u16& flags, I_PropertyContainer* properties) const override;
    // 0x8050F naming "IndexByWords" or "MaxLength".
    void VerifySchemaAttributes() const override;
    void StoreSchemaFlags() const override;
    // Maximum length (81) and index style (72, 0 for none or temporary), with the language settings.
    void StoreSchemaAttributes() const;
    // The item's store: the language settings and attributes 81 and 72 beside the base's.
    void SaveSchemaItem() override;
    // The item's load: the base's, then the language settings and the index style.
    void LoadSchemaItem() override;
    // The language settings, and for an indexed field the index style of the stored ID.
    void LoadSchemaAttributes();

    // The index keeps its keys in the storage encoding, as its key value's conversion flag reads them.
    I_Converter* get_IndexConverter() const override { return get_StorageConverter(); }

    // Localizable_Imp
    bool get_NeedSwap() const override;
    void OnLocaleChanged() override;
    void OnStorageEncodingChanged() override;

  protected:
    // Reads the stored bytes of r into value (through the storage-encoding value when there is one).
    virtual u32 ReadStored(REC_ID r, I_Value* value) const;
    virtual u32 WriteStored(REC_ID r, I_Value* value);
    // Rewrites every record's value for a new maximum length.
    virtual void ConvertToMaxLength(u32 maxLength);
    void ResizeValues(u32 maxLength);
    bool DatabaseOpenAndNotLoading() const;

    u32 mMaxLength = kDefaultStringLength;
};

}  // namespace brik
