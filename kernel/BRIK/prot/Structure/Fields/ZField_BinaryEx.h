// Fields of structured values of any length (Array 39, Variant 38): each record's binary form in
// a var-char entry when short, else in a chain of a segment file named by the entry ("101 +
// varint"), deflated when the field is compressed (never for pictures).
#pragma once

#include <vector>

#include "Compression/Compressor.h"
#include "Structure/Fields/TypedFieldClass.h"
#include "Values/I_Value.h"

namespace brik {

class BitSet;
class BinaryExStorage;
class SegmentFile;
class VarCharFile;
struct I_OStream;
struct I_TableStorage;

inline constexpr i32 kFieldAttrItemType = 99;
inline constexpr i32 kFieldAttrItemCount = 100;

// Values up to this many bytes stay in the var-char entry.
inline constexpr u32 kBinaryExInlineLimit = 2048;
// The first byte of an entry that names a chain.
inline constexpr u8 kBinaryExChainMark = 101;

// The type that decides compression: a variant's held type, an array's item type, else the own.
u32 GetEffectiveType(I_Value* value);

class FldBinaryEx_Imp : public Field_Imp {
  public:
    static constexpr u32 kDefaultSegmentSize = 1024;

    explicit FldBinaryEx_Imp(String name) : Field_Imp(std::move(name)) {}

    u16 get_FlagsAlwaysOFF() const override { return 0x034E; }
    u32 GetIndexKind(bool forceNotUnique) const override { return !forceNotUnique && get_Unique() ? 2 : 3; }
    smart_ptr<I_PropertyContainer> get_Properties() const override;
    void FinishCreate(I_Table* table, u32 type, u16 flags, smart_ptr<I_PropertyContainer> properties) override;
    void CreateFldStorage(u16 flags) override;
    // The base's; then the source's segment size and compressor (shared); the files come with the
    // shared storage.
    void InitCloned(Field_Imp* source, I_Table* table) override;
    // The base's store and load with "Segment" and "Compressed".
    void SaveSchemaItem() override;
    void LoadSchemaItem() override;
    u32 get_ItemSegmentRecord(REC_ID r) const override { return ReadSegmentRef(r); }
    void OnRecordRemoved(REC_ID r) override;

    void ReadValue(REC_ID r, I_Value* value) const override { ReadBinary(r, value); }
    u32 LoadValue(REC_ID r) override;
    void WriteValue(REC_ID r, I_Value* value) override;
    void StoreValue(REC_ID r) override;
    void PrepareForNewRecord() override;
    void StoreOldValue(REC_ID r) override;
    void LoadOldValue(REC_ID r) override { ReadBinary(r, mOldValue.get()); }
    smart_ptr<I_Value> get_OldValue(REC_ID r) override;

    // The kind check of the concrete class: xFeatureError 0xA000 for a value of another kind.
    virtual void CheckValueKind(I_Value* value) const = 0;

    bool get_Compressed() const { return HasFlags(kFldCompressed); }
    void put_Compressed(bool compressed);
    u32 get_SegmentSize() const { return mSegmentSize; }

    u32 ReadBinary(REC_ID r, I_Value* value) const;
    u32 WriteBinaryData(REC_ID r, I_Value* value);
    // The chain named by r's entry, 0 when the entry holds the bytes themselves.
    u32 ReadSegmentRef(REC_ID r) const;
    void WriteSegmentRef(REC_ID r, u32 segment);
    void CompressAll();
    void DecompressAll();
    void CompressRecord(REC_ID r);
    void DecompressRecord(REC_ID r);

    bool DiagnoseToStream(I_OStream* stream, u32 level);

    VarCharFile* get_VarCharFile() const;
    SegmentFile* get_SegmentFile() const;
    I_Compressor* get_Compressor() const { return mCompressor.get(); }
    // r's entry as stored.
    std::vector<u8> ReadEntry(REC_ID r) const;
    // Test hook: the compression pass fails at this record (0: never).
    void put_FailCompressionAt(REC_ID r) { mFailAt = r; }

