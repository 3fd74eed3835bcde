#include "Nodes/Functions/ENode_Func_Normalize.h"

#include <unicode/unorm2.h>

#include <cstring>
#include <string>

#include "Exceptions/Exceptions.h"

namespace brik {

namespace {

using func_kit::Units;

constexpr const char* kArgumentsText = "inSourceStr [,inNormalizationMode = 'NFC']";

const UNormalizer2* Instance(i32 mode) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* normalizer = nullptr;
    switch (mode) {
        case kNorm_NFD:
            normalizer = unorm2_getNFDInstance(&status);
            break;
        case kNorm_NFKD:
            normalizer = unorm2_getNFKDInstance(&status);
            break;
        case kNorm_NFKC:
            normalizer = unorm2_getNFKCInstance(&status);
            break;
        default:
            normalizer = unorm2_getNFCInstance(&status);
            break;
    }
    return U_SUCCESS(status) ? normalizer : nullptr;
}

[[noreturn]] void ThrowWrongMode() { throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, "Normalize", "inNormalizationMode"); }

}  // namespace

i32 NormalizationModeOf(const char* upperName) {
    static const struct {
        const char* name;
        i32 mode;
    } kModes[] = {{"NFC", kNorm_NFC}, {"NFD", kNorm_NFD}, {"NFKC", kNorm_NFKC}, {"NFKD", kNorm_NFKD}};
    if (!upperName) return 0;
    for (const auto& entry : kModes)
        if (std::strcmp(entry.name, upperName) == 0) return entry.mode;
    return 0;
}

void NormalizationArgs::Set(I_ENode* source, I_ENode* mode) {
    mSource = source;
    mModeNode = mode;
    mBound = true;
    mSourceIsConst = source && source->get_Level() == kConst;
    mModeIsFixed = !mode || mode->get_Level() == kConst;
    if (mSourceIsConst) ReadSource(0);
    if (mModeIsFixed) ReadMode(0);
}

void NormalizationArgs::ReadSource(REC_ID record) {
    String text = mSource->get_String(record, -1);
    mSourceIsNull = mSource->get_IsNull();
    mText = mSourceIsNull ? String() : std::move(text);
}

void NormalizationArgs::ReadMode(REC_ID record) {
    if (!mModeNode) {
        mMode = kNorm_NFC;
        return;
    }
    String name = mModeNode->get_String(record, -1);
    if (mModeNode->get_IsNull()) ThrowWrongMode();
    name.toUpper();
    // Names are ASCII: anything else matches nothing.
    std::string narrow;
    for (i32 i = 0; i < name.length(); ++i) {
        const char16_t unit = name.charAt(i);
        if (unit == 0 || unit > 0x7F) ThrowWrongMode();
        narrow += static_cast<char>(unit);
    }
    const i32 mode = NormalizationModeOf(narrow.c_str());
    if (mode == 0) ThrowWrongMode();
    mMode = mode;
}

// ---- NORMALIZE

ENode_Func_Normalize::ENode_Func_Normalize() {
    Describe(*this, "Normalize", ArgCountWord(1, 2), kArgumentsText,
             "Normalize a string.The string will be normalized according the specified normalization mode and "
             "options.inSourceStr - the string to normalize.inNormalizationMode = (NFC | NFD | NFKC | NFKD).");
}

ENode_Func_Normalize::ENode_Func_Normalize(const ENode_Func_Normalize& other)
    : I_Unknown(), ENode_Func_String(other) {}

smart_ptr<I_ENode> ENode_Func_Normalize::Preprocess_alg(Environment& env) {
    ENode_Func_String::Preprocess_alg(env);
    mResultIsFixed = false;
    mArgsState.Set(Arg(0), mArgCount > 1 ? Arg(1) : nullptr);
    if (mArgsState.mSourceIsConst && mArgsState.mModeIsFixed) {
        mResult = Compute(0);
        mResultIsFixed = true;
    }
    return nullptr;
}

