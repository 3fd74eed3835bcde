#include "Nodes/Functions/ENode_Func_Case.h"

#include <algorithm>
#include <string>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Field.h"
#include "Sets/I_Set.h"
#include "Values/I_Value.h"
#include "Nodes/Expressions/Registries/NodeRegistry.h"
#include "Nodes/Functions/ENode_Func_Conditional.h"
#include "Nodes/Functions/ENode_Func_String.h"

namespace brik {

namespace {

constexpr u32 kFirstCaseRoom = 10;

// The argument array of an item replaced in place.
template <class Item>
void Replace(ArrayOfSmartPtrs<smart_ptr<Item>>& array, u32 index, Item* item) {
    array.RemoveItemAt(index);
    array.InsertItem(index, item);
}

// Each when part with its then part, in order, then the else part; stops once visit answers false.
template <class WhenItems>
void VisitPairs(WhenItems* whenItems, ENodeItems* thenItems, I_ENode* elseNode,
                const std::function<bool(I_ENode*)>& visit) {
    const u32 whens = whenItems ? whenItems->get_Count() : 0;
    const u32 thens = thenItems ? thenItems->get_Count() : 0;
    for (u32 i = 0; i < std::max(whens, thens); ++i) {
        I_ENode* when = i < whens ? (*whenItems)[i] : nullptr;
        I_ENode* then = i < thens ? (*thenItems)[i] : nullptr;
        if (when && !visit(when)) return;
        if (then && !visit(then)) return;
    }
    if (elseNode) visit(elseNode);
}

// Both read (when first); equal when neither is NULL and the readings compare equal.
template <class Read, class Equal>
bool SameReading(I_ENode* when, I_ENode* switchNode, Read read, Equal equal) {
    const auto a = read(when);
    const bool aNull = when->get_IsNull();
    const auto b = read(switchNode);
    return !aNull && !switchNode->get_IsNull() && equal(a, b);
}

}  // namespace

void CloneENodeArray(const smart_ptr<ENodeItems>& source, smart_ptr<ENodeItems>& target) {
    if (!source) return;
    NodeCloneRun run;
    NodeRegistry* registry = GetNodeCloneRegistries()->get_General();
    if (auto* copy = registry->FindAs<ENodeItems>(source.get())) {
        target = smart_ptr<ENodeItems>(copy);
        return;
    }
    target = smart_ptr<ENodeItems>(new ENodeItems(std::max(source->get_Count(), kFirstCaseRoom)));
    registry->Register(source.get(), target.get());
    for (u32 i = 0; i < source->get_Count(); ++i) {
        I_ENode* item = (*source)[i];
        target->AddItem(item ? CloneShared<I_ENode>(item).get() : nullptr);
    }
}

// ---- the shared part

ENode_Func_Case::ENode_Func_Case(smart_ptr<ENodeItems> thenArray, smart_ptr<I_ENode> elseNode)
    : mThen(std::move(thenArray)), mElse(std::move(elseNode)) {}

ENode_Func_Case::ENode_Func_Case(const ENode_Func_Case& other) : I_Unknown(), ENode_Func(other) {
    NodeCloneRun run;
    CloneENodeArray(other.mThen, mThen);
    mElse = CloneShared<I_ENode>(other.mElse.get());
}

void ENode_Func_Case::CheckPairs(u32 whenCount) const {
    const u32 thenCount = mThen ? mThen->get_Count() : 0;
    if (whenCount != thenCount)
        throw xMethodError(ERR_METHOD_PARAMS_TOO_FEW, mDisplayName, std::string("when clauses MUST BE equal to then clauses"));
    if (whenCount == 0) throw xMethodError(ERR_METHOD_BAD_EXPRESSION, mDisplayName);
}

void ENode_Func_Case::BindResult(smart_ptr<I_ENode>& result, u32 position, Environment& env) {
    const i32 kind = BindArgument(result, env);
    if (kind == kExpr_NULL) return;
    if (mType == kExpr_NULL) {
        mType = kind;
        return;
    }
    if (kind != mType) throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, mDisplayName, position ? std::to_string(position) : std::string("Else"));
}

