#include "Nodes/Expressions/Predicates/ENode_Pred_In.h"

#include <algorithm>
#include <utility>

#include "Base/Invariant.h"
#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Table.h"
#include "Localization/I_Collator.h"
#include "Nodes/Expressions/Fields/ENode_Field.h"
#include "Nodes/Expressions/Fields/RebindFields.h"
#include "Nodes/Expressions/Environment/Environment.h"
#include "Nodes/Expressions/Predicates/ComparisonFactory.h"
#include "Nodes/Expressions/Registries/NodeRegistry.h"
#include "Streams/I_Stream.h"

namespace brik {

ENode_Pred_In::ENode_Pred_In(smart_ptr<I_ENode> left, smart_ptr<FuncArgs> items, bool isNot)
    : ENode_Pred_CmpOp(std::move(items)), mLeft(std::move(left)), mIsNot(isNot) {
    ZINVARIANT(mLeft, "9: IN has a tested expression");
    Describe("IN", "arg1 [, ... , argN]", 1, 0xFFFF);
}

ENode_Pred_In::ENode_Pred_In(const ENode_Pred_In& other) : I_Unknown(), ENode_Pred_CmpOp(other), mIsNot(other.mIsNot) {
    NodeCloneRun run;
    mLeft = CloneShared<I_ENode>(other.mLeft.get());
}

smart_ptr<I_Node> ENode_Pred_In::Clone() const { return smart_ptr<I_Node>(new ENode_Pred_In(*this)); }

void ENode_Pred_In::Dump(I_OStream& out) const {
    DumpLine(out);
    out.IndentRight();
    PutNamedUInt(out, mIsNot ? 1u : 0u, "mIsNot");
    PutIndentedLine(out, "[Left Expression]");
    out.IndentRight();
    if (auto* node = QueryInterfaceAs<I_Node>(mLeft.get(), iid::I_Node)) {
        node->Dump(out);
    } else {
        PutIndentedLine(out, "NUL");
    }
    out.IndentLeft();
    out.IndentLeft();
}

void ENode_Pred_In::EnsureComparisons() {
    bool current = mPinnedLeft && mPinnedLeft->get_Source() == mLeft.get() && mItemTests.size() == mArgCount;
    for (u16 i = 0; current && i < mArgCount; ++i) current = mItemTests[i]->get_Child(2) == Arg(i);
    if (current) return;
    mPinnedLeft = smart_ptr<PinnedOperand>(new PinnedOperand(mLeft));
    mItemTests.clear();
    mItemTests.reserve(mArgCount);
    for (u16 i = 0; i < mArgCount; ++i) {
        // An incomparable pair gives a comparison that stays UNKNOWN.
        smart_ptr<ENode_Pred> test = CreateComparisonPredicate(mPinnedLeft, mArgs[i], static_cast<u32>(kPred_Equal), false);
        test->put_Collator(mCollator);
        mItemTests.push_back(std::move(test));
    }
}

i32 ENode_Pred_In::get_Long(REC_ID record) {
    EnsureComparisons();
    mPinnedLeft->Unpin();
    bool unknown = mArgCount == 0;
    for (const smart_ptr<ENode_Pred>& test : mItemTests) {
        const i32 truth = GetTruth(test.get(), record);
        if (truth == kTruth_True) {
            mIsNull = false;
            return mIsNot ? 0 : 1;
        }
        unknown = unknown || truth == kTruth_Unknown;
    }
    mIsNull = unknown;
    if (unknown) return 0;
    return mIsNot ? 1 : 0;
}

i32 ENode_Pred_In::get_Level() { return std::min(mLeft->get_Level(), ENode_Pred_CmpOp::get_Level()); }

// An item read from a table counts as much as x does: x IN (t.a, 1) reads t.
bool ENode_Pred_In::get_UsesFields() { return mLeft->get_UsesFields() || ENode_Pred_CmpOp::get_UsesFields(); }

JoinIndex ENode_Pred_In::get_JoinIndex() {
    return CombineJoinIndex(mLeft->get_JoinIndex(), ENode_Pred_CmpOp::get_JoinIndex());
}

void ENode_Pred_In::put_CurrentRecords(const REC_ID* records) {
    mLeft->put_CurrentRecords(records);
    ENode_Pred_CmpOp::put_CurrentRecords(records);
}

I_Field* ENode_Pred_In::FindSingleField() {
    mField = mLeft->FindSingleField();
    for (u16 i = 0; mField && i < mArgCount; ++i)
        if (mArgs[i]->get_Level() != kConst) mField = nullptr;
    return mField;
}

I_Collator* ENode_Pred_In::get_Collator() {
    if (mCollator) return mCollator;
    mCollator = mLeft->get_Collator();
    for (u16 i = 0; mCollator && i < mArgCount; ++i)
        if (mArgs[i]->get_Level() != kConst) mCollator = nullptr;
    return mCollator;
}

smart_ptr<I_ENode> ENode_Pred_In::Preprocess_alg(Environment& env) {
    // The count check and the items first, then x; the field and collator once both are ready.
    ENode_Pred_CmpOp::Preprocess_alg(env);
    if (smart_ptr<I_ENode> replacement = mLeft->Preprocess(env)) mLeft = replacement;
    mCollator = nullptr;
    FindSingleField();
    get_Collator();
    if (!mCollator) mCollator = env.mCollator;
    mPinnedLeft = nullptr;
    EnsureComparisons();
    return nullptr;
}

String ENode_Pred_In::get_Description(i32 level) {
    String text = mLeft->get_Description(level);
    for (u16 i = 0; i < mArgCount && text.isEmpty(); ++i) text = mArgs[i]->get_Description(level);
    return text;
}

void ENode_Pred_In::RebindToTable(smart_ptr<I_Table> table) {
    // x is no child: walks over the children never reach it.
    const i32 kind = mLeft->get_Kind();
    if (kind == kNode_Func) RebindFieldsToTable(table, mLeft);
    else if (kind == kNode_Field) RebindFieldNode(table, smart_ptr<ENode_Field>(AsFieldNode(mLeft.get())));
    FindSingleField();
}

}  // namespace brik
