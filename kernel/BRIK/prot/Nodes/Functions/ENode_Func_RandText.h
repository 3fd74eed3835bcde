// RAND_STRING (letters a to z) and RAND_BINARY (one character U+0000 to U+00FF per random byte) of a
// requested length. Both change at every read (level 1). Each node draws from a generator of its
// own, seeded from the clock on its first read and advanced by every character; a clone starts
// unseeded.
#pragma once

#include "Nodes/Functions/ENode_Func_String.h"
#include "System/MurMurHash.h"

namespace brik {

class ENode_Func_RandText : public ENode_Func_String {
  public:
    ENode_Func_RandText(const ENode_Func_RandText& other);
    i32 get_Level() override { return kVolatile; }
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Func_String::get_String;
    void CalcLengthClass() override;
    u32 CalcStringLength(REC_ID record) override;

  protected:
    explicit ENode_Func_RandText(bool binary);

  private:
    // Length for a record: a negative one reads as 0 and NULL.
    void ReadLength(REC_ID record);

    bool mBinary;
    bool mLengthIsConstant = false;
    i32 mLength = 0;
    smart_ptr<Random> mGenerator;
};

class ENode_Func_Rand_String : public ENode_Func_RandText {
  public:
    ENode_Func_Rand_String() : ENode_Func_RandText(false) {}
    ENode_Func_Rand_String(const ENode_Func_Rand_String& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Rand_String(*this)); }
};

class ENode_Func_Rand_Binary : public ENode_Func_RandText {
  public:
    ENode_Func_Rand_Binary() : ENode_Func_RandText(true) {}
    ENode_Func_Rand_Binary(const ENode_Func_Rand_Binary& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Rand_Binary(*this)); }
};

// RAND_STRING, NEXT_STRING_RAND, RAND_BINARY, NEXT_BINARY_RAND.
void RegisterRandTextFunctions(FunctionRegistry& registry);

}  // namespace brik
