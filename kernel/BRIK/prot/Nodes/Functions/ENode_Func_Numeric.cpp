#include "Nodes/Functions/ENode_Func_Numeric.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

#include "Interfaces/I_Field.h"
#include "Nodes/Expressions/Base/NumberConversions.h"
#include "Nodes/Functions/ENode_Func_String.h"
#include "Values/I_Value.h"
#include "Values/I_ValueVariant.h"
#include "Values/Value_Registry.h"

namespace brik {

namespace {

// Powers of ten by repeated multiplication, the same doubles as the kernel's start-up table.
constexpr auto MakePowersOfTen() {
    std::array<double, 32> table{};
    table[0] = 1.0;
    for (std::size_t i = 1; i < table.size(); ++i) table[i] = table[i - 1] * 10.0;
    return table;
}
constexpr std::array<double, 32> kPowersOfTen = MakePowersOfTen();

template <class Int>
Int ReadInt(I_ENode* node, REC_ID record, bool& isNull) {
    Int value;
    if constexpr (sizeof(Int) == 4)
        value = node->get_Long(record);
    else
        value = node->get_LLong(record);
    isNull = node->get_IsNull();
    return isNull ? 0 : value;
}

double ReadDouble(I_ENode* node, REC_ID record, bool& isNull) {
    const double value = node->get_Double(record);
    isNull = node->get_IsNull();
    return isNull ? 0.0 : value;
}

template <class Int>
Int WrapNegate(Int value) {
    using U = std::make_unsigned_t<Int>;
    return static_cast<Int>(static_cast<U>(0) - static_cast<U>(value));
}

}  // namespace

// ---- bases

ENode_Func_Num::ENode_Func_Num() { mCategory = kFuncCat_Numeric; }

char16_t* ENode_Func_Num::get_String(REC_ID record, char16_t* buffer, u32 maxChars) {
    const String text = get_String(record, -1);
    return CopyTextOut(text, mIsNull, buffer, maxChars);
}

String ENode_Func_Num::get_String(REC_ID record, i32 maxChars) { return CutText(NumberText(record), maxChars); }

void ENode_Func_Num::CalcLengthClass() { mLengthClass = kLength_Fixed; }

u32 ENode_Func_Num::CalcStringLength(REC_ID record) {
    u32 sum = 0;
    for (u16 i = 0; i < mArgCount; ++i)
        if (mArgs[i]) sum += mArgs[i]->get_StringLength(record);
    return sum;
}

double ENode_Func_Num::Finish(double value) {
    if (std::isnan(value)) {
        mIsNull = true;
        return 0.0;
    }
    mIsNull = false;
    return value;
}

ENode_Func_Int::ENode_Func_Int() { mCategory = kFuncCat_Numeric; }

ENode_Func_Int::ENode_Func_Int(smart_ptr<I_ENode> first) : ENode_Func(std::move(first)) {
    mCategory = kFuncCat_Numeric;
}

ENode_Func_Int::ENode_Func_Int(smart_ptr<I_ENode> first, smart_ptr<I_ENode> second)
    : ENode_Func(std::move(first), std::move(second)) {
    mCategory = kFuncCat_Numeric;
}

ENode_Func_Int::ENode_Func_Int(smart_ptr<I_ENode> first, smart_ptr<I_ENode> second, smart_ptr<I_ENode> third)
    : ENode_Func(std::move(first), std::move(second), std::move(third)) {
    mCategory = kFuncCat_Numeric;
}

double ENode_Func_Int::get_Double(REC_ID record) { return static_cast<double>(get_LLong(record)); }

char16_t* ENode_Func_Int::get_String(REC_ID record, char16_t* buffer, u32 maxChars) {
    const String text = get_String(record, -1);
    return CopyTextOut(text, mIsNull, buffer, maxChars);
}

String ENode_Func_Int::get_String(REC_ID record, i32 maxChars) {
    const i64 value = get_LLong(record);
    if (mIsNull) return String();
    String text;
    text.setLLong(value);
    return CutText(std::move(text), maxChars);
}

void ENode_Func_Int::CalcLengthClass() { mLengthClass = kLength_Fixed; }
u32 ENode_Func_Int::CalcStringLength(REC_ID) { return 21; }
void ENode_Func_Int::ComputeResultType() { mType = kExpr_INT; }

ENode_Func_Double::ENode_Func_Double() { mCategory = kFuncCat_Numeric; }

i32 ENode_Func_Double::get_Long(REC_ID record) {
    const double value = get_Double(record);
    return mIsNull ? 0 : DoubleToLong(value);
}

i64 ENode_Func_Double::get_LLong(REC_ID record) {
    const double value = get_Double(record);
    return mIsNull ? 0 : DoubleToLLong(value);
}

char16_t* ENode_Func_Double::get_String(REC_ID record, char16_t* buffer, u32 maxChars) {
    const String text = get_String(record, -1);
    return CopyTextOut(text, mIsNull, buffer, maxChars);
}

String ENode_Func_Double::get_String(REC_ID record, i32 maxChars) {
    const double value = get_Double(record);
    if (mIsNull) return String();
    String text;
    text.setDouble(value);
    return CutText(std::move(text), maxChars);
}

void ENode_Func_Double::CalcLengthClass() { mLengthClass = kLength_Fixed; }
u32 ENode_Func_Double::CalcStringLength(REC_ID) { return 30; }
void ENode_Func_Double::ComputeResultType() { mType = kExpr_DOUBLE; }

double ENode_Func_Double::Finish(double value) {
    if (std::isnan(value)) {
        mIsNull = true;
        return 0.0;
    }
    mIsNull = false;
    return value;
}

// ---- ABS, SIGN, SQUARE, POW, LOG, CEIL, FLOOR, PI

ENode_Func_Abs::ENode_Func_Abs() {
    Describe(*this, "ABS", kOneArg, "X", "Returns the absolute value of the number X.", kFuncCat_Numeric);
}

i32 ENode_Func_Abs::get_Long(REC_ID record) {
    const i32 x = ReadInt<i32>(Arg(0), record, mIsNull);
    return x < 0 ? WrapNegate(x) : x;
}

i64 ENode_Func_Abs::get_LLong(REC_ID record) {
    const i64 x = ReadInt<i64>(Arg(0), record, mIsNull);
    if (x == std::numeric_limits<i64>::min()) {
        mIsNull = true;
        return 0;
    }
    return x < 0 ? -x : x;
}

double ENode_Func_Abs::get_Double(REC_ID record) {
    const double x = ReadDouble(Arg(0), record, mIsNull);
    if (mIsNull) return 0.0;
    return Finish(std::fabs(x));
}

ENode_Func_Sign::ENode_Func_Sign() {
    Describe(*this, "Sign", kOneArg, "X",
             "Returns the sign of the argument as -1, 0, or 1, depending on whether X is negative, zero, or positive.",
             kFuncCat_Numeric);
}

i32 ENode_Func_Sign::get_Long(REC_ID record) {
    const i32 x = ReadInt<i32>(Arg(0), record, mIsNull);
    return (x > 0) - (x < 0);
}

i64 ENode_Func_Sign::get_LLong(REC_ID record) {
    const i64 x = ReadInt<i64>(Arg(0), record, mIsNull);
    return (x > 0) - (x < 0);
}

ENode_Func_Square::ENode_Func_Square() {
    Describe(*this, "Square", kOneArg, "X", "Returns the square of X.", kFuncCat_Numeric);
}

i32 ENode_Func_Square::get_Long(REC_ID record) {
    const i32 x = ReadInt<i32>(Arg(0), record, mIsNull);
    const u32 u = static_cast<u32>(x);
    return static_cast<i32>(u * u);
}

i64 ENode_Func_Square::get_LLong(REC_ID record) {
    const i64 x = ReadInt<i64>(Arg(0), record, mIsNull);
    i64 square = 0;
    if (__builtin_mul_overflow(x, x, &square)) {
        mIsNull = true;
        return 0;
    }
    return square;
}

double ENode_Func_Square::get_Double(REC_ID record) {
    const double x = ReadDouble(Arg(0), record, mIsNull);
    if (mIsNull) return 0.0;
    return Finish(x * x);
}

ENode_Func_Pow::ENode_Func_Pow() {
    Describe(*this, "Pow", kTwoArgs, "X, Y", "Returns the value of X raised to the power of Y.", kFuncCat_Numeric);
}

double ENode_Func_Pow::get_Double(REC_ID record) {
    const double x = ReadDouble(Arg(0), record, mIsNull);
    if (mIsNull) return 0.0;
    const double y = ReadDouble(Arg(1), record, mIsNull);
    if (mIsNull) return 0.0;
    if (x == 0.0) {
        // 0 to a negative power has no value.
        if (y < 0.0) {
            mIsNull = true;
            return 0.0;
        }
        return y == 0.0 ? 1.0 : 0.0;
    }
    return Finish(std::pow(x, y));
}

ENode_Func_Log::ENode_Func_Log() {
    Describe(*this, "LOG", kOneOrTwoArgs, "B, X",
             "If called with one parameter, this function returns the natural logarithm of X.", kFuncCat_Numeric);
}

double ENode_Func_Log::get_Double(REC_ID record) {
    const double first = ReadDouble(Arg(0), record, mIsNull);
    if (mIsNull) return 0.0;
    if (mArgCount < 2) {
        if (first <= 0.0) {
            mIsNull = true;
            return 0.0;
        }
        return Finish(std::log(first));
    }
    const double x = ReadDouble(Arg(1), record, mIsNull);
    if (mIsNull) return 0.0;
    if (first <= 0.0 || first == 1.0 || x <= 0.0 || x == 1.0) {
        mIsNull = true;
        return 0.0;
    }
    return Finish(std::log(x) / std::log(first));
}

ENode_Func_Ceil::ENode_Func_Ceil() {
    Describe(*this, "Ceil", kOneArg, "X", "Returns the smallest integer value not less than X.", kFuncCat_Numeric);
}

i32 ENode_Func_Ceil::get_Long(REC_ID record) {
    const double x = ReadDouble(Arg(0), record, mIsNull);
    return mIsNull ? 0 : DoubleToLong(std::ceil(x));
}

i64 ENode_Func_Ceil::get_LLong(REC_ID record) {
    const double x = ReadDouble(Arg(0), record, mIsNull);
    return mIsNull ? 0 : DoubleToLLong(std::ceil(x));
}

ENode_Func_Floor::ENode_Func_Floor() {
    Describe(*this, "Floor", kOneArg, "X", "Returns the largest integer value not greater than X.", kFuncCat_Numeric);
}

i32 ENode_Func_Floor::get_Long(REC_ID record) {
    const double x = ReadDouble(Arg(0), record, mIsNull);
    return mIsNull ? 0 : DoubleToLong(std::floor(x));
}

i64 ENode_Func_Floor::get_LLong(REC_ID record) {
    const double x = ReadDouble(Arg(0), record, mIsNull);
    return mIsNull ? 0 : DoubleToLLong(std::floor(x));
}

ENode_Func_PI::ENode_Func_PI() { Describe(*this, "Pi", kNoArgs, "", "Returns PI.", kFuncCat_Numeric); }

double ENode_Func_PI::get_Double(REC_ID) {
    mIsNull = false;
    return 3.14159265359;
}

// ---- VALUE_TYPE

ENode_Func_Type::ENode_Func_Type() {
    Describe(*this, "Type", kOneArg, "X", "Returns the type of the field.", kFuncCat_Numeric);
}

i32 ENode_Func_Type::get_Long(REC_ID record) { return static_cast<i32>(get_LLong(record)); }

i64 ENode_Func_Type::get_LLong(REC_ID record) {
    I_Field* field = Arg(0) ? Arg(0)->get_SingleField() : nullptr;
    if (!field) {
        mIsNull = true;
        return 0;
    }
    mIsNull = false;
    u32 code = field->get_Type();
    if (code == kTypeVariant) {
        // The type of what the variant holds at this record; a NULL variant stays Variant.
        smart_ptr<I_Value> value;
        if (record == 0) {
            value = field->get_Value();
        } else {
            value = smart_ptr<I_Value>(internal::CreateValue(kTypeVariant, 1));
            if (value) field->ReadValue(record, value.get());
        }
        if (value && !value->get_IsNull()) {
            if (auto variant = QueryInterfacePtr<I_ValueVariant>(value, iid::I_ValueVariant)) {
                if (const u32 inner = variant->get_VariantValueType()) code = inner;
            }
        }
    }
    return static_cast<i64>(code);
}

// ---- one-argument double functions

double ENode_Func_UnaryDouble::get_Double(REC_ID record) {
    const double x = ReadDouble(Arg(0), record, mIsNull);
    if (mIsNull) return 0.0;
    if (mInDomain && !mInDomain(x)) {
        mIsNull = true;
        return 0.0;
    }
    return Finish(mFunction(x));
}

namespace {

bool Positive(double x) { return x > 0.0; }
bool NotNegative(double x) { return x >= 0.0; }
bool WithinOne(double x) { return x >= -1.0 && x <= 1.0; }

double Sqrt(double x) { return std::sqrt(x); }
double Exp(double x) { return std::exp(x); }
double Ln(double x) { return std::log(x); }
double Log2(double x) {
    static const double kLn2 = std::log(2.0);
    return std::log(x) / kLn2;
}
double Log10(double x) { return std::log10(x); }
double Radians(double x) { return x / 180.0 * 3.141592653589793; }
double Sin(double x) { return std::sin(x); }
double Cos(double x) { return std::cos(x); }
double Tan(double x) { return std::tan(x); }
double ASin(double x) { return std::asin(x); }
double ACos(double x) { return std::acos(x); }
double ATan(double x) { return std::atan(x); }
double Sinh(double x) { return std::sinh(x); }
double Cosh(double x) { return std::cosh(x); }
double Tanh(double x) { return std::tanh(x); }

}  // namespace

#define BRIK_UNARY_DOUBLE_CTOR(Name, Function, Domain, Display, Help, Category) \
    Name::Name() : ENode_Func_UnaryDouble(Function, Domain) { Describe(*this, Display, kOneArg, "X", Help, Category); }

BRIK_UNARY_DOUBLE_CTOR(ENode_Func_Sqrt, Sqrt, NotNegative, "Sqrt", "Returns the non-negative square root of X.",
                       kFuncCat_Numeric)
BRIK_UNARY_DOUBLE_CTOR(ENode_Func_Exp, Exp, nullptr, "Exp",
                       "Returns the value e (the base of natural algorithm), raised to the power of X.",
                       kFuncCat_Numeric)
BRIK_UNARY_DOUBLE_CTOR(ENode_Func_Ln, Ln, Positive, "Ln", "Returns the natural logarithm of X.", kFuncCat_Numeric)
BRIK_UNARY_DOUBLE_CTOR(ENode_Func_Log2, Log2, Positive, "Log2", "Returns the base-2 logarithm of X.",
                       kFuncCat_Numeric)
BRIK_UNARY_DOUBLE_CTOR(ENode_Func_Log10, Log10, Positive, "Log10", "Returns the base-10 logarithm of X.",
                       kFuncCat_Numeric)
BRIK_UNARY_DOUBLE_CTOR(ENode_Func_Radians, Radians, nullptr, "Radians", "Return radians from X.", kFuncCat_Numeric)
BRIK_UNARY_DOUBLE_CTOR(ENode_Func_Sin, Sin, nullptr, "Sin", "Returns the sine of X, where X is given in radians.",
                       kFuncCat_Trigonometry)
BRIK_UNARY_DOUBLE_CTOR(ENode_Func_Cos, Cos, nullptr, "Cos", "Returns the cosine of X, where X is given in radians.",
                       kFuncCat_Trigonometry)
BRIK_UNARY_DOUBLE_CTOR(ENode_Func_Tan, Tan, nullptr, "Tan",
                       "Returns the tangent of X, where X is given in radians.", kFuncCat_Trigonometry)
BRIK_UNARY_DOUBLE_CTOR(ENode_Func_ASin, ASin, WithinOne, "ASin",
                       "Returns the arc sine of X, that is, the value whose sine is X. Returns NULL if X is not in "
                       "the range [-1, +1].",
                       kFuncCat_Trigonometry)
BRIK_UNARY_DOUBLE_CTOR(ENode_Func_ACos, ACos, WithinOne, "ACos",
                       "Returns the arc cosine of X, that is, the value whose cosine is X. Returns NULL if X is not "
                       "in the range [-1, +1].",
                       kFuncCat_Trigonometry)
BRIK_UNARY_DOUBLE_CTOR(ENode_Func_ATan, ATan, nullptr, "ATan",
                       "Returns the arc tangent of X, that is, the value whose tangent is X. ", kFuncCat_Trigonometry)
BRIK_UNARY_DOUBLE_CTOR(ENode_Func_Sinh, Sinh, nullptr, "Sinh",
                       "Returns the hyperbolic sine of X, where X is given in radians.", kFuncCat_Trigonometry)
BRIK_UNARY_DOUBLE_CTOR(ENode_Func_Cosh, Cosh, nullptr, "Cosh",
                       "Returns the hyperbolic cosine of X, where X is given in radians.", kFuncCat_Trigonometry)
BRIK_UNARY_DOUBLE_CTOR(ENode_Func_Tanh, Tanh, nullptr, "Tanh",
                       "Returns the hyperbolic tangent of X, where X is given in radians.", kFuncCat_Trigonometry)

#undef BRIK_UNARY_DOUBLE_CTOR

// ---- ROUND and TRUNC

ENode_Func_Round::ENode_Func_Round(bool truncate) : mTruncate(truncate ? 1 : 0) {
    if (truncate)
        Describe(*this, "Trunc", kOneOrTwoArgs, "X, D = 0",
                 "Returns the number X, truncated to D decimals. If D is 0, the result will have no decimal point or "
                 "fractional part. If D is negative, the integer part of the number is zeroed out.",
                 kFuncCat_Numeric);
    else
        Describe(*this, "Round", kOneOrTwoArgs, "X, D = 0",
                 "Returns the argument X, rounded to the nearest integer. With two arguments, returns X rounded to D "
                 "decimals. If D is negative, the integer part of the number is zeroed out.",
                 kFuncCat_Numeric);
}

double ENode_Func_Round::get_Double(REC_ID record) {
    const double x = ReadDouble(Arg(0), record, mIsNull);
    if (mIsNull) return 0.0;
    i32 d = 0;
    if (mArgCount > 1) {
        const i64 wide = ReadInt<i64>(Arg(1), record, mIsNull);
        if (mIsNull) return 0.0;
        d = static_cast<i32>(static_cast<u32>(static_cast<u64>(wide)));
    }
    const i64 n = d < 0 ? -static_cast<i64>(d) : d;
    const double f = n < 32 ? kPowersOfTen[static_cast<std::size_t>(n)] : std::pow(10.0, static_cast<double>(n));
    double result;
    if (!mTruncate) {
        result = d >= 0 ? std::floor(x * f + 0.5) / f : std::floor(x / f + 0.5) * f;
    } else if (x < 0.0) {
        result = d >= 0 ? std::ceil(x * f) / f : std::ceil(x / f) * f;
    } else {
        result = d >= 0 ? std::floor(x * f) / f : std::floor(x / f) * f;
    }
    return Finish(result);
}

// ---- bits and shifts

template <class Int>
Int ENode_Func_Bits::Compute(REC_ID record) {
    using U = std::make_unsigned_t<Int>;
    const Int x = ReadInt<Int>(Arg(0), record, mIsNull);
    if (mIsNull) return 0;
    switch (mOp) {
        case EBitOp::Not:
            return static_cast<Int>(~static_cast<U>(x));
        case EBitOp::Count:
            return static_cast<Int>(std::popcount(static_cast<U>(x)));
        default:
            break;
    }
    const Int y = ReadInt<Int>(Arg(1), record, mIsNull);
    if (mIsNull) return 0;
    constexpr U kWidthMask = static_cast<U>(sizeof(Int) * 8 - 1);
    switch (mOp) {
        case EBitOp::And:
            return static_cast<Int>(static_cast<U>(x) & static_cast<U>(y));
        case EBitOp::Or:
            return static_cast<Int>(static_cast<U>(x) | static_cast<U>(y));
        case EBitOp::Xor:
            return static_cast<Int>(static_cast<U>(x) ^ static_cast<U>(y));
        case EBitOp::ShiftLeft:
            return static_cast<Int>(static_cast<U>(x) << (static_cast<U>(y) & kWidthMask));
        case EBitOp::ShiftRight:
            // Arithmetic: the sign bit is copied.
            return static_cast<Int>(x >> (static_cast<U>(y) & kWidthMask));
        default:
            return 0;
    }
}

i32 ENode_Func_Bits::get_Long(REC_ID record) { return Compute<i32>(record); }
i64 ENode_Func_Bits::get_LLong(REC_ID record) { return Compute<i64>(record); }

#define BRIK_BITS_CTOR(Name, Op, Display, Word, Args, Help) \
    Name::Name() : ENode_Func_Bits(Op) { Describe(*this, Display, Word, Args, Help, kFuncCat_Bitwise); }

BRIK_BITS_CTOR(ENode_Func_BitAnd, EBitOp::And, "BitAnd", kTwoArgs, "X, Y", "Returns the bit AND for arguments X and Y.")
BRIK_BITS_CTOR(ENode_Func_BitOr, EBitOp::Or, "BitOr", kTwoArgs, "X, Y", "Returns the bit OR for arguments X and Y.")
BRIK_BITS_CTOR(ENode_Func_BitXor, EBitOp::Xor, "BitXor", kTwoArgs, "X, Y", "Returns the bit XOR for arguments X and Y.")
BRIK_BITS_CTOR(ENode_Func_BitNot, EBitOp::Not, "BitNot", kOneArg, "X", "Returns the inverted bits of argument X.")
BRIK_BITS_CTOR(ENode_Func_BitCount, EBitOp::Count, "BitCount", kOneArg, "X",
               "Returns the count of bits that are set in the argument X.")
BRIK_BITS_CTOR(ENode_Func_ShiftLeft, EBitOp::ShiftLeft, "ShiftLeft", kTwoArgs, "X, Y",
               "Shifts bits of the argument X to the left.")
BRIK_BITS_CTOR(ENode_Func_ShiftRight, EBitOp::ShiftRight, "ShiftRight", kTwoArgs, "X, Y",
               "Shifts bits of the argument X to the right.")

#undef BRIK_BITS_CTOR

// ---- registration

namespace {

using func_kit::Make;

ENode_Func* MakeRound() { return new ENode_Func_Round(false); }
ENode_Func* MakeTrunc() { return new ENode_Func_Round(true); }

struct NumericName {
    const char* name;
    ENode_Func* (*factory)();
};

// In registration order; an alias names the same factory again.
constexpr NumericName kNumericNames[] = {
    {"value_type", &Make<ENode_Func_Type>},
    {"abs", &Make<ENode_Func_Abs>},
    {"sign", &Make<ENode_Func_Sign>},
    {"sqrt", &Make<ENode_Func_Sqrt>},
    {"square", &Make<ENode_Func_Square>},
    {"pow", &Make<ENode_Func_Pow>},
    {"power", &Make<ENode_Func_Pow>},
    {"ceil", &Make<ENode_Func_Ceil>},
    {"ceiling", &Make<ENode_Func_Ceil>},
    {"floor", &Make<ENode_Func_Floor>},
    {"round", &MakeRound},
    {"trunc", &MakeTrunc},
    {"truncate", &MakeTrunc},
    {"exp", &Make<ENode_Func_Exp>},
    {"ln", &Make<ENode_Func_Ln>},
    {"log2", &Make<ENode_Func_Log2>},
    {"log10", &Make<ENode_Func_Log10>},
    {"log", &Make<ENode_Func_Log>},
    {"radians", &Make<ENode_Func_Radians>},
    {"pi", &Make<ENode_Func_PI>},
    {"sin", &Make<ENode_Func_Sin>},
    {"cos", &Make<ENode_Func_Cos>},
    {"tan", &Make<ENode_Func_Tan>},
    {"asin", &Make<ENode_Func_ASin>},
    {"acos", &Make<ENode_Func_ACos>},
    {"atan", &Make<ENode_Func_ATan>},
    {"sinh", &Make<ENode_Func_Sinh>},
    {"cosh", &Make<ENode_Func_Cosh>},
    {"tanh", &Make<ENode_Func_Tanh>},
    {"bit_and", &Make<ENode_Func_BitAnd>},
    {"bit_or", &Make<ENode_Func_BitOr>},
    {"bit_xor", &Make<ENode_Func_BitXor>},
    {"bit_not", &Make<ENode_Func_BitNot>},
    {"bit_count", &Make<ENode_Func_BitCount>},
};

}  // namespace

void RegisterNumericFunctions(FunctionRegistry& registry) {
    for (const NumericName& entry : kNumericNames) RegisterFunc(String(entry.name), entry.factory, registry);
}

}  // namespace brik
