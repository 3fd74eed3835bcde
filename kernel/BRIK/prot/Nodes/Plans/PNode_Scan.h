// The plan node for a condition no index answers: the predicate is evaluated record by record over
// the candidates (the selection, else every record of the plan's table).
#pragma once

#include "Nodes/Plans/PNode.h"

namespace brik {

struct I_ENode;

class PNode_Scan : public PNode {
  public:
    // A join scan reads the rows of a joined table: each row hands the record of every joined table
    // to the expression.
    PNode_Scan(PlanContext* planContext, smart_ptr<I_ENode> expression, bool isJoinScan);

    // "PNode_Scan", then the expression's dump one level deeper ("NUL" when it has none).
    void DumpPlan(I_OStream& out) const override;
    smart_ptr<I_RowSet> Find(I_RowSet* selection, Node_Explain* explain) override;

    I_ENode* get_Expression() const { return mExpression.get(); }
    void put_Expression(smart_ptr<I_ENode> expression) { mExpression = std::move(expression); }
    bool get_IsJoinScan() const { return mIsJoinScan; }

  private:
    smart_ptr<I_RowSet> ScanRecords(I_RowSet& candidates);
    smart_ptr<I_RowSet> ScanJoinedRows(I_RowSet* selection);

    bool mIsJoinScan;
    smart_ptr<I_ENode> mExpression;
};

}  // namespace brik
