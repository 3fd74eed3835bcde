// A variable or parameter of SQL code: a session variable ("@x", one value per connected client),
// a system variable ("@@x") or a parameter or local variable of a procedure, function or block.
// It stands wherever an expression can and forwards nearly everything to the node that holds its
// current value: a constant of the declared type for an IN parameter, else an indirect reference.
#pragma once

#include <mutex>
#include <unordered_map>

#include "Nodes/Expressions/Base/ENode.h"
#include "Nodes/Expressions/TypeDefs/ENode_TypeDef.h"

namespace brik {

class ENode_Indirect;

enum EParamMode : i32 { kParam_In = 1, kParam_Out = 2, kParam_InOut = 3 };

// FNV-1a over the key's eight bytes, least significant first.
struct ClientKeyHash {
    size_t operator()(u64 key) const noexcept;
};

class ENode_ParameterDef : public ENode {
  public:
    ENode_ParameterDef() : ENode_ParameterDef(String(), nullptr, kParam_InOut, nullptr) {}
    // Session variables (and system ones) are made with mode 3, no type and no default.
    ENode_ParameterDef(String name, smart_ptr<ENode_TypeDef> typeDef, i32 mode, smart_ptr<ENode> defaultValue);
    // A copy without per-client values: the next access selects afresh.
    ENode_ParameterDef(const ENode_ParameterDef& other);

    smart_ptr<I_Node> Clone() const override;
    // "ParameterDef", then one level deeper the name, the type's dump and the mode.
    void Dump(I_OStream& out) const override;

    // Makes the holder of the calling thread's client current (session variables only); a thread
    // without a client gets the holder made at preparation.
    void SelectClientValue();
    // The client has gone: its holder is dropped and the next access selects afresh.
    void DropClientValue(u64 clientKey);

    // The holder for the calling thread's client; null before preparation.
    smart_ptr<I_ENode> get_ValueNode();
    const String& get_Name() const { return mName; }
    bool get_IsSessionVar() const { return mIsSessionVar; }
    i32 get_Mode() const { return mMode; }
    smart_ptr<ENode_TypeDef> get_TypeDef() const { return mTypeDef; }
    smart_ptr<ENode> get_Default() const { return mDefault; }

    i32 get_Kind() override;
    i32 get_Type() override;
    i32 get_SpecialTag() override;
    smart_ptr<I_Unknown> get_BoundObject() override;
    i32 get_ItemKind() override;
    i32 get_ItemType() override;
    u32 get_ItemCount() override;
    i32 get_Level() override;
    bool get_IsNull() override;
    bool get_IsIndirect() override;
    bool get_UsesFields() override;
    bool get_IsLeaf() override;
    u32 get_ChildCount() override;
    I_ENode* get_Child(u32 position) override;
    bool get_HasAggregate() override;
    bool get_HasWindowFunction() override;
    JoinIndex get_JoinIndex() override;
    smart_ptr<I_Table> get_Table() override;
    void put_ReadMode(bool mode) override;
    void put_ValueLoaded(bool loaded) override;
    void EvaluateGroup(u32 first, u32 second) override;
    void put_GroupSet(smart_ptr<I_Set> set) override;
    void put_SecondGroupSet(smart_ptr<I_Set> set) override;
    void put_GroupValueAndSet(smart_ptr<I_Value> value, smart_ptr<I_Set> set) override;
    void put_SecondGroupValueAndSet(smart_ptr<I_Value> value, smart_ptr<I_Set> set) override;
    void put_CurrentRecords(const REC_ID* records) override;

    // Null, without evaluating, when the holder is an expression over this very variable.
    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
    double get_Double(REC_ID record) override;
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override;
    String get_String(REC_ID record, i32 maxChars) override;
    smart_ptr<ENode_Array> get_Array(REC_ID record) override;
    smart_ptr<I_ValueVariant> get_Variant(REC_ID record) override;

    // Converted to the declared type by the holder. An expression over this very variable is
    // evaluated once, with the current value, and that value is kept.
    void Assign(smart_ptr<I_ENode> source) override;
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
    // Prepares the type and makes a new holder (the old value is dropped).
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
    void RestoreField() override;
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

  private:
    // A new holder of the declared type.
    smart_ptr<I_ENode> MakeValueHolder();
    void SetValue(smart_ptr<I_ENode> holder);
    // mValue unless it is an expression over this very variable.
    I_ENode* ReadableValue();
    // A getter read from ReadableValue(): T() and NULL when there is none.
    template <class T, class Read>
    T ReadThrough(Read read);

    String mName;
    smart_ptr<ENode_TypeDef> mTypeDef;
    i32 mMode;
    smart_ptr<ENode> mDefault;
    bool mIsSessionVar;
    smart_ptr<I_ENode> mValue;
    // mValue as an indirect reference; null when the holder is not one. Borrowed from mValue.
    ENode_Indirect* mIndirect = nullptr;
    u64 mLastClient = 0;
    // The holder made by preparation: every value of a non-session variable, and that of threads
    // without a client for a session variable.
    smart_ptr<I_ENode> mPreparedValue;
    // False until a selection was made, and after the selected client's holder was dropped.
    bool mSelected = false;
    std::unordered_map<u64, smart_ptr<I_ENode>, ClientKeyHash> mClientValues;
    // Guards the selection and the per-client map against the departure of a client, which
    // comes from the server's thread without the engine lock.
    std::mutex mClientMutex;
};

}  // namespace brik
