// The arithmetic operators (+ - * / %), the SQL function MOD, unary minus, and the two factories
// through which the tree walker builds every operator and special function syntax.
// A NULL operand, a zero divisor and a 64-bit result that does not fit read as NULL; 32-bit reads
// wrap. The most negative integer divided by -1 is NULL and its remainder by -1 is 0.
#pragma once

#include "Nodes/Functions/ENode_Func_Numeric.h"

namespace brik {

// Operation codes of both factories and of get_OperCode.
enum EOperCode : u32 {
    kOper_ShiftLeft = 1,
    kOper_ShiftRight = 2,
    kOper_Plus = 3,
    kOper_Minus = 4,
    kOper_Concat = 5,
    kOper_Mult = 6,
    kOper_Div = 7,
    kOper_Mod = 8,
    kOper_Neg = 9,
    kOper_Position = 10,
    kOper_CharLength = 11,
    kOper_OctetLength = 12,
    kOper_BitLength = 13,
    kOper_Upper = 15,
    kOper_Lower = 16,
    kOper_TrimBoth = 17,
    kOper_TrimLeading = 18,
    kOper_TrimTrailing = 19
};

class ENode_Func_Oper : public ENode_Func {
  public:
    // Through the SQL function MOD: the function node's defaults for length class and length.
    ENode_Func_Oper() = default;
    // Through the operator factory: category "Operators", fixed length class, 30 units.
    ENode_Func_Oper(smart_ptr<I_ENode> first, smart_ptr<I_ENode> second);
    ENode_Func_Oper(const ENode_Func_Oper& other) = default;

    // The decimal text of get_LLong for an INT result, else the text of get_Double.
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override;
    String get_String(REC_ID record, i32 maxChars) override;
    void CalcLengthClass() override;
    u32 CalcStringLength(REC_ID record) override;
    // Flattens, folds the arguments, and answers a constant when every operand is one.
    smart_ptr<I_ENode> Simplify() override;

    i32 get_FlattenCode() const override { return get_OperCode(); }
    virtual i32 get_OperCode() const = 0;

  private:
    bool mOperatorSettings = false;
};

#define BRIK_OPER_CLASS(Name, Code, FirstOnly)                                                   \
    class Name : public ENode_Func_Oper {                                                        \
      public:                                                                                    \
        Name() = default;                                                                        \
        Name(smart_ptr<I_ENode> first, smart_ptr<I_ENode> second)                                \
            : ENode_Func_Oper(std::move(first), std::move(second)) {}                            \
        Name(const Name& other) = default;                                                       \
        smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new Name(*this)); }  \
        i32 get_OperCode() const override { return Code; }                                       \
        bool get_FlattensFirstOnly() const override { return FirstOnly; }                        \
        i32 get_Long(REC_ID record) override;                                                    \
        i64 get_LLong(REC_ID record) override;                                                   \
        double get_Double(REC_ID record) override;

BRIK_OPER_CLASS(ENode_Func_Plus, kOper_Plus, false)
};
BRIK_OPER_CLASS(ENode_Func_Minus, kOper_Minus, true)
};
BRIK_OPER_CLASS(ENode_Func_Mult, kOper_Mult, false)
};
// DOUBLE, or MONEY when an operand is MONEY, asked anew each time.
BRIK_OPER_CLASS(ENode_Func_Div, kOper_Div, true)
    i32 get_Type() override;
};
BRIK_OPER_CLASS(ENode_Func_Mod, kOper_Mod, true)
};

#undef BRIK_OPER_CLASS

// Unary minus; its type is its operand's. -0.0 reads as 0.0.
class ENode_Func_Neg : public ENode_Func_Num {
  public:
    ENode_Func_Neg() = default;
    ENode_Func_Neg(const ENode_Func_Neg& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Neg(*this)); }
    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
    double get_Double(REC_ID record) override;
};

// The node of a one-operand code (9, 11, 12, 13, 15, 16) over argument, with count 0; null for any
// other code. The argument reference is released on every path.
ENode_Func* CreateUnaryOperation(u32 code, smart_ptr<I_ENode> argument);
// The same for the two-operand codes (1-8, 10, 17-19), first operand first.
ENode_Func* CreateBinaryOperation(u32 code, smart_ptr<I_ENode> first, smart_ptr<I_ENode> second);

// MOD.
void RegisterOperatorFunctions(FunctionRegistry& registry);

}  // namespace brik
