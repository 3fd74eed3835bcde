// Array values: a fixed number of items of one type, any of them NULL. The stored form lives in
// the binary buffer; the open form (null map and items) is built from it on demand.
#pragma once

#include <vector>

#include "Interfaces/I_Database.h"
#include "Values/Binary/Value_Raw.h"
#include "Values/I_ValueArray.h"

namespace brik {

class Value_Array_imp : public Value_Raw_imp, public I_ValueArray {
    BRIK_RAW_REFCOUNT_FORWARD()

  public:
    explicit Value_Array_imp(smart_ptr<I_Database> database);
    Value_Array_imp(u32 itemType, u32 dimension, smart_ptr<I_Database> database);
    Value_Array_imp(const Value_Array_imp& other);

    u32 get_Type() const override { return kTypeArray; }
    String get_TypeString(const char* const = nullptr) const override { return TypeCode2String(kTypeArray); }
    VALUE_CATEGORY get_Category() const override { return vcArray; }

    // I_ValueArray
    u32 get_ItemsType() override;
    void put_ItemsType(u32 type) override;
    u32 get_DimSize() override;
    void put_DimSize(u32 size) override;
    smart_ptr<I_Value> get_ValueAt(u32 index) override;
    void put_ValueAt(u32 index, smart_ptr<I_Value> value) override;

    void put_IsNull(bool isNull) override;
    void put_Data(const u8* source, u32 n) override;
    void FromBinaryRepresentation(const char* data) override;
    void CopyFromIndex(const void* key, bool swap) override;
    void Assign(const I_Value& other) override;
    int Compare(const I_Value& other, COMPARE_TYPE type = NatureCompare) const override;

    void From(I_PacketRcv* packet, bool flag = false) override;
    void To(I_PacketSnd* packet, bool flag = false) const override;

    // Test counters of the binary value would overwrite the stored form: left out here.
    void Init() override {}
    void Increment() override {}

    // Drops the open form; the stored form stays.
    void ClearInternalState();
    bool get_IsSingleByte() const { return mSingleByte; }
    void put_IsSingleByte(bool singleByte) { mSingleByte = singleByte; }
    smart_ptr<I_Database> get_Database() const { return mDatabase; }
    // Consistency of the open form (for tests and debug checks).
    bool Invariant() const;

  protected:
    void EnsureOpen() const;
    void FromBinary() const;
    void ToBinary();
    void ResizeOpen(u32 n);
    void CheckIndex(u32 index) const;
    // A fresh item of the array's item type, or null when that type makes none.
    smart_ptr<I_Value> CreateItem() const { return CreateItemOf(mItemType); }
    smart_ptr<I_Value> CreateItemOf(u32 type) const;
    // put_ValueAt on the open form only: the stored form is left for the caller to rebuild.
    void StoreItem(u32 index, smart_ptr<I_Value> value);
    // Every item NULL, dimension kept.
    void OpenAllNull() const;

    smart_ptr<I_Database> mDatabase;
    bool mSingleByte = false;
    mutable u32 mItemType = 0;
    mutable u32 mDim = 0;
    mutable bool mOpen = false;
    mutable std::vector<bool> mNulls;
    mutable std::vector<smart_ptr<I_Value>> mItems;
};

class Value_Array : public Value_Array_imp {
    BRIK_INTERFACE_TABLE_BEGIN(Value_Array)
    BRIK_INTERFACE(I_Value, ::brik::iid::I_Value)
    BRIK_INTERFACE(I_ValueBinary, ::brik::iid::I_ValueBinary)
    BRIK_INTERFACE(I_ValueArray, ::brik::iid::I_ValueArray)
    BRIK_INTERFACE(I_Serializable, ::brik::iid::I_Serializable)
    BRIK_INTERFACE_TABLE_END()

  public:
    explicit Value_Array(smart_ptr<I_Database> database = smart_ptr<I_Database>());
    Value_Array(u32 itemType, u32 dimension, smart_ptr<I_Database> database = smart_ptr<I_Database>());
    Value_Array(const Value_Array& other) = default;

    smart_ptr<I_Value> Clone(bool withValue = true) const override;
};

class Value_Array_null : public Value_Array {
  public:
    explicit Value_Array_null(smart_ptr<I_Database> database = smart_ptr<I_Database>());
    Value_Array_null(u32 itemType, u32 dimension, smart_ptr<I_Database> database = smart_ptr<I_Database>());
    Value_Array_null(const Value_Array_null& other);

    smart_ptr<I_Value> Clone(bool withValue = true) const override;
    int Compare(const I_Value& other, COMPARE_TYPE type = NatureCompare) const override;
};

void CheckSupportedArrayTypes(u32 type);
void CheckSupportedArraySize(u32 n);
bool IsSameArrayBinaryRepresentationFor(u32 a, u32 b);

String Array2String(const I_Value* value);
String Array2SQL(const I_Value* value);
String Array2JSON(const I_Value* value);
String Array2String_Bare(const I_ValueArray* array);
// Parses JSON text into an array value; text that does not parse gives a NULL array.
smart_ptr<I_Value> JSON2Array(const String& text, bool asVariant);

// The matrix cell Array -> Array.
void Convert_array_array(const I_Value* source, I_Value* target);

}  // namespace brik
