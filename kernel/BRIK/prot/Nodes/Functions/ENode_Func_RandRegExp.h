// RAND_REGEXP(inPattern [, inRandValue]): a text made by a tree of generators parsed from a small
// pattern language (literals, [classes] with ranges, (groups|alternatives), {min,max} counts, "\"
// escapes). One unsigned 32-bit number drives every choice of one evaluation. The pattern is worked
// on as the bytes of its 8-bit form; the output bytes are read back through the same converter.
// Malformed patterns and results longer than kMaxBuiltTextUnits raise 0x9050B naming argument "1".
#pragma once

#include <string>
#include <vector>

#include "Base/I_Unknown.h"
#include "Nodes/Functions/ENode_Func_String.h"

namespace brik {

// A reference-counted generator of bytes; every node of a tree gets the same value.
struct I_Generator : public I_Unknown {
    virtual void Generate(std::string& out, u32 value) const = 0;
    // The most bytes Generate can append (saturating at 2^40, far above the limit).
    virtual u64 get_MaxLength() const = 0;
};

// The tree of a pattern; raises 0x9050B for a malformed pattern (displayName names the function).
smart_ptr<I_Generator> ParseGeneratorPattern(const std::string& pattern, const std::string& displayName);

class ENode_Func_Rand_RegExp_String : public ENode_Func_String {
  public:
    ENode_Func_Rand_RegExp_String();
    // A copy parses again when bound.
    ENode_Func_Rand_RegExp_String(const ENode_Func_Rand_RegExp_String& other);
    smart_ptr<I_Node> Clone() const override {
        return smart_ptr<I_Node>(new ENode_Func_Rand_RegExp_String(*this));
    }
    i32 get_Level() override { return kVolatile; }
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Func_String::get_String;
    u32 CalcStringLength(REC_ID record) override;

  private:
    void ParsePattern(REC_ID record);

    bool mParsedAtBinding = false;
    bool mPatternIsNull = false;
    smart_ptr<I_Generator> mRoot;
};

void RegisterRandRegExpFunctions(FunctionRegistry& registry);

}  // namespace brik
