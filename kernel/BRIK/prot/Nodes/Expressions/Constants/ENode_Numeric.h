// Numeric constants: signed and unsigned integers of every width, doubles and money. A width class
// differs from its base only in its value type, the value object it makes and its dump label.
// The decimal text is made on the first read after a change and kept (fixed length class).
#pragma once

#include "Nodes/Expressions/Constants/ENode_Const.h"
#include "Values/I_Value.h"

namespace brik {

// What the three number kinds share: the value, its decimal text and the getters built on them.
template <typename Number>
class ENode_Number : public ENode_Const {
  public:
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override;
    String get_String(REC_ID record, i32 maxChars) override;
    u32 CalcStringLength(REC_ID record) override;
    // Fixed, also after preparation recomputes the class: the text is formatted once per value.
    void CalcLengthClass() override { mLengthClass = kLength_Fixed; }
    void Assign(smart_ptr<I_ENode> source) override;
    smart_ptr<I_Value> get_Value() override;

  protected:
    ENode_Number(Number value, i32 nodeKind, i32 exprType, u32 valueType, int textRoom);
    ENode_Number(const ENode_Number& other) = default;

    // A new value drops the cached text.
    void SetNumber(Number value) {
        mValue = value;
        mIsNull = false;
        mLength = 0;
    }

    Number mValue;
    String mText;
};

extern template class ENode_Number<i64>;
extern template class ENode_Number<u64>;
extern template class ENode_Number<double>;

class ENode_Int : public ENode_Number<i64> {
  public:
    explicit ENode_Int(i64 value);
    ENode_Int(const ENode_Int& other) = default;

    smart_ptr<I_Node> Clone() const override;

    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
    double get_Double(REC_ID record) override;
    void put_LLong(i64 value) override { SetNumber(value); }
    void DumpValue(I_OStream& out) const override;

  protected:
    ENode_Int(i64 value, u32 valueType);
    virtual const char* get_DumpLabel() const { return "ENode_Int( "; }
};

class ENode_UInt : public ENode_Number<u64> {
  public:
    explicit ENode_UInt(u64 value);
    ENode_UInt(const ENode_UInt& other) = default;

    smart_ptr<I_Node> Clone() const override;

    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
    double get_Double(REC_ID record) override;
    // Stores the number's 64 bits, so an unsigned holder of a variable takes a new value.
    void put_LLong(i64 value) override { SetNumber(static_cast<u64>(value)); }
    void DumpValue(I_OStream& out) const override;

  protected:
    ENode_UInt(u64 value, u32 valueType);
    virtual const char* get_DumpLabel() const { return "ENode_UInt( "; }
};

class ENode_Double : public ENode_Number<double> {
  public:
    explicit ENode_Double(double value);
    ENode_Double(const ENode_Double& other) = default;

    smart_ptr<I_Node> Clone() const override;

    // Toward zero; NaN gives 0 and values beyond the range the type's minimum or maximum.
    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
    double get_Double(REC_ID record) override;
    void put_Double(double value) override { SetNumber(value); }
    void DumpValue(I_OStream& out) const override;

  protected:
    ENode_Double(double value, u32 valueType);
    virtual const char* get_DumpLabel() const { return "ENode_Double( "; }
};

// The widths: each names its value type and dump label.
#define BRIK_NUMERIC_CONST_CLASS(Name, Base, Number, TypeCode, Label)                     \
    class Name : public Base {                                                              \
      public:                                                                               \
        explicit Name(Number value) : Base(value, TypeCode) {}                              \
        Name(const Name& other) = default;                                                  \
        smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new Name(*this)); } \
                                                                                            \
      protected:                                                                            \
        const char* get_DumpLabel() const override { return Label; }                        \
    };

BRIK_NUMERIC_CONST_CLASS(ENode_Bit, ENode_Int, i64, kTypeBoolean, "Bit( ")
BRIK_NUMERIC_CONST_CLASS(ENode_Byte, ENode_Int, i64, kTypeByte, "ENode_Byte( ")
BRIK_NUMERIC_CONST_CLASS(ENode_Short, ENode_Int, i64, kTypeShort, "ENode_Short( ")
BRIK_NUMERIC_CONST_CLASS(ENode_Medium, ENode_Int, i64, kTypeMedium, "ENode_Medium( ")
BRIK_NUMERIC_CONST_CLASS(ENode_Long, ENode_Int, i64, kTypeLong, "ENode_Long( ")
BRIK_NUMERIC_CONST_CLASS(ENode_LLong, ENode_Int, i64, kTypeLLong, "ENode_LLong( ")
BRIK_NUMERIC_CONST_CLASS(ENode_UShort, ENode_UInt, u64, kTypeUShort, "ENode_UShort( ")
BRIK_NUMERIC_CONST_CLASS(ENode_UMedium, ENode_UInt, u64, kTypeUMedium, "ENode_UMedium( ")
BRIK_NUMERIC_CONST_CLASS(ENode_ULong, ENode_UInt, u64, kTypeULong, "ENode_ULong( ")
BRIK_NUMERIC_CONST_CLASS(ENode_ULLong, ENode_UInt, u64, kTypeULLong, "ENode_ULLong( ")

#undef BRIK_NUMERIC_CONST_CLASS

class ENode_Bool : public ENode_Int {
  public:
    explicit ENode_Bool(bool value) : ENode_Int(value ? 1 : 0, kTypeBoolean) {}
    ENode_Bool(const ENode_Bool& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Bool(*this)); }

  protected:
    const char* get_DumpLabel() const override { return "ENode_Bool( "; }
};

class ENode_Money : public ENode_Double {
  public:
    explicit ENode_Money(double value) : ENode_Double(value, kTypeMoney) { mType = kExpr_MONEY; }
    ENode_Money(const ENode_Money& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Money(*this)); }

  protected:
    const char* get_DumpLabel() const override { return "ENode_Money( "; }
};

}  // namespace brik
