// The indirect reference: the node through which a variable or bind parameter is read. It stands
// for the node last assigned to it (a NULL constant at first) and, when the variable has a declared
// type, reads it through a holder of that type, which converts the value.
#pragma once

#include "Nodes/Expressions/Base/ENode.h"

namespace brik {

class ENode_Indirect : public ENode {
  public:
    // holder: a constant of the declared type, or null for an untyped variable.
    explicit ENode_Indirect(smart_ptr<I_ENode> holder);
    // Target and holder through the running clone; the target is no longer known to be constant.
    ENode_Indirect(const ENode_Indirect& other);

    smart_ptr<I_Node> Clone() const override;
    // "ENode_Indirect" on one line.
    void Dump(I_OStream& out) const override;

    // Read through the holder (refreshed from the target first) or the target itself.
    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
    double get_Double(REC_ID record) override;
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override;
    String get_String(REC_ID record, i32 maxChars) override;
    smart_ptr<ENode_Array> get_Array(REC_ID record) override;
    smart_ptr<I_ValueVariant> get_Variant(REC_ID record) override;

    i32 get_Type() override;
    smart_ptr<I_Unknown> get_BoundObject() override;
    i32 get_ItemKind() override;
    i32 get_ItemType() override;
    u32 get_ItemCount() override;
    i32 get_Level() override;
    bool get_IsIndirect() override;

    i32 get_Kind() override;
    i32 get_SpecialTag() override;
    bool get_IsNull() override;
    bool get_UsesFields() override;
    bool get_IsLeaf() override;
    u32 get_ChildCount() override;
    I_ENode* get_Child(u32 position) override;
    bool get_HasAggregate() override;
    bool get_HasWindowFunction() override;
    JoinIndex get_JoinIndex() override;
    smart_ptr<I_Table> get_Table() override;
    const DTFormat* get_DateFormat() override;
    void put_ReadMode(bool mode) override;
    void put_ValueLoaded(bool loaded) override;
    void EvaluateGroup(u32 first, u32 second) override;
    void put_GroupSet(smart_ptr<I_Set> set) override;
    void put_SecondGroupSet(smart_ptr<I_Set> set) override;
    void put_GroupValueAndSet(smart_ptr<I_Value> value, smart_ptr<I_Set> set) override;
    void put_SecondGroupValueAndSet(smart_ptr<I_Value> value, smart_ptr<I_Set> set) override;
    void put_CurrentRecords(const REC_ID* records) override;
    i32 get_LengthClass() override;
    void CalcLengthClass() override;
    u32 get_StringLength(REC_ID record) override;
    u32 CalcStringLength(REC_ID record) override;
    bool get_IsDirty() override;
    bool UsesField(smart_ptr<I_Field> field) override;
    i32 get_ColumnType(i32* outLength, I_PropertyContainer*& properties) override;
    I_Field* FindSingleField() override;
    I_Collator* get_Collator() override;
    I_Field* get_SingleField() override;
    void CollectSequences(smart_ptr<SequenceArray>& sequences) override;
    void* LockReadRecords(smart_ptr<I_Set> records, bool wait, u16 mode) override;
    bool UnlockReadRecords(smart_ptr<I_Set> records, u16 mode) override;
    smart_ptr<I_ENode> Simplify() override;
    bool AreFieldsIn(smart_ptr<FieldArray> fields) override;
    void CollectFields(smart_ptr<FieldArray> fields) override;
    u32 IndexOfChild(smart_ptr<I_ENode> child) override;
    void RemoveChild(smart_ptr<I_ENode> child) override;
    void RemoveChildAt(u32 position) override;
    void put_Child(u32 position, smart_ptr<I_ENode> child) override;
    bool IsEqual(smart_ptr<I_ENode> other) override;
    smart_ptr<RangeArray> get_Ranges() override;
    smart_ptr<I_Value> get_Value() override;

    // The first assignment, and one of another type, replaces the target; one of the same type
    // copies the value into the target. An expression that reads this reference is evaluated once
    // (AssignValueOf), so the reference never comes to stand for itself.
    void Assign(smart_ptr<I_ENode> source) override;
    // A replacement of the target replaces this reference too.
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
    // Drops target and holder.
    void RestoreField() override;

    // Evaluates source once, now (reading the current value), into a new constant (of the
    // declared type, else of the source's type) and makes it the target: for an expression over
    // the variable that owns this reference, which must not become its own value.
    void AssignValueOf(smart_ptr<I_ENode> source);

    smart_ptr<I_ENode> get_Target() const { return mpTarget; }
    smart_ptr<I_ENode> get_Holder() const { return mpHolder; }

  private:
    // The node a getter reads, after the holder took the target's value; null after RestoreField.
    I_ENode* Refreshed();
    // The node whose type this reference shows: the holder, else the target.
    I_ENode* Shown() const { return mpHolder ? mpHolder.get() : mpTarget.get(); }
    // A getter read through Refreshed(): T() when there is no node or it is NULL.
    template <class T, class Read>
    T ReadThrough(Read read);

    smart_ptr<I_ENode> mpTarget;
    bool mAssigned = false;
    smart_ptr<I_ENode> mpHolder;
    bool mTargetIsConst = false;
};

// Whether evaluating expr would read node: node is expr, one of its operands at any depth, or what
// a variable or indirect reference on the way stands for. A tree too deep or too large to follow
// counts as yes.
bool ExpressionReaches(I_ENode* expr, const I_ENode* node);

}  // namespace brik