  protected:
    BinaryExStorage* Storage() const;
    I_TableStorage* TableStorage() const;
    void SetNullBit(REC_ID r, bool isNull);
    bool NullBit(REC_ID r) const;
    // A chain's bytes as the value holds them.
    std::vector<char> ReadChainBytes(u32 chain) const;
    // The bytes into a new chain, deflated unless told otherwise; marked accordingly.
    u32 WriteChainBytes(const char* data, u32 length, bool deflate);
    void WriteCompressedAttribute(bool on);

    u32 mSegmentSize = kDefaultSegmentSize;
    smart_ptr<ZipCompressor> mCompressor;
    REC_ID mFailAt = 0;
};

struct I_FldArray : public I_Unknown {
    virtual bool get_Compressed() const = 0;
    virtual void put_Compressed(bool compressed) = 0;
    virtual u32 get_DimSize() const = 0;
    virtual void put_DimSize(u32 size) = 0;
    virtual u32 get_ItemsType() const = 0;
    virtual void put_ItemsType(u32 type) = 0;
};

struct I_FldVariant : public I_Unknown {
    virtual bool get_Compressed() const = 0;
    virtual void put_Compressed(bool compressed) = 0;
};

class ZArray : public FldBinaryEx_Imp, public I_FldArray {
    BRIK_FIELD_CLASS_WITH(ZArray, I_FldArray, ::brik::iid::I_FldArray)
  public:
    explicit ZArray(String name) : FldBinaryEx_Imp(std::move(name)) {}

    u32 get_Type() const override { return kTypeArray; }
    smart_ptr<I_PropertyContainer> get_Properties() const override;
    void CreateValues(u32 type, u16 flags, I_PropertyContainer* properties) override;
    // The binary-extended cloning, then the source's items type and dimension.
    void InitCloned(Field_Imp* source, I_Table* table) override;
    // Schema: "ItemType" and "ItemCount" give a loaded field its layout and must match a field made
    // in code (0x8050F); the default value is kept as the hexadecimal text of its bytes ("NULL" for
    // an empty one).
    void ReadSchemaFlags(u16& flags, I_PropertyContainer* properties) const override;
    void VerifySchemaAttributes() const override;
    void SaveSchemaItem() override;
    void StoreDefaultValue() const override;
    void LoadDefaultValue() override;
    // A value of another layout is converted into the field's layout before it is kept.
    void put_DefaultValue(smart_ptr<I_Value> value) override;
    void CheckValueKind(I_Value* value) const override;

    bool get_Compressed() const override { return FldBinaryEx_Imp::get_Compressed(); }
    void put_Compressed(bool compressed) override { FldBinaryEx_Imp::put_Compressed(compressed); }
    u32 get_DimSize() const override { return mDimension; }
    // Every stored value is converted into the new layout before it takes effect.
    void put_DimSize(u32 size) override;
    u32 get_ItemsType() const override { return mItemsType; }
    void put_ItemsType(u32 type) override;

  private:
    void ChangeLayout(u32 itemsType, u32 dimension);
    u32 mItemsType = 8;
    u32 mDimension = 20;
};

class ZVariant : public FldBinaryEx_Imp, public I_FldVariant {
    BRIK_FIELD_CLASS_WITH(ZVariant, I_FldVariant, ::brik::iid::I_FldVariant)
  public:
    explicit ZVariant(String name) : FldBinaryEx_Imp(std::move(name)) {}

    u32 get_Type() const override { return kTypeVariant; }
    void CreateValues(u32 type, u16 flags, I_PropertyContainer* properties) override;
    void CheckValueKind(I_Value* value) const override;

    bool get_Compressed() const override { return FldBinaryEx_Imp::get_Compressed(); }
    void put_Compressed(bool compressed) override { FldBinaryEx_Imp::put_Compressed(compressed); }
};

}  // namespace brik