void ENode_Func_Case::BindThen(u32 index, Environment& env) {
    smart_ptr<I_ENode> then((*mThen)[index]);
    BindResult(then, index + 1, env);
    if (then.get() != (*mThen)[index]) Replace(*mThen, index, then.get());
}

i32 ENode_Func_Case::get_Level() {
    i32 level = kConst;
    VisitParts([&level](I_ENode* part) {
        level = std::min(level, part->get_Level());
        return true;
    });
    return level;
}

bool ENode_Func_Case::get_UsesFields() {
    bool found = false;
    VisitParts([&found](I_ENode* part) { return !(found = part->get_UsesFields()); });
    return found;
}

bool ENode_Func_Case::get_HasAggregate() {
    bool found = false;
    VisitParts([&found](I_ENode* part) { return !(found = part->get_HasAggregate()); });
    return found;
}

bool ENode_Func_Case::get_HasWindowFunction() {
    bool found = false;
    VisitParts([&found](I_ENode* part) { return !(found = part->get_HasWindowFunction()); });
    return found;
}

JoinIndex ENode_Func_Case::get_JoinIndex() {
    JoinIndex taken{JoinIndex::Kind::NoTable, 0};
    bool haveTaken = false;
    bool several = false;
    VisitParts([&](I_ENode* part) {
        if (part->get_Level() == kConst) return true;
        const JoinIndex mine = part->get_JoinIndex();
        if (mine.kind == JoinIndex::Kind::MultiTable || (haveTaken && !(mine == taken))) {
            several = true;
            return false;
        }
        taken = mine;
        haveTaken = true;
        return true;
    });
    if (several) return {JoinIndex::Kind::MultiTable, 0};
    return taken;
}

void ENode_Func_Case::put_ReadMode(bool mode) {
    VisitParts([mode](I_ENode* part) {
        part->put_ReadMode(mode);
        return true;
    });
}

void ENode_Func_Case::put_ValueLoaded(bool loaded) {
    VisitParts([loaded](I_ENode* part) {
        part->put_ValueLoaded(loaded);
        return true;
    });
}

void ENode_Func_Case::put_CurrentRecords(const REC_ID* records) {
    VisitParts([records](I_ENode* part) {
        part->put_CurrentRecords(records);
        return true;
    });
}

void ENode_Func_Case::EvaluateGroup(u32 first, u32 second) {
    VisitParts([=](I_ENode* part) {
        part->EvaluateGroup(first, second);
        return true;
    });
}

void ENode_Func_Case::put_GroupSet(smart_ptr<I_Set> set) {
    VisitParts([&set](I_ENode* part) {
        part->put_GroupSet(set);
        return true;
    });
}

void ENode_Func_Case::put_SecondGroupSet(smart_ptr<I_Set> set) {
    VisitParts([&set](I_ENode* part) {
        part->put_SecondGroupSet(set);
        return true;
    });
}

void ENode_Func_Case::put_GroupValueAndSet(smart_ptr<I_Value> value, smart_ptr<I_Set> set) {
    VisitParts([&](I_ENode* part) {
        part->put_GroupValueAndSet(value, set);
        return true;
    });
}

void ENode_Func_Case::put_SecondGroupValueAndSet(smart_ptr<I_Value> value, smart_ptr<I_Set> set) {
    VisitParts([&](I_ENode* part) {
        part->put_SecondGroupValueAndSet(value, set);
        return true;
    });
}

bool ENode_Func_Case::get_IsDirty() {
    bool found = false;
    VisitParts([&found](I_ENode* part) { return !(found = part->get_IsDirty()); });
    return found;
}

