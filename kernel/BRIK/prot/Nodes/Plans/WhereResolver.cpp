#include "Nodes/Plans/WhereResolver.h"

#include <unicode/uregex.h>

#include <vector>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Field.h"
#include "Interfaces/I_Table.h"
#include "Localization/I_Collator.h"
#include "Localization/I_Localizable.h"
#include "Interfaces/I_ENode.h"
#include "Nodes/Expressions/Explain/Node_Explain.h"
#include "Nodes/Expressions/Fields/ENode_Pointed_Field.h"
#include "Nodes/Expressions/Predicates/ENode_Pred.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_Between.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_In.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_Like.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_Primary.h"
#include "Nodes/Plans/PNode_Pred.h"
#include "Nodes/Plans/PNode_Scan.h"
#include "Structure/Fields/Field_Imp.h"
#include "Values/I_Value.h"
#include "Values/Value_Convert.h"

namespace brik {

namespace {

constexpr u32 kRecIDType = 28;

bool IsConst(I_ENode* node) { return node && node->get_Level() == kConst; }

bool IsNumeric(VALUE_CATEGORY c) { return c == vcInteger || c == vcUInteger || c == vcReal || c == vcMoney; }

bool IsTextField(I_Field* field) {
    smart_ptr<I_Value> value = field ? field->get_Value() : nullptr;
    return value && value->get_Category() == vcString;
}

// Whether the field's collation calls two texts that differ only in case equal.
bool CollationIgnoresCase(I_Field* field) {
    auto* localizable = dynamic_cast<I_Localizable*>(field);
    if (!localizable && field) localizable = QueryInterfaceAs<I_Localizable>(field->get_Table(), iid::I_Localizable);
    I_Collator* collator = localizable ? localizable->get_Collator() : nullptr;
    if (!collator) return false;
    i32 error = 0;
    return collator->Compare(u"a", 1, u"A", 1, error) == 0 && error <= 0;
}

// Whether the field's collation tells apart every two texts whose units differ (case and accents
// included): only then do its prefix, suffix and substring searches agree with exact comparisons.
bool CollationIsExact(I_Field* field) {
    auto* localizable = dynamic_cast<I_Localizable*>(field);
    if (!localizable && field) localizable = QueryInterfaceAs<I_Localizable>(field->get_Table(), iid::I_Localizable);
    I_Collator* collator = localizable ? localizable->get_Collator() : nullptr;
    if (!collator) return true;
    i32 error = 0;
    const bool caseApart = collator->Compare(u"a", 1, u"A", 1, error) != 0;
    const bool accentsApart = collator->Compare(u"e", 1, u"\u00E9", 1, error) != 0;
    return caseApart && accentsApart && error <= 0;
}

// A LIKE pattern the field answers by its prefix search ("abc%"): that search neither knows the
// escape character nor compares units exactly.
bool IsPrefixPattern(const String& pattern) {
    const i32 length = pattern.length();
    if (length <= 1) return false;
    for (i32 i = 0; i < length; ++i) {
        if (pattern.c_str()[i] == u'_') return false;
        if (pattern.c_str()[i] == u'%') return i == length - 1;
    }
    return false;
}

bool HasUnit(const String& text, u16 unit) {
    for (i32 i = 0; i < text.length(); ++i)
        if (static_cast<u16>(text.c_str()[i]) == unit) return true;
    return false;
}

// The prefix search through a string index misses records ("A%" finds no "Ab", "b%" no "bab"):
// prefix searches of an indexed field are scanned until the index answers them exactly.
bool PrefixSearchTrusted(I_Field* field) {
    auto* imp = dynamic_cast<Field_Imp*>(field);
    return imp && !imp->get_Indexed();
}

// A copy of the field's value object holding text, so a prefix or suffix has the field's own type.
smart_ptr<I_Value> FieldValueWithText(I_Field* field, const String& text) {
    smart_ptr<I_Value> value = field->get_Value()->Clone(false);
    value->put_String(text);
    return value;
}

}  // namespace

smart_ptr<I_Value> ToFieldType(I_Field* field, const I_Value* value) {
    if (!field || !value || value->get_IsNull()) return nullptr;
    smart_ptr<I_Value> own = field->get_Value();
    if (!own) return nullptr;
    const VALUE_CATEGORY fieldKind = own->get_Category();
    const VALUE_CATEGORY valueKind = value->get_Category();
    smart_ptr<I_Value> converted = own->Clone(false);
    // The conversion writes the content only.
    converted->put_IsNull(false);
    if (IsNumeric(fieldKind) && IsNumeric(valueKind)) {
        if (!ConvertValue(value, converted.get())) return nullptr;
        return converted->get_Double() == value->get_Double() ? converted : nullptr;
    }
    if (fieldKind == vcString && valueKind == vcString) {
        const String text = value->get_String(-1);
        converted->put_String(text);
        return converted->get_String(-1) == text ? converted : nullptr;
    }
    // Dates and times search only in their own type.
    const bool temporal = fieldKind == vcDate || fieldKind == vcTime || fieldKind == vcDateTime;
    if (temporal && value->get_Type() == own->get_Type()) return value->Clone(true);
    return nullptr;
}

smart_ptr<Range> RangeToFieldType(I_Field* field, const Range* range) {
    if (!range) return nullptr;
    smart_ptr<I_Value const> left = range->get_LeftValue();
    smart_ptr<I_Value const> right = range->get_RightValue();
    smart_ptr<I_Value> low = left ? ToFieldType(field, left.get()) : nullptr;
    smart_ptr<I_Value> high = right ? ToFieldType(field, right.get()) : nullptr;
    if ((left && !low) || (right && !high)) return nullptr;
    return smart_ptr<Range>(new Range(range->get_IsLeftIncluded(), smart_ptr<I_Value const>(low.get()),
                                      smart_ptr<I_Value const>(high.get()), range->get_IsRightIncluded()));
}

// ---------------------------------------------------------------- resolver

WhereResolver::WhereResolver(smart_ptr<I_Table> table, smart_ptr<I_ENode> where)
    : mTable(std::move(table)), mWhere(std::move(where)) {}

WhereResolver::~WhereResolver() {
    // The nodes point to the plan context: the plan goes before the condition and the table.
    mPlan.reset();
}

void WhereResolver::put_Where(smart_ptr<I_ENode> where) {
    mPlan.reset();
    mWhere = std::move(where);
}

smart_ptr<I_RowSet> WhereResolver::ResolveWhere(Node_Explain* explain, I_RowSet* selection) {
    smart_ptr<I_RowSet> result;
    smart_ptr<Node_Explain> step =
        StartStep(explain, String("Table"), explain && mTable ? mTable->get_Name() : String());
    if (!mPlan && mWhere) {
        mWhere->FindSingleField();
        std::unique_ptr<PlanContext> plan(new PlanContext());
        plan->mTable = mTable.get();
        PlanBuilder builder(mTable.get(), mWhere, plan.get());
        plan->mRoot = builder.BuildPlanNode(mWhere);
        mPlan = std::move(plan);
    }
    if (mPlan && mPlan->mRoot) {
        // The caller owns what it gets: never its own selection object.
        result = OwnResult(NullWhenEmpty(mPlan->mRoot->Find(selection, step.get())), selection);
    }
    FinishStep(step.get(), String("resolve WHERE statement"), result.get());
    return result;
}

// ---------------------------------------------------------------- builder

PlanBuilder::PlanBuilder(I_Table* table, smart_ptr<I_ENode> where, PlanContext* planContext)
    : mTable(table), mWhere(std::move(where)), mPlanContext(planContext) {}

smart_ptr<PNode> PlanBuilder::Scan(I_ENode* expression) {
    return smart_ptr<PNode>(new PNode_Scan(mPlanContext, smart_ptr<I_ENode>(expression), false));
}

smart_ptr<PNode> PlanBuilder::BuildPlanNode(smart_ptr<I_ENode> e) {
    if (!e) return smart_ptr<PNode>(new PNode_Select_None(mPlanContext));
    ENode_Pred* p = AsPredicate(e.get());
    if (p) p->PrepareForPlan();
    if (e->get_Level() == kConst) {
        // A constant condition: TRUE selects every record, FALSE and UNKNOWN none.
        const bool holds = e->get_Long(0) != 0 && !e->get_IsNull();
        if (holds) return smart_ptr<PNode>(new PNode_Select_All(mPlanContext));
        return smart_ptr<PNode>(new PNode_Select_None(mPlanContext));
    }
    // Any other expression as a condition is evaluated per record.
    if (!p) return Scan(e.get());
    if (IsIndirectTable(mTable)) return Scan(p);
    if (smart_ptr<I_Node> own = p->MakePlanNode(mPlanContext, e)) {
        if (auto* node = dynamic_cast<PNode*>(own.get())) return smart_ptr<PNode>(node);
    }
    switch (p->get_PredKind()) {
        case kPred_Less:
        case kPred_LessEqual:
        case kPred_GreaterEqual:
        case kPred_Greater: return BuildRangeNode(*p);
        case kPred_NotEqual: return BuildNotEqualNode(*p);
        case kPred_Equal: return BuildEqualNode(*p);
        case kPred_And: {
            smart_ptr<PNode_Pred_And> node(new PNode_Pred_And(mPlanContext));
            for (u32 i = 1; i <= p->get_ChildCount(); ++i) node->AddOperand(BuildPlanNode(smart_ptr<I_ENode>(p->get_Child(i))));
            return smart_ptr<PNode>(node.get());
        }
        case kPred_Or: return BuildOrNode(*p);
        case kPred_Not: return BuildNotNode(*p);
        case kPred_IsNull: return BuildIsNullNode(*p);
        case kPred_Between: return BuildBetweenNode(*p);
        case kPred_In: return BuildInNode(*p);
        case kPred_Like: return BuildLikeNode(*p, false);
        case kPred_ILike: return BuildLikeNode(*p, true);
        case kPred_RegEx: return BuildRegExNode(*p);
        default: break;
    }
    // The other kinds, and kinds this builder does not know, are scanned.
    return Scan(p);
}

smart_ptr<PNode> PlanBuilder::BuildNotNode(ENode_Pred& p) {
    smart_ptr<PNode> child = BuildPlanNode(smart_ptr<I_ENode>(p.get_Child(1)));
    // Exact complements only: a plain field search of this table (its field leaves NULLs out, as the
    // negated test does), IS [NOT] NULL and a list of record ids (never UNKNOWN) over the table.
    // Anything else may be UNKNOWN for some records, which NOT keeps UNKNOWN: the NOT is scanned.
    if (Field_Imp* field = FieldOfInvertibleNode(child.get())) {
        if (static_cast<I_Field*>(field)->get_Table() == mTable)
            return smart_ptr<PNode>(new PNode_Not(mPlanContext, child));
    } else if (dynamic_cast<PNode_Field_IsNull*>(child.get()) || dynamic_cast<PNode_RecIDField_In*>(child.get())) {
        return smart_ptr<PNode>(new PNode_Not(mPlanContext, child));
    }
    return Scan(&p);
}

// ---------------------------------------------------------------- OR

smart_ptr<PNode> PlanBuilder::BuildOrNode(ENode_Pred& p) {
    I_Field* f = p.get_SingleField();
    const u32 n = p.get_ChildCount();
    if (f) {
        smart_ptr<PlanValueList> values;
        smart_ptr<PlanRangeList> ranges;
        smart_ptr<PNode_Pred_Or> rest;
        for (u32 i = 1; i <= n; ++i) CollectOrOperand(p.get_Child(i), values, ranges, rest);
        smart_ptr<PNode> node = MakeValuesRangesNode(values, ranges, f, rest.get());
        if (rest) return smart_ptr<PNode>(rest.get());
        if (node) return node;
        return smart_ptr<PNode>(new PNode_Select_None(mPlanContext));
    }
    smart_ptr<PNode_Pred_Or> node(new PNode_Pred_Or(mPlanContext));
    // One flag per operand of this OR; a nested OR keeps flags of its own.
    std::vector<bool> done(n + 1u, false);
    for (u32 i = 1; i <= n; ++i) {
        if (done[i]) continue;
        I_Field* g = p.get_Child(i) ? p.get_Child(i)->get_SingleField() : nullptr;
        if (!g) {
            for (u32 j = 1; j <= n; ++j) {
                if (done[j] || (p.get_Child(j) && p.get_Child(j)->get_SingleField())) continue;
                node->AddOperand(BuildPlanNode(smart_ptr<I_ENode>(p.get_Child(j))));
                done[j] = true;
            }
            continue;
        }
        smart_ptr<PlanValueList> values;
        smart_ptr<PlanRangeList> ranges;
        for (u32 j = 1; j <= n; ++j) {
            if (done[j] || !p.get_Child(j) || p.get_Child(j)->get_SingleField() != g) continue;
            CollectOrOperand(p.get_Child(j), values, ranges, node);
            done[j] = true;
        }
        MakeValuesRangesNode(values, ranges, g, node.get());
    }
    return smart_ptr<PNode>(node.get());
}

void PlanBuilder::CollectOrOperand(I_ENode* c, smart_ptr<PlanValueList>& values, smart_ptr<PlanRangeList>& ranges,
                                   smart_ptr<PNode_Pred_Or>& rest) {
    ENode_Pred* p = AsPredicate(c);
    I_Field* field = c ? c->get_SingleField() : nullptr;
    bool merged = false;
    if (p && field && c->get_ChildCount() == 2 && c->get_Child(1)->get_Kind() == kNode_Field &&
        IsConst(c->get_Child(2)) && field->get_Table() == mTable) {
        const i32 kind = p->get_PredKind();
        // Only values the field search finds exactly as evaluation compares them.
        smart_ptr<I_Value> constant = c->get_Child(2)->get_Value();
        if (ToFieldType(field, constant.get())) {
            if (kind == kPred_Less || kind == kPred_LessEqual || kind == kPred_NotEqual || kind == kPred_GreaterEqual ||
                kind == kPred_Greater) {
                smart_ptr<RangeArray> r = p->get_Ranges();
                std::vector<smart_ptr<Range>> typed;
                for (u32 i = 0; r && i < r->get_Count(); ++i) typed.push_back(RangeToFieldType(field, (*r)[i]));
                bool all = r && !typed.empty();
                for (const smart_ptr<Range>& one : typed) all = all && one;
                if (all) {
                    if (!ranges) ranges = smart_ptr<PlanRangeList>(new PlanRangeList());
                    for (const smart_ptr<Range>& one : typed) ranges->AddItem(one.get());
                    merged = true;
                }
            } else if (kind == kPred_Equal) {
                if (smart_ptr<I_Value> v = ToFieldType(field, p->get_Value().get())) {
                    if (!values) values = smart_ptr<PlanValueList>(new PlanValueList());
                    values->AddItem(v.get());
                    merged = true;
                }
            }
        }
    }
    if (merged) return;
    if (!rest) rest = smart_ptr<PNode_Pred_Or>(new PNode_Pred_Or(mPlanContext));
    rest->AddOperand(BuildPlanNode(smart_ptr<I_ENode>(c)));
}

smart_ptr<PNode> PlanBuilder::MakeValuesRangesNode(smart_ptr<PlanValueList> values, smart_ptr<PlanRangeList> ranges,
                                                   I_Field* field, PNode_Pred_Or* rest) {
    const u32 nv = values ? values->get_Count() : 0;
    const u32 nr = ranges ? ranges->get_Count() : 0;
    if (nv == 0 && nr == 0) return nullptr;
    smart_ptr<I_Field> f(field);
    smart_ptr<PNode> node;
    if (nv == 0 && nr == 1) node = smart_ptr<PNode>(new PNode_Field_Range(mPlanContext, f, ranges->get_ItemAt(0)));
    else if (nv == 0) node = smart_ptr<PNode>(new PNode_Field_AR(mPlanContext, f, ranges));
    else if (nr == 0 && nv == 1) node = smart_ptr<PNode>(new PNode_Field_Value(mPlanContext, f, values->get_ItemAt(0)));
    else if (nr == 0) node = smart_ptr<PNode>(new PNode_Field_AV(mPlanContext, f, values));
    else node = smart_ptr<PNode>(new PNode_Field_AVR(mPlanContext, f, values, ranges));
    if (rest) rest->AddOperand(node);
    return node;
}

// ---------------------------------------------------------------- single-field rules

bool PlanBuilder::IsFieldOperand(I_ENode* operand) const {
    if (!operand) return false;
    if (operand->get_SpecialTag() == kTag_PointedField) return true;
    if (operand->get_Kind() != kNode_Field) return false;
    // A column of another table (an outer query's) is a value here, not a search.
    I_Field* field = operand->get_SingleField();
    return field && field->get_Table() == mTable;
}

smart_ptr<PNode> PlanBuilder::WrapPointedField(smart_ptr<PNode> node, I_Field* field, I_ENode* operand) {
    auto* pointed = dynamic_cast<ENode_Pointed_Field*>(operand);
    if (!pointed || operand->get_SpecialTag() != kTag_PointedField) return node;
    return smart_ptr<PNode>(new PNode_Field_Point(mPlanContext, smart_ptr<I_Field>(field), node,
                                                  smart_ptr<PlanLinkPath>(pointed->get_Path())));
}

smart_ptr<PNode> PlanBuilder::Negated(smart_ptr<PNode> node, bool isNot) {
    if (!isNot) return node;
    return smart_ptr<PNode>(new PNode_Not(mPlanContext, node));
}

smart_ptr<PNode> PlanBuilder::BuildEqualNode(ENode_Pred& p) {
    I_Field* field = p.get_SingleField();
    I_ENode* a = p.get_Child(1);
    I_ENode* b = p.get_Child(2);
    if (!field || !a || !IsConst(b)) return Scan(&p);
    smart_ptr<I_Value> value = b->get_Value();
    if (a->get_Kind() == kNode_Func && a->get_SpecialTag() != kTag_PointedField) {
        if (!IsTextField(field)) return Scan(&p);
        if (a->get_SpecialTag() == kTag_Left) return BuildEdgeNode(p, a, false);
        if (a->get_SpecialTag() == kTag_Right) return BuildEdgeNode(p, a, true);
        return Scan(&p);
    }
    smart_ptr<I_Value> typed = ToFieldType(field, value.get());
    if (!IsFieldOperand(a) || !typed) return Scan(&p);
    smart_ptr<PNode> node(new PNode_Field_Value(mPlanContext, smart_ptr<I_Field>(field), typed));
    return WrapPointedField(node, field, a);
}

smart_ptr<PNode> PlanBuilder::BuildRangeNode(ENode_Pred& p) {
    I_Field* field = p.get_SingleField();
    I_ENode* a = p.get_Child(1);
    I_ENode* b = p.get_Child(2);
    if (!field || !a || !IsConst(b)) return Scan(&p);
    if (a->get_Kind() == kNode_Func && a->get_SpecialTag() == kTag_Locate) {
        // LOCATE(t, f) > 0 is a substring test; every other bound is scanned.
        if (p.get_PredKind() == kPred_Greater) return BuildLocateNode(p, a, b);
        return Scan(&p);
    }
    if (!IsFieldOperand(a)) return Scan(&p);
    smart_ptr<I_Value> value = b->get_Value();
    if (!ToFieldType(field, value.get())) return Scan(&p);
    smart_ptr<RangeArray> ranges = p.get_Ranges();
    smart_ptr<Range> r = ranges && ranges->get_Count() > 0 ? RangeToFieldType(field, (*ranges)[0]) : nullptr;
    if (!r) return Scan(&p);
    smart_ptr<PNode> node(new PNode_Field_Range(mPlanContext, smart_ptr<I_Field>(field), r));
    return WrapPointedField(node, field, a);
}

smart_ptr<PNode> PlanBuilder::BuildNotEqualNode(ENode_Pred& p) {
    I_Field* field = p.get_SingleField();
    I_ENode* a = p.get_Child(1);
    I_ENode* b = p.get_Child(2);
    if (!field || !a || !IsConst(b)) return Scan(&p);
    if (a->get_Kind() == kNode_Func && a->get_SpecialTag() == kTag_Locate) return BuildLocateNode(p, a, b);
    if (!IsFieldOperand(a)) return Scan(&p);
    smart_ptr<I_Value> typed = ToFieldType(field, b->get_Value().get());
    if (!typed) return Scan(&p);
    smart_ptr<PNode> node(new PNode_Field_NotValue(mPlanContext, smart_ptr<I_Field>(field), typed));
    return WrapPointedField(node, field, a);
}

smart_ptr<PNode> PlanBuilder::BuildEdgeNode(ENode_Pred& p, I_ENode* function, bool right) {
    I_Field* field = p.get_SingleField();
    I_ENode* x = function->get_Child(1);
    I_ENode* n = function->get_Child(2);
    I_ENode* c = p.get_Child(2);
    if (function->get_ChildCount() != 2 || !IsFieldOperand(x) || !IsConst(n) || !CollationIsExact(field))
        return Scan(&p);
    smart_ptr<I_Value> count = n->get_Value();
    smart_ptr<I_Value> constant = c->get_Value();
    if (!count || count->get_IsNull() || !constant || constant->get_IsNull()) return Scan(&p);
    const i32 length = count->get_Long();
    const String text = constant->get_String(-1);
    // An empty or negative length gives the empty text for every value: scanned.
    if (length <= 0 || static_cast<double>(length) != count->get_Double()) return Scan(&p);
    // No prefix or suffix of length units is longer than that.
    if (text.length() > length) return smart_ptr<PNode>(new PNode_Select_None(mPlanContext));
    // A shorter text equals LEFT/RIGHT of a value shorter than length: only a scan knows.
    if (text.length() < length) return Scan(&p);
    if (!right && !PrefixSearchTrusted(field)) return Scan(&p);
    smart_ptr<I_Value> v = FieldValueWithText(field, text);
    if (!v || v->get_String(-1) != text) return Scan(&p);
    smart_ptr<I_Field> f(field);
    smart_ptr<PNode> node = right ? smart_ptr<PNode>(new PNode_Field_Right(mPlanContext, f, v))
                                  : smart_ptr<PNode>(new PNode_Field_Left(mPlanContext, f, v));
    return WrapPointedField(node, field, x);
}

smart_ptr<PNode> PlanBuilder::BuildLocateNode(ENode_Pred& p, I_ENode* locate, I_ENode* constant) {
    I_Field* field = p.get_SingleField();
    I_ENode* t = locate->get_Child(1);
    I_ENode* y = locate->get_Child(2);
    if (locate->get_ChildCount() != 2 || !IsFieldOperand(y) || !IsConst(t) || !IsTextField(field) ||
        !CollationIsExact(field))
        return Scan(&p);
    smart_ptr<I_Value> bound = constant->get_Value();
    if (!bound || bound->get_IsNull() || bound->get_Double() != 0.0) return Scan(&p);
    smart_ptr<I_Value> searched = t->get_Value();
    if (!searched || searched->get_IsNull()) return Scan(&p);
    const String text = searched->get_String(-1);
    if (text.isEmpty()) return Scan(&p);
    smart_ptr<I_Value> v = FieldValueWithText(field, text);
    if (!v || v->get_String(-1) != text) return Scan(&p);
    smart_ptr<PNode> node(new PNode_Field_Contains(mPlanContext, smart_ptr<I_Field>(field), v));
    return WrapPointedField(node, field, y);
}

smart_ptr<PNode> PlanBuilder::BuildBetweenNode(ENode_Pred& p) {
    I_Field* field = p.get_SingleField();
    I_ENode* a = p.get_Child(1);
    I_ENode* lo = p.get_Child(2);
    I_ENode* hi = p.get_Child(3);
    if (!field || !IsFieldOperand(a) || !IsConst(lo) || !IsConst(hi)) return Scan(&p);
    smart_ptr<I_Value> low = ToFieldType(field, lo->get_Value().get());
    smart_ptr<I_Value> high = ToFieldType(field, hi->get_Value().get());
    if (!low || !high) return Scan(&p);
    smart_ptr<Range> r(new Range(true, smart_ptr<I_Value const>(low.get()), smart_ptr<I_Value const>(high.get()), true));
    auto* between = dynamic_cast<ENode_Pred_Between*>(&p);
    smart_ptr<PNode> node(new PNode_Field_Range(mPlanContext, smart_ptr<I_Field>(field), r));
    return WrapPointedField(Negated(node, between && between->get_IsNot()), field, a);
}

smart_ptr<PNode> PlanBuilder::BuildIsNullNode(ENode_Pred& p) {
    I_Field* field = p.get_SingleField();
    I_ENode* a = p.get_Child(1);
    auto* test = dynamic_cast<ENode_Pred_IsNull*>(&p);
    if (!field || !test || !IsFieldOperand(a)) return Scan(&p);
    // Through links a record reaching no record reads NULL, which no search of the last table finds.
    if (a->get_SpecialTag() == kTag_PointedField && !test->get_IsNot()) return Scan(&p);
    smart_ptr<PNode> node(new PNode_Field_IsNull(mPlanContext, smart_ptr<I_Field>(field), test->get_IsNot()));
    return WrapPointedField(node, field, a);
}

smart_ptr<PNode> PlanBuilder::BuildInNode(ENode_Pred& p) {
    I_Field* field = p.get_SingleField();
    auto* in = dynamic_cast<ENode_Pred_In*>(&p);
    I_ENode* a = in ? in->get_Left() : nullptr;
    if (!field || !IsFieldOperand(a)) return Scan(&p);
    smart_ptr<PlanValueList> values(new PlanValueList(10));
    for (u32 i = 1; i <= p.get_ChildCount(); ++i) {
        I_ENode* item = p.get_Child(i);
        if (!IsConst(item)) return Scan(&p);
        // A NULL item makes the test UNKNOWN where no item matches: only a scan says so.
        smart_ptr<I_Value> v = ToFieldType(field, item->get_Value().get());
        if (!v) return Scan(&p);
        values->AddItem(v.get());
    }
    smart_ptr<PNode> node;
    if (field->get_Type() == kRecIDType)
        node = smart_ptr<PNode>(new PNode_RecIDField_In(mPlanContext, smart_ptr<I_Field>(field), values, in->get_IsNot()));
    else
        node = Negated(smart_ptr<PNode>(new PNode_Field_AV(mPlanContext, smart_ptr<I_Field>(field), values)),
                       in->get_IsNot());
    return WrapPointedField(node, field, a);
}

smart_ptr<PNode> PlanBuilder::BuildLikeNode(ENode_Pred& p, bool caseInsensitive) {
    I_Field* field = p.get_SingleField();
    I_ENode* a = p.get_Child(1);
    I_ENode* pattern = p.get_Child(2);
    auto* like = dynamic_cast<ENode_Pred_Like*>(&p);
    if (!field || !like || !IsFieldOperand(a) || !IsConst(pattern) || !IsTextField(field)) return Scan(&p);
    smart_ptr<I_Value> pat = pattern->get_Value();
    if (!pat || pat->get_IsNull()) return Scan(&p);
    // ILIKE ignores case; a field whose collation does not cannot search for it.
    if (caseInsensitive && !CollationIgnoresCase(field)) return Scan(&p);
    // As evaluation reads it: no escape text or a NULL one is the backslash, an empty one none.
    u16 escape = u'\\';
    if (p.get_ChildCount() >= 3 && p.get_Child(3) && p.get_Child(3)->get_Kind() != kNode_General) {
        I_ENode* e = p.get_Child(3);
        if (!IsConst(e)) return Scan(&p);
        const String text = e->get_String(0, -1);
        if (!e->get_IsNull()) escape = text.isEmpty() ? u16(0) : static_cast<u16>(text.c_str()[0]);
    }
    const String patternText = pat->get_String(-1);
    if (IsPrefixPattern(patternText)) {
        if (escape != 0 && HasUnit(patternText, escape)) return Scan(&p);
        if (!caseInsensitive && !CollationIsExact(field)) return Scan(&p);
        if (!PrefixSearchTrusted(field)) return Scan(&p);
    }
    smart_ptr<I_Field> f(field);
    smart_ptr<PNode> node = caseInsensitive ? smart_ptr<PNode>(new PNode_Field_ILike(mPlanContext, f, pat, escape))
                                            : smart_ptr<PNode>(new PNode_Field_Like(mPlanContext, f, pat, escape));
    return WrapPointedField(Negated(node, like->get_IsNot()), field, a);
}

smart_ptr<PNode> PlanBuilder::BuildRegExNode(ENode_Pred& p) {
    I_Field* field = p.get_SingleField();
    I_ENode* a = p.get_Child(1);
    I_ENode* pattern = p.get_Child(2);
    auto* regex = dynamic_cast<ENode_Pred_RegEx*>(&p);
    if (!field || !regex || !IsFieldOperand(a) || !IsConst(pattern) || !IsTextField(field)) return Scan(&p);
    smart_ptr<I_Value> pat = pattern->get_Value();
    if (!pat || pat->get_IsNull()) return Scan(&p);
    // An invalid expression is the error evaluation raises, not an empty result.
    const String text = pat->get_String(-1);
    UErrorCode status = U_ZERO_ERROR;
    URegularExpression* compiled = uregex_open(reinterpret_cast<const UChar*>(text.c_str() ? text.c_str() : u""),
                                               text.length(), 0, nullptr, &status);
    if (compiled) uregex_close(compiled);
    if (U_FAILURE(status)) throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, u"REGEX", text.c_str() ? text.c_str() : u"");
    smart_ptr<PNode> node(new PNode_Field_RegEx(mPlanContext, smart_ptr<I_Field>(field), pat));
    return WrapPointedField(Negated(node, regex->get_IsNot()), field, a);
}

}  // namespace brik
