// The predicate base: every boolean-valued node (conditions, comparisons, range, membership and
// pattern tests). A predicate answers through get_Long (0 or 1) and then its null flag: TRUE is 1
// with the flag clear, FALSE 0 with the flag clear, UNKNOWN 0 with the flag set.
#pragma once

#include "Nodes/Functions/ENode_Func.h"
#include "Nodes/Functions/ENode_Func_Numeric.h"

namespace brik {

struct I_Node;
struct PlanContext;

// What the plan builder recognises a predicate by (get_PredKind).
enum EPredKind : i32 {
    kPred_Generic = 0,
    kPred_Less = 1,
    kPred_LessEqual = 2,
    kPred_NotEqual = 3,
    kPred_GreaterEqual = 4,
    kPred_Greater = 5,
    kPred_Equal = 6,
    kPred_StarEqual = 7,
    kPred_EqualStar = 8,
    kPred_StarEqualStar = 9,
    kPred_And = 10,
    kPred_Or = 11,
    kPred_Not = 12,
    kPred_IsNull = 13,
    kPred_Between = 14,
    kPred_In = 15,
    kPred_Like = 16,
    kPred_ILike = 17,
    kPred_RegEx = 18,
    kPred_Exists = 19,
    kPred_TruthValue = 20
};

// The three truth values as GetTruth answers them.
enum ETruth : i32 { kTruth_False = 0, kTruth_True = 1, kTruth_Unknown = 2 };

class ENode_Pred : public ENode_Func_Int {
  public:
    ENode_Pred();
    explicit ENode_Pred(smart_ptr<I_ENode> child);
    ENode_Pred(smart_ptr<I_ENode> first, smart_ptr<I_ENode> second, smart_ptr<I_ENode> third);
    explicit ENode_Pred(smart_ptr<FuncArgs> children);
    ENode_Pred(const ENode_Pred& other) = default;
    smart_ptr<I_Node> Clone() const override;

    i64 get_LLong(REC_ID record) override;
    // No replacement: conditions are simplified by their own families.
    smart_ptr<I_ENode> Simplify() override;

    // kPred_Equal: exactly one of the first two operands is the NULL literal; other kinds: any is.
    virtual bool IsNullComparison();
    virtual i32 get_PredKind();
    // Called before planning and after rebinding to a table.
    virtual void PrepareForPlan();
    // A plan node of the predicate's own making, or null for the builder's rules.
    virtual smart_ptr<I_Node> MakePlanNode(PlanContext* planContext, smart_ptr<I_ENode> expression);

    // Sets the collator a predicate built inside another compares text with (BETWEEN and IN
    // hand theirs to the comparisons they evaluate through).
    void put_Collator(I_Collator* collator) { mCollator = collator; }

  protected:
    ENode_Pred(smart_ptr<I_ENode> first, smart_ptr<I_ENode> second);
    // The name, texts, limits and category every constructor starts from.
    void Describe(const char* name, const char* argumentsText, u16 least, u16 greatest,
                  const char* helpText = "");
};

// The three-valued truth of a predicate for a record: kTruth_Unknown when its null flag is set.
i32 GetTruth(I_ENode* predicate, REC_ID record);

// The join index of an expression reading what both a and b read.
JoinIndex CombineJoinIndex(JoinIndex a, JoinIndex b);

// The node as a predicate, or null when it is not one.
inline ENode_Pred* AsPredicate(I_ENode* node) { return dynamic_cast<ENode_Pred*>(node); }

}  // namespace brik
