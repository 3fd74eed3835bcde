#include "Nodes/Functions/NodeFactories.h"

#include <string>

#include "Exceptions/Exceptions.h"
#include "Nodes/Expressions/Constants/ENode_Array.h"
#include "Nodes/Expressions/Constants/ENode_DateTime.h"
#include "Nodes/Expressions/Constants/ENode_Enum.h"
#include "Nodes/Expressions/Constants/ENode_Numeric.h"
#include "Nodes/Expressions/Constants/ENode_Str.h"
#include "Nodes/Expressions/Constants/ENode_Variant.h"
#include "Nodes/Expressions/Predicates/ComparisonFactory.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_Logic.h"
#include "Nodes/Expressions/TypeDefs/ENode_TypeDef.h"
#include "Nodes/Expressions/Variables/ENode_Upsert.h"
#include "Nodes/Functions/ENode_Func_Array.h"
#include "Services/Seams/FieldReference.h"
#include "Values/I_ValueArray.h"
#include "Values/I_ValueVariant.h"
#include "Values/Value_Convert.h"
#include "Values/Value_Registry.h"
#include "Values/Value_enum.h"

namespace brik {

namespace {

constexpr u32 kFirstRoom = 10;

std::string TypeCodeName(u32 type) {
    const char* name = GetInternalTypeCodeString(type);
    return name ? name : std::to_string(type);
}

[[noreturn]] void ThrowNoConstant(u32 type) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Getting expression from value of " + TypeCodeName(type) + " type");
}

template <class Node, class... Args>
smart_ptr<I_ENode> New(Args&&... args) {
    return smart_ptr<I_ENode>(new Node(std::forward<Args>(args)...));
}

smart_ptr<I_Type_Enumerated> EnumTypeOf(ENode_TypeDef* typeDef, const smart_ptr<I_Value>& value) {
    if (typeDef) {
        smart_ptr<I_Unknown> bound = typeDef->get_BoundObject();
        if (auto* type = QueryInterfaceAs<I_Type_Enumerated>(bound.get(), iid::I_Type_Enumerated))
            return smart_ptr<I_Type_Enumerated>(type);
    }
    if (const auto* face = dynamic_cast<const ValueEnumFace*>(value.get())) return face->get_EnumType();
    return nullptr;
}

smart_ptr<I_ENode> MakeArrayConst(const smart_ptr<I_Value>& value, ENode_TypeDef* typeDef) {
    smart_ptr<ENode_Array> array(new ENode_Array(smart_ptr<ENodeItems>(new ENodeItems(kFirstRoom))));
    const u32 itemType = typeDef ? static_cast<u32>(typeDef->mDataType) : 0;
    if (!value) {
        // A typed array of NULL items.
        const u32 count = typeDef ? typeDef->mArrayItemsCount : 0;
        for (u32 i = 0; i < count; ++i) {
            smart_ptr<I_ENode> item = MakeConstNode(itemType, nullptr, typeDef, nullptr);
            if (!item) item = New<ENode_Null>();
            item->SetNull();
            array->AddItem(item);
        }
        return smart_ptr<I_ENode>(array.get());
    }
    auto* items = QueryInterfaceAs<I_ValueArray>(value.get(), iid::I_ValueArray);
    if (value->get_IsNull() || !items) {
        array->SetNull();
        return smart_ptr<I_ENode>(array.get());
    }
    const u32 type = items->get_ItemsType();
    for (u32 i = 1; i <= items->get_DimSize(); ++i) {
        smart_ptr<I_Value> item = items->get_ValueAt(i);
        smart_ptr<I_ENode> node = MakeConstNode(type, item && !item->get_IsNull() ? item : nullptr, typeDef, nullptr);
        if (!node) node = New<ENode_Null>();
        if (!item || item->get_IsNull()) node->SetNull();
        array->AddItem(node);
    }
    return smart_ptr<I_ENode>(array.get());
}

smart_ptr<I_ENode> MakeTyped(u32 type, const smart_ptr<I_Value>& value, ENode_TypeDef* typeDef,
                             smart_ptr<I_Type_Enumerated> enumType) {
    const I_Value* v = value.get();
    const u32 textRoom = typeDef ? typeDef->mLength : 0;
    switch (type) {
        case kTypeBoolean: return New<ENode_Bool>(v ? v->get_Boolean() : false);
        case kTypeByte: return New<ENode_Byte>(v ? v->get_LLong() : 0);
        case kTypeShort: return New<ENode_Short>(v ? v->get_LLong() : 0);
        case kTypeMedium: return New<ENode_Medium>(v ? v->get_LLong() : 0);
        case kTypeLong: return New<ENode_Long>(v ? v->get_LLong() : 0);
        case kTypeLLong: return New<ENode_LLong>(v ? v->get_LLong() : 0);
        case kTypeUShort: return New<ENode_UShort>(v ? v->get_ULLong() : 0);
        case kTypeUMedium: return New<ENode_UMedium>(v ? v->get_ULLong() : 0);
        case kTypeULong: return New<ENode_ULong>(v ? v->get_ULLong() : 0);
        case kTypeULLong: return New<ENode_ULLong>(v ? v->get_ULLong() : 0);
        // The float as stored, widened: 0.1f is not 0.1.
        case kTypeFloat: return New<ENode_Double>(v ? static_cast<double>(v->get_Float()) : 0.0);
        case kTypeDouble:
        case kTypeDecimal:
        case kTypeMoney:
            return New<ENode_Double>(v ? v->get_Double() : 0.0);
        case kTypeLDouble: return nullptr;
        case kTypeDate: return v ? New<ENode_Date>(value) : New<ENode_Date>("", nullptr);
        case kTypeTime: return v ? New<ENode_Time>(value) : New<ENode_Time>("", nullptr);
        case kTypeDateTime: return v ? New<ENode_DateTime>(value) : New<ENode_DateTime>("", nullptr);
        case kTypeString:
        case kTypeVarChar:
        case kTypeText:
            if (!v) return New<ENode_Str>(textRoom);
            return New<ENode_Str>(v->get_String(-1));
        case kTypeRecID:
        case kTypeObjectPtr:
            return New<ENode_Int>(v ? static_cast<i64>(v->get_ULong()) : 0);
        case kTypeOID:
        case kTypeObjectsPtr:
            return New<ENode_Int>(v ? v->get_LLong() : 0);
        case kTypeTimeStamp: return New<ENode_DateTime>(v ? v->get_String(-1) : String(), nullptr);
        case kTypeEnum8:
        case kTypeEnum16: {
            if (!enumType) enumType = EnumTypeOf(typeDef, value);
            if (!enumType)
                throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Getting type info from value of " + TypeCodeName(type) + " type");
            return New<ENode_Enum>(enumType, v ? static_cast<i32>(v->get_ULong()) : 0);
        }
        case kTypeVariant: {
            auto* variant = v ? QueryInterfaceAs<I_ValueVariant>(v, iid::I_ValueVariant) : nullptr;
            if (variant) return New<ENode_Variant>(smart_ptr<I_ValueVariant>(variant));
            smart_ptr<I_Value> empty(internal::CreateValue(kTypeVariant, 1));
            return New<ENode_Variant>(QueryInterfacePtr<I_ValueVariant>(empty, iid::I_ValueVariant));
        }
        case kTypeArray: return MakeArrayConst(value, typeDef);
        default: ThrowNoConstant(type);
    }
}

}  // namespace

