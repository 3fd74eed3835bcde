// Variant values: one inner value of any supported kind, kept serialised in the binary
// buffer as (type code varint, inner binary representation).
#pragma once

#include "Interfaces/I_Database.h"
#include "Values/Binary/Value_Raw.h"
#include "Values/I_ValueVariant.h"

namespace brik {

class Value_Variant_imp : public Value_Raw_imp, public I_ValueVariant {
    BRIK_RAW_REFCOUNT_FORWARD()

  public:
    explicit Value_Variant_imp(smart_ptr<I_Database> database);
    Value_Variant_imp(const Value_Variant_imp& other);

    u32 get_Type() const override { return kTypeVariant; }
    String get_TypeString(const char* const = nullptr) const override { return TypeCode2String(kTypeVariant); }
    VALUE_CATEGORY get_Category() const override { return vcVariant; }

    // I_ValueVariant
    u32 get_VariantValueType() override;
    smart_ptr<I_Value> get_VariantValue() override;
    void put_VariantValue(smart_ptr<const I_Value> value) override;

    void put_Data(const u8* source, u32 n) override;
    void put_IsNull(bool isNull) override;
    int Compare(const I_Value& other, COMPARE_TYPE type = NatureCompare) const override;

    void From(I_PacketRcv* packet, bool flag = false) override;
    void To(I_PacketSnd* packet, bool flag = false) const override;

    // Test counters of the binary value would overwrite the stored form: left out here.
    void Init() override {}
    void Increment() override {}

    bool get_IsSingleByte() const { return mSingleByte; }
    void put_IsSingleByte(bool singleByte) { mSingleByte = singleByte; }
    smart_ptr<I_Database> get_Database() const { return mDatabase; }

    // Fails with xFeatureError for the kinds a variant cannot hold.
    static void CheckSupportedVariantType(u32 type);

  protected:
    // The inner value of the stored form, or null.
    smart_ptr<I_Value> ReadInner() const;
    // The null state the variant reports (nullable classes override).
    void StoreNullInner();

    smart_ptr<I_Database> mDatabase;
    bool mSingleByte = false;
};

class Value_Variant : public Value_Variant_imp {
    BRIK_INTERFACE_TABLE_BEGIN(Value_Variant)
    BRIK_INTERFACE(I_Value, ::brik::iid::I_Value)
    BRIK_INTERFACE(I_ValueBinary, ::brik::iid::I_ValueBinary)
    BRIK_INTERFACE(I_ValueVariant, ::brik::iid::I_ValueVariant)
    BRIK_INTERFACE(I_Serializable, ::brik::iid::I_Serializable)
    BRIK_INTERFACE_TABLE_END()

  public:
    explicit Value_Variant(smart_ptr<I_Database> database = smart_ptr<I_Database>());
    Value_Variant(const Value_Variant& other) = default;

    smart_ptr<I_Value> Clone(bool withValue = true) const override;
};

class Value_Variant_null : public Value_Variant {
  public:
    explicit Value_Variant_null(smart_ptr<I_Database> database = smart_ptr<I_Database>());
    Value_Variant_null(const Value_Variant_null& other);

    smart_ptr<I_Value> Clone(bool withValue = true) const override;
    int Compare(const I_Value& other, COMPARE_TYPE type = NatureCompare) const override;
};

// The inner value as a typed literal (LONG'5'), or NULL.
String Variant2String(const I_Value* value);

}  // namespace brik
