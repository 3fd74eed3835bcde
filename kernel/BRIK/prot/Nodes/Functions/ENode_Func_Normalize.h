// NORMALIZE and ISNORMALIZED: Unicode normalisation forms NFC (the default), NFD, NFKC and NFKD,
// named in any letter case. A mode that is NULL or no such name raises 0x9050B, at binding when it
// is constant.
#pragma once

#include "Nodes/Functions/ENode_Func_Numeric.h"
#include "Nodes/Functions/ENode_Func_String.h"

namespace brik {

// ICU's legacy mode numbers, kept as the mode values.
enum ENormalizationMode : i32 { kNorm_NFD = 2, kNorm_NFKD = 3, kNorm_NFC = 4, kNorm_NFKC = 5 };

// The mode of an upper-case name; 0 for any other text.
i32 NormalizationModeOf(const char* upperName);

// The argument state both functions share.
struct NormalizationArgs {
    // Takes the arguments at binding: a constant source and a fixed mode are read now.
    void Set(I_ENode* source, I_ENode* mode);
    void ReadSource(REC_ID record);
    void ReadMode(REC_ID record);

    I_ENode* mSource = nullptr;  // borrowed from the node's arguments
    I_ENode* mModeNode = nullptr;
    bool mBound = false;
    bool mSourceIsConst = false;
    bool mModeIsFixed = false;
    bool mSourceIsNull = false;
    String mText;
    i32 mMode = kNorm_NFC;
};

class ENode_Func_Normalize : public ENode_Func_String {
  public:
    ENode_Func_Normalize();
    // Bound again before use: the argument state starts empty.
    ENode_Func_Normalize(const ENode_Func_Normalize& other);
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Normalize(*this)); }
    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Func_String::get_String;
    u32 CalcStringLength(REC_ID record) override;
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;

  private:
    String Compute(REC_ID record);

    NormalizationArgs mArgsState;
    bool mResultIsFixed = false;
    String mResult;
};

class ENode_Func_IsNormalized : public ENode_Func_Int {
  public:
    ENode_Func_IsNormalized();
    ENode_Func_IsNormalized(const ENode_Func_IsNormalized& other);
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_IsNormalized(*this)); }
    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override { return get_Long(record); }
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;

  private:
    NormalizationArgs mArgsState;
};

void RegisterNormalizeFunctions(FunctionRegistry& registry);

}  // namespace brik