bool ENode_Func_Case::UsesField(smart_ptr<I_Field> field) {
    bool found = false;
    VisitParts([&](I_ENode* part) { return !(found = part->UsesField(field)); });
    return found;
}

I_Field* ENode_Func_Case::FindSingleField() {
    // The one field every part that is not constant reads; null when they differ.
    bool first = true;
    mField = nullptr;
    VisitParts([&](I_ENode* part) {
        if (part->get_Level() == kConst) return true;
        I_Field* field = part->FindSingleField();
        if (first) {
            mField = field;
            first = false;
            return true;
        }
        if (field != mField) {
            mField = nullptr;
            return false;
        }
        return true;
    });
    return mField;
}

void ENode_Func_Case::CollectSequences(smart_ptr<SequenceArray>& sequences) {
    VisitParts([&sequences](I_ENode* part) {
        part->CollectSequences(sequences);
        return true;
    });
}

void ENode_Func_Case::RestoreField() {
    VisitParts([](I_ENode* part) {
        part->RestoreField();
        return true;
    });
}

bool ENode_Func_Case::AreFieldsIn(smart_ptr<FieldArray> fields) {
    bool all = true;
    VisitParts([&](I_ENode* part) { return all = part->AreFieldsIn(fields); });
    return all;
}

void ENode_Func_Case::CollectFields(smart_ptr<FieldArray> fields) {
    VisitParts([&fields](I_ENode* part) {
        part->CollectFields(fields);
        return true;
    });
}

String ENode_Func_Case::get_Description(i32 level) {
    String text;
    VisitParts([&](I_ENode* part) {
        text = part->get_Description(level);
        return text.isEmpty();
    });
    return text;
}

#define BRIK_CASE_READ(Type, Call, NullValue)     \
    I_ENode* branch = Choose(record);             \
    if (!branch) {                                \
        mIsNull = true;                           \
        return NullValue;                         \
    }                                             \
    Type value = branch->Call;                    \
    mIsNull = branch->get_IsNull();               \
    return value;

i32 ENode_Func_Case::get_Long(REC_ID record) { BRIK_CASE_READ(i32, get_Long(record), 0) }
i64 ENode_Func_Case::get_LLong(REC_ID record) { BRIK_CASE_READ(i64, get_LLong(record), 0) }
double ENode_Func_Case::get_Double(REC_ID record) { BRIK_CASE_READ(double, get_Double(record), 0.0) }
char16_t* ENode_Func_Case::get_String(REC_ID record, char16_t* buffer, u32 maxChars) {
    BRIK_CASE_READ(char16_t*, get_String(record, buffer, maxChars), nullptr)
}
String ENode_Func_Case::get_String(REC_ID record, i32 maxChars) {
    BRIK_CASE_READ(String, get_String(record, maxChars), String())
}

#undef BRIK_CASE_READ

void ENode_Func_Case::CalcLengthClass() {
    mLengthClass = IsTextClass(mElse.get()) ? kLength_Variable : kLength_Fixed;
    if (!mThen) return;
    for (I_ENode* then : *mThen)
        if (IsTextClass(then)) mLengthClass = kLength_Variable;
}

u32 ENode_Func_Case::CalcStringLength(REC_ID record) {
    u32 most = mElse ? mElse->get_StringLength(record) : 0;
    if (mThen) {
        for (I_ENode* then : *mThen)
            if (then) most = std::max(most, then->get_StringLength(record));
    }
    return most;
}

void ENode_Func_Case::DumpLabel(I_OStream& out, const char* label) const { PutIndentedLine(out, label); }

void ENode_Func_Case::DumpPart(I_OStream& out, I_ENode* part) const {
    if (auto* node = part ? QueryInterfaceAs<I_Node>(part, iid::I_Node) : nullptr) node->Dump(out);
}

void ENode_Func_Case::DumpThenAndElse(I_OStream& out) const {
    DumpLabel(out, "Then_Array");
    DumpENodeArray(out, mThen.get());
    out.IndentLeft();
    DumpLabel(out, "Else");
    DumpPart(out, mElse.get());
}

