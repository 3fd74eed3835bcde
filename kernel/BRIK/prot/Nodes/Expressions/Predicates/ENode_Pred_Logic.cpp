#include "Nodes/Expressions/Predicates/ENode_Pred_Logic.h"

#include <algorithm>
#include <utility>

#include "Base/Invariant.h"
#include "Interfaces/I_Field.h"
#include "Sets/I_Set.h"
#include "Values/I_Value.h"
#include "Nodes/Expressions/Registries/NodeRegistry.h"
#include "Streams/I_Stream.h"

namespace brik {

// ---- NOT

ENode_Pred_Not::ENode_Pred_Not(smart_ptr<I_ENode> child) : ENode_Pred(std::move(child)) {
    Describe("NOT", "arg1", 1, 1, "Predicate 'NOT'");
}

smart_ptr<I_Node> ENode_Pred_Not::Clone() const { return smart_ptr<I_Node>(new ENode_Pred_Not(*this)); }

i32 ENode_Pred_Not::get_Long(REC_ID record) {
    const i32 truth = GetTruth(Arg(0), record);
    mIsNull = truth == kTruth_Unknown;
    return truth == kTruth_False ? 1 : 0;
}

// ---- AND, OR

ENode_Pred_And::ENode_Pred_And(smart_ptr<FuncArgs> children) : ENode_Pred(std::move(children)) {
    Describe("AND", "arg1, arg2 [, ... , argN]", 2, 0xFFFF);
}

smart_ptr<I_Node> ENode_Pred_And::Clone() const { return smart_ptr<I_Node>(new ENode_Pred_And(*this)); }

i32 ENode_Pred_And::get_Long(REC_ID record) {
    bool unknown = false;
    for (u16 i = 0; i < mArgCount; ++i) {
        const i32 truth = GetTruth(Arg(i), record);
        if (truth == kTruth_False) {
            mIsNull = false;
            return 0;
        }
        unknown = unknown || truth == kTruth_Unknown;
    }
    mIsNull = unknown;
    return unknown ? 0 : 1;
}

ENode_Pred_Or::ENode_Pred_Or(smart_ptr<FuncArgs> children) : ENode_Pred(std::move(children)) {
    Describe("Or", "arg1, arg2 [, ... , argN]", 2, 0xFFFF);
}

smart_ptr<I_Node> ENode_Pred_Or::Clone() const { return smart_ptr<I_Node>(new ENode_Pred_Or(*this)); }

i32 ENode_Pred_Or::get_Long(REC_ID record) {
    bool unknown = false;
    for (u16 i = 0; i < mArgCount; ++i) {
        const i32 truth = GetTruth(Arg(i), record);
        if (truth == kTruth_True) {
            mIsNull = false;
            return 1;
        }
        unknown = unknown || truth == kTruth_Unknown;
    }
    mIsNull = unknown;
    return 0;
}

// ---- Pred_Expr

ENode_Pred_Expr::ENode_Pred_Expr(smart_ptr<I_ENode> child) : ENode_Pred(std::move(child)) {
    Describe("Pred_Expr", "arg1", 1, 1);
}

smart_ptr<I_Node> ENode_Pred_Expr::Clone() const { return smart_ptr<I_Node>(new ENode_Pred_Expr(*this)); }

i32 ENode_Pred_Expr::get_Long(REC_ID record) {
    I_ENode* child = Arg(0);
    const i32 type = child->get_Type();
    bool nonZero;
    // A fraction or a value past 32 bits is still non-zero: read in the child's own width.
    if (type == kExpr_DOUBLE || type == kExpr_MONEY) {
        nonZero = child->get_Double(record) != 0.0;
    } else {
        nonZero = child->get_LLong(record) != 0;
    }
    mIsNull = child->get_IsNull();
    return nonZero && !mIsNull ? 1 : 0;
}

// ---- truth literals

ENode_Pred_TruthValue::ENode_Pred_TruthValue(smart_ptr<I_ENode> child) : ENode_Pred(std::move(child)) {
    Describe("TruthValue", "arg1", 1, 1, "Predicate 'TruthValue'");
}

smart_ptr<I_Node> ENode_Pred_TruthValue::Clone() const {
    return smart_ptr<I_Node>(new ENode_Pred_TruthValue(*this));
}

i32 ENode_Pred_TruthValue::get_Long(REC_ID record) {
    const i32 value = Arg(0)->get_Long(record);
    mIsNull = Arg(0)->get_IsNull();
    return !mIsNull && value != 0 ? 1 : 0;
}

ENode_Truth_Value::ENode_Truth_Value(i32 value) : mValue(value) {
    ZINVARIANT(value >= kTruth_False && value <= kTruth_Unknown, "9: a truth literal is 0, 1 or 2");
    Describe("truth_value", "", 0, 0);
}

smart_ptr<I_Node> ENode_Truth_Value::Clone() const { return smart_ptr<I_Node>(new ENode_Truth_Value(*this)); }

i32 ENode_Truth_Value::get_Long(REC_ID) {
    mIsNull = mValue == kTruth_Unknown;
    return mValue == kTruth_True ? 1 : 0;
}

// ---- IS tests

ENode_Pred_Test::ENode_Pred_Test(smart_ptr<ENode_Pred> predicate, smart_ptr<ENode_Pred> truth)
    : mPredicate(std::move(predicate)), mTruth(std::move(truth)) {
    ZINVARIANT(mPredicate && mTruth, "9: an IS test has both sides");
    Describe("IS", "", 0, 0);
}

ENode_Pred_Test::ENode_Pred_Test(const ENode_Pred_Test& other)
    : I_Unknown(),
      ENode_Pred(other),
      mCachedTruth(other.mCachedTruth),
      mTruthIsConst(other.mTruthIsConst),
      mTruthIsNegated(other.mTruthIsNegated) {
    NodeCloneRun run;
    mPredicate = CloneShared<ENode_Pred>(other.mPredicate.get());
    mTruth = CloneShared<ENode_Pred>(other.mTruth.get());
}

smart_ptr<I_Node> ENode_Pred_Test::Clone() const { return smart_ptr<I_Node>(new ENode_Pred_Test(*this)); }

void ENode_Pred_Test::Dump(I_OStream& out) const {
    DumpLine(out);
    out.IndentRight();
    mPredicate->Dump(out);
    mTruth->Dump(out);
    out.IndentLeft();
}

i32 ENode_Pred_Test::get_Long(REC_ID record) {
    mIsNull = false;
    const i32 tested = GetTruth(mPredicate.get(), record);
    if (!mTruthIsConst) mCachedTruth = GetTruth(mTruth.get(), record);
    const i32 truth = mCachedTruth;
    if (!mTruthIsNegated) return tested == truth ? 1 : 0;
    // The truth side is NOT v: IS NOT v holds for an UNKNOWN tested value unless v is UNKNOWN.
    if (truth == kTruth_Unknown) return tested != kTruth_Unknown ? 1 : 0;
    return tested == truth || tested == kTruth_Unknown ? 1 : 0;
}

i32 ENode_Pred_Test::get_Level() {
    return std::min({static_cast<i32>(kConst), mPredicate->get_Level(), mTruth->get_Level()});
}

void ENode_Pred_Test::put_CurrentRecords(const REC_ID* records) {
    mPredicate->put_CurrentRecords(records);
    mTruth->put_CurrentRecords(records);
}

namespace {

// A replacement that is not a predicate serves as one through Pred_Expr.
smart_ptr<ENode_Pred> AsPredicateNode(smart_ptr<I_ENode> node) {
    if (ENode_Pred* predicate = AsPredicate(node.get())) return smart_ptr<ENode_Pred>(predicate);
    return smart_ptr<ENode_Pred>(new ENode_Pred_Expr(std::move(node)));
}

}  // namespace

smart_ptr<I_ENode> ENode_Pred_Test::Preprocess_alg(Environment& env) {
    ENode_Pred::Preprocess_alg(env);
    if (smart_ptr<I_ENode> replacement = mPredicate->Preprocess(env)) mPredicate = AsPredicateNode(replacement);
    if (smart_ptr<I_ENode> replacement = mTruth->Preprocess(env)) mTruth = AsPredicateNode(replacement);
    mTruthIsNegated = mTruth->get_PredKind() == kPred_Not;
    mTruthIsConst = mTruth->get_Level() == kConst;
    if (mTruthIsConst) mCachedTruth = GetTruth(mTruth.get(), 0);
    return nullptr;
}

String ENode_Pred_Test::get_Description(i32 level) {
    String text = mPredicate->get_Description(level);
    if (text.isEmpty()) text = mTruth->get_Description(level);
    return text;
}

bool ENode_Pred_Test::get_UsesFields() { return mPredicate->get_UsesFields() || mTruth->get_UsesFields(); }

JoinIndex ENode_Pred_Test::get_JoinIndex() {
    return CombineJoinIndex(mPredicate->get_JoinIndex(), mTruth->get_JoinIndex());
}

void ENode_Pred_Test::CollectFields(smart_ptr<FieldArray> fields) {
    mPredicate->CollectFields(fields);
    mTruth->CollectFields(fields);
}

bool ENode_Pred_Test::AreFieldsIn(smart_ptr<FieldArray> fields) {
    return mPredicate->AreFieldsIn(fields) && mTruth->AreFieldsIn(fields);
}

bool ENode_Pred_Test::UsesField(smart_ptr<I_Field> field) {
    return mPredicate->UsesField(field) || mTruth->UsesField(field);
}

void ENode_Pred_Test::RestoreField() {
    mPredicate->RestoreField();
    mTruth->RestoreField();
}

void ENode_Pred_Test::put_ReadMode(bool mode) {
    mPredicate->put_ReadMode(mode);
    mTruth->put_ReadMode(mode);
}

void ENode_Pred_Test::put_ValueLoaded(bool loaded) {
    mPredicate->put_ValueLoaded(loaded);
    mTruth->put_ValueLoaded(loaded);
}

bool ENode_Pred_Test::get_IsDirty() { return mPredicate->get_IsDirty() || mTruth->get_IsDirty(); }

void ENode_Pred_Test::CollectSequences(smart_ptr<SequenceArray>& sequences) {
    mPredicate->CollectSequences(sequences);
    mTruth->CollectSequences(sequences);
}

bool ENode_Pred_Test::get_HasAggregate() { return mPredicate->get_HasAggregate() || mTruth->get_HasAggregate(); }

bool ENode_Pred_Test::get_HasWindowFunction() {
    return mPredicate->get_HasWindowFunction() || mTruth->get_HasWindowFunction();
}

void ENode_Pred_Test::EvaluateGroup(u32 first, u32 second) {
    mPredicate->EvaluateGroup(first, second);
    mTruth->EvaluateGroup(first, second);
}

void ENode_Pred_Test::put_GroupSet(smart_ptr<I_Set> set) {
    mPredicate->put_GroupSet(set);
    mTruth->put_GroupSet(set);
}

void ENode_Pred_Test::put_SecondGroupSet(smart_ptr<I_Set> set) {
    mPredicate->put_SecondGroupSet(set);
    mTruth->put_SecondGroupSet(set);
}

void ENode_Pred_Test::put_GroupValueAndSet(smart_ptr<I_Value> value, smart_ptr<I_Set> set) {
    mPredicate->put_GroupValueAndSet(value, set);
    mTruth->put_GroupValueAndSet(value, set);
}

void ENode_Pred_Test::put_SecondGroupValueAndSet(smart_ptr<I_Value> value, smart_ptr<I_Set> set) {
    mPredicate->put_SecondGroupValueAndSet(value, set);
    mTruth->put_SecondGroupValueAndSet(value, set);
}

}  // namespace brik
