// The comparisons =, <>, <, <=, >, >=: one operator class each (kind, index ranges, the equality's
// value) and, under each, one typed class per way of reading the operands (_Int, _Double, _Str,
// _DateTime, _Enum, _Array). Only the typed classes are ever built (CreateComparisonPredicate).
// A typed comparison reads the left operand first and stops at a NULL one: 0 with the flag set.
#pragma once

#include <memory>
#include <string>

#include "Interfaces/I_Type_Enumerated.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_Primary.h"

namespace brik {

// Whether an operator holds for a three-way order (below 0, 0, above 0) of left against right.
constexpr bool OrderHolds(i32 op, i32 order) {
    switch (op) {
        case kPred_Less: return order < 0;
        case kPred_LessEqual: return order <= 0;
        case kPred_NotEqual: return order != 0;
        case kPred_GreaterEqual: return order >= 0;
        case kPred_Greater: return order > 0;
        case kPred_Equal: return order == 0;
        default: return false;
    }
}

// ---------------------------------------------------------------- operator classes

#define BRIK_CMP_OPERATOR_CLASS(Name, Kind, OpText)                                      \
    class Name : public ENode_Pred_CmpOp {                                               \
      public:                                                                            \
        static constexpr i32 kOperator = Kind;                                           \
        static constexpr const char* kOperatorName = OpText;                             \
        Name(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right)                          \
            : ENode_Pred_CmpOp(std::move(left), std::move(right)) {}                     \
        Name(const Name& other) = default;                                               \
        smart_ptr<I_Node> Clone() const override;                                        \
        smart_ptr<RangeArray> get_Ranges() override;                                     \
        i32 get_PredKind() override { return kOperator; }                                \
    };

BRIK_CMP_OPERATOR_CLASS(ENode_Pred_Less, kPred_Less, "Less")
BRIK_CMP_OPERATOR_CLASS(ENode_Pred_LessEqual, kPred_LessEqual, "LessEqual")
BRIK_CMP_OPERATOR_CLASS(ENode_Pred_NotEqual, kPred_NotEqual, "NotEqual")
BRIK_CMP_OPERATOR_CLASS(ENode_Pred_GreaterEqual, kPred_GreaterEqual, "GreaterEqual")
BRIK_CMP_OPERATOR_CLASS(ENode_Pred_Greater, kPred_Greater, "Greater")

#undef BRIK_CMP_OPERATOR_CLASS

class ENode_Pred_Equal : public ENode_Pred_CmpOp {
  public:
    static constexpr i32 kOperator = kPred_Equal;
    static constexpr const char* kOperatorName = "Equal";
    ENode_Pred_Equal(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right)
        : ENode_Pred_CmpOp(std::move(left), std::move(right)) {}
    ENode_Pred_Equal(const ENode_Pred_Equal& other) = default;
    smart_ptr<I_Node> Clone() const override;
    smart_ptr<RangeArray> get_Ranges() override;
    // The right operand's value, whichever side is the constant.
    smart_ptr<I_Value> get_Value() override;
    i32 get_PredKind() override { return kOperator; }
};

// ---------------------------------------------------------------- typed families

// Shared by the typed classes: the name "<Operator>_<Type>", exactly two operands.
template <class Op>
class ENode_Pred_Typed : public Op {
  public:
    ENode_Pred_Typed(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right, const char* typeSuffix)
        : Op(std::move(left), std::move(right)) {
        const std::string name = std::string(Op::kOperatorName) + typeSuffix;
        this->Describe(name.c_str(), "arg1, arg2", 2, 2);
    }
    ENode_Pred_Typed(const ENode_Pred_Typed& other) = default;

    // What preparing a function node gives it: the operands' common collator, else fallback.
    void TakeCollator(I_Collator* fallback) {
        if (!this->get_Collator()) this->mCollator = fallback;
    }

  protected:
    I_ENode* Left() const { return this->Arg(0); }
    I_ENode* Right() const { return this->Arg(1); }
};

// Signed 64-bit integers (get_LLong).
template <class Op>
class ENode_Pred_Cmp_Int : public ENode_Pred_Typed<Op> {
  public:
    ENode_Pred_Cmp_Int(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right)
        : ENode_Pred_Typed<Op>(std::move(left), std::move(right), "_Int") {}
    ENode_Pred_Cmp_Int(const ENode_Pred_Cmp_Int& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Pred_Cmp_Int(*this)); }
    i32 get_Long(REC_ID record) override;
};

// IEEE doubles (get_Double): a NaN makes every operator false but <>.
template <class Op>
class ENode_Pred_Cmp_Double : public ENode_Pred_Typed<Op> {
  public:
    ENode_Pred_Cmp_Double(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right)
        : ENode_Pred_Typed<Op>(std::move(left), std::move(right), "_Double") {}
    ENode_Pred_Cmp_Double(const ENode_Pred_Cmp_Double& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Pred_Cmp_Double(*this)); }
    i32 get_Long(REC_ID record) override;
};

// Date-time keys (GetDateTimeKey): a DATE in the high half, a TIME in the low half.
template <class Op>
class ENode_Pred_Cmp_DateTime : public ENode_Pred_Typed<Op> {
  public:
    ENode_Pred_Cmp_DateTime(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right)
        : ENode_Pred_Typed<Op>(std::move(left), std::move(right), "_DateTime") {}
    ENode_Pred_Cmp_DateTime(const ENode_Pred_Cmp_DateTime& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Pred_Cmp_DateTime(*this)); }
    i32 get_Long(REC_ID record) override;
};

// Two text buffers, one per operand, each with an inline area of 256 units and a heap area that
// only grows; copies start with empty heap areas.
class ENode_Pred_CmpOp_strdata_val_Policy {
  public:
    static constexpr u32 kInlineUnits = 256;