// ---- simple CASE

ENode_Func_SimpleCase::ENode_Func_SimpleCase(smart_ptr<I_ENode> switchNode, smart_ptr<ENodeItems> whenArray,
                                             smart_ptr<ENodeItems> thenArray, smart_ptr<I_ENode> elseNode)
    : ENode_Func_Case(std::move(thenArray), std::move(elseNode)), mSwitch(std::move(switchNode)),
      mWhen(std::move(whenArray)) {
    Describe(*this, "SimpleCase", ArgCountWord(3, 0xFFFF),
             "CASE value \n\tWHEN [compare-value]  THEN result \n\t[WHEN [compare-value] THEN result ...] \n\t[ELSE "
             "result] \nEND ",
             "Returns the result where value=compare-value. If there was no matching result value, the result after "
             "ELSE is returned, or NULL if there is no ELSE part.",
             kFuncCat_FlowControl);
}

ENode_Func_SimpleCase::ENode_Func_SimpleCase(const ENode_Func_SimpleCase& other) : I_Unknown(), ENode_Func_Case(other) {
    NodeCloneRun run;
    mSwitch = CloneShared<I_ENode>(other.mSwitch.get());
    CloneENodeArray(other.mWhen, mWhen);
}

void ENode_Func_SimpleCase::VisitParts(const std::function<bool(I_ENode*)>& visit) const {
    if (mSwitch && !visit(mSwitch.get())) return;
    VisitPairs(mWhen.get(), mThen.get(), mElse.get(), visit);
}

smart_ptr<I_ENode> ENode_Func_SimpleCase::Preprocess_alg(Environment& env) {
    const i32 switchKind = BindArgument(mSwitch, env);
    CheckPairs(mWhen ? mWhen->get_Count() : 0);
    mType = kExpr_NULL;
    for (u32 i = 0; i < mWhen->get_Count(); ++i) {
        smart_ptr<I_ENode> when((*mWhen)[i]);
        const i32 whenKind = BindArgument(when, env);
        if (when.get() != (*mWhen)[i]) Replace(*mWhen, i, when.get());
        // A NULL on either side matches nothing but fixes no kind; an ENUM switch takes any.
        if (whenKind != kExpr_NULL && switchKind != kExpr_NULL && switchKind != kExpr_ENUM && whenKind != switchKind)
            throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, mDisplayName, std::to_string(i + 1));
        BindThen(i, env);
    }
    if (mElse) BindResult(mElse, 0, env);
    return nullptr;
}

I_ENode* ENode_Func_SimpleCase::Choose(REC_ID record) {
    const u32 n = mWhen ? std::min(mWhen->get_Count(), mThen ? mThen->get_Count() : 0u) : 0u;
    for (u32 i = 0; i < n; ++i) {
        I_ENode* when = (*mWhen)[i];
        if (!when || !mSwitch) continue;
        const auto sameNumber = [](auto a, auto b) { return a == b; };
        bool match = false;
        switch (when->get_Type()) {
            case kExpr_NULL:
            case kExpr_INT:
            case kExpr_DATETIME:
            case kExpr_DATE:
            case kExpr_TIME:
                match = SameReading(when, mSwitch.get(), [record](I_ENode* n) { return n->get_LLong(record); },
                                    sameNumber);
                break;
            case kExpr_DOUBLE:
            case kExpr_MONEY:
                match = SameReading(when, mSwitch.get(), [record](I_ENode* n) { return n->get_Double(record); },
                                    sameNumber);
                break;
            case kExpr_STRING:
                match = SameReading(when, mSwitch.get(), [record](I_ENode* n) { return n->get_String(record, -1); },
                                    [](const String& a, const String& b) { return a.compare(b) == 0; });
                break;
            default:
                break;
        }
        if (match) return (*mThen)[i];
    }
    return mElse.get();
}

