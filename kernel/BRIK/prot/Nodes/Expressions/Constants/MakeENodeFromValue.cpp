#include "Nodes/Expressions/Constants/MakeENodeFromValue.h"

#include <string>

#include "Codecs/HexText.h"
#include "Exceptions/Exceptions.h"
#include "Nodes/Expressions/Constants/ENode_Array.h"
#include "Nodes/Expressions/Constants/ENode_DateTime.h"
#include "Nodes/Expressions/Constants/ENode_Enum.h"
#include "Nodes/Expressions/Constants/ENode_HexStr.h"
#include "Nodes/Expressions/Constants/ENode_Numeric.h"
#include "Nodes/Expressions/Constants/ENode_Str.h"
#include "Nodes/Expressions/Constants/ENode_Variant.h"
#include "Values/I_ValueVariant.h"
#include "Values/Value_Registry.h"
#include "Values/Value_enum.h"

namespace brik {

namespace {

// The value's bytes as the hexadecimal text a binary literal is written with.
std::string HexTextOf(const I_Value& value) {
    const auto* bytes = reinterpret_cast<const u8*>(value.begin());
    const String text = DataToHexString(bytes, bytes ? value.get_Length() : 0, false, 0);
    std::string out;
    const i32 n = text.length();
    out.reserve(static_cast<size_t>(n > 0 ? n : 0));
    for (i32 i = 0; i < n; ++i) out += static_cast<char>(text.c_str()[i] & 0x7F);
    return out;
}

template <class Node, class... Args>
smart_ptr<ENode> Make(Args&&... args) {
    return smart_ptr<ENode>(new Node(std::forward<Args>(args)...));
}

smart_ptr<ENode> MakeTyped(const smart_ptr<I_Value>& value) {
    const u32 type = value->get_Type();
    switch (type) {
        case kTypeBoolean: return Make<ENode_Bool>(value->get_Boolean());
        case kTypeByte: return Make<ENode_Byte>(value->get_LLong());
        case kTypeShort: return Make<ENode_Short>(value->get_LLong());
        case kTypeMedium: return Make<ENode_Medium>(value->get_LLong());
        case kTypeLong: return Make<ENode_Long>(value->get_LLong());
        case kTypeLLong: return Make<ENode_LLong>(value->get_LLong());
        case kTypeUShort: return Make<ENode_UShort>(value->get_ULLong());
        case kTypeUMedium: return Make<ENode_UMedium>(value->get_ULLong());
        case kTypeULong: return Make<ENode_ULong>(value->get_ULLong());
        case kTypeULLong: return Make<ENode_ULLong>(value->get_ULLong());
        case kTypeMoney: return Make<ENode_Money>(value->get_Double());
        case kTypeDate: return Make<ENode_Date>(value);
        case kTypeTime: return Make<ENode_Time>(value);
        case kTypeDateTime: return Make<ENode_DateTime>(value);
        case kTypeFixedBinary: return Make<ENode_FixedBinary>(HexTextOf(*value));
        case kTypeVarBinary: return Make<ENode_VarBinary>(HexTextOf(*value));
        case kTypePicture: return Make<ENode_BlobPicture>(HexTextOf(*value));
        case kTypeVariant: {
            smart_ptr<I_Value> copy = value->Clone(true);
            return Make<ENode_Variant>(QueryInterfacePtr<I_ValueVariant>(copy, iid::I_ValueVariant));
        }
        case kTypeArray: {
            smart_ptr<ENode_Array> array = MakeENodeArrayFromValue(value);
            return smart_ptr<ENode>(array.get());
        }
        default: break;
    }
    switch (value->get_Category()) {
        case vcInteger: return Make<ENode_LLong>(value->get_LLong());
        case vcUInteger: return Make<ENode_ULLong>(value->get_ULLong());
        case vcReal: return Make<ENode_Double>(value->get_Double());
        case vcMoney: return Make<ENode_Money>(value->get_Double());
        case vcString: return Make<ENode_Str>(value->get_String(-1));
        case vcDateTime: return Make<ENode_DateTime>(value);
        case vcEnum: {
            const auto* face = dynamic_cast<const ValueEnumFace*>(value.get());
            if (!face) break;
            return Make<ENode_Enum>(face->get_EnumType(), static_cast<i32>(value->get_ULong()));
        }
        default: break;
    }
    const String name = TypeCode2String(type);
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, name.c_str());
}

}  // namespace

smart_ptr<ENode> MakeENodeFromValue(smart_ptr<I_Value> value) {
    if (!value) return smart_ptr<ENode>(new ENode_Null());
    smart_ptr<ENode> node = MakeTyped(value);
    if (value->get_IsNull()) node->SetNull();
    return node;
}

smart_ptr<I_ENode> MakeConstENodeFromValue(smart_ptr<I_Value> value) {
    if (!value || value->get_IsNull()) return smart_ptr<I_ENode>(new ENode_Null());
    switch (value->get_Type()) {
        case kTypeFixedBinary:
        case kTypeVarBinary:
            return smart_ptr<I_ENode>(new ENode_FixedBinary(HexTextOf(*value)));
        case kTypePicture:
            return smart_ptr<I_ENode>(new ENode_BlobPicture(HexTextOf(*value)));
        case kTypeVariant: {
            auto* variant = QueryInterfaceAs<I_ValueVariant>(value.get(), iid::I_ValueVariant);
            return MakeConstENodeFromValue(variant ? variant->get_VariantValue() : nullptr);
        }
        default: {
            smart_ptr<ENode> node = MakeENodeFromValue(value);
            return smart_ptr<I_ENode>(node.get());
        }
    }
}

}  // namespace brik
