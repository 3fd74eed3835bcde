// x [NOT] IN (e1, ..., eN) over a list of expressions. The items are the children; the tested
// expression x is a member, so walks over children see only the list. Each item is compared with
// x as x = item is: a match decides; otherwise a NULL x or a NULL or incomparable item makes the
// answer UNKNOWN.
#pragma once

#include <vector>

#include "Nodes/Expressions/Predicates/ENode_Pred_Primary.h"
#include "Nodes/Expressions/Predicates/PinnedOperand.h"

namespace brik {

class ENode_Pred_In : public ENode_Pred_CmpOp {
  public:
    // items become the children (at least one is needed at preparation); left becomes x.
    ENode_Pred_In(smart_ptr<I_ENode> left, smart_ptr<FuncArgs> items, bool isNot);
    // x through the cloning run, so a node shared with the rest of the tree stays shared.
    ENode_Pred_In(const ENode_Pred_In& other);
    smart_ptr<I_Node> Clone() const override;
    void Dump(I_OStream& out) const override;

    i32 get_Long(REC_ID record) override;
    i32 get_Level() override;
    bool get_UsesFields() override;
    JoinIndex get_JoinIndex() override;
    void put_CurrentRecords(const REC_ID* records) override;
    // x's field, offered only when every item is constant.
    I_Field* FindSingleField() override;
    I_Collator* get_Collator() override;
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
    String get_Description(i32 level) override;
    i32 get_PredKind() override { return kPred_In; }
    // Folds a decided membership, else drops repeated items.
    smart_ptr<I_ENode> Simplify() override;
    // Rebinds x, which is no child, to the joined table's fields.
    void RebindToTable(smart_ptr<I_Table> table) override;

    I_ENode* get_Left() const { return mLeft.get(); }
    bool get_IsNot() const { return mIsNot; }

  private:
    // Builds x = item for each item unless the built ones still read the current operands.
    void EnsureComparisons();

    smart_ptr<I_ENode> mLeft;
    bool mIsNot;
    // x as every comparison reads it: once per evaluation.
    smart_ptr<PinnedOperand> mPinnedLeft;
    std::vector<smart_ptr<ENode_Pred>> mItemTests;
};

}  // namespace brik
