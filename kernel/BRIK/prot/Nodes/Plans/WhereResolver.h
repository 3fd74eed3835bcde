// WHERE resolution: a search condition over one table becomes a plan of plan nodes, built once
// from the predicate tree and run on every resolution. The builder maps each predicate kind to
// plan nodes; whatever no field search answers exactly as evaluation does becomes a scan.
#pragma once

#include <memory>

#include "Base/smart_ptr.h"
#include "Nodes/Plans/PNode_Field.h"

namespace brik {

class ENode_Pred;
class PNode_Pred_Or;
struct I_ENode;

class WhereResolver {
  public:
    // Takes both references; where may be null (no condition: no record).
    WhereResolver(smart_ptr<I_Table> table, smart_ptr<I_ENode> where);
    ~WhereResolver();
    WhereResolver(const WhereResolver&) = delete;
    WhereResolver& operator=(const WhereResolver&) = delete;

    // The records that satisfy the condition, within selection when one is given; null for none.
    // The plan is built at the first call; explain may be null.
    smart_ptr<I_RowSet> ResolveWhere(Node_Explain* explain, I_RowSet* selection = nullptr);
    // A new condition; the plan goes and is built again at the next resolution.
    void put_Where(smart_ptr<I_ENode> where);
    I_ENode* get_Where() const { return mWhere.get(); }
    // Null while no plan has been built.
    PlanContext* get_Plan() const { return mPlan.get(); }
    I_Table* get_Table() const { return mTable.get(); }

  private:
    smart_ptr<I_Table> mTable;
    smart_ptr<I_ENode> mWhere;
    std::unique_ptr<PlanContext> mPlan;
};

// Lives while one plan is built.
class PlanBuilder {
  public:
    PlanBuilder(I_Table* table, smart_ptr<I_ENode> where, PlanContext* planContext);

    // Never null: a condition that nothing else answers is scanned.
    smart_ptr<PNode> BuildPlanNode(smart_ptr<I_ENode> expression);

  private:
    smart_ptr<PNode> Scan(I_ENode* expression);
    smart_ptr<PNode> BuildNotNode(ENode_Pred& p);
    smart_ptr<PNode> BuildOrNode(ENode_Pred& p);
    void CollectOrOperand(I_ENode* c, smart_ptr<PlanValueList>& values, smart_ptr<PlanRangeList>& ranges,
                          smart_ptr<PNode_Pred_Or>& rest);
    smart_ptr<PNode> MakeValuesRangesNode(smart_ptr<PlanValueList> values, smart_ptr<PlanRangeList> ranges,
                                          I_Field* field, PNode_Pred_Or* rest);

    // The single-field rules; each answers a scan when no field search gives evaluation's answer.
    smart_ptr<PNode> BuildEqualNode(ENode_Pred& p);
    smart_ptr<PNode> BuildRangeNode(ENode_Pred& p);
    smart_ptr<PNode> BuildNotEqualNode(ENode_Pred& p);
    smart_ptr<PNode> BuildEdgeNode(ENode_Pred& p, I_ENode* function, bool right);
    smart_ptr<PNode> BuildLocateNode(ENode_Pred& p, I_ENode* locate, I_ENode* constant);
    smart_ptr<PNode> BuildBetweenNode(ENode_Pred& p);
    smart_ptr<PNode> BuildIsNullNode(ENode_Pred& p);
    smart_ptr<PNode> BuildInNode(ENode_Pred& p);
    smart_ptr<PNode> BuildLikeNode(ENode_Pred& p, bool caseInsensitive);
    smart_ptr<PNode> BuildRegExNode(ENode_Pred& p);

    // A field reference of the plan's table, or a pointed field reference.
    bool IsFieldOperand(I_ENode* operand) const;
    smart_ptr<PNode> WrapPointedField(smart_ptr<PNode> node, I_Field* field, I_ENode* operand);
    smart_ptr<PNode> Negated(smart_ptr<PNode> node, bool isNot);

    I_Table* mTable;
    smart_ptr<I_ENode> mWhere;
    PlanContext* mPlanContext;
};

// The value in the field's own type when the field's searches find with it exactly what evaluation
// compares equal: a non-NULL value of the field's kind that converts unchanged; else null.
smart_ptr<I_Value> ToFieldType(I_Field* field, const I_Value* value);
// The range with both bounds in the field's type; null when a bound does not convert unchanged.
smart_ptr<Range> RangeToFieldType(I_Field* field, const Range* range);

}  // namespace brik
