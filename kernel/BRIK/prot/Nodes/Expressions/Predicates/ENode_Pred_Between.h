// x [NOT] BETWEEN low AND high: x >= low AND x <= high in three-valued logic, each bound compared
// as that comparison would; NOT BETWEEN is its negation. The bounds are taken as written.
#pragma once

#include "Nodes/Expressions/Predicates/ENode_Pred_Primary.h"
#include "Nodes/Expressions/Predicates/PinnedOperand.h"

namespace brik {

class ENode_Pred_Between : public ENode_Pred_CmpOp {
  public:
    // value, low and high become children 1 to 3.
    ENode_Pred_Between(smart_ptr<I_ENode> value, smart_ptr<I_ENode> low, smart_ptr<I_ENode> high, bool isNot);
    // The comparisons are built again for the copied operands.
    ENode_Pred_Between(const ENode_Pred_Between& other);
    smart_ptr<I_Node> Clone() const override;

    i32 get_Long(REC_ID record) override;
    i32 get_Level() override;
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
    String get_Description(i32 level) override;
    i32 get_PredKind() override { return kPred_Between; }
    smart_ptr<I_ENode> Simplify() override;
    bool get_IsNot() const { return mIsNot; }

  private:
    // Builds x >= low and x <= high over the current children unless they are still theirs.
    void EnsureComparisons();

    bool mIsNot;
    // x as both comparisons read it: once per evaluation.
    smart_ptr<PinnedOperand> mValue;
    smart_ptr<ENode_Pred> mLowTest;
    smart_ptr<ENode_Pred> mHighTest;
};

}  // namespace brik
