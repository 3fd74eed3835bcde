// RAND, RAND_INT and RAND_DOUBLE. They change at every read (level 1), so they are never folded.
// Each node draws from a generator of its own, seeded from the clock on its first read and
// advanced by every read; a clone starts unseeded. RAND(N) seeds afresh from N at every read.
#pragma once

#include "Nodes/Functions/ENode_Func_Numeric.h"
#include "System/MurMurHash.h"

namespace brik {

class ENode_Func_Rand : public ENode_Func_Double {
  public:
    ENode_Func_Rand();
    // A clone draws from a generator of its own.
    ENode_Func_Rand(const ENode_Func_Rand& other);
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Rand(*this)); }

    i32 get_Level() override;
    double get_Double(REC_ID record) override;

  private:
    smart_ptr<Random> mGenerator;
};

class ENode_Func_Rand_Int : public ENode_Func_Int {
  public:
    ENode_Func_Rand_Int();
    ENode_Func_Rand_Int(const ENode_Func_Rand_Int& other);
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Rand_Int(*this)); }

    i32 get_Level() override;
    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
    // Reads constant bounds once.
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;

  private:
    bool mMinIsConst = false;
    bool mMinIsNull = false;
    i32 mMinValue = 0;
    bool mMaxIsConst = false;
    bool mMaxIsNull = false;
    i32 mMaxValue = 0;
    smart_ptr<Random> mGenerator;
};

class ENode_Func_Rand_Double : public ENode_Func_Double {
  public:
    ENode_Func_Rand_Double();
    ENode_Func_Rand_Double(const ENode_Func_Rand_Double& other);
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Rand_Double(*this)); }

    i32 get_Level() override;
    double get_Double(REC_ID record) override;
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;

  private:
    bool mMinIsConst = false;
    bool mMinIsNull = false;
    double mMinValue = 0.0;
    bool mMaxIsConst = false;
    bool mMaxIsNull = false;
    double mMaxValue = 0.0;
    smart_ptr<Random> mGenerator;
};

// The random number names, each with its factory.
void RegisterRandomFunctions(FunctionRegistry& registry);

}  // namespace brik
