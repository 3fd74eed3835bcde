// The predicates over operands: the base of every one (ENode_Pred_Primary), the base of the
// comparison family and of IS NULL, IN, BETWEEN and REGEX (ENode_Pred_CmpOp), IS NULL itself, and
// the helpers the typed comparisons compare two operands with.
#pragma once

#include "Nodes/Expressions/Predicates/ENode_Pred.h"

namespace brik {

struct I_Table;

class ENode_Pred_Primary : public ENode_Pred {
  public:
    ENode_Pred_Primary() = default;
    explicit ENode_Pred_Primary(smart_ptr<I_ENode> child) : ENode_Pred(std::move(child)) {}
    ENode_Pred_Primary(smart_ptr<I_ENode> first, smart_ptr<I_ENode> second, smart_ptr<I_ENode> third)
        : ENode_Pred(std::move(first), std::move(second), std::move(third)) {}
    explicit ENode_Pred_Primary(smart_ptr<FuncArgs> children) : ENode_Pred(std::move(children)) {}
    ENode_Pred_Primary(const ENode_Pred_Primary& other) = default;
    smart_ptr<I_Node> Clone() const override;

    // Rebinds to the table the operands that are not children; the base has none.
    virtual void RebindToTable(smart_ptr<I_Table> table);

  protected:
    ENode_Pred_Primary(smart_ptr<I_ENode> first, smart_ptr<I_ENode> second)
        : ENode_Pred(std::move(first), std::move(second)) {}
};

// Child 1 is the left operand, child 2 the right one.
class ENode_Pred_CmpOp : public ENode_Pred_Primary {
  public:
    ENode_Pred_CmpOp(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right)
        : ENode_Pred_Primary(std::move(left), std::move(right)) {}
    ENode_Pred_CmpOp(smart_ptr<I_ENode> first, smart_ptr<I_ENode> second, smart_ptr<I_ENode> third)
        : ENode_Pred_Primary(std::move(first), std::move(second), std::move(third)) {}
    ENode_Pred_CmpOp(const ENode_Pred_CmpOp& other) = default;
    smart_ptr<I_Node> Clone() const override;

    double get_Double(REC_ID record) override;

  protected:
    // For the families whose operands are not both children (IN keeps its tested value apart).
    ENode_Pred_CmpOp() = default;
    explicit ENode_Pred_CmpOp(smart_ptr<FuncArgs> children) : ENode_Pred_Primary(std::move(children)) {}
};

}  // namespace brik
