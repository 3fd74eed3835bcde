// The numeric bases (Num: type from the arguments; Int: INT; Double: DOUBLE) and the numeric,
// rounding, trigonometric, bit, shift and VALUE_TYPE functions built on them.
// A NULL argument, a value outside a function's domain or a NaN result reads as NULL.
#pragma once

#include "Nodes/Functions/ENode_Func.h"
#include "Nodes/Functions/FunctionRegistry.h"

namespace brik {

class ENode_Func_Num : public ENode_Func {
  public:
    ENode_Func_Num();
    ENode_Func_Num(const ENode_Func_Num& other) = default;

    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override;
    String get_String(REC_ID record, i32 maxChars) override;
    void CalcLengthClass() override;
    // The sum of the arguments' text lengths.
    u32 CalcStringLength(REC_ID record) override;

  protected:
    // Sets the null flag for NaN, which never leaks into a value.
    double Finish(double value);
};

class ENode_Func_Int : public ENode_Func {
  public:
    ENode_Func_Int();
    explicit ENode_Func_Int(smart_ptr<I_ENode> first);
    ENode_Func_Int(smart_ptr<I_ENode> first, smart_ptr<I_ENode> second);
    ENode_Func_Int(smart_ptr<I_ENode> first, smart_ptr<I_ENode> second, smart_ptr<I_ENode> third);
    ENode_Func_Int(const ENode_Func_Int& other) = default;

    double get_Double(REC_ID record) override;
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override;
    String get_String(REC_ID record, i32 maxChars) override;
    void CalcLengthClass() override;
    u32 CalcStringLength(REC_ID record) override;
    void ComputeResultType() override;
};

class ENode_Func_Double : public ENode_Func {
  public:
    ENode_Func_Double();
    ENode_Func_Double(const ENode_Func_Double& other) = default;

    // Toward zero; beyond the range the type's minimum or maximum.
    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override;
    String get_String(REC_ID record, i32 maxChars) override;
    void CalcLengthClass() override;
    u32 CalcStringLength(REC_ID record) override;
    void ComputeResultType() override;

  protected:
    double Finish(double value);
};

// One class per function; each reads its arguments in order and stops at the first NULL.
#define BRIK_FUNC_CLASS_BEGIN(Name, Base)                                                    \
    class Name : public Base {                                                               \
      public:                                                                                \
        Name();                                                                              \
        Name(const Name& other) = default;                                                   \
        smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new Name(*this)); }

#define BRIK_FUNC_CLASS_END() };

BRIK_FUNC_CLASS_BEGIN(ENode_Func_Abs, ENode_Func_Num)
    // The most negative 32-bit value stays as it is.
    i32 get_Long(REC_ID record) override;
    // The most negative 64-bit value has no absolute value: NULL.
    i64 get_LLong(REC_ID record) override;
    double get_Double(REC_ID record) override;
BRIK_FUNC_CLASS_END()

BRIK_FUNC_CLASS_BEGIN(ENode_Func_Sign, ENode_Func_Int)
    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
BRIK_FUNC_CLASS_END()

BRIK_FUNC_CLASS_BEGIN(ENode_Func_Square, ENode_Func_Double)
    // Wraps.
    i32 get_Long(REC_ID record) override;
    // NULL when the square does not fit.
    i64 get_LLong(REC_ID record) override;
    double get_Double(REC_ID record) override;
BRIK_FUNC_CLASS_END()

BRIK_FUNC_CLASS_BEGIN(ENode_Func_Pow, ENode_Func_Double)
    double get_Double(REC_ID record) override;
BRIK_FUNC_CLASS_END()

BRIK_FUNC_CLASS_BEGIN(ENode_Func_Log, ENode_Func_Double)
    double get_Double(REC_ID record) override;
BRIK_FUNC_CLASS_END()

BRIK_FUNC_CLASS_BEGIN(ENode_Func_Ceil, ENode_Func_Int)
    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
BRIK_FUNC_CLASS_END()

BRIK_FUNC_CLASS_BEGIN(ENode_Func_Floor, ENode_Func_Int)
    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
BRIK_FUNC_CLASS_END()

BRIK_FUNC_CLASS_BEGIN(ENode_Func_PI, ENode_Func_Double)
    double get_Double(REC_ID record) override;
BRIK_FUNC_CLASS_END()

BRIK_FUNC_CLASS_BEGIN(ENode_Func_Type, ENode_Func_Int)
    i32 get_Long(REC_ID record) override;
    // The value type code of the argument's field (of the value a Variant field holds).
    i64 get_LLong(REC_ID record) override;
