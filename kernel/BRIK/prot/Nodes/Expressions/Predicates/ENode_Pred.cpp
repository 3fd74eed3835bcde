#include "Nodes/Expressions/Predicates/ENode_Pred.h"

#include <utility>

namespace brik {

ENode_Pred::ENode_Pred() { Describe("PREDICATE", "[arg1 [, ... , argN]]", 0, 0xFFFF); }

ENode_Pred::ENode_Pred(smart_ptr<I_ENode> child) : ENode_Func_Int(std::move(child)) {
    Describe("PREDICATE", "[arg1 [, ... , argN]]", 0, 0xFFFF);
}

ENode_Pred::ENode_Pred(smart_ptr<I_ENode> first, smart_ptr<I_ENode> second)
    : ENode_Func_Int(std::move(first), std::move(second)) {
    Describe("PREDICATE", "[arg1 [, ... , argN]]", 0, 0xFFFF);
}

ENode_Pred::ENode_Pred(smart_ptr<I_ENode> first, smart_ptr<I_ENode> second, smart_ptr<I_ENode> third)
    : ENode_Func_Int(std::move(first), std::move(second), std::move(third)) {
    Describe("PREDICATE", "[arg1 [, ... , argN]]", 0, 0xFFFF);
}

ENode_Pred::ENode_Pred(smart_ptr<FuncArgs> children) {
    Describe("PREDICATE", "[arg1 [, ... , argN]]", 0, 0xFFFF);
    SetArguments(std::move(children));
}

void ENode_Pred::Describe(const char* name, const char* argumentsText, u16 least, u16 greatest,
                          const char* helpText) {
    put_Name(String(name));
    put_DisplayName(name);
    put_ArgumentsText(String(argumentsText));
    put_ArgCountWord(ArgCountWord(least, greatest));
    put_HelpText(String(helpText));
    put_Category(kFuncCat_Predicates);
    mType = kExpr_INT;
}

smart_ptr<I_Node> ENode_Pred::Clone() const { return smart_ptr<I_Node>(new ENode_Pred(*this)); }

i64 ENode_Pred::get_LLong(REC_ID record) { return static_cast<i64>(get_Long(record)); }

smart_ptr<I_ENode> ENode_Pred::Simplify() { return nullptr; }

bool ENode_Pred::IsNullComparison() {
    auto isNullLiteral = [this](u32 position) {
        I_ENode* child = get_Child(position);
        return child && child->get_SpecialTag() == kTag_NullLiteral;
    };
    if (get_PredKind() == kPred_Equal) return isNullLiteral(1) != isNullLiteral(2);
    for (u32 i = 1; i <= mArgCount; ++i)
        if (isNullLiteral(i)) return true;
    return false;
}

i32 ENode_Pred::get_PredKind() { return kPred_Generic; }

void ENode_Pred::PrepareForPlan() {}

smart_ptr<I_Node> ENode_Pred::MakePlanNode(PlanContext*, smart_ptr<I_ENode>) { return nullptr; }

i32 GetTruth(I_ENode* predicate, REC_ID record) {
    const i32 value = predicate->get_Long(record);
    if (predicate->get_IsNull()) return kTruth_Unknown;
    return value != 0 ? kTruth_True : kTruth_False;
}

JoinIndex CombineJoinIndex(JoinIndex a, JoinIndex b) {
    if (a.kind == JoinIndex::Kind::NoTable) return b;
    if (b.kind == JoinIndex::Kind::NoTable) return a;
    if (a.kind == JoinIndex::Kind::SingleTable && b.kind == JoinIndex::Kind::SingleTable && a.index == b.index) return a;
    return {JoinIndex::Kind::MultiTable, 0};
}

}  // namespace brik