void ENode_Func_SimpleCase::Dump(I_OStream& out) const {
    DumpLine(out);
    DumpLabel(out, "Switch");
    DumpPart(out, mSwitch.get());
    out.IndentRight();
    DumpLabel(out, "When_Array");
    DumpENodeArray(out, mWhen.get());
    DumpThenAndElse(out);
}

// ---- searched CASE

ENode_Func_SearchedCase::ENode_Func_SearchedCase(smart_ptr<PredItems> whenArray, smart_ptr<ENodeItems> thenArray,
                                                 smart_ptr<I_ENode> elseNode)
    : ENode_Func_Case(std::move(thenArray), std::move(elseNode)), mWhen(std::move(whenArray)) {
    Describe(*this, "SearchedCase", ArgCountWord(2, 0xFFFF),
             "CASE \n\tWHEN [condition] THEN result \n\t[WHEN [condition] THEN result ...] \n\t[ELSE result] \nEND",
             "Returns the result for the first condition that is true. If there was no matching result value, the "
             "result after ELSE is returned, or NULL if there is no ELSE part.",
             kFuncCat_Service);
}

ENode_Func_SearchedCase::ENode_Func_SearchedCase(const ENode_Func_SearchedCase& other)
    : I_Unknown(), ENode_Func_Case(other) {
    if (!other.mWhen) return;
    NodeCloneRun run;
    NodeRegistry* registry = GetNodeCloneRegistries()->get_General();
    if (auto* copy = registry->FindAs<PredItems>(other.mWhen.get())) {
        mWhen = smart_ptr<PredItems>(copy);
        return;
    }
    mWhen = smart_ptr<PredItems>(new PredItems(std::max(other.mWhen->get_Count(), kFirstCaseRoom)));
    registry->Register(other.mWhen.get(), mWhen.get());
    for (u32 i = 0; i < other.mWhen->get_Count(); ++i) {
        ENode_Pred* condition = (*other.mWhen)[i];
        smart_ptr<I_ENode> copy = condition ? CloneShared<I_ENode>(condition) : nullptr;
        mWhen->AddItem(dynamic_cast<ENode_Pred*>(copy.get()));
    }
}

void ENode_Func_SearchedCase::VisitParts(const std::function<bool(I_ENode*)>& visit) const {
    VisitPairs(mWhen.get(), mThen.get(), mElse.get(), visit);
}

smart_ptr<I_ENode> ENode_Func_SearchedCase::Preprocess_alg(Environment& env) {
    CheckPairs(mWhen ? mWhen->get_Count() : 0);
    mType = kExpr_NULL;
    for (u32 i = 0; i < mWhen->get_Count(); ++i) {
        ENode_Pred* condition = (*mWhen)[i];
        if (condition) {
            smart_ptr<I_ENode> bound(condition);
            BindArgument(bound, env);
            if (bound.get() != static_cast<I_ENode*>(condition))
                Replace(*mWhen, i, dynamic_cast<ENode_Pred*>(bound.get()));
        }
        BindThen(i, env);
    }
    if (mElse) BindResult(mElse, 0, env);
    return nullptr;
}

I_ENode* ENode_Func_SearchedCase::Choose(REC_ID record) {
    const u32 n = mWhen ? std::min(mWhen->get_Count(), mThen ? mThen->get_Count() : 0u) : 0u;
    for (u32 i = 0; i < n; ++i) {
        ENode_Pred* condition = (*mWhen)[i];
        if (condition && condition->get_LLong(record) != 0) return (*mThen)[i];
    }
    return mElse.get();
}

void ENode_Func_SearchedCase::Dump(I_OStream& out) const {
    DumpLine(out);
    out.IndentRight();
    DumpLabel(out, "When_Array");
    DumpENodeArray(out, mWhen.get());
    DumpThenAndElse(out);
}

}  // namespace brik
