#include "Nodes/Functions/ENode_Func_Operators.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "Nodes/Functions/ENode_Func_String.h"
#include "Nodes/Functions/ENode_Func_Substring.h"

namespace brik {

namespace {

enum class Op { Plus, Minus, Mult, Div, Mod };

constexpr const char* kOperArgumentsText = "arg1, arg2 [, ... ,argN]";

template <class T>
T Read(I_ENode* node, REC_ID record) {
    if constexpr (std::is_same_v<T, i32>)
        return node->get_Long(record);
    else if constexpr (std::is_same_v<T, i64>)
        return node->get_LLong(record);
    else
        return node->get_Double(record);
}

// One step of an integer operator; false when the result is NULL.
template <class T>
bool Step(Op op, T& acc, T value) {
    using U = std::make_unsigned_t<T>;
    constexpr bool kWraps = sizeof(T) == 4;
    switch (op) {
        case Op::Plus:
            if (kWraps) {
                acc = static_cast<T>(static_cast<U>(acc) + static_cast<U>(value));
                return true;
            }
            return !__builtin_add_overflow(acc, value, &acc);
        case Op::Minus:
            if (kWraps) {
                acc = static_cast<T>(static_cast<U>(acc) - static_cast<U>(value));
                return true;
            }
            return !__builtin_sub_overflow(acc, value, &acc);
        case Op::Mult:
            if (kWraps) {
                acc = static_cast<T>(static_cast<U>(acc) * static_cast<U>(value));
                return true;
            }
            return !__builtin_mul_overflow(acc, value, &acc);
        case Op::Div:
            if (acc == std::numeric_limits<T>::min() && value == -1) return false;
            acc = static_cast<T>(acc / value);
            return true;
        case Op::Mod:
            // MIN % -1 would trap; every remainder by -1 is 0.
            acc = value == -1 ? T(0) : static_cast<T>(acc % value);
            return true;
    }
    return false;
}

bool Step(Op op, double& acc, double value) {
    switch (op) {
        case Op::Plus:
            acc += value;
            break;
        case Op::Minus:
            acc -= value;
            break;
        case Op::Mult:
            acc *= value;
            break;
        case Op::Div:
            acc /= value;
            break;
        case Op::Mod:
            acc = std::fmod(acc, value);
            break;
    }
    return !std::isnan(acc);
}

// The operator over all arguments in order; the first NULL operand stops the reading.
template <class T>
T Evaluate(Op op, const smart_ptr<I_ENode>* args, u16 count, REC_ID record, bool& isNull) {
    isNull = true;
    if (count == 0) return T(0);
    T acc = Read<T>(args[0].get(), record);
    if (args[0]->get_IsNull()) return T(0);
    const bool divides = op == Op::Div || op == Op::Mod;
    for (u16 i = 1; i < count; ++i) {
        const T value = Read<T>(args[i].get(), record);
        // A zero divisor is NULL before its null flag is looked at.
        if (divides && value == T(0)) return T(0);
        if (args[i]->get_IsNull()) return T(0);
        if (!Step(op, acc, value)) return T(0);
    }
    if constexpr (std::is_same_v<T, double>) {
        if (std::isnan(acc)) return 0.0;
    }
    isNull = false;
    return acc;
}

smart_ptr<FuncArgs> ArgList(std::initializer_list<I_ENode*> nodes) {
    smart_ptr<FuncArgs> list(new FuncArgs(static_cast<u32>(nodes.size())));
    for (I_ENode* node : nodes) list->AddItem(node);
    return list;
}

void PutModuloSettings(ENode_Func& node) {
    Describe(node, "%", ArgCountWord(2, 0xFFFF), "N, M [, ... ,argN]",
             "Modulo (like the % operator in C). Returns the remainder of N divided by M.", kFuncCat_Service);
}

void PutOperatorSettings(ENode_Func& node, const char* displayName) {
    node.put_DisplayName(displayName);
    node.put_ArgCountWord(ArgCountWord(2, 0xFFFF));
    node.put_ArgumentsText(String(kOperArgumentsText));
}

}  // namespace

// ---- the operator base

ENode_Func_Oper::ENode_Func_Oper(smart_ptr<I_ENode> first, smart_ptr<I_ENode> second)
    : ENode_Func(std::move(first), std::move(second)), mOperatorSettings(true) {
    mCategory = kFuncCat_Operators;
}

char16_t* ENode_Func_Oper::get_String(REC_ID record, char16_t* buffer, u32 maxChars) {
    const String text = get_String(record, -1);
    return CopyTextOut(text, mIsNull, buffer, maxChars);
}

String ENode_Func_Oper::get_String(REC_ID record, i32 maxChars) { return CutText(NumberText(record), maxChars); }

void ENode_Func_Oper::CalcLengthClass() {
    if (mOperatorSettings)
        mLengthClass = kLength_Fixed;
    else
        ENode_Func::CalcLengthClass();
}

u32 ENode_Func_Oper::CalcStringLength(REC_ID record) {
    return mOperatorSettings ? 30u : ENode_Func::CalcStringLength(record);
}

smart_ptr<I_ENode> ENode_Func_Oper::Simplify() {
    Flatten();
    for (u16 i = 0; i < mArgCount; ++i) {
        if (!mArgs[i] || mArgs[i]->get_Level() == kConst) continue;
        if (smart_ptr<I_ENode> replacement = mArgs[i]->Simplify()) put_Child(static_cast<u32>(i) + 1, replacement);
    }
    if (get_Level() == kConst) return MakeFoldedConstant();
    // Only order-free operators gather their constants into one.
    if (get_OperCode() == kOper_Plus || get_OperCode() == kOper_Mult) FoldArguments();
    return nullptr;
}

// ---- the operators

#define BRIK_OPER_READS(Name, Operation)                                                        \
    i32 Name::get_Long(REC_ID record) { return Evaluate<i32>(Operation, mArgs.get(), mArgCount, record, mIsNull); } \
    i64 Name::get_LLong(REC_ID record) { return Evaluate<i64>(Operation, mArgs.get(), mArgCount, record, mIsNull); } \
    double Name::get_Double(REC_ID record) {                                                    \
        return Evaluate<double>(Operation, mArgs.get(), mArgCount, record, mIsNull);            \
    }

BRIK_OPER_READS(ENode_Func_Plus, Op::Plus)
BRIK_OPER_READS(ENode_Func_Minus, Op::Minus)
BRIK_OPER_READS(ENode_Func_Mult, Op::Mult)
BRIK_OPER_READS(ENode_Func_Div, Op::Div)
BRIK_OPER_READS(ENode_Func_Mod, Op::Mod)

#undef BRIK_OPER_READS

i32 ENode_Func_Div::get_Type() {
    mType = kExpr_DOUBLE;
    for (u16 i = 0; i < mArgCount; ++i)
        if (mArgs[i] && mArgs[i]->get_Type() == kExpr_MONEY) mType = kExpr_MONEY;
    return mType;
}

// ---- unary minus

i32 ENode_Func_Neg::get_Long(REC_ID record) {
    const i32 value = Arg(0)->get_Long(record);
    mIsNull = Arg(0)->get_IsNull();
    if (mIsNull) return 0;
    return static_cast<i32>(0u - static_cast<u32>(value));
}

i64 ENode_Func_Neg::get_LLong(REC_ID record) {
    const i64 value = Arg(0)->get_LLong(record);
    mIsNull = Arg(0)->get_IsNull();
    if (mIsNull) return 0;
    // The most negative 64-bit value has no negation.
    if (value == std::numeric_limits<i64>::min()) {
        mIsNull = true;
        return 0;
    }
    return -value;
}

double ENode_Func_Neg::get_Double(REC_ID record) {
    const double value = Arg(0)->get_Double(record);
    mIsNull = Arg(0)->get_IsNull();
    if (mIsNull) return 0.0;
    if (value == 0.0) return 0.0;
    return Finish(-value);
}

// ---- the factories

ENode_Func* CreateUnaryOperation(u32 code, smart_ptr<I_ENode> argument) {
    switch (code) {
        case kOper_Neg: {
            // One argument always fits the counts, so nothing can raise before the node is handed out.
            auto* node = new ENode_Func_Neg();
            node->SetArguments(ArgList({argument.get()}));
            node->put_DisplayName("UNARY MINUS");
            node->put_ArgCountWord(ArgCountWord(1, 1));
            node->put_ArgumentsText(String("arg1"));
            return node;
        }
        case kOper_CharLength:
            return new ENode_Func_Length(std::move(argument));
        case kOper_OctetLength:
            return new ENode_Func_OctetLength(std::move(argument));
        case kOper_BitLength:
            return new ENode_Func_BitLength(std::move(argument));
        case kOper_Upper:
            return new ENode_Func_Upper(std::move(argument));
        case kOper_Lower:
            return new ENode_Func_Lower(std::move(argument));
        default:
            return nullptr;
    }
}

ENode_Func* CreateBinaryOperation(u32 code, smart_ptr<I_ENode> first, smart_ptr<I_ENode> second) {
    ENode_Func* node = nullptr;
    switch (code) {
        case kOper_ShiftLeft:
        case kOper_ShiftRight: {
            ENode_Func* shift = code == kOper_ShiftLeft ? static_cast<ENode_Func*>(new ENode_Func_ShiftLeft())
                                                        : static_cast<ENode_Func*>(new ENode_Func_ShiftRight());
            shift->SetArguments(ArgList({first.get(), second.get()}));
            return shift;
        }
        case kOper_Plus:
            node = new ENode_Func_Plus(std::move(first), std::move(second));
            PutOperatorSettings(*node, "+");
            return node;
        case kOper_Minus:
            node = new ENode_Func_Minus(std::move(first), std::move(second));
            PutOperatorSettings(*node, "-");
            return node;
        case kOper_Mult:
            node = new ENode_Func_Mult(std::move(first), std::move(second));
            PutOperatorSettings(*node, "*");
            return node;
        case kOper_Div:
            node = new ENode_Func_Div(std::move(first), std::move(second));
            PutOperatorSettings(*node, "/");
            return node;
        case kOper_Mod:
            node = new ENode_Func_Mod(std::move(first), std::move(second));
            PutModuloSettings(*node);
            return node;
        case kOper_Concat:
            return new ENode_Func_Concat(std::move(first), std::move(second));
        case kOper_Position:
            return new ENode_Func_Locate(std::move(first), std::move(second));
        case kOper_TrimBoth:
            return new ENode_Func_Trim(std::move(first), std::move(second));
        case kOper_TrimLeading:
            return new ENode_Func_LTrim(std::move(first), std::move(second));
        case kOper_TrimTrailing:
            return new ENode_Func_RTrim(std::move(first), std::move(second));
        default:
            return nullptr;
    }
}

void RegisterOperatorFunctions(FunctionRegistry& registry) {
    RegisterFunc(String("mod"), [] {
        auto* node = new ENode_Func_Mod();
        PutModuloSettings(*node);
        return static_cast<ENode_Func*>(node);
    }, registry);
}

}  // namespace brik