String ENode_Func_Normalize::Compute(REC_ID record) {
    NormalizationArgs& state = mArgsState;
    if (!state.mBound) {
        state.mSource = Arg(0);
        state.mModeNode = mArgCount > 1 ? Arg(1) : nullptr;
    }
    if (!state.mBound || !state.mSourceIsConst) state.ReadSource(record);
    mIsNull = state.mSourceIsNull;
    if (mIsNull || state.mText.isEmpty()) return String();
    if (!state.mBound || !state.mModeIsFixed) state.ReadMode(record);
    const UNormalizer2* normalizer = Instance(state.mMode);
    if (!normalizer) return String();
    const i32 length = state.mText.length();
    i32 room = length;
    for (int attempt = 0; attempt < 3; ++attempt) {
        String result;
        char16_t* out = result.getBuffer(room + 1);
        UErrorCode status = U_ZERO_ERROR;
        const i32 needed = unorm2_normalize(normalizer, Units(state.mText), length, out, room, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            result.releaseBuffer(0);
            CheckBuiltLength(static_cast<u64>(needed), -1, "1");
            room = needed;
            continue;
        }
        if (U_FAILURE(status)) {
            result.releaseBuffer(0);
            return String();
        }
        result.releaseBuffer(needed);
        return result;
    }
    return String();
}

String ENode_Func_Normalize::get_String(REC_ID record, i32 maxChars) {
    if (mResultIsFixed) {
        mIsNull = mArgsState.mSourceIsNull;
        return CutText(mResult, maxChars);
    }
    return CutText(Compute(record), maxChars);
}

u32 ENode_Func_Normalize::CalcStringLength(REC_ID record) {
    const String text = get_String(record, -1);
    return mIsNull ? 0 : static_cast<u32>(text.length());
}

// ---- ISNORMALIZED

ENode_Func_IsNormalized::ENode_Func_IsNormalized() {
    Describe(*this, "IsNormalized", ArgCountWord(1, 2), kArgumentsText,
             "Returns TRUE if the given string is a normalized unicode string.inSourceStr - the string to "
             "normalize.inNormalizationMode = (NFC | NFD | NFKC | NFKD).");
}

ENode_Func_IsNormalized::ENode_Func_IsNormalized(const ENode_Func_IsNormalized& other)
    : I_Unknown(), ENode_Func_Int(other) {}

smart_ptr<I_ENode> ENode_Func_IsNormalized::Preprocess_alg(Environment& env) {
    ENode_Func_Int::Preprocess_alg(env);
    mArgsState.Set(Arg(0), mArgCount > 1 ? Arg(1) : nullptr);
    return nullptr;
}

i32 ENode_Func_IsNormalized::get_Long(REC_ID record) {
    NormalizationArgs& state = mArgsState;
    if (!state.mBound) {
        state.mSource = Arg(0);
        state.mModeNode = mArgCount > 1 ? Arg(1) : nullptr;
    }
    if (!state.mBound || !state.mSourceIsConst) state.ReadSource(record);
    mIsNull = state.mSourceIsNull;
    if (mIsNull) return 0;
    if (state.mText.isEmpty()) return 1;
    if (!state.mBound || !state.mModeIsFixed) state.ReadMode(record);
    const UNormalizer2* normalizer = Instance(state.mMode);
    if (!normalizer) return 0;
    UErrorCode status = U_ZERO_ERROR;
    const UBool normalized = unorm2_isNormalized(normalizer, Units(state.mText), state.mText.length(), &status);
    return U_SUCCESS(status) && normalized ? 1 : 0;
}

void RegisterNormalizeFunctions(FunctionRegistry& registry) {
    RegisterFunc(String("normalize"), [] { return static_cast<ENode_Func*>(new ENode_Func_Normalize); }, registry);
    RegisterFunc(String("isnormalized"), [] { return static_cast<ENode_Func*>(new ENode_Func_IsNormalized); },
                 registry);
}

}  // namespace brik
