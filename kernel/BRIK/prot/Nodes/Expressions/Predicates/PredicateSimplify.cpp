// Simplification of predicate trees: folding of decided operands, flattening of nested AND and OR,
// repeated IN items, BETWEEN with equal bounds, and range conditions on one column merged into one
// range. Only a TRUE or FALSE constant folds (UNKNOWN stays where it is), and a rule that would fold
// a test of a column to a constant does so only when the column cannot be NULL.
#include <cmath>
#include <optional>
#include <vector>

#include "Interfaces/I_Field.h"
#include "Nodes/Expressions/Constants/ENode_Numeric.h"
#include "Nodes/Expressions/Constants/MakeENodeFromValue.h"
#include "Nodes/Expressions/Fields/ENode_TypeField.h"
#include "Nodes/Expressions/Predicates/ComparisonFactory.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_Between.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_In.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_Like.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_Logic.h"
#include "Nodes/Expressions/Predicates/PredicateSimplify.h"
#include "Sets/Range.h"
#include "Values/I_Value.h"

namespace brik {

namespace {

smart_ptr<I_ENode> IntConst(i64 n) { return smart_ptr<I_ENode>(new ENode_Int(n)); }

bool IsConst(I_ENode* node) { return node && node->get_Level() == kConst; }

ENode_Field* BoundField(I_ENode* node) {
    ENode_Field* field = AsFieldNode(node);
    return field && field->get_Field() ? field : nullptr;
}

bool SameField(I_ENode* a, I_ENode* b) {
    ENode_Field* fa = BoundField(a);
    ENode_Field* fb = BoundField(b);
    return fa && fb && fa->get_Field() == fb->get_Field();
}

bool NotNullableField(I_ENode* node) {
    ENode_Field* field = BoundField(node);
    return field && !field->get_Field()->get_Nullable();
}

void SimplifyChildren(I_ENode& node) {
    const u32 count = node.get_ChildCount();
    for (u32 i = 1; i <= count; ++i) {
        I_ENode* child = node.get_Child(i);
        if (!child) continue;
        if (smart_ptr<I_ENode> replacement = child->Simplify()) node.put_Child(i, replacement);
    }
}

// a against b read in a result type: negative, 0 or positive; nothing when either is NULL or the
// type has no order here.
std::optional<int> CompareAs(i32 type, I_ENode* a, I_ENode* b) {
    switch (type) {
        case kExpr_INT: {
            const i64 x = a->get_LLong(0);
            if (a->get_IsNull()) return std::nullopt;
            const i64 y = b->get_LLong(0);
            if (b->get_IsNull()) return std::nullopt;
            return x < y ? -1 : x > y ? 1 : 0;
        }
        case kExpr_DOUBLE:
        case kExpr_MONEY: {
            const double x = a->get_Double(0);
            if (a->get_IsNull()) return std::nullopt;
            const double y = b->get_Double(0);
            if (b->get_IsNull() || std::isnan(x) || std::isnan(y)) return std::nullopt;
            return x < y ? -1 : x > y ? 1 : 0;
        }
        case kExpr_STRING: {
            const String x = a->get_String(0, -1);
            if (a->get_IsNull()) return std::nullopt;
            const String y = b->get_String(0, -1);
            if (b->get_IsNull()) return std::nullopt;
            return StringCompare(x, y, true);
        }
        default:
            return std::nullopt;
    }
}

// AND (isAnd) or OR: steps shared by both.
smart_ptr<I_ENode> SimplifyJunction(ENode_Pred& node, bool isAnd) {
    SimplifyChildren(node);
    const i32 absorbing = isAnd ? kTruth_False : kTruth_True;
    for (u32 i = 1; i <= node.get_ChildCount();) {
        I_ENode* child = node.get_Child(i);
        if (IsConst(child)) {
            const i32 truth = GetTruth(child, 0);
            if (truth == absorbing) return IntConst(isAnd ? 0 : 1);
            if (truth != kTruth_Unknown) {
                node.RemoveChildAt(i);
                continue;
            }
        }
        ++i;
    }
    if (node.get_ChildCount() == 0) return IntConst(isAnd ? 1 : 0);
    if (node.get_ChildCount() == 1) return smart_ptr<I_ENode>(node.get_Child(1));
    for (u32 i = 1; i <= node.get_ChildCount();) {
        I_ENode* child = node.get_Child(i);
        const bool nested = isAnd ? dynamic_cast<ENode_Pred_And*>(child) != nullptr
                                  : dynamic_cast<ENode_Pred_Or*>(child) != nullptr;
        if (!nested) {
            ++i;
            continue;
        }
        smart_ptr<I_ENode> inner(child);
        node.RemoveChildAt(i);
        for (u32 k = 1; k <= inner->get_ChildCount(); ++k) node.AddChild(smart_ptr<I_ENode>(inner->get_Child(k)));
    }
    return nullptr;
}

// A comparison of one column with a non-NULL constant, and its one range.
struct RangeTerm {
    ENode_Field* column = nullptr;
    smart_ptr<RangeArray> ranges;
};

RangeTerm RangeTermOf(I_ENode* node) {
    RangeTerm term;
    auto* comparison = dynamic_cast<ENode_Pred_CmpOp*>(node);
    if (!comparison) return term;
    const i32 kind = comparison->get_PredKind();
    if (kind < kPred_Less || kind > kPred_Equal) return term;
    ENode_Field* column = BoundField(comparison->get_Child(1));
    I_ENode* constant = comparison->get_Child(2);
    if (!column || !IsConst(constant)) return term;
    smart_ptr<I_Value> value = constant->get_Value();
    if (!value || value->get_IsNull()) return term;
    smart_ptr<RangeArray> ranges = comparison->get_Ranges();
    // <> is two ranges, which an AND of comparisons cannot say.
    if (!ranges || ranges->get_Count() != 1) return term;
    term.column = column;
    term.ranges = ranges;
    return term;
}

// The same column under the same alias and row, with bounds of one value type.
bool SameColumn(const RangeTerm& a, const RangeTerm& b) {
    if (!a.column || !b.column || a.column->get_Field() != b.column->get_Field()) return false;
    if (a.column->get_JoinPosition() != b.column->get_JoinPosition() || a.column->get_Mode() != b.column->get_Mode())
        return false;
    return (*a.ranges)[0]->get_Type() == (*b.ranges)[0]->get_Type();
}

smart_ptr<I_ENode> ColumnLike(ENode_Field& model) {
    smart_ptr<ENode_Field> node =
        CreateFieldNode(smart_ptr<ENode_Field_Desc>(model.get_FieldDesc()), model.get_Field(), model.get_Mode());
    node->put_JoinPosition(model.get_JoinPosition());
    node->put_TableName(model.get_TableName());
    return smart_ptr<I_ENode>(node.get());
}

smart_ptr<I_ENode> ConstantOf(const smart_ptr<I_Value const>& value) { return MakeConstENodeFromValue(value->Clone(true)); }

}  // namespace

// ---------------------------------------------------------------- range merging

void MakePredicatesFromRange(Range& range, ENode_Field& column, std::vector<smart_ptr<I_ENode>>& out) {
    if (range.get_IsEmpty()) return;
    const smart_ptr<I_Value const> lo = range.get_LeftValue();
    const smart_ptr<I_Value const> hi = range.get_RightValue();
    const bool loIn = range.get_IsLeftIncluded();
    const bool hiIn = range.get_IsRightIncluded();
    auto add = [&](u32 op, const smart_ptr<I_Value const>& value) {
        out.push_back(smart_ptr<I_ENode>(CreateComparisonPredicate(ColumnLike(column), ConstantOf(value), op, false).get()));
    };
    if (lo && hi && lo->Compare(*hi) != 0) {
        add(loIn ? kPred_GreaterEqual : kPred_Greater, lo);
        add(hiIn ? kPred_LessEqual : kPred_Less, hi);
    } else if (lo && hi) {
        if (loIn && hiIn) add(kPred_Equal, lo);
    } else if (lo) {
        add(loIn ? kPred_GreaterEqual : kPred_Greater, lo);
    } else if (hi) {
        add(hiIn ? kPred_LessEqual : kPred_Less, hi);
    }
}

void MakePredicatesFromRanges(RangeArray& ranges, ENode_Field& column, std::vector<smart_ptr<I_ENode>>& out) {
    for (Range* range : ranges)
        if (range) MakePredicatesFromRange(*range, column, out);
}

smart_ptr<I_ENode> MergeConjunctRanges(ENode_Pred_And& conjunction) {
    std::vector<smart_ptr<I_ENode>> collected;
    for (u32 i = 1; i <= conjunction.get_ChildCount();) {
        RangeTerm first = RangeTermOf(conjunction.get_Child(i));
        if (!first.column) {
            ++i;
            continue;
        }
        smart_ptr<I_ENode> keep(conjunction.get_Child(i));
        smart_ptr<RangeArray> merged = first.ranges;
        bool any = false;
        for (u32 j = i + 1; j <= conjunction.get_ChildCount();) {
            RangeTerm other = RangeTermOf(conjunction.get_Child(j));
            if (!SameColumn(first, other)) {
                ++j;
                continue;
            }
            smart_ptr<RangeArray> both = DoIntersection(merged, other.ranges);
            const bool empty = !both || both->get_IsEmpty() || (both->get_Count() == 1 && (*both)[0]->get_IsEmpty());
            if (empty) {
                if (!first.column->get_Field()->get_Nullable()) return IntConst(0);
                // A NULL column makes each UNKNOWN, not FALSE: both stay.
                ++j;
                continue;
            }
            merged = both;
            conjunction.RemoveChildAt(j);
            any = true;
        }
        if (!any) {
            ++i;
            continue;
        }
        conjunction.RemoveChildAt(i);
        MakePredicatesFromRanges(*merged, *first.column, collected);
    }
    for (const smart_ptr<I_ENode>& predicate : collected) conjunction.AddChild(predicate);
    return smart_ptr<I_ENode>(static_cast<I_ENode*>(&conjunction));
}

// ---------------------------------------------------------------- per class

smart_ptr<I_ENode> ENode_Pred_And::Simplify() {
    if (smart_ptr<I_ENode> replacement = SimplifyJunction(*this, true)) return replacement;
    return MergeConjunctRanges(*this);
}

smart_ptr<I_ENode> ENode_Pred_Or::Simplify() {
    if (smart_ptr<I_ENode> replacement = SimplifyJunction(*this, false)) return replacement;
    return smart_ptr<I_ENode>(static_cast<I_ENode*>(this));
}

smart_ptr<I_ENode> ENode_Pred_Expr::Simplify() {
    I_ENode* child = get_Child(1);
    return dynamic_cast<ENode_Pred*>(child) ? smart_ptr<I_ENode>(child) : nullptr;
}

smart_ptr<I_ENode> ENode_Pred_IsNull::Simplify() {
    if (NotNullableField(get_Child(1))) return IntConst(mIsNot ? 1 : 0);
    return nullptr;
}

smart_ptr<I_ENode> ENode_Pred_In::Simplify() {
    const i64 member = mIsNot ? 0 : 1;
    for (u32 i = 1; i <= get_ChildCount(); ++i) {
        I_ENode* item = get_Child(i);
        if (!item) continue;
        if (SameField(mLeft.get(), item)) {
            if (NotNullableField(item)) return IntConst(member);
            continue;
        }
        const i32 kind = item->get_Kind();
        if (kind > kNode_Field || kind < 0) continue;
        if (kind <= kNode_Func && IsConst(mLeft.get()) && IsConst(item)) {
            const std::optional<int> order = CompareAs(item->get_Type(), mLeft.get(), item);
            if (order && *order == 0) return IntConst(member);
        }
    }
    for (u32 r = 1; r <= get_ChildCount(); ++r) {
        I_ENode* kept = get_Child(r);
        if (!kept) continue;
        const i32 kind = kept->get_Kind();
        for (u32 p = r + 1; p <= get_ChildCount();) {
            I_ENode* later = get_Child(p);
            bool repeated = later && SameField(kept, later);
            if (!repeated && later && kind >= 0 && kind <= kNode_Func && IsConst(kept) && IsConst(later)) {
                const std::optional<int> order = CompareAs(kept->get_Type(), kept, later);
                repeated = order && *order == 0;
            }
            if (repeated) RemoveChildAt(p);
            else ++p;
        }
    }
    return nullptr;
}

smart_ptr<I_ENode> ENode_Pred_Between::Simplify() {
    const i64 outside = mIsNot ? 1 : 0;
    if (SameField(get_Child(1), get_Child(2)) && SameField(get_Child(1), get_Child(3)) && NotNullableField(get_Child(1)))
        return IntConst(mIsNot ? 0 : 1);
    SimplifyChildren(*this);
    I_ENode* value = get_Child(1);
    I_ENode* low = get_Child(2);
    I_ENode* high = get_Child(3);
    if (!value || !low || !high) return nullptr;
    const bool l1 = IsConst(value), l2 = IsConst(low), l3 = IsConst(high);
    const i32 type = value->get_Type();
    if (l1 && l2 && !l3) {
        const std::optional<int> order = CompareAs(type, low, value);
        if (order && *order > 0) return IntConst(outside);
    } else if (l1 && l3 && !l2) {
        const std::optional<int> order = CompareAs(type, value, high);
        if (order && *order > 0) return IntConst(outside);
    } else if (l2 && l3 && !l1) {
        const std::optional<int> order = CompareAs(type, low, high);
        if (order && *order == 0) {
            return smart_ptr<I_ENode>(CreateComparisonPredicate(smart_ptr<I_ENode>(value), smart_ptr<I_ENode>(low),
                                                                mIsNot ? kPred_NotEqual : kPred_Equal, false)
                                          .get());
        }
        // An empty range says nothing of a NULL value: only a NOT NULL column folds.
        if (order && *order > 0 && NotNullableField(value)) return IntConst(outside);
    }
    if (l1 && l2 && l3) {
        const i32 answer = get_Long(0);
        if (!get_IsNull()) return IntConst(answer);
    }
    return nullptr;
}

smart_ptr<I_ENode> ENode_Pred_Like::Simplify() {
    SimplifyChildren(*this);
    if (get_Level() != kConst) return nullptr;
    const i32 answer = get_Long(0);
    return get_IsNull() ? nullptr : IntConst(answer);
}

smart_ptr<I_ENode> ENode_Pred_RegEx::Simplify() {
    SimplifyChildren(*this);
    if (!IsConst(get_Child(1)) || !IsConst(get_Child(2))) return nullptr;
    const i32 answer = get_Long(0);
    return get_IsNull() ? nullptr : IntConst(answer);
}

}  // namespace brik
