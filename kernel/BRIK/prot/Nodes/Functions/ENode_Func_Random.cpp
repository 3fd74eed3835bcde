#include "Nodes/Functions/ENode_Func_Random.h"

#include <cmath>
#include <string>

#include "Exceptions/Exceptions.h"

namespace brik {

namespace {

const char* const kRangeHelp = "Returns the random value in [minValue, maxValue] range.";

// The node's generator, seeded from the clock on first use, advanced by each draw.
double Draw(smart_ptr<Random>& generator) {
    if (!generator) {
        generator = smart_ptr<Random>(new Random);
        generator->Init();
    }
    return generator->Value();
}

void DescribeRange(ENode_Func& node, const char* displayName) {
    Describe(node, displayName, ArgCountWord(2, 2), "minValue, maxValue", kRangeHelp, kFuncCat_Numeric);
}

std::string PairText(const String& first, const String& second) {
    String text(first);
    text += ", ";
    text += second;
    return std::string(text.getBufferA());
}

}  // namespace

// ---- RAND

ENode_Func_Rand::ENode_Func_Rand() {
    put_DisplayName("Rand");
    put_ArgCountWord(ArgCountWord(0, 1));
    put_ArgumentsText(String("[N]"));
    put_HelpText(String("Returns the random value in 0-1 range. If a constant integer argument N is specified, it is "
                        "used as the seed value, which produces a repeatable sequence of column values."));
    put_Category(kFuncCat_Numeric);
}

ENode_Func_Rand::ENode_Func_Rand(const ENode_Func_Rand& other) : I_Unknown(), ENode_Func_Double(other) {}

i32 ENode_Func_Rand::get_Level() { return kVolatile; }

double ENode_Func_Rand::get_Double(REC_ID record) {
    if (mArgCount == 0) {
        mIsNull = false;
        return Draw(mGenerator);
    }
    const i32 seed = Arg(0)->get_Long(record);
    mIsNull = Arg(0)->get_IsNull();
    if (mIsNull) return 0.0;
    // The same N gives the same number at every read.
    const u32 n = static_cast<u32>(seed);
    if (!mGenerator) mGenerator = smart_ptr<Random>(new Random);
    mGenerator->Init(n * 65537u + 55555555u, n * 268435457u);
    return mGenerator->Value();
}

// ---- RAND_INT

ENode_Func_Rand_Int::ENode_Func_Rand_Int() { DescribeRange(*this, "Rand_Int"); }

ENode_Func_Rand_Int::ENode_Func_Rand_Int(const ENode_Func_Rand_Int& other) : I_Unknown(), ENode_Func_Int(other) {}

i32 ENode_Func_Rand_Int::get_Level() { return kVolatile; }

smart_ptr<I_ENode> ENode_Func_Rand_Int::Preprocess_alg(Environment& env) {
    ENode_Func_Int::Preprocess_alg(env);
    mMinIsConst = Arg(0)->get_Level() == kConst;
    if (mMinIsConst) {
        mMinValue = Arg(0)->get_Long(0);
        mMinIsNull = Arg(0)->get_IsNull();
    }
    mMaxIsConst = false;
    if (!(mMinIsConst && mMinIsNull)) {
        mMaxIsConst = Arg(1)->get_Level() == kConst;
        if (mMaxIsConst) {
            mMaxValue = Arg(1)->get_Long(0);
            mMaxIsNull = Arg(1)->get_IsNull();
        }
    }
    return nullptr;
}

i32 ENode_Func_Rand_Int::get_Long(REC_ID record) {
    if (mMinIsConst) {
        mIsNull = mMinIsNull;
    } else {
        mMinValue = Arg(0)->get_Long(record);
        mIsNull = Arg(0)->get_IsNull();
    }
    if (mIsNull) return 0;
    if (mMaxIsConst) {
        mIsNull = mMaxIsNull;
    } else {
        mMaxValue = Arg(1)->get_Long(record);
        mIsNull = Arg(1)->get_IsNull();
    }
    if (mIsNull) return 0;
    if (mMaxValue < mMinValue) {
        String low;
        String high;
        low.setInt(mMinValue);
        high.setInt(mMaxValue);
        throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, mDisplayName, PairText(low, high));
    }
    double v = Draw(mGenerator);
    if (v >= 1.0) v = 0.9;
    // The span of a full 32-bit range needs 64 bits; v < 1 keeps the result within the bounds.
    const i64 span = static_cast<i64>(mMaxValue) - mMinValue + 1;
    const i64 offset = static_cast<i64>(std::floor(static_cast<double>(span) * v));
    return static_cast<i32>(mMinValue + std::min(offset, span - 1));
}

i64 ENode_Func_Rand_Int::get_LLong(REC_ID record) { return get_Long(record); }

// ---- RAND_DOUBLE

ENode_Func_Rand_Double::ENode_Func_Rand_Double() { DescribeRange(*this, "Rand_Double"); }

ENode_Func_Rand_Double::ENode_Func_Rand_Double(const ENode_Func_Rand_Double& other)
    : I_Unknown(), ENode_Func_Double(other) {}

i32 ENode_Func_Rand_Double::get_Level() { return kVolatile; }

smart_ptr<I_ENode> ENode_Func_Rand_Double::Preprocess_alg(Environment& env) {
    ENode_Func_Double::Preprocess_alg(env);
    mMinIsConst = Arg(0)->get_Level() == kConst;
    if (mMinIsConst) {
        mMinValue = Arg(0)->get_Double(0);
        mMinIsNull = Arg(0)->get_IsNull();
    }
    mMaxIsConst = false;
    if (!(mMinIsConst && mMinIsNull)) {
        mMaxIsConst = Arg(1)->get_Level() == kConst;
        if (mMaxIsConst) {
            mMaxValue = Arg(1)->get_Double(0);
            mMaxIsNull = Arg(1)->get_IsNull();
        }
    }
    return nullptr;
}

double ENode_Func_Rand_Double::get_Double(REC_ID record) {
    if (mMinIsConst) {
        mIsNull = mMinIsNull;
    } else {
        mMinValue = Arg(0)->get_Double(record);
        mIsNull = Arg(0)->get_IsNull();
    }
    if (mIsNull) return 0.0;
    if (mMaxIsConst) {
        mIsNull = mMaxIsNull;
    } else {
        mMaxValue = Arg(1)->get_Double(record);
        mIsNull = Arg(1)->get_IsNull();
    }
    if (mIsNull) return 0.0;
    if (mMaxValue < mMinValue) {
        String low;
        String high;
        low.setDouble(mMinValue);
        high.setDouble(mMaxValue);
        throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, mDisplayName, PairText(low, high));
    }
    return Finish(Draw(mGenerator) * (mMaxValue - mMinValue) + mMinValue);
}

// ---- registration

void RegisterRandomFunctions(FunctionRegistry& registry) {
    const FuncFactory randInt = [] { return static_cast<ENode_Func*>(new ENode_Func_Rand_Int); };
    const FuncFactory randDouble = [] { return static_cast<ENode_Func*>(new ENode_Func_Rand_Double); };
    RegisterFunc(String("rand_int"), randInt, registry);
    RegisterFunc(String("next_int_rand"), randInt, registry);
    RegisterFunc(String("rand"), [] { return static_cast<ENode_Func*>(new ENode_Func_Rand); }, registry);
    RegisterFunc(String("rand_double"), randDouble, registry);
    RegisterFunc(String("next_double_rand"), randDouble, registry);
}

}  // namespace brik
