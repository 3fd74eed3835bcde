#include "Nodes/Expressions/TypeDefs/MakeConstantForTypeDef.h"

#include "Base/Invariant.h"
#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Type_Enumerated.h"
#include "Nodes/Expressions/Constants/ENode_Array.h"
#include "Nodes/Expressions/Constants/ENode_Enum.h"
#include "Nodes/Expressions/Constants/ENode_Str.h"
#include "Nodes/Expressions/Constants/MakeENodeFromValue.h"
#include "Values/Value_Registry.h"

namespace brik {

namespace {


smart_ptr<ENode> MakeForDataType(ENode_TypeDef& def) {
    const auto type = static_cast<u32>(def.mDataType);
    switch (type) {
        case kTypeString:
        case kTypeVarChar:
        case kTypeText:
            // Room for the declared length, so the holder reports it before a value comes.
            return smart_ptr<ENode>(new ENode_Str(def.mLength));
        case kTypeEnum8:
        case kTypeEnum16: {
            // The type that preparation bound.
            smart_ptr<I_Unknown> bound = def.get_BoundObject();
            auto* enumerated = QueryInterfaceAs<I_Type_Enumerated>(bound.get(), iid::I_Type_Enumerated);
            if (!enumerated) break;
            return smart_ptr<ENode>(new ENode_Enum(smart_ptr<I_Type_Enumerated>(enumerated), 0));
        }
        default: {
            smart_ptr<I_Value> value(internal::CreateValue(type, 1));
            if (!value) break;
            value->put_IsNull(true);
            return MakeENodeFromValue(value);
        }
    }
    String name("Constant of data type ");
    name.addLLong(def.mDataType);
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, name.c_str());
}

}  // namespace

smart_ptr<ENode> MakeConstantForTypeDef(smart_ptr<ENode_TypeDef> typeDef) {
    ZINVARIANT(typeDef, "4: a value holder needs a declared type");
    smart_ptr<ENode> node;
    if (typeDef->mArrayItemsCount != 0) {
        node = new ENode_Array(smart_ptr<ENodeItems>(new ENodeItems(typeDef->mArrayItemsCount)));
    } else {
        node = MakeForDataType(*typeDef);
    }
    node->SetNull();
    return node;
}

}  // namespace brik
