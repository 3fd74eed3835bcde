// The combining plan nodes of AND and OR: both run their indexed operands first (unique ones before
// the others) and the rest over what is still in question.
#pragma once

#include <vector>

#include "Nodes/Plans/PNode.h"

namespace brik {

class PNode_Pred : public PNode {
  public:
    explicit PNode_Pred(PlanContext* planContext) : PNode(planContext) { mOperands.reserve(2); }

    // A null operand is dropped.
    virtual void AddOperand(smart_ptr<PNode> node);
    // The node's line, then its operands one level deeper.
    void Dump(I_OStream& out) const override;

    u32 get_OperandCount() const { return static_cast<u32>(mOperands.size()); }
    // 0-based.
    PNode* get_Operand(u32 position) const { return mOperands[position].get(); }
    u32 get_IndexedCount() const { return mIndexedCount; }

  protected:
    // Indexed operands first and, among them, unique ones first; sets mIndexedCount. One operand or
    // none is left as it is.
    void OrderOperands();

    std::vector<smart_ptr<PNode>> mOperands;
    u32 mIndexedCount = 0;
};

// Intersects its operands. Equality operands that fill every field of a compound index of the table
// are replaced (made inactive) by one search of that index, made at the first Find.
class PNode_Pred_And : public PNode_Pred {
  public:
    using PNode_Pred::PNode_Pred;
    void DumpPlan(I_OStream& out) const override { WriteLine(out, "PNode_Pred_And"); }
    smart_ptr<I_RowSet> Find(I_RowSet* selection, Node_Explain* explain) override;

  private:
    void AddCompoundIndexSearches();
};

// Unites its operands. Scans testing the same field are merged into one scan of their disjunction.
class PNode_Pred_Or : public PNode_Pred {
  public:
    using PNode_Pred::PNode_Pred;
    void DumpPlan(I_OStream& out) const override { WriteLine(out, "PNode_Pred_Or"); }
    smart_ptr<I_RowSet> Find(I_RowSet* selection, Node_Explain* explain) override;

  private:
    void MergeScans();
};

}  // namespace brik