smart_ptr<I_ENode> MakeConstNode(u32 type, smart_ptr<I_Value> value, ENode_TypeDef* typeDef,
                                 smart_ptr<I_Type_Enumerated> enumType) {
    smart_ptr<I_ENode> node = MakeTyped(type, value, typeDef, std::move(enumType));
    if (node && value && value->get_IsNull() && type != kTypeArray) node->SetNull();
    return node;
}

smart_ptr<I_ENode> MakeConstNodeFromValue(smart_ptr<I_Value> value) {
    if (!value) return smart_ptr<I_ENode>(new ENode_Null());
    const u32 type = value->get_Type();
    smart_ptr<I_Type_Enumerated> enumType;
    if (type == kTypeEnum8 || type == kTypeEnum16) {
        if (const auto* face = dynamic_cast<const ValueEnumFace*>(value.get())) enumType = face->get_EnumType();
    }
    return MakeConstNode(type, value, nullptr, enumType);
}

smart_ptr<I_ENode> MakeConstNodeFromTypeDef(ENode_TypeDef& typeDef) {
    const u32 type = typeDef.mArrayItemsCount != 0 ? static_cast<u32>(kTypeArray) : static_cast<u32>(typeDef.mDataType);
    return MakeConstNode(type, nullptr, &typeDef, nullptr);
}

smart_ptr<I_ENode> MakeFieldDesc(const String& name) {
    FieldReferenceRequest request;
    request.name = name;
    return MakeFieldReferenceNode(request);
}

smart_ptr<I_ENode> MakeQualifiedFieldDesc(const String& qualifier, const String& name) {
    FieldReferenceRequest request;
    request.qualifier = qualifier;
    request.name = name;
    return MakeFieldReferenceNode(request);
}

smart_ptr<I_ENode> MakeTriggerFieldDesc(const String& name, bool isNew) {
    FieldReferenceRequest request;
    request.name = name;
    request.recordCode = isNew ? 1 : 2;
    return MakeFieldReferenceNode(request);
}

smart_ptr<ENode_Pred> MakePredExpr(smart_ptr<I_ENode> expression) {
    return smart_ptr<ENode_Pred>(new ENode_Pred_Expr(std::move(expression)));
}

smart_ptr<ENode_Pred> MakeComparison(smart_ptr<I_ENode> left, i32 op, smart_ptr<I_ENode> right) {
    return CreateComparisonPredicate(std::move(left), std::move(right), static_cast<u32>(op), false);
}

smart_ptr<I_ENode> MakeArrayElement(smart_ptr<I_ENode> array, smart_ptr<I_ENode> index) {
    return smart_ptr<I_ENode>(new ENode_Array_Element(std::move(array), std::move(index)));
}

smart_ptr<I_ENode> MakeUpsertFieldRef(const String& name) {
    return smart_ptr<I_ENode>(new ENode_DataProvider_Field_ForUpsert(name));
}

void RegisterNotFunction(FunctionRegistry& registry) {
    RegisterFunc(String("not"), [] { return static_cast<ENode_Func*>(new ENode_Pred_Not(nullptr)); }, registry);
}

}  // namespace brik
