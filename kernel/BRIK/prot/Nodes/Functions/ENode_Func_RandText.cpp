#include "Nodes/Functions/ENode_Func_RandText.h"

#include <algorithm>
#include <cmath>

namespace brik {

ENode_Func_RandText::ENode_Func_RandText(bool binary) : mBinary(binary) {
    if (binary) {
        Describe(*this, "RAND_BINARY", ArgCountWord(1, 1), "inLength",
                 "Returns the random binary data of inLength length. ");
    } else {
        Describe(*this, "RAND_STRING", ArgCountWord(1, 1), "inLength", "Returns the random string of inLength length. ");
    }
}

// The length is read again and the generator seeded afresh.
ENode_Func_RandText::ENode_Func_RandText(const ENode_Func_RandText& other)
    : I_Unknown(), ENode_Func_String(other), mBinary(other.mBinary) {}

void ENode_Func_RandText::ReadLength(REC_ID record) {
    mLength = Arg(0)->get_Long(record);
    if (mLength < 0) {
        mLength = 0;
        mIsNull = true;
    } else {
        mIsNull = Arg(0)->get_IsNull();
    }
}

smart_ptr<I_ENode> ENode_Func_RandText::Preprocess_alg(Environment& env) {
    ENode_Func_String::Preprocess_alg(env);
    mLengthIsConstant = Arg(0)->get_Level() == kConst;
    if (mLengthIsConstant) ReadLength(0);
    return nullptr;
}

String ENode_Func_RandText::get_String(REC_ID record, i32 maxChars) {
    if (!mLengthIsConstant) ReadLength(record);
    if (mIsNull) return String();
    // A limit of 0 or -1 means none.
    const i32 n = maxChars >= 1 && maxChars < mLength ? maxChars : mLength;
    CheckBuiltLength(static_cast<u64>(n), -1, "1");
    if (n == 0) return String();
    if (!mGenerator) {
        mGenerator = smart_ptr<Random>(new Random);
        mGenerator->Init();
    }
    String text;
    char16_t* out = text.getBuffer(n + 1);
    // Value() is below 1, so both picks stay inside their ranges.
    for (i32 i = 0; i < n; ++i) {
        const double v = mGenerator->Value();
        if (mBinary) {
            out[i] = static_cast<char16_t>(std::min(static_cast<u32>(std::floor(v * 256.0)), 255u));
        } else {
            out[i] = static_cast<char16_t>(u'a' + std::min(static_cast<u32>(std::floor(v * 26.0)), 25u));
        }
    }
    out[n] = 0;
    text.releaseBuffer(n);
    return text;
}

void ENode_Func_RandText::CalcLengthClass() {
    mLengthClass = mLengthIsConstant ? kLength_Fixed : kLength_Variable;
}

u32 ENode_Func_RandText::CalcStringLength(REC_ID record) {
    if (!mLengthIsConstant) ReadLength(record);
    return std::min(static_cast<u32>(mLength), kMaxBuiltTextUnits);
}

void RegisterRandTextFunctions(FunctionRegistry& registry) {
    const FuncFactory text = [] { return static_cast<ENode_Func*>(new ENode_Func_Rand_String); };
    const FuncFactory binary = [] { return static_cast<ENode_Func*>(new ENode_Func_Rand_Binary); };
    RegisterFunc(String("rand_string"), text, registry);
    RegisterFunc(String("next_string_rand"), text, registry);
    RegisterFunc(String("rand_binary"), binary, registry);
    RegisterFunc(String("next_binary_rand"), binary, registry);
}

}  // namespace brik
