// The comparison factory: the type two operands compare in, the typed comparison for an operator
// and that type, the outer-join markers, and the deferred comparison that waits for its operands'
// types.
#pragma once

#include "Nodes/Expressions/Predicates/ENode_Pred_Primary.h"

namespace brik {

// The type a left and a right operand type compare in; 0 (kExpr_NULL) when they do not.
i32 GetComparisonType(i32 leftType, i32 rightType);

// A new comparison of left against right by the operator code (an EPredKind from 1 to 9) over the
// shared operands. Without a comparison type: null when nullIfUntyped, else a deferred comparison.
// An unknown operator gives a bare predicate without operands that is always UNKNOWN. Never throws
// but for want of memory.
smart_ptr<ENode_Pred> CreateComparisonPredicate(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right, u32 op,
                                                bool nullIfUntyped);

// The old outer-join operators *=, =*, *=*: markers for the join code, never true.
#define BRIK_CMP_MARKER_CLASS(Name, Kind)                                      \
    class Name : public ENode_Pred_CmpOp {                                     \
      public:                                                                  \
        Name(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right);               \
        Name(const Name& other) = default;                                     \
        smart_ptr<I_Node> Clone() const override;                              \
        /* 0; the null flag stays as it was. */                                \
        i32 get_Long(REC_ID record) override;                                  \
        i32 get_PredKind() override { return Kind; }                           \
    };

BRIK_CMP_MARKER_CLASS(ENode_Pred_StarEqual, kPred_StarEqual)
BRIK_CMP_MARKER_CLASS(ENode_Pred_EqualStar, kPred_EqualStar)
BRIK_CMP_MARKER_CLASS(ENode_Pred_StarEqualStar, kPred_StarEqualStar)

#undef BRIK_CMP_MARKER_CLASS

// A comparison whose operands have no comparison type yet (unresolved, NULL, pointer, variant).
// Preparation replaces it by the factory's answer for the prepared operands; evaluated before,
// it builds a typed comparison for each reading and is UNKNOWN when there is none.
class ENode_Pred_CmpOp_Desc : public ENode_Pred_CmpOp {
  public:
    ENode_Pred_CmpOp_Desc(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right, u32 op);
    ENode_Pred_CmpOp_Desc(const ENode_Pred_CmpOp_Desc& other) = default;
    smart_ptr<I_Node> Clone() const override;

    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
    double get_Double(REC_ID record) override;
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override;
    using ENode_Pred_CmpOp::get_String;
    // A comparison with the NULL literal raises xWarning 0x1501; no argument-count check.
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
    i32 get_PredKind() override { return static_cast<i32>(mOperator); }

    u32 get_Operator() const { return mOperator; }

  private:
    // The typed comparison of the current operands, or null.
    smart_ptr<ENode_Pred> Typed();

    u32 mOperator;
};

}  // namespace brik
