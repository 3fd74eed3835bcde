#include "Nodes/Expressions/Constants/ENode_Array.h"

#include <algorithm>
#include <cstring>

#include "Nodes/Expressions/Constants/MakeENodeFromValue.h"
#include "Nodes/Expressions/Registries/NodeRegistry.h"
#include "Values/Array/Value_Array.h"
#include "Values/I_ValueArray.h"
#include "Values/I_ValueVariant.h"
#include "Values/Value_Registry.h"

namespace brik {

namespace {

constexpr u32 kFirstRoom = 10;

smart_ptr<ENodeItems> CopyList(const ENodeItems* source) {
    smart_ptr<ENodeItems> list(new ENodeItems(source && source->get_Count() > kFirstRoom ? source->get_Count()
                                                                                       : kFirstRoom));
    if (source) {
        for (I_ENode* item : *source) list->AddItem(item);
    }
    return list;
}

// The value type of array items by the items' expression type; 0 where no item value exists.
u32 ItemValueType(i32 itemType) {
    switch (itemType) {
        case kExpr_NULL: return kTypeLong;
        case kExpr_INT: return kTypeLLong;
        case kExpr_DOUBLE: return kTypeDouble;
        case kExpr_STRING: return kTypeText;
        case kExpr_DATETIME: return kTypeDateTime;
        case kExpr_DATE: return kTypeDate;
        case kExpr_TIME: return kTypeTime;
        case kExpr_MONEY: return kTypeMoney;
        case kExpr_VARIANT: return kTypeVariant;
        default: return 0;
    }
}

}  // namespace

ENode_Array::ENode_Array() : ENode_Array(smart_ptr<ENodeItems>()) {}

ENode_Array::ENode_Array(smart_ptr<ENodeItems> items) : ENode_Const(kNode_ArrayConst), mItems(std::move(items)) {
    mType = kExpr_ARRAY;
}

ENode_Array::ENode_Array(const ENode_Array& other) : ENode_Const(other), mItems(other.mItems) {}

smart_ptr<I_Node> ENode_Array::Clone() const {
    smart_ptr<ENode_Array> copy(new ENode_Array(*this));
    if (mItems) {
        smart_ptr<ENodeItems> list(new ENodeItems(std::max(mItems->get_Count(), kFirstRoom)));
        for (I_ENode* item : *mItems) list->AddItem(CloneShared<I_ENode>(item).get());
        copy->mItems = list;
    }
    return smart_ptr<I_Node>(copy.get());
}

I_ENode* ENode_Array::get_Item(u32 position) const {
    if (!mItems || position == 0 || position > mItems->get_Count()) return nullptr;
    return (*mItems)[position - 1];
}

i32 ENode_Array::get_ItemKind() {
    I_ENode* first = get_Item(1);
    if (!first) return kNode_General;
    const i32 kind = first->get_Kind();
    return kind == kNode_ArrayConst ? first->get_ItemKind() : kind;
}

i32 ENode_Array::get_ItemType() {
    if (!mItems) return kExpr_NULL;
    i32 kept = kExpr_NULL;
    for (I_ENode* item : *mItems) {
        if (!item) continue;
        i32 type = item->get_Type();
        if (type == kExpr_ARRAY) type = item->get_ItemType();
        if (type == kExpr_NULL) continue;
        if (kept == kExpr_NULL) kept = type;
        else if (type != kept) return kExpr_VARIANT;
    }
    return kept;
}

u32 ENode_Array::get_ItemCount() { return mItems ? mItems->get_Count() : 0; }

i32 ENode_Array::get_Level() {
    i32 level = kConst;
    if (mItems) {
        for (I_ENode* item : *mItems) {
            if (item) level = std::min(level, item->get_Level());
        }
    }
    return level;
}

char16_t* ENode_Array::get_String(REC_ID record, char16_t* buffer, u32 maxChars) {
    const String text = get_String(record, -1);
    if (mIsNull || !buffer) return nullptr;
    const u32 n = std::min(maxChars, static_cast<u32>(text.length()));
    if (n) std::memcpy(buffer, text.c_str(), n * sizeof(char16_t));
    buffer[n] = 0;
    return buffer + n;
}

String ENode_Array::get_String(REC_ID record, i32 maxChars) {
    if (maxChars == 0) return String();
    return JoinItems(record, nullptr, nullptr, maxChars);
}

smart_ptr<ENode_Array> ENode_Array::get_Array(REC_ID) { return smart_ptr<ENode_Array>(this); }

smart_ptr<I_ValueVariant> ENode_Array::get_Variant(REC_ID) {
    smart_ptr<I_Value> holder(internal::CreateValue(kTypeVariant, 1));
    if (!holder) return nullptr;
    if (smart_ptr<I_Value> value = get_Value()) holder->Assign(*value);
    return QueryInterfacePtr<I_ValueVariant>(holder, iid::I_ValueVariant);
}

void ENode_Array::Assign(smart_ptr<I_ENode> source) {
    if (!source) {
        mIsNull = true;
        return;
    }
    mIsNull = source->get_IsNull();
    if (mIsNull) return;
    smart_ptr<ENode_Array> other = source->get_Array(0);
    if (other && other->mItems) mItems = CopyList(other->mItems.get());
    else mIsNull = true;
}

u32 ENode_Array::CalcStringLength(REC_ID record) {
    if (!mItems || mItems->get_IsEmpty()) return 0;
    u32 total = 0;
    for (I_ENode* item : *mItems) {
        if (!item) {
            total += 4;
            continue;
        }
        const u32 n = item->get_StringLength(record);
        total += item->get_IsNull() ? 4 : n;
    }
    return total + mItems->get_Count() - 1;
}

smart_ptr<I_ENode> ENode_Array::Preprocess_alg(Environment& env) {
    if (!mItems) return nullptr;
    for (u32 i = 0; i < mItems->get_Count(); ++i) {
        I_ENode* item = (*mItems)[i];
        if (!item) continue;
        smart_ptr<I_ENode> replacement = item->Preprocess_alg(env);
        if (!replacement) continue;
        mItems->RemoveItemAt(i);
        mItems->InsertItem(i, replacement.get());
    }
    return nullptr;
}

smart_ptr<I_Value> ENode_Array::get_Value() {
    smart_ptr<I_Value> value(new Value_Array_null(smart_ptr<I_Database>()));
    auto* array = QueryInterfaceAs<I_ValueArray>(value.get(), iid::I_ValueArray);
    const u32 itemType = ItemValueType(get_ItemType());
    if (itemType) array->put_ItemsType(itemType);
    const u32 count = get_ItemCount();
    array->put_DimSize(count);
    if (mIsNull) {
        value->put_IsNull(true);
        return value;
    }
    value->put_IsNull(false);
    for (u32 i = 1; i <= count; ++i) {
        I_ENode* item = get_Item(i);
        if (!item || item->get_IsNull()) continue;
        array->put_ValueAt(i, item->get_Value());
    }
    return value;
}

void ENode_Array::AddItem(smart_ptr<I_ENode> item) {
    if (mItems) mItems->AddItem(item.get());
}

void ENode_Array::AddItems(const ENode_Array& other) {
    if (!mItems) {
        mItems = other.mItems;
        return;
    }
    if (!other.mItems) return;
    // A list appended to itself grows while it is read: take the count first.
    const u32 n = other.mItems->get_Count();
    for (u32 i = 0; i < n; ++i) mItems->AddItem((*other.mItems)[i]);
}

String ENode_Array::JoinItems(REC_ID record, const String* separator, const String* nullText, i32 maxChars) {
    String result;
    if (mIsNull || !mItems || mItems->get_IsEmpty()) return result;
    const bool skipNulls = nullText && nullText->isEmpty();
    const String comma(",");
    const String nullWord("NULL");
    const String& sep = separator ? *separator : comma;
    bool added = false;
    for (I_ENode* item : *mItems) {
        String text = item ? item->get_String(record, -1) : String();
        const bool isNull = !item || item->get_IsNull();
        if (isNull && skipNulls) continue;
        if (isNull) text = nullText ? *nullText : nullWord;
        if (added) result += sep;
        result += text;
        added = true;
        if (maxChars > 0 && result.length() > maxChars) {
            result.truncate(maxChars);
            break;
        }
    }
    return result;
}

ENode_Array* MakeENodeArrayCopy(const ENode_Array& source) {
    return new ENode_Array(CopyList(source.get_Items().get()));
}

smart_ptr<ENode_Array> MakeENodeArrayFromValue(smart_ptr<I_Value> value) {
    auto* array = value ? QueryInterfaceAs<I_ValueArray>(value.get(), iid::I_ValueArray) : nullptr;
    if (!array || value->get_IsNull()) return smart_ptr<ENode_Array>(new ENode_Array());
    smart_ptr<ENode_Array> node(new ENode_Array(smart_ptr<ENodeItems>(new ENodeItems(kFirstRoom))));
    const u32 n = array->get_DimSize();
    for (u32 i = 1; i <= n; ++i) node->AddItem(MakeConstENodeFromValue(array->get_ValueAt(i)));
    return node;
}

}  // namespace brik

