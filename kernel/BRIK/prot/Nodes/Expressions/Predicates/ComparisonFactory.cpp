#include "Nodes/Expressions/Predicates/ComparisonFactory.h"

#include <new>

#include "Base/InterfaceIds.h"
#include "Base/Invariant.h"
#include "Exceptions/Exceptions.h"
#include "Nodes/Expressions/Environment/Environment.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_Comparison.h"

namespace brik {

namespace {

constexpr i32 N = kExpr_NULL;
constexpr i32 I = kExpr_INT;
constexpr i32 D = kExpr_DOUBLE;
constexpr i32 S = kExpr_STRING;
constexpr i32 T = kExpr_DATETIME;
constexpr i32 E = kExpr_ENUM;
constexpr i32 M = kExpr_MONEY;
constexpr i32 A = kExpr_ARRAY;
constexpr i32 kTypeCount = 12;

// Rows: the left type; columns: the right type (NULL, INT, DOUBLE, STRING, DATETIME, DATE, TIME,
// POINTER, ENUM, MONEY, ARRAY, VARIANT). Symmetric.
constexpr i32 kComparisonTypes[kTypeCount][kTypeCount] = {
    /* NULL     */ {N, N, N, N, N, N, N, N, N, N, N, N},
    /* INT      */ {N, I, D, D, I, I, I, N, I, M, N, N},
    /* DOUBLE   */ {N, D, D, D, I, I, I, N, D, M, N, N},
    /* STRING   */ {N, D, D, S, T, T, T, N, E, M, N, N},
    /* DATETIME */ {N, I, I, T, I, T, T, N, N, I, N, N},
    /* DATE     */ {N, I, I, T, T, I, T, N, N, I, N, N},
    /* TIME     */ {N, I, I, T, T, T, I, N, N, I, N, N},
    /* POINTER  */ {N, N, N, N, N, N, N, N, N, N, N, N},
    /* ENUM     */ {N, I, D, E, N, N, N, N, I, M, N, N},
    /* MONEY    */ {N, M, M, M, I, I, I, N, M, M, N, N},
    /* ARRAY    */ {N, N, N, N, N, N, N, N, N, N, A, N},
    /* VARIANT  */ {N, N, N, N, N, N, N, N, N, N, N, N},
};

template <class Op>
ENode_Pred* MakeTyped(i32 type, smart_ptr<I_ENode> left, smart_ptr<I_ENode> right, I_Collator* collator) {
    switch (type) {
        case kExpr_INT: return new ENode_Pred_Cmp_Int<Op>(std::move(left), std::move(right));
        case kExpr_DOUBLE:
        case kExpr_MONEY: return new ENode_Pred_Cmp_Double<Op>(std::move(left), std::move(right));
        case kExpr_STRING: {
            auto* node = new ENode_Pred_Cmp_Str<Op>(std::move(left), std::move(right));
            if (collator) node->TakeCollator(collator);
            return node;
        }
        case kExpr_DATETIME: return new ENode_Pred_Cmp_DateTime<Op>(std::move(left), std::move(right));
        case kExpr_ENUM: {
            // The left operand's type first: it is the one a field usually supplies.
            smart_ptr<I_Unknown> bound = left->get_BoundObject();
            if (!bound) bound = right->get_BoundObject();
            smart_ptr<I_Type_Enumerated> enumType =
                QueryInterfacePtr<I_Type_Enumerated>(bound, iid::I_Type_Enumerated);
            auto* node = new ENode_Pred_Cmp_Enum<Op>(std::move(left), std::move(right), std::move(enumType));
            if (collator) node->TakeCollator(collator);
            return node;
        }
        case kExpr_ARRAY: return new ENode_Pred_Cmp_Array<Op>(std::move(left), std::move(right));
        default: return nullptr;
    }
}

smart_ptr<ENode_Pred> Build(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right, u32 op, bool nullIfUntyped,
                            I_Collator* collator);

}  // namespace

i32 GetComparisonType(i32 leftType, i32 rightType) {
    if (leftType < 0 || leftType >= kTypeCount || rightType < 0 || rightType >= kTypeCount) return kExpr_NULL;
    return kComparisonTypes[leftType][rightType];
}

smart_ptr<ENode_Pred> CreateComparisonPredicate(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right, u32 op,
                                                bool nullIfUntyped) {
    return Build(std::move(left), std::move(right), op, nullIfUntyped, nullptr);
}

namespace {

// The factory; a typed comparison of texts that finds no collator in its operands takes collator.
smart_ptr<ENode_Pred> Build(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right, u32 op, bool nullIfUntyped,
                            I_Collator* collator) {
    const i32 type =
        left && right ? GetComparisonType(left->get_Type(), right->get_Type()) : static_cast<i32>(kExpr_NULL);
    if (type == kExpr_NULL) {
        if (nullIfUntyped) return nullptr;
        return smart_ptr<ENode_Pred>(new ENode_Pred_CmpOp_Desc(std::move(left), std::move(right), op));
    }
    ENode_Pred* node = nullptr;
    switch (op) {
        case kPred_Less: node = MakeTyped<ENode_Pred_Less>(type, std::move(left), std::move(right), collator); break;
        case kPred_LessEqual: node = MakeTyped<ENode_Pred_LessEqual>(type, std::move(left), std::move(right), collator); break;
        case kPred_NotEqual: node = MakeTyped<ENode_Pred_NotEqual>(type, std::move(left), std::move(right), collator); break;
        case kPred_GreaterEqual:
            node = MakeTyped<ENode_Pred_GreaterEqual>(type, std::move(left), std::move(right), collator);
            break;
        case kPred_Greater: node = MakeTyped<ENode_Pred_Greater>(type, std::move(left), std::move(right), collator); break;
        case kPred_Equal: node = MakeTyped<ENode_Pred_Equal>(type, std::move(left), std::move(right), collator); break;
        case kPred_StarEqual: node = new ENode_Pred_StarEqual(std::move(left), std::move(right)); break;
        case kPred_EqualStar: node = new ENode_Pred_EqualStar(std::move(left), std::move(right)); break;
        case kPred_StarEqualStar: node = new ENode_Pred_StarEqualStar(std::move(left), std::move(right)); break;
        default: node = new ENode_Pred(); break;
    }
    ZINVARIANT(node != nullptr, "9: every comparison type of the table has a typed class");
    return smart_ptr<ENode_Pred>(node);
}

}  // namespace

// ---------------------------------------------------------------- outer-join markers

#define BRIK_CMP_MARKER_DEFINE(Name, Sign)                                                        \
    Name::Name(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right)                                 \
        : ENode_Pred_CmpOp(std::move(left), std::move(right)) {                                   \
        Describe(Sign, "arg1, arg2", 2, 2);                                                       \
    }                                                                                             \
    smart_ptr<I_Node> Name::Clone() const { return smart_ptr<I_Node>(new Name(*this)); }          \
    i32 Name::get_Long(REC_ID) { return 0; }

BRIK_CMP_MARKER_DEFINE(ENode_Pred_StarEqual, "*=")
BRIK_CMP_MARKER_DEFINE(ENode_Pred_EqualStar, "=*")
BRIK_CMP_MARKER_DEFINE(ENode_Pred_StarEqualStar, "*=*")

#undef BRIK_CMP_MARKER_DEFINE

// ---------------------------------------------------------------- deferred comparison

ENode_Pred_CmpOp_Desc::ENode_Pred_CmpOp_Desc(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right, u32 op)
    : ENode_Pred_CmpOp(std::move(left), std::move(right)), mOperator(op) {
    Describe("CmpOp_Desc", "arg1, arg2, arg3", 3, 3);
}

smart_ptr<I_Node> ENode_Pred_CmpOp_Desc::Clone() const {
    return smart_ptr<I_Node>(new ENode_Pred_CmpOp_Desc(*this));
}

smart_ptr<ENode_Pred> ENode_Pred_CmpOp_Desc::Typed() {
    mIsNull = true;
    if (mArgCount < 2) return nullptr;
    return CreateComparisonPredicate(mArgs[0], mArgs[1], mOperator, true);
}

i32 ENode_Pred_CmpOp_Desc::get_Long(REC_ID record) {
    smart_ptr<ENode_Pred> typed = Typed();
    if (!typed) return 0;
    const i32 value = typed->get_Long(record);
    mIsNull = typed->get_IsNull();
    return value;
}

i64 ENode_Pred_CmpOp_Desc::get_LLong(REC_ID record) {
    smart_ptr<ENode_Pred> typed = Typed();
    if (!typed) return 0;
    const i64 value = typed->get_LLong(record);
    mIsNull = typed->get_IsNull();
    return value;
}

double ENode_Pred_CmpOp_Desc::get_Double(REC_ID record) {
    smart_ptr<ENode_Pred> typed = Typed();
    if (!typed) return 0.0;
    const double value = typed->get_Double(record);
    mIsNull = typed->get_IsNull();
    return value;
}

char16_t* ENode_Pred_CmpOp_Desc::get_String(REC_ID record, char16_t* buffer, u32 maxChars) {
    smart_ptr<ENode_Pred> typed = Typed();
    if (!typed) {
        if (buffer) buffer[0] = 0;
        return nullptr;
    }
    char16_t* end = typed->get_String(record, buffer, maxChars);
    mIsNull = typed->get_IsNull();
    return end;
}

smart_ptr<I_ENode> ENode_Pred_CmpOp_Desc::Preprocess_alg(Environment& env) {
    if (IsNullComparison()) throw xWarning(ERR_WARNING_NULL_COMPARE);
    for (u16 i = 0; i < mArgCount && i < 2; ++i) {
        if (!mArgs[i]) continue;
        if (smart_ptr<I_ENode> replacement = mArgs[i]->Preprocess(env)) mArgs[i] = replacement;
    }
    // The replacement is not prepared again: it takes the collator preparation would give it.
    return Build(mArgCount > 0 ? mArgs[0] : nullptr, mArgCount > 1 ? mArgs[1] : nullptr, mOperator, false,
                 env.mCollator);
}

}  // namespace brik
