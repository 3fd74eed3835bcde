#include "Nodes/Functions/ENode_Func_UDF.h"

#include <algorithm>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_StoredProcedure.h"
#include "Nodes/Expressions/Constants/ENode_Array.h"
#include "Nodes/Expressions/Environment/Environment.h"
#include "Values/I_ValueVariant.h"

namespace brik {

UDF_ExecuteHook pUDF_Execute = nullptr;

ENode_Func_UDF::ENode_Func_UDF(i32 resultType) { mType = resultType; }

ENode_Func_UDF::ENode_Func_UDF(const ENode_Func_UDF& other)
    : I_Unknown(), ENode_Func(other), mResultLength(other.mResultLength) {}

smart_ptr<I_ENode> ENode_Func_UDF::Preprocess_alg(Environment& env) {
    ENode_Func::Preprocess_alg(env);
    mDatabase = env.mDatabase;
    smart_ptr<FuncArgs> copy(new FuncArgs(mArgCount));
    for (u16 i = 0; i < mArgCount; ++i) copy->AddItem(mArgs[i].get());
    mBoundArgs = copy;
    return nullptr;
}

i32 ENode_Func_UDF::get_Level() {
    if (!mDatabase) return kVolatile;
    smart_ptr<I_StoredProcedure> procedure = mDatabase->get_StoredProcedure(mName);
    // A dropped procedure promises nothing.
    if (!procedure) return kVolatile;
    return std::min(procedure->get_DeterministicLevel(), ENode_Func::get_Level());
}

void ENode_Func_UDF::ReadRecord(REC_ID record) {
    if (!mBoundArgs) return;
    for (I_ENode* argument : *mBoundArgs)
        if (argument) argument->ReadRecord(record);
}

smart_ptr<I_ENode> ENode_Func_UDF::Run(REC_ID record) {
    mIsNull = true;
    ReadRecord(record);
    UDF_ExecuteHook hook = pUDF_Execute;
    if (!hook) return nullptr;
    return hook(smart_ptr<I_Database>(mDatabase), mName, mBoundArgs);
}

i32 ENode_Func_UDF::get_Long(REC_ID record) {
    smart_ptr<I_ENode> result = Run(record);
    if (!result) return 0;
    const i32 value = result->get_Long(0);
    mIsNull = result->get_IsNull();
    return value;
}

i64 ENode_Func_UDF::get_LLong(REC_ID record) {
    smart_ptr<I_ENode> result = Run(record);
    if (!result) return 0;
    const i64 value = result->get_LLong(0);
    mIsNull = result->get_IsNull();
    return value;
}

double ENode_Func_UDF::get_Double(REC_ID record) {
    smart_ptr<I_ENode> result = Run(record);
    if (!result) return 0.0;
    const double value = result->get_Double(0);
    mIsNull = result->get_IsNull();
    return value;
}

char16_t* ENode_Func_UDF::get_String(REC_ID record, char16_t* buffer, u32 maxChars) {
    smart_ptr<I_ENode> result = Run(record);
    if (!result) {
        if (buffer) buffer[0] = 0;
        return buffer;
    }
    char16_t* text = result->get_String(0, buffer, maxChars);
    mIsNull = result->get_IsNull();
    return text;
}

String ENode_Func_UDF::get_String(REC_ID record, i32 maxChars) {
    smart_ptr<I_ENode> result = Run(record);
    if (!result) return String();
    String text = result->get_String(0, maxChars);
    mIsNull = result->get_IsNull();
    return text;
}

smart_ptr<ENode_Array> ENode_Func_UDF::get_Array(REC_ID record) {
    smart_ptr<I_ENode> result = Run(record);
    if (!result) return nullptr;
    smart_ptr<ENode_Array> array = result->get_Array(record);
    mIsNull = result->get_IsNull();
    return array;
}

smart_ptr<I_ValueVariant> ENode_Func_UDF::get_Variant(REC_ID record) {
    smart_ptr<I_ENode> result = Run(record);
    if (!result) return nullptr;
    smart_ptr<I_ValueVariant> value = result->get_Variant(record);
    mIsNull = result->get_IsNull();
    if (mIsNull) value = nullptr;
    return value;
}

u32 ENode_Func_UDF::CalcStringLength(REC_ID) {
    if (mDatabase && mResultLength == 0) {
        smart_ptr<I_StoredProcedure> procedure = mDatabase->get_StoredProcedure(mName);
        if (!procedure) throw xStoredProcedureError(ERR_SP_NOT_FOUND, mName.c_str());
        mResultLength = procedure->get_UDFResultLength();
    }
    return mResultLength;
}

// ---- factories

FuncFactory StoredFunctionFactory(i32 resultType) {
    switch (resultType) {
        case kExpr_NULL:
        case kExpr_INT:
        case kExpr_DOUBLE:
        case kExpr_STRING:
        case kExpr_DATETIME:
        case kExpr_DATE:
        case kExpr_TIME:
        case kExpr_MONEY:
        case kExpr_ARRAY:
        case kExpr_VARIANT:
            return [resultType] { return static_cast<ENode_Func*>(new ENode_Func_UDF(resultType)); };
        default:
            return FuncFactory();
    }
}

bool RegisterStoredFunction(FunctionRegistry& registry, const String& name, i32 resultType, u32 elementType,
                            u32 arraySize) {
    FuncFactory factory = StoredFunctionFactory(resultType);
    if (!factory) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Stored function result type");
    return RegisterFunc(name, std::move(factory), registry, static_cast<i32>(elementType), arraySize);
}

}  // namespace brik
