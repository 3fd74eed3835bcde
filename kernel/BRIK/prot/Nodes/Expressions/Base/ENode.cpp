#include "Nodes/Expressions/Base/ENode.h"

#include <cstdio>

#include "Interfaces/I_Field.h"
#include "Interfaces/I_Table.h"
#include "Localization/I_Collator.h"
#include "Nodes/Expressions/Constants/ENode_Array.h"
#include "Nodes/Expressions/Registries/NodeRegistry.h"
#include "Sets/I_Set.h"
#include "Sets/Range.h"
#include "Streams/Streams.h"
#include "Values/I_Value.h"
#include "Values/I_ValueVariant.h"

namespace brik {

smart_ptr<I_ENode> I_ENode::Clone() const {
    auto* node = QueryInterfaceAs<I_Node>(this, iid::I_Node);
    if (!node) return nullptr;
    // One run, so operands shared inside this tree stay shared in the copy.
    NodeCloneRun run;
    smart_ptr<I_Node> copy = node->Clone();
    return QueryInterfacePtr<I_ENode>(copy, iid::I_ENode);
}

ENode::ENode(i32 kind) : mKind(kind) {}

ENode::ENode(const ENode& other)
    : I_Unknown(),
      I_ENode(),
      Node(other),
      mKind(other.mKind),
      mType(other.mType),
      mBoundObject(other.mBoundObject),
      mValueType(other.mValueType),
      mIsNull(other.mIsNull),
      mLengthClass(other.mLengthClass),
      mLength(other.mLength) {}

ENode::~ENode() = default;

void* ENode::QueryInterface(u32 id) const {
    auto* self = const_cast<ENode*>(this);
    switch (id) {
        case iid::I_Unknown:
            return static_cast<I_Unknown*>(self);
        case iid::I_Node:
            return static_cast<I_Node*>(self);
        case iid::I_ENode:
            return static_cast<I_ENode*>(self);
        default:
            return nullptr;
    }
}

smart_ptr<I_Node> ENode::Clone() const { return smart_ptr<I_Node>(new ENode(*this)); }

i32 ENode::get_Kind() { return mKind; }
i32 ENode::get_Type() { return mType; }
String ENode::get_TypeString() { return GetExprTypeName(get_Type()); }
i32 ENode::get_SpecialTag() { return kTag_None; }
smart_ptr<I_Unknown> ENode::get_BoundObject() { return mBoundObject; }
i32 ENode::get_ValueType() { return mValueType; }
i32 ENode::get_ItemKind() { return kNode_General; }
i32 ENode::get_ItemType() { return kExpr_NULL; }
String ENode::get_ItemTypeString() { return GetExprTypeName(get_ItemType()); }

i32 ENode::get_ItemValueType() {
    switch (get_ItemType()) {
        case kExpr_NULL:
            return static_cast<i32>(kTypeLong);
        case kExpr_INT:
            return static_cast<i32>(kTypeLLong);
        case kExpr_DOUBLE:
            return static_cast<i32>(kTypeDouble);
        case kExpr_STRING:
            return static_cast<i32>(kTypeText);
        case kExpr_DATETIME:
            return static_cast<i32>(kTypeDateTime);
        case kExpr_DATE:
            return static_cast<i32>(kTypeDate);
        case kExpr_TIME:
            return static_cast<i32>(kTypeTime);
        case kExpr_MONEY:
            return static_cast<i32>(kTypeMoney);
        case kExpr_VARIANT:
            return static_cast<i32>(kTypeVariant);
        default:
            return 0;
    }
}

u32 ENode::get_ItemCount() { return 0; }
i32 ENode::get_Level() { return mKind == kNode_General ? kConst : kVolatile; }
bool ENode::get_IsNull() { return mIsNull; }
bool ENode::get_IsIndirect() { return false; }
bool ENode::get_IsFunction() { return false; }
bool ENode::get_UsesFields() { return false; }
bool ENode::get_IsLeaf() { return true; }
u32 ENode::get_ChildCount() { return 0; }
I_ENode* ENode::get_Child(u32) { return nullptr; }
bool ENode::get_HasAggregate() { return false; }
bool ENode::get_HasWindowFunction() { return false; }
JoinIndex ENode::get_JoinIndex() { return {}; }
smart_ptr<I_Table> ENode::get_Table() { return nullptr; }
i32 ENode::get_DescTag() { return 0; }
const DTFormat* ENode::get_DateFormat() { return nullptr; }

void ENode::put_ReadMode(bool mode) {
    const u32 n = get_ChildCount();
    for (u32 i = 1; i <= n; ++i) {
        if (I_ENode* child = get_Child(i)) child->put_ReadMode(mode);
    }
}

void ENode::put_ValueLoaded(bool loaded) {
    const u32 n = get_ChildCount();
    for (u32 i = 1; i <= n; ++i) {
        if (I_ENode* child = get_Child(i)) child->put_ValueLoaded(loaded);
    }
}

void ENode::EvaluateGroup(u32, u32) {}
void ENode::put_GroupSet(smart_ptr<I_Set>) {}
void ENode::put_SecondGroupSet(smart_ptr<I_Set>) {}
void ENode::put_GroupValueAndSet(smart_ptr<I_Value>, smart_ptr<I_Set>) {}
void ENode::put_SecondGroupValueAndSet(smart_ptr<I_Value>, smart_ptr<I_Set>) {}

void ENode::put_CurrentRecords(const REC_ID* records) {
    const u32 n = get_ChildCount();
    for (u32 i = 1; i <= n; ++i) {
        if (I_ENode* child = get_Child(i)) child->put_CurrentRecords(records);
    }
}

void ENode::put_StorageIndex(i32) {}

i32 ENode::get_Long(REC_ID) {
    mIsNull = true;
    return 0;
}

i64 ENode::get_LLong(REC_ID) {
    mIsNull = true;
    return 0;
}

double ENode::get_Double(REC_ID) {
    mIsNull = true;
    return 0.0;
}

char16_t* ENode::get_String(REC_ID, char16_t*, u32) {
    mIsNull = true;
    return nullptr;
}

String ENode::get_String(REC_ID record, i32 maxChars) {
    u32 n = get_StringLength(record);
    if (maxChars != -1 && maxChars >= 0 && static_cast<u32>(maxChars) < n) n = static_cast<u32>(maxChars);
    if (n == 0) return String();
    String result;
    char16_t* buffer = result.getBuffer(static_cast<i32>(n + 1));
    char16_t* end = get_String(record, buffer, n);
    result.releaseBuffer(end ? static_cast<i32>(end - buffer) : 0);
    return result;
}

smart_ptr<ENode_Array> ENode::get_Array(REC_ID) {
    mIsNull = true;
    return nullptr;
}

smart_ptr<I_ValueVariant> ENode::get_Variant(REC_ID) {
    mIsNull = true;
    return nullptr;
}

const u8* ENode::get_Bytes() { return nullptr; }
void ENode::put_String(String) {}
void ENode::put_Double(double) {}
void ENode::put_LLong(i64) {}
void ENode::Assign(smart_ptr<I_ENode>) {}
void ENode::SetNull() {}
void ENode::ReadRecord(REC_ID) {}

i32 ENode::get_LengthClass() {
    if (mLengthClass == 0) CalcLengthClass();
    return mLengthClass;
}

void ENode::CalcLengthClass() { mLengthClass = kLength_Variable; }

u32 ENode::get_StringLength(REC_ID record) {
    if (get_LengthClass() != kLength_Fixed) return CalcStringLength(record);
    if (mLength == 0) mLength = static_cast<i32>(CalcStringLength(record));
    return static_cast<u32>(mLength);
}

u32 ENode::CalcStringLength(REC_ID) { return static_cast<u32>(mLength); }
bool ENode::get_IsDirty() { return false; }
bool ENode::UsesField(smart_ptr<I_Field>) { return false; }

i32 ENode::get_ColumnType(i32* outLength, I_PropertyContainer*&) {
    switch (get_Type()) {
        case kExpr_NULL:
        case kExpr_INT:
            return static_cast<i32>(kTypeLLong);
        case kExpr_DOUBLE:
            return static_cast<i32>(kTypeDouble);
        case kExpr_STRING:
            if (get_LengthClass() == kLength_Variable) return static_cast<i32>(kTypeText);
            if (outLength) *outLength = static_cast<i32>(get_StringLength(0));
            return static_cast<i32>(kTypeString);
        case kExpr_DATETIME:
            return static_cast<i32>(kTypeDateTime);
        case kExpr_DATE:
            return static_cast<i32>(kTypeDate);
        case kExpr_TIME:
            return static_cast<i32>(kTypeTime);
        case kExpr_ENUM:
            return static_cast<i32>(kTypeEnum16);
        case kExpr_MONEY:
            return static_cast<i32>(kTypeMoney);
        case kExpr_ARRAY:
            return static_cast<i32>(kTypeArray);
        case kExpr_VARIANT:
            return static_cast<i32>(kTypeVariant);
        default:
            return 0;
    }
}

I_Field* ENode::FindSingleField() { return nullptr; }
I_Collator* ENode::get_Collator() { return mCollator; }
I_Field* ENode::get_SingleField() { return nullptr; }
void ENode::CollectSequences(smart_ptr<SequenceArray>&) {}
void* ENode::LockReadRecords(smart_ptr<I_Set>, bool, u16) { return nullptr; }
bool ENode::UnlockReadRecords(smart_ptr<I_Set>, u16) { return true; }

smart_ptr<I_ENode> ENode::Preprocess(Environment& env) {
    smart_ptr<I_ENode> replacement = Preprocess_alg(env);
    // The length class follows the types that preparation resolved.
    mLengthClass = 0;
    CalcLengthClass();
    return replacement;
}

smart_ptr<I_ENode> ENode::Preprocess_alg(Environment&) { return nullptr; }
void ENode::RestoreField() {}
smart_ptr<I_ENode> ENode::Simplify() { return nullptr; }
bool ENode::AreFieldsIn(smart_ptr<FieldArray>) { return true; }
void ENode::CollectFields(smart_ptr<FieldArray>) {}

String ENode::get_Description(i32 level) {
    String text;
    if (get_Level() >= level) return text;
    String_Stream stream(&text);
    Dump(stream);
    return text;
}

u32 ENode::IndexOfChild(smart_ptr<I_ENode>) { return 0; }
void ENode::RemoveChild(smart_ptr<I_ENode>) {}
void ENode::RemoveChildAt(u32) {}
void ENode::AddChild(smart_ptr<I_ENode>) {}
void ENode::put_Child(u32, smart_ptr<I_ENode>) {}

bool ENode::IsEqual(smart_ptr<I_ENode> other) {
    if (!other) return false;
    if (other->get_Kind() != get_Kind()) return false;
    const u32 n = get_ChildCount();
    if (other->get_ChildCount() != n) return false;
    for (u32 i = 1; i <= n; ++i) {
        I_ENode* mine = get_Child(i);
        I_ENode* theirs = other->get_Child(i);
        if (!mine || !theirs) {
            if (mine != theirs) return false;
            continue;
        }
        if (!mine->IsEqual(smart_ptr<I_ENode>(theirs))) return false;
    }
    return true;
}

smart_ptr<RangeArray> ENode::get_Ranges() { return nullptr; }
smart_ptr<I_Value> ENode::get_Value() { return nullptr; }

namespace {

struct TypeName {
    const char* text;
    i32 type;
};

// In the order names are tried; every integer spelling is INT.
constexpr TypeName kTypeNames[] = {
    {"INT", kExpr_INT},          {"UINT", kExpr_INT},          {"LONG", kExpr_INT},
    {"ULONG", kExpr_INT},        {"LLONG", kExpr_INT},         {"ULLONG", kExpr_INT},
    {"SHORT", kExpr_INT},        {"USHORT", kExpr_INT},        {"DOUBLE", kExpr_DOUBLE},
    {"STRING", kExpr_STRING},    {"MONEY", kExpr_MONEY},       {"DATETIME", kExpr_DATETIME},
    {"DATE", kExpr_DATE},        {"TIME", kExpr_TIME},         {"POINTER", kExpr_POINTER},
    {"ARRAY", kExpr_ARRAY},      {"ENUM", kExpr_ENUM},         {"VARIANT", kExpr_VARIANT},
};

bool EqualsAsciiNoCase(const String& name, const char* text) {
    const i32 n = name.length();
    const char16_t* units = name.c_str();
    i32 i = 0;
    for (; i < n && text[i]; ++i) {
        char16_t c = units[i];
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        if (c != static_cast<char16_t>(text[i])) return false;
    }
    return i == n && text[i] == 0;
}

}  // namespace

void PutDecimal(I_OStream& out, i64 value) {
    // Streams write numbers as bytes; dumps want digits.
    char digits[24];
    const int n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
    out.put(digits, n);
}

String GetExprTypeName(i32 type) {
    switch (type) {
        case kExpr_NULL:
            return String("NULL");
        case kExpr_INT:
            return String("INT");
        case kExpr_DOUBLE:
            return String("DOUBLE");
        case kExpr_STRING:
            return String("STRING");
        case kExpr_DATETIME:
            return String("DATETIME");
        case kExpr_DATE:
            return String("DATE");
        case kExpr_TIME:
            return String("TIME");
        case kExpr_POINTER:
            return String("POINTER");
        case kExpr_MONEY:
            return String("MONEY");
        case kExpr_ARRAY:
            return String("ARRAY");
        default:
            return String();
    }
}

i32 ParseExprTypeName(const String& name) {
    for (const TypeName& entry : kTypeNames) {
        if (EqualsAsciiNoCase(name, entry.text)) return entry.type;
    }
    return kExpr_NULL;
}

void PutNamedUInt(I_OStream& out, u32 value, const char* name) {
    out.WriteIndent();
    out.put(name, -1);
    out.put(" = ", -1);
    PutDecimal(out, value);
    out.put('\n');
}

void PutNamedUIntIfSet(I_OStream& out, u32 value, const String& name) {
    if (value == 0) return;
    out.WriteIndent();
    out.put(name.c_str(), name.length());
    out.put(" = ", -1);
    PutDecimal(out, value);
    out.put('\n');
}

void PutIndentedLine(I_OStream& out, const char* text) {
    if (!text || !*text) return;
    out.WriteIndent();
    out.put(text, -1);
    out.put('\n');
}

void PutIndentedLine(I_OStream& out, const String& text) {
    if (text.length() == 0) return;
    out.WriteIndent();
    out.put(text.c_str(), text.length());
    out.put('\n');
}

}  // namespace brik
