// The logical predicates (NOT, AND, OR), an expression used as a predicate, the truth literals and
// the IS tests. AND and OR follow Kleene's three-valued logic and stop at the deciding operand.
#pragma once

#include "Nodes/Expressions/Predicates/ENode_Pred.h"

namespace brik {

class ENode_Pred_Not : public ENode_Pred {
  public:
    explicit ENode_Pred_Not(smart_ptr<I_ENode> child);
    ENode_Pred_Not(const ENode_Pred_Not& other) = default;
    smart_ptr<I_Node> Clone() const override;

    i32 get_Long(REC_ID record) override;
    i32 get_PredKind() override { return kPred_Not; }
};

// FALSE at the first FALSE operand (later ones unread); else UNKNOWN when any was; else TRUE.
class ENode_Pred_And : public ENode_Pred {
  public:
    explicit ENode_Pred_And(smart_ptr<FuncArgs> children);
    ENode_Pred_And(const ENode_Pred_And& other) = default;
    smart_ptr<I_Node> Clone() const override;

    i32 get_Long(REC_ID record) override;
    i32 get_PredKind() override { return kPred_And; }
    // Folds TRUE and FALSE operands, flattens nested ANDs and merges ranges on one field.
    smart_ptr<I_ENode> Simplify() override;
};

// TRUE at the first TRUE operand (later ones unread); else UNKNOWN when any was; else FALSE.
class ENode_Pred_Or : public ENode_Pred {
  public:
    explicit ENode_Pred_Or(smart_ptr<FuncArgs> children);
    ENode_Pred_Or(const ENode_Pred_Or& other) = default;
    smart_ptr<I_Node> Clone() const override;

    i32 get_Long(REC_ID record) override;
    i32 get_PredKind() override { return kPred_Or; }
    smart_ptr<I_ENode> Simplify() override;
};

// Any expression as a predicate: a non-zero value is TRUE, NULL is UNKNOWN. DOUBLE and MONEY are
// read as doubles, so 0.5 is TRUE.
class ENode_Pred_Expr : public ENode_Pred {
  public:
    explicit ENode_Pred_Expr(smart_ptr<I_ENode> child);
    ENode_Pred_Expr(const ENode_Pred_Expr& other) = default;
    smart_ptr<I_Node> Clone() const override;

    i32 get_Long(REC_ID record) override;
    // The operand when it is a predicate itself (a number keeps its wrapper: 0.5 is TRUE).
    smart_ptr<I_ENode> Simplify() override;
};

// A bare TRUE, FALSE or UNKNOWN used as a predicate: wraps an ENode_Truth_Value.
class ENode_Pred_TruthValue : public ENode_Pred {
  public:
    explicit ENode_Pred_TruthValue(smart_ptr<I_ENode> child);
    ENode_Pred_TruthValue(const ENode_Pred_TruthValue& other) = default;
    smart_ptr<I_Node> Clone() const override;

    i32 get_Long(REC_ID record) override;
    i32 get_PredKind() override { return kPred_TruthValue; }
};

// A truth literal: value kTruth_False, kTruth_True or kTruth_Unknown.
class ENode_Truth_Value : public ENode_Pred {
  public:
    explicit ENode_Truth_Value(i32 value);
    ENode_Truth_Value(const ENode_Truth_Value& other) = default;
    smart_ptr<I_Node> Clone() const override;

    i32 get_Long(REC_ID record) override;
    i32 get_Level() override { return kConst; }
    i32 get_Value() const { return mValue; }

  private:
    i32 mValue;
};

// x IS [NOT] TRUE / FALSE / UNKNOWN: the tested predicate and the truth side are members, not
// children; the test forwards to them what children would get. Never UNKNOWN itself.
class ENode_Pred_Test : public ENode_Pred {
  public:
    // truth: an ENode_Truth_Value, or ENode_Pred_Not over one for the NOT forms.
    ENode_Pred_Test(smart_ptr<ENode_Pred> predicate, smart_ptr<ENode_Pred> truth);
    // The members through the cloning run, so a member reached twice is copied once.
    ENode_Pred_Test(const ENode_Pred_Test& other);
    smart_ptr<I_Node> Clone() const override;
    void Dump(I_OStream& out) const override;

    i32 get_Long(REC_ID record) override;
    i32 get_Level() override;
    void put_CurrentRecords(const REC_ID* records) override;
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
    String get_Description(i32 level) override;

    // What the operands of a node answer for fields, tables and reading.
    bool get_UsesFields() override;
    JoinIndex get_JoinIndex() override;
    void CollectFields(smart_ptr<FieldArray> fields) override;
    bool AreFieldsIn(smart_ptr<FieldArray> fields) override;
    bool UsesField(smart_ptr<I_Field> field) override;
    void RestoreField() override;
    void put_ReadMode(bool mode) override;
    void put_ValueLoaded(bool loaded) override;
    bool get_IsDirty() override;
    void CollectSequences(smart_ptr<SequenceArray>& sequences) override;
    // Grouping reaches the operands as it reaches a function's arguments.
    bool get_HasAggregate() override;
    bool get_HasWindowFunction() override;
    void EvaluateGroup(u32 first, u32 second) override;
    void put_GroupSet(smart_ptr<I_Set> set) override;
    void put_SecondGroupSet(smart_ptr<I_Set> set) override;
    void put_GroupValueAndSet(smart_ptr<I_Value> value, smart_ptr<I_Set> set) override;
    void put_SecondGroupValueAndSet(smart_ptr<I_Value> value, smart_ptr<I_Set> set) override;

    ENode_Pred* get_Predicate() const { return mPredicate.get(); }
    ENode_Pred* get_Truth() const { return mTruth.get(); }

  private:
    smart_ptr<ENode_Pred> mPredicate;
    smart_ptr<ENode_Pred> mTruth;
    i32 mCachedTruth = kTruth_Unknown;
    bool mTruthIsConst = false;
    bool mTruthIsNegated = false;
};

}  // namespace brik
