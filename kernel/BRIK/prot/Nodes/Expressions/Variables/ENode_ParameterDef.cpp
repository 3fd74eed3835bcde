#include "Nodes/Expressions/Variables/ENode_ParameterDef.h"

#include "Interfaces/I_Field.h"
#include "Interfaces/I_Table.h"
#include "Sets/I_Set.h"
#include "Sets/Range.h"
#include "Values/I_Value.h"
#include "Values/I_ValueVariant.h"
#include "Nodes/Expressions/Constants/ENode_Array.h"
#include "Nodes/Expressions/Constants/ENode_Const.h"
#include "Nodes/Expressions/Registries/NodeRegistry.h"
#include "Nodes/Expressions/TypeDefs/MakeConstantForTypeDef.h"
#include "Nodes/Expressions/Variables/ENode_Indirect.h"
#include "Services/Client/ClientContext.h"
#include "Streams/I_Stream.h"

// Selects the client's holder, then answers through it (as a bare node before preparation).
#define BRIK_TO_VALUE(call) (SelectClientValue(), mValue ? mValue->call : ENode::call)

namespace brik {

size_t ClientKeyHash::operator()(u64 key) const noexcept {
    u64 hash = 14695981039346656037ull;
    for (int i = 0; i < 8; ++i) {
        hash ^= (key >> (8 * i)) & 0xFFu;
        hash *= 1099511628211ull;
    }
    return static_cast<size_t>(hash);
}

ENode_ParameterDef::ENode_ParameterDef(String name, smart_ptr<ENode_TypeDef> typeDef, i32 mode,
                                       smart_ptr<ENode> defaultValue)
    : ENode(kNode_General),
      mName(std::move(name)),
      mTypeDef(std::move(typeDef)),
      mMode(mode),
      mDefault(std::move(defaultValue)),
      mIsSessionVar(mName.length() > 0 && mName.c_str()[0] == u'@') {}

ENode_ParameterDef::ENode_ParameterDef(const ENode_ParameterDef& other)
    : I_Unknown(),
      ENode(other),
      mName(other.mName),
      mTypeDef(CloneShared(other.mTypeDef)),
      mMode(other.mMode),
      mDefault(CloneShared(other.mDefault)),
      mIsSessionVar(other.mIsSessionVar),
      mLastClient(other.mLastClient),
      mPreparedValue(CloneShared(other.mPreparedValue)) {
    SetValue(mPreparedValue);
}

smart_ptr<I_Node> ENode_ParameterDef::Clone() const { return smart_ptr<I_Node>(new ENode_ParameterDef(*this)); }

void ENode_ParameterDef::Dump(I_OStream& out) const {
    PutIndentedLine(out, "ParameterDef");
    out.IndentRight();
    PutIndentedLine(out, mName);
    if (mTypeDef) mTypeDef->Dump(out);
    out.WriteIndent();
    PutDecimal(out, mMode);
    out.put('\n');
    out.IndentLeft();
}

smart_ptr<I_ENode> ENode_ParameterDef::MakeValueHolder() {
    if (mMode == kParam_In && mTypeDef) {
        smart_ptr<ENode> value = MakeConstantForTypeDef(mTypeDef);
        // Volatile, so that no caller folds a parameter into a constant.
        if (auto* constant = dynamic_cast<ENode_Const*>(value.get())) constant->put_Level(kVolatile);
        return smart_ptr<I_ENode>(value.get());
    }
    smart_ptr<I_ENode> store;
    if (mTypeDef) store = smart_ptr<I_ENode>(MakeConstantForTypeDef(mTypeDef).get());
    return smart_ptr<I_ENode>(new ENode_Indirect(store));
}

void ENode_ParameterDef::SetValue(smart_ptr<I_ENode> holder) {
    mValue = std::move(holder);
    mIndirect = dynamic_cast<ENode_Indirect*>(mValue.get());
}

void ENode_ParameterDef::SelectClientValue() {
    if (!mIsSessionVar) return;
    const u64 key = GetClientContext()->clientId;
    std::lock_guard<std::mutex> lock(mClientMutex);
    if (mSelected && key == mLastClient) return;
    mLastClient = key;
    mSelected = true;
    if (key == 0) {
        SetValue(mPreparedValue);
        return;
    }
    auto found = mClientValues.find(key);
    if (found != mClientValues.end()) {
        SetValue(found->second);
        return;
    }
    SetValue(MakeValueHolder());
    mClientValues.emplace(key, mValue);
}

void ENode_ParameterDef::DropClientValue(u64 clientKey) {
    std::lock_guard<std::mutex> lock(mClientMutex);
    mClientValues.erase(clientKey);
    // mValue is left alone (a reader may be using it); the next access selects again.
    mLastClient = 0;
    mSelected = false;
}

smart_ptr<I_ENode> ENode_ParameterDef::get_ValueNode() {
    SelectClientValue();
    return mValue;
}

I_ENode* ENode_ParameterDef::ReadableValue() {
    SelectClientValue();
    if (!mValue) return nullptr;
    if (mValue->IndexOfChild(smart_ptr<I_ENode>(this)) != 0) return nullptr;
    return mValue.get();
}

template <class T, class Read>
T ENode_ParameterDef::ReadThrough(Read read) {
    mIsNull = true;
    I_ENode* value = ReadableValue();
    if (!value) return T();
    T result = read(value);
    mIsNull = value->get_IsNull();
    return result;
}

i32 ENode_ParameterDef::get_Long(REC_ID record) {
    return ReadThrough<i32>([&](I_ENode* value) { return value->get_Long(record); });
}

i64 ENode_ParameterDef::get_LLong(REC_ID record) {
    return ReadThrough<i64>([&](I_ENode* value) { return value->get_LLong(record); });
}

double ENode_ParameterDef::get_Double(REC_ID record) {
    return ReadThrough<double>([&](I_ENode* value) { return value->get_Double(record); });
}

char16_t* ENode_ParameterDef::get_String(REC_ID record, char16_t* buffer, u32 maxChars) {
    return ReadThrough<char16_t*>([&](I_ENode* value) { return value->get_String(record, buffer, maxChars); });
}

String ENode_ParameterDef::get_String(REC_ID record, i32 maxChars) {
    return ReadThrough<String>([&](I_ENode* value) { return value->get_String(record, maxChars); });
}

smart_ptr<ENode_Array> ENode_ParameterDef::get_Array(REC_ID record) {
    return ReadThrough<smart_ptr<ENode_Array>>([&](I_ENode* value) { return value->get_Array(record); });
}

smart_ptr<I_ValueVariant> ENode_ParameterDef::get_Variant(REC_ID record) {
    return ReadThrough<smart_ptr<I_ValueVariant>>([&](I_ENode* value) { return value->get_Variant(record); });
}

void ENode_ParameterDef::Assign(smart_ptr<I_ENode> source) {
    SelectClientValue();
    if (!mValue) {
        // Not prepared: the holder that preparation would have made.
        smart_ptr<I_ENode> holder = MakeValueHolder();
        std::lock_guard<std::mutex> lock(mClientMutex);
        mPreparedValue = holder;
        SetValue(holder);
    }
    if (mIndirect && source && ExpressionReaches(source.get(), this)) {
        // The value of an expression over this very variable (directly, deeper, or through other
        // variables) is taken now, from the current value; the expression itself must not become
        // the value, which would then read itself.
        mIndirect->AssignValueOf(source);
        return;
    }
    mValue->Assign(source);
}

smart_ptr<I_ENode> ENode_ParameterDef::Preprocess_alg(Environment& env) {
    if (mTypeDef) mTypeDef->Preprocess_alg(env);
    smart_ptr<I_ENode> holder = MakeValueHolder();
    std::lock_guard<std::mutex> lock(mClientMutex);
    mPreparedValue = holder;
    SetValue(holder);
    // A client's next access selects its own holder again.
    mSelected = false;
    return nullptr;
}

u32 ENode_ParameterDef::CalcStringLength(REC_ID record) {
    SelectClientValue();
    return mValue ? mValue->get_StringLength(record) : ENode::CalcStringLength(record);
}

i32 ENode_ParameterDef::get_Kind() { return BRIK_TO_VALUE(get_Kind()); }
i32 ENode_ParameterDef::get_Type() { return BRIK_TO_VALUE(get_Type()); }
i32 ENode_ParameterDef::get_SpecialTag() { return BRIK_TO_VALUE(get_SpecialTag()); }
smart_ptr<I_Unknown> ENode_ParameterDef::get_BoundObject() { return BRIK_TO_VALUE(get_BoundObject()); }
i32 ENode_ParameterDef::get_ItemKind() { return BRIK_TO_VALUE(get_ItemKind()); }
i32 ENode_ParameterDef::get_ItemType() { return BRIK_TO_VALUE(get_ItemType()); }
u32 ENode_ParameterDef::get_ItemCount() { return BRIK_TO_VALUE(get_ItemCount()); }
i32 ENode_ParameterDef::get_Level() { return BRIK_TO_VALUE(get_Level()); }
bool ENode_ParameterDef::get_IsNull() { return BRIK_TO_VALUE(get_IsNull()); }
bool ENode_ParameterDef::get_IsIndirect() { return BRIK_TO_VALUE(get_IsIndirect()); }
bool ENode_ParameterDef::get_UsesFields() { return BRIK_TO_VALUE(get_UsesFields()); }
bool ENode_ParameterDef::get_IsLeaf() { return BRIK_TO_VALUE(get_IsLeaf()); }
u32 ENode_ParameterDef::get_ChildCount() { return BRIK_TO_VALUE(get_ChildCount()); }
I_ENode* ENode_ParameterDef::get_Child(u32 position) { return BRIK_TO_VALUE(get_Child(position)); }
bool ENode_ParameterDef::get_HasAggregate() { return BRIK_TO_VALUE(get_HasAggregate()); }
bool ENode_ParameterDef::get_HasWindowFunction() { return BRIK_TO_VALUE(get_HasWindowFunction()); }
JoinIndex ENode_ParameterDef::get_JoinIndex() { return BRIK_TO_VALUE(get_JoinIndex()); }
smart_ptr<I_Table> ENode_ParameterDef::get_Table() { return BRIK_TO_VALUE(get_Table()); }
void ENode_ParameterDef::put_ReadMode(bool mode) { BRIK_TO_VALUE(put_ReadMode(mode)); }
void ENode_ParameterDef::put_ValueLoaded(bool loaded) { BRIK_TO_VALUE(put_ValueLoaded(loaded)); }
void ENode_ParameterDef::EvaluateGroup(u32 first, u32 second) { BRIK_TO_VALUE(EvaluateGroup(first, second)); }
void ENode_ParameterDef::put_GroupSet(smart_ptr<I_Set> set) { BRIK_TO_VALUE(put_GroupSet(set)); }
void ENode_ParameterDef::put_SecondGroupSet(smart_ptr<I_Set> set) { BRIK_TO_VALUE(put_SecondGroupSet(set)); }
void ENode_ParameterDef::put_GroupValueAndSet(smart_ptr<I_Value> value, smart_ptr<I_Set> set) {
    BRIK_TO_VALUE(put_GroupValueAndSet(value, set));
}
void ENode_ParameterDef::put_SecondGroupValueAndSet(smart_ptr<I_Value> value, smart_ptr<I_Set> set) {
    BRIK_TO_VALUE(put_SecondGroupValueAndSet(value, set));
}
void ENode_ParameterDef::put_CurrentRecords(const REC_ID* records) { BRIK_TO_VALUE(put_CurrentRecords(records)); }
void ENode_ParameterDef::ReadRecord(REC_ID record) { BRIK_TO_VALUE(ReadRecord(record)); }
i32 ENode_ParameterDef::get_LengthClass() { return BRIK_TO_VALUE(get_LengthClass()); }
void ENode_ParameterDef::CalcLengthClass() { BRIK_TO_VALUE(CalcLengthClass()); }
u32 ENode_ParameterDef::get_StringLength(REC_ID record) { return BRIK_TO_VALUE(get_StringLength(record)); }
bool ENode_ParameterDef::get_IsDirty() { return BRIK_TO_VALUE(get_IsDirty()); }
bool ENode_ParameterDef::UsesField(smart_ptr<I_Field> field) { return BRIK_TO_VALUE(UsesField(field)); }
i32 ENode_ParameterDef::get_ColumnType(i32* outLength, I_PropertyContainer*& properties) {
    return BRIK_TO_VALUE(get_ColumnType(outLength, properties));
}
I_Field* ENode_ParameterDef::FindSingleField() { return BRIK_TO_VALUE(FindSingleField()); }
I_Collator* ENode_ParameterDef::get_Collator() { return BRIK_TO_VALUE(get_Collator()); }
I_Field* ENode_ParameterDef::get_SingleField() { return BRIK_TO_VALUE(get_SingleField()); }
void ENode_ParameterDef::CollectSequences(smart_ptr<SequenceArray>& sequences) {
    BRIK_TO_VALUE(CollectSequences(sequences));
}
void* ENode_ParameterDef::LockReadRecords(smart_ptr<I_Set> records, bool wait, u16 mode) {
    return BRIK_TO_VALUE(LockReadRecords(records, wait, mode));
}
bool ENode_ParameterDef::UnlockReadRecords(smart_ptr<I_Set> records, u16 mode) {
    return BRIK_TO_VALUE(UnlockReadRecords(records, mode));
}
void ENode_ParameterDef::RestoreField() { BRIK_TO_VALUE(RestoreField()); }
smart_ptr<I_ENode> ENode_ParameterDef::Simplify() { return BRIK_TO_VALUE(Simplify()); }
bool ENode_ParameterDef::AreFieldsIn(smart_ptr<FieldArray> fields) { return BRIK_TO_VALUE(AreFieldsIn(fields)); }
void ENode_ParameterDef::CollectFields(smart_ptr<FieldArray> fields) { BRIK_TO_VALUE(CollectFields(fields)); }
u32 ENode_ParameterDef::IndexOfChild(smart_ptr<I_ENode> child) { return BRIK_TO_VALUE(IndexOfChild(child)); }
void ENode_ParameterDef::RemoveChild(smart_ptr<I_ENode> child) { BRIK_TO_VALUE(RemoveChild(child)); }
void ENode_ParameterDef::RemoveChildAt(u32 position) { BRIK_TO_VALUE(RemoveChildAt(position)); }
void ENode_ParameterDef::put_Child(u32 position, smart_ptr<I_ENode> child) {
    BRIK_TO_VALUE(put_Child(position, child));
}
bool ENode_ParameterDef::IsEqual(smart_ptr<I_ENode> other) { return BRIK_TO_VALUE(IsEqual(other)); }
smart_ptr<RangeArray> ENode_ParameterDef::get_Ranges() { return BRIK_TO_VALUE(get_Ranges()); }
smart_ptr<I_Value> ENode_ParameterDef::get_Value() { return BRIK_TO_VALUE(get_Value()); }

}  // namespace brik
