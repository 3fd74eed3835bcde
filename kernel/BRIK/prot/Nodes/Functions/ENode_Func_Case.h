// Simple and searched CASE. The parts live in arrays of their own, not in the argument list, so
// every walk of the function base (aggregates, fields, sequences, levels, grouping) is taken over
// the parts here. Only the chosen branch is evaluated; no branch reads as NULL.
#pragma once

#include <functional>

#include "Nodes/Expressions/Constants/ENode_Array.h"
#include "Nodes/Expressions/Predicates/ENode_Pred.h"
#include "Nodes/Functions/ENode_Func.h"
#include "Streams/I_Stream.h"

namespace brik {

using PredItems = ArrayOfSmartPtrs<smart_ptr<ENode_Pred>>;

// Writes every node of the array; an empty place writes its error line and the walk goes on.
template <class Item>
void DumpENodeArray(I_OStream& out, const ArrayOfSmartPtrs<smart_ptr<Item>>* array) {
    if (!array) return;
    for (u32 i = 0; i < array->get_Count(); ++i) {
        Item* item = (*array)[i];
        I_Node* node = item ? QueryInterfaceAs<I_Node>(item, iid::I_Node) : nullptr;
        if (node) {
            node->Dump(out);
        } else {
            out.put("ERROR: Oops, NULL item in the ArrayOfSmartPtrs.\n", -1);
        }
    }
}

// Copies a node array in the running clone: an array or item already copied in this run is
// shared, any other item is cloned and registered. Nothing happens without a source.
void CloneENodeArray(const smart_ptr<ENodeItems>& source, smart_ptr<ENodeItems>& target);

// What both forms share: the THEN results, the ELSE, the walks over the parts, the readings of
// the chosen branch.
class ENode_Func_Case : public ENode_Func {
  public:
    void Dump(I_OStream& out) const override = 0;

    i32 get_Level() override;
    bool get_UsesFields() override;
    bool get_HasAggregate() override;
    bool get_HasWindowFunction() override;
    JoinIndex get_JoinIndex() override;
    // The settings handed down to every part.
    void put_ReadMode(bool mode) override;
    void put_ValueLoaded(bool loaded) override;
    void put_CurrentRecords(const REC_ID* records) override;
    void EvaluateGroup(u32 first, u32 second) override;
    void put_GroupSet(smart_ptr<I_Set> set) override;
    void put_SecondGroupSet(smart_ptr<I_Set> set) override;
    void put_GroupValueAndSet(smart_ptr<I_Value> value, smart_ptr<I_Set> set) override;
    void put_SecondGroupValueAndSet(smart_ptr<I_Value> value, smart_ptr<I_Set> set) override;
    bool get_IsDirty() override;
    bool UsesField(smart_ptr<I_Field> field) override;
    I_Field* FindSingleField() override;
    void CollectSequences(smart_ptr<SequenceArray>& sequences) override;
    void RestoreField() override;
    bool AreFieldsIn(smart_ptr<FieldArray> fields) override;
    void CollectFields(smart_ptr<FieldArray> fields) override;
    String get_Description(i32 level) override;

    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
    double get_Double(REC_ID record) override;
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override;
    String get_String(REC_ID record, i32 maxChars) override;
    void CalcLengthClass() override;
    u32 CalcStringLength(REC_ID record) override;

    ENodeItems* get_ThenArray() const { return mThen.get(); }
    I_ENode* get_Else() const { return mElse.get(); }

  protected:
    ENode_Func_Case(smart_ptr<ENodeItems> thenArray, smart_ptr<I_ENode> elseNode);
    // Parts are copied in the running clone, so a part reached twice is copied once.
    ENode_Func_Case(const ENode_Func_Case& other);

    // Calls visit on every part in the form's order until it answers false.
    virtual void VisitParts(const std::function<bool(I_ENode*)>& visit) const = 0;
    // The THEN of the chosen pair, the ELSE, or null.
    virtual I_ENode* Choose(REC_ID record) = 0;
    // The common checks before the pairs: equal counts (0x9050C), at least one pair (0x90504).
    void CheckPairs(u32 whenCount) const;
    // Binds THEN i (from 1) or the ELSE (position 0) and checks its kind against the node's: the
    // first kind that is not NULL fixes it; another one raises 0x9050B.
    void BindResult(smart_ptr<I_ENode>& result, u32 position, Environment& env);
    void BindThen(u32 index, Environment& env);
    void DumpLabel(I_OStream& out, const char* label) const;
    void DumpPart(I_OStream& out, I_ENode* part) const;
    void DumpThenAndElse(I_OStream& out) const;

    smart_ptr<ENodeItems> mThen;
    smart_ptr<I_ENode> mElse;
};

class ENode_Func_SimpleCase : public ENode_Func_Case {
  public:
    ENode_Func_SimpleCase(smart_ptr<I_ENode> switchNode, smart_ptr<ENodeItems> whenArray,
                          smart_ptr<ENodeItems> thenArray, smart_ptr<I_ENode> elseNode);
    ENode_Func_SimpleCase(const ENode_Func_SimpleCase& other);
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_SimpleCase(*this)); }
    void Dump(I_OStream& out) const override;
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;

    I_ENode* get_Switch() const { return mSwitch.get(); }
    ENodeItems* get_WhenArray() const { return mWhen.get(); }

  protected:
    void VisitParts(const std::function<bool(I_ENode*)>& visit) const override;
    I_ENode* Choose(REC_ID record) override;

  private:
    smart_ptr<I_ENode> mSwitch;
    smart_ptr<ENodeItems> mWhen;
};

// An empty WHEN place (a binding that answered no predicate) reads as a condition that is not true.
class ENode_Func_SearchedCase : public ENode_Func_Case {
  public:
    ENode_Func_SearchedCase(smart_ptr<PredItems> whenArray, smart_ptr<ENodeItems> thenArray,
                            smart_ptr<I_ENode> elseNode);
    ENode_Func_SearchedCase(const ENode_Func_SearchedCase& other);
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_SearchedCase(*this)); }
    void Dump(I_OStream& out) const override;
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;

    PredItems* get_WhenArray() const { return mWhen.get(); }

  protected:
    void VisitParts(const std::function<bool(I_ENode*)>& visit) const override;
    I_ENode* Choose(REC_ID record) override;

  private:
    smart_ptr<PredItems> mWhen;
};

}  // namespace brik