BRIK_FUNC_CLASS_END()

#undef BRIK_FUNC_CLASS_BEGIN
#undef BRIK_FUNC_CLASS_END

// The functions of one double argument: the result of a C function, NULL outside the domain.
using UnaryDoubleFunction = double (*)(double);
using UnaryDomainCheck = bool (*)(double);

class ENode_Func_UnaryDouble : public ENode_Func_Double {
  public:
    ENode_Func_UnaryDouble(UnaryDoubleFunction function, UnaryDomainCheck inDomain)
        : mFunction(function), mInDomain(inDomain) {}
    ENode_Func_UnaryDouble(const ENode_Func_UnaryDouble& other) = default;

    double get_Double(REC_ID record) override;

  private:
    UnaryDoubleFunction mFunction;
    UnaryDomainCheck mInDomain;
};

// Each SQL function keeps a class of its own, so the registry's aliases can be told apart.
#define BRIK_UNARY_DOUBLE_CLASS(Name)                                                        \
    class Name : public ENode_Func_UnaryDouble {                                             \
      public:                                                                                \
        Name();                                                                              \
        Name(const Name& other) = default;                                                   \
        smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new Name(*this)); } \
    };

BRIK_UNARY_DOUBLE_CLASS(ENode_Func_Sqrt)
BRIK_UNARY_DOUBLE_CLASS(ENode_Func_Exp)
BRIK_UNARY_DOUBLE_CLASS(ENode_Func_Ln)
BRIK_UNARY_DOUBLE_CLASS(ENode_Func_Log2)
BRIK_UNARY_DOUBLE_CLASS(ENode_Func_Log10)
BRIK_UNARY_DOUBLE_CLASS(ENode_Func_Radians)
BRIK_UNARY_DOUBLE_CLASS(ENode_Func_Sin)
BRIK_UNARY_DOUBLE_CLASS(ENode_Func_Cos)
BRIK_UNARY_DOUBLE_CLASS(ENode_Func_Tan)
BRIK_UNARY_DOUBLE_CLASS(ENode_Func_ASin)
BRIK_UNARY_DOUBLE_CLASS(ENode_Func_ACos)
BRIK_UNARY_DOUBLE_CLASS(ENode_Func_ATan)
BRIK_UNARY_DOUBLE_CLASS(ENode_Func_Sinh)
BRIK_UNARY_DOUBLE_CLASS(ENode_Func_Cosh)
BRIK_UNARY_DOUBLE_CLASS(ENode_Func_Tanh)

#undef BRIK_UNARY_DOUBLE_CLASS

// ROUND (Truncate 0) and TRUNC (Truncate 1): X to D decimals, D below 0 rounding the integer part.
class ENode_Func_Round : public ENode_Func_Double {
  public:
    explicit ENode_Func_Round(bool truncate);
    ENode_Func_Round(const ENode_Func_Round& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Round(*this)); }

    double get_Double(REC_ID record) override;
    bool get_Truncate() const { return mTruncate != 0; }

  private:
    u8 mTruncate;
};

// The bit functions and shifts: both reads work at their own width.
enum class EBitOp : u8 { And, Or, Xor, Not, Count, ShiftLeft, ShiftRight };

class ENode_Func_Bits : public ENode_Func_Int {
  public:
    explicit ENode_Func_Bits(EBitOp op) : mOp(op) {}
    ENode_Func_Bits(const ENode_Func_Bits& other) = default;

    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;

  private:
    template <class Int>
    Int Compute(REC_ID record);

    EBitOp mOp;
};

#define BRIK_BITS_CLASS(Name)                                                                \
    class Name : public ENode_Func_Bits {                                                    \
      public:                                                                                \
        Name();                                                                              \
        Name(const Name& other) = default;                                                   \
        smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new Name(*this)); } \
    };

BRIK_BITS_CLASS(ENode_Func_BitAnd)
BRIK_BITS_CLASS(ENode_Func_BitOr)
BRIK_BITS_CLASS(ENode_Func_BitXor)
BRIK_BITS_CLASS(ENode_Func_BitNot)
BRIK_BITS_CLASS(ENode_Func_BitCount)
// Built by the operator factory for "<<" and ">>"; the count is taken modulo the width.
BRIK_BITS_CLASS(ENode_Func_ShiftLeft)
BRIK_BITS_CLASS(ENode_Func_ShiftRight)

#undef BRIK_BITS_CLASS

// The numeric, trigonometric and bit names, each with its factory.
void RegisterNumericFunctions(FunctionRegistry& registry);

}  // namespace brik
