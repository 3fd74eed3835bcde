// The expression-node base: the members every expression node carries and the default of every
// I_ENode operation. A family overrides exactly the operations it can answer; the default getters
// answer null.
#pragma once

#include "Interfaces/I_ENode.h"
#include "Nodes/Expressions/Base/Node.h"

namespace brik {

class ENode : public I_ENode, public Node {
  public:
    explicit ENode(i32 kind = kNode_General);
    // Copies everything but the collator, which a clone recomputes on first use.
    ENode(const ENode& other);
    ENode& operator=(const ENode&) = delete;
    ~ENode() override;

    void* QueryInterface(u32 id) const override;

    // I_Node: a plain node dumps as a Node and clones into a plain node.
    using Node::Dump;
    smart_ptr<I_Node> Clone() const override;

    i32 get_Kind() override;
    i32 get_Type() override;
    String get_TypeString() override;
    i32 get_SpecialTag() override;
    smart_ptr<I_Unknown> get_BoundObject() override;
    i32 get_ValueType() override;
    i32 get_ItemKind() override;
    i32 get_ItemType() override;
    String get_ItemTypeString() override;
    i32 get_ItemValueType() override;
    u32 get_ItemCount() override;
    i32 get_Level() override;
    bool get_IsNull() override;
    bool get_IsIndirect() override;
    bool get_IsFunction() override;
    bool get_UsesFields() override;
    bool get_IsLeaf() override;
    u32 get_ChildCount() override;
    I_ENode* get_Child(u32 position) override;
    bool get_HasAggregate() override;
    bool get_HasWindowFunction() override;
    JoinIndex get_JoinIndex() override;
    smart_ptr<I_Table> get_Table() override;
    i32 get_DescTag() override;
    const DTFormat* get_DateFormat() override;
    void put_ReadMode(bool mode) override;
    void put_ValueLoaded(bool loaded) override;
    void EvaluateGroup(u32 first, u32 second) override;
    void put_GroupSet(smart_ptr<I_Set> set) override;
    void put_SecondGroupSet(smart_ptr<I_Set> set) override;
    void put_GroupValueAndSet(smart_ptr<I_Value> value, smart_ptr<I_Set> set) override;
    void put_SecondGroupValueAndSet(smart_ptr<I_Value> value, smart_ptr<I_Set> set) override;
    void put_CurrentRecords(const REC_ID* records) override;
    void put_StorageIndex(i32 index) override;

    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
    double get_Double(REC_ID record) override;
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override;
    String get_String(REC_ID record, i32 maxChars) override;
    smart_ptr<ENode_Array> get_Array(REC_ID record) override;
    smart_ptr<I_ValueVariant> get_Variant(REC_ID record) override;
    const u8* get_Bytes() override;
    void put_String(String text) override;
    void put_Double(double value) override;
    void put_LLong(i64 value) override;
    void Assign(smart_ptr<I_ENode> source) override;
    void SetNull() override;
    void ReadRecord(REC_ID record) override;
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
    smart_ptr<I_ENode> Preprocess(Environment& env) final;
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
    void RestoreField() override;
    smart_ptr<I_ENode> Simplify() override;
    bool AreFieldsIn(smart_ptr<FieldArray> fields) override;
    void CollectFields(smart_ptr<FieldArray> fields) override;
    String get_Description(i32 level) override;
    u32 IndexOfChild(smart_ptr<I_ENode> child) override;
    void RemoveChild(smart_ptr<I_ENode> child) override;
    void RemoveChildAt(u32 position) override;
    void AddChild(smart_ptr<I_ENode> child) override;
    void put_Child(u32 position, smart_ptr<I_ENode> child) override;
    bool IsEqual(smart_ptr<I_ENode> other) override;
    smart_ptr<RangeArray> get_Ranges() override;
    smart_ptr<I_Value> get_Value() override;

  protected:
    i32 mKind;
    i32 mType = kExpr_NULL;
    smart_ptr<I_Unknown> mBoundObject;
    i32 mValueType = 0;
    bool mIsNull = false;
    // 0: not computed yet.
    i32 mLengthClass = 0;
    // 0: not cached.
    i32 mLength = 0;
    I_Collator* mCollator = nullptr;
};

// The ENode part of a node given through I_ENode: null when the node is not one of ours.
inline ENode* AsENode(I_ENode* node) { return dynamic_cast<ENode*>(node); }

// The decimal digits of a number (streams' own put writes numbers as bytes).
void PutDecimal(I_OStream& out, i64 value);

// The one-line helpers that node dumps are written with.
void PutNamedUInt(I_OStream& out, u32 value, const char* name);
void PutNamedUIntIfSet(I_OStream& out, u32 value, const String& name);
void PutIndentedLine(I_OStream& out, const char* text);
void PutIndentedLine(I_OStream& out, const String& text);

}  // namespace brik