    struct TextBuffer {
        char16_t* mText = nullptr;
        u32 mSize = 0;
        char16_t mInline[kInlineUnits] = {};
        std::unique_ptr<char16_t[]> mHeap;
        u32 mHeapCapacity = 0;

        // Room for size units; the old content is not kept.
        char16_t* Prepare(u32 size);
        bool get_UsesHeap() const { return mText != nullptr && mText != mInline; }
    };

    ENode_Pred_CmpOp_strdata_val_Policy() = default;
    ENode_Pred_CmpOp_strdata_val_Policy(const ENode_Pred_CmpOp_strdata_val_Policy&) {}
    ENode_Pred_CmpOp_strdata_val_Policy& operator=(const ENode_Pred_CmpOp_strdata_val_Policy&) = delete;

    // Orders left against right under the collator (null: the system collation). Sets isNull
    // instead when an operand is NULL; the right operand is not read after a NULL left one.
    i32 Compare(I_ENode* left, I_ENode* right, REC_ID record, I_Collator* collator, bool& isNull);

    TextBuffer mLeft;
    TextBuffer mRight;
};

// Texts under the node's collator.
template <class Op>
class ENode_Pred_Cmp_Str : public ENode_Pred_Typed<Op> {
  public:
    ENode_Pred_Cmp_Str(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right)
        : ENode_Pred_Typed<Op>(std::move(left), std::move(right), "_Str") {}
    ENode_Pred_Cmp_Str(const ENode_Pred_Cmp_Str& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Pred_Cmp_Str(*this)); }
    i32 get_Long(REC_ID record) override;

    const ENode_Pred_CmpOp_strdata_val_Policy& get_Policy() const { return mPolicy; }

  private:
    ENode_Pred_CmpOp_strdata_val_Policy mPolicy;
};

// Enumeration values in unsigned order (GetEnumKey). Without an enumerated type the operands
// compare as texts under the node's collator.
template <class Op>
class ENode_Pred_Cmp_Enum : public ENode_Pred_Typed<Op> {
  public:
    ENode_Pred_Cmp_Enum(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right, smart_ptr<I_Type_Enumerated> type)
        : ENode_Pred_Typed<Op>(std::move(left), std::move(right), "_Enum"), mEnumType(std::move(type)) {}
    ENode_Pred_Cmp_Enum(const ENode_Pred_Cmp_Enum& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Pred_Cmp_Enum(*this)); }
    i32 get_Long(REC_ID record) override;

    smart_ptr<I_Type_Enumerated> get_EnumType() const { return mEnumType; }

  private:
    smart_ptr<I_Type_Enumerated> mEnumType;
    ENode_Pred_CmpOp_strdata_val_Policy mPolicy;
};

// Arrays in lexicographic order, a proper prefix below the longer array; NULL items above every
// value. Each pair of items compares in its own comparison type; a pair without one is UNKNOWN.
template <class Op>
class ENode_Pred_Cmp_Array : public ENode_Pred_Typed<Op> {
  public:
    ENode_Pred_Cmp_Array(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right)
        : ENode_Pred_Typed<Op>(std::move(left), std::move(right), "_Array") {}
    ENode_Pred_Cmp_Array(const ENode_Pred_Cmp_Array& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Pred_Cmp_Array(*this)); }
    i32 get_Long(REC_ID record) override;
};

#define BRIK_CMP_TYPED_NAMES(Op)                                   \
    using Op##_Int = ENode_Pred_Cmp_Int<Op>;                       \
    using Op##_Double = ENode_Pred_Cmp_Double<Op>;                 \
    using Op##_Str = ENode_Pred_Cmp_Str<Op>;                       \
    using Op##_DateTime = ENode_Pred_Cmp_DateTime<Op>;             \
    using Op##_Enum = ENode_Pred_Cmp_Enum<Op>;                     \
    using Op##_Array = ENode_Pred_Cmp_Array<Op>;

BRIK_CMP_TYPED_NAMES(ENode_Pred_Less)
BRIK_CMP_TYPED_NAMES(ENode_Pred_LessEqual)
BRIK_CMP_TYPED_NAMES(ENode_Pred_NotEqual)
BRIK_CMP_TYPED_NAMES(ENode_Pred_GreaterEqual)
BRIK_CMP_TYPED_NAMES(ENode_Pred_Greater)
BRIK_CMP_TYPED_NAMES(ENode_Pred_Equal)

#undef BRIK_CMP_TYPED_NAMES

// Instantiated once, in the comparison source.
#define BRIK_CMP_EXTERN(Op)                                  \
    extern template class ENode_Pred_Cmp_Int<Op>;            \
    extern template class ENode_Pred_Cmp_Double<Op>;         \
    extern template class ENode_Pred_Cmp_Str<Op>;            \
    extern template class ENode_Pred_Cmp_DateTime<Op>;       \
    extern template class ENode_Pred_Cmp_Enum<Op>;           \
    extern template class ENode_Pred_Cmp_Array<Op>;

BRIK_CMP_EXTERN(ENode_Pred_Less)
BRIK_CMP_EXTERN(ENode_Pred_LessEqual)
BRIK_CMP_EXTERN(ENode_Pred_NotEqual)
BRIK_CMP_EXTERN(ENode_Pred_GreaterEqual)
BRIK_CMP_EXTERN(ENode_Pred_Greater)
BRIK_CMP_EXTERN(ENode_Pred_Equal)

#undef BRIK_CMP_EXTERN

// The three-way order of two array items (0 equal, 1 first greater, 2 first less, 4 incomparable)
// in the comparison type of their own types; a NULL-typed item takes the other's type.
i32 CompareArrayItems(REC_ID record, I_ENode* first, I_ENode* second);

}  // namespace brik
