// The field reference node: one column of one table. It keeps a value buffer of its own, loads it
// from the field for the record being evaluated (the current row, a stored record, a joined row or
// a trigger's NEW or OLD row) and answers the getters from it.
#pragma once

#include "Nodes/Expressions/Base/ENode.h"

namespace brik {

class ENode_Field_Desc;

// Which row a field node reads.
enum EFieldRefMode : u32 { kRef_Current = 0, kRef_New = 1, kRef_Old = 2 };

// The expression type a value type reads as (0 for types without one).
i32 NodeTypeOfValueType(u32 valueType);

class ENode_Field : public ENode {
  public:
    // Node kind 5 (a field reference).
    ENode_Field(smart_ptr<ENode_Field_Desc> desc, I_Field* field, u32 mode);
    // Node kind 0, mode 0, written under a qualifier.
    ENode_Field(smart_ptr<ENode_Field_Desc> desc, I_Field* field, const String& qualifier);
    // A descriptor's copy: no field, no value; the descriptor goes through the running clone.
    ENode_Field(const ENode_Field& other);
    ~ENode_Field() override;

    // A bound node has no copy: trees are copied with their descriptors, which resolve again.
    smart_ptr<I_Node> Clone() const override;
    void Dump(I_OStream& out) const override;

    i32 get_Level() override;
    bool get_UsesFields() override;
    bool get_HasWindowFunction() override;
    JoinIndex get_JoinIndex() override;
    smart_ptr<I_Table> get_Table() override;
    void put_ReadMode(bool mode) override;
    void put_ValueLoaded(bool loaded) override;
    void put_CurrentRecords(const REC_ID* records) override;
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override;
    String get_String(REC_ID record, i32 maxChars) override;
    smart_ptr<I_ValueVariant> get_Variant(REC_ID record) override;
    void Assign(smart_ptr<I_ENode> source) override;
    void ReadRecord(REC_ID record) override;
    void CalcLengthClass() override;
    u32 CalcStringLength(REC_ID record) override;
    bool get_IsDirty() override;
    bool UsesField(smart_ptr<I_Field> field) override;
    i32 get_ColumnType(i32* outLength, I_PropertyContainer*& properties) override;
    I_Field* FindSingleField() override;
    I_Field* get_SingleField() override;
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
    void RestoreField() override;
    bool AreFieldsIn(smart_ptr<FieldArray> fields) override;
    void CollectFields(smart_ptr<FieldArray> fields) override;
    smart_ptr<I_Value> get_Value() override;

    // Resolves a column descriptor against one table; a bound node answers null.
    virtual smart_ptr<ENode_Field> ResolveInTable(Environment& env, smart_ptr<I_Table> table);

    I_Field* get_Field() const { return mpField; }
    I_Field* get_OriginalField() const { return mpOriginalField; }
    u32 get_Mode() const { return mMode; }
    u32 get_JoinPosition() const { return mJoinIndex; }
    void put_JoinPosition(u32 index) { mJoinIndex = index; }
    const String& get_TableName() const { return mTableName; }
    void put_TableName(const String& name) { mTableName = name; }
    bool get_UseStoredValue() const { return mUseStoredValue; }
    bool get_ValueLoaded() const { return mValueLoaded; }
    REC_ID get_RecID() const { return mRecID; }
    ENode_Field_Desc* get_FieldDesc() const { return mpFieldDesc.get(); }
    // Reads another field (a joined table's) with a new empty value buffer of its class; the
    // original field stays for RestoreField.
    void RebindTo(I_Field* field);

  protected:
    // Loads the value buffer for the record as the node's mode says, then refreshes the null flag.
    void EnsureBound(REC_ID record);
    // The variant's own value when the buffer is a variant, else the buffer.
    smart_ptr<I_Value> GetUnwrappedValue() const;

    I_Field* mpField = nullptr;
    I_Field* mpOriginalField = nullptr;
    REC_ID mRecID = 0;
    smart_ptr<I_Value> mpValue;
    u32 mJoinIndex = 0;
    String mTableName;
    bool mUseStoredValue = false;
    u32 mMode = kRef_Current;
    bool mValueLoaded = false;
    bool mBusy = false;
    smart_ptr<ENode_Field_Desc> mpFieldDesc;

  private:
    void InitFromField();
};

// The field node of a node, or null.
inline ENode_Field* AsFieldNode(I_ENode* node) { return dynamic_cast<ENode_Field*>(node); }

}  // namespace brik
