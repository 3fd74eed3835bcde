// The predicates over operands: the base of every one (ENode_Pred_Primary), the base of the
// comparison family and of IS NULL, IN, BETWEEN and REGEX (ENode_Pred_CmpOp), IS NULL itself, and
// the helpers the typed comparisons compare two operands with.
#pragma once

#include "Nodes/Expressions/Predicates/ENode_Pred.h"

namespace brik {

struct I_Table;
struct I_Type_Enumerated;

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
    explicit ENode_Pred_CmpOp(smart_ptr<I_ENode> only) : ENode_Pred_Primary(std::move(only)) {}
    explicit ENode_Pred_CmpOp(smart_ptr<FuncArgs> children) : ENode_Pred_Primary(std::move(children)) {}
};

// x IS NULL, or x IS NOT NULL when isNot is set: always TRUE or FALSE.
class ENode_Pred_IsNull : public ENode_Pred_CmpOp {
  public:
    ENode_Pred_IsNull(smart_ptr<I_ENode> operand, bool isNot);
    ENode_Pred_IsNull(const ENode_Pred_IsNull& other) = default;
    smart_ptr<I_Node> Clone() const override;

    i32 get_Long(REC_ID record) override;
    i32 get_PredKind() override { return kPred_IsNull; }
    // A NOT NULL column folds to a constant.
    smart_ptr<I_ENode> Simplify() override;
    bool get_IsNot() const { return mIsNot; }

  private:
    bool mIsNot;
};

// Whether the operand's value for the record is NULL, read in the operand's own type (an array or
// a variant has no integer reading).
bool ReadsNull(I_ENode* operand, REC_ID record);

// A date-time key: the date in the high 32 bits, the time in the low 32 bits. A STRING operand is
// parsed in the current database's date format; NULL and types without a date give 0.
i64 GetDateTimeKey(I_ENode* operand, REC_ID record);
// The number of the operand's identifier; an integer operand is checked against the type.
u32 GetEnumKey(I_ENode* operand, smart_ptr<I_Type_Enumerated> enumType, REC_ID record);

// The answers of CompareOperands. NULL ranks above every value.
enum ECompareResult : i32 { kCompare_Equal = 0, kCompare_Greater = 1, kCompare_Less = 2, kCompare_NotComparable = 4 };
// Compares first with second read as typeCode (an EExprType).
i32 CompareOperands(REC_ID record, i32 typeCode, I_ENode* first, I_ENode* second);

}  // namespace brik
