// Calls of stored functions (CREATE FUNCTION). The node does not run the function: every reading
// hands the name, the statement's database and the bound argument nodes to the stored-code layer
// through the process-wide hook pUDF_Execute and reads the node that comes back. Until the SQL
// layer installs the hook every reading is NULL.
#pragma once

#include "Interfaces/I_Database.h"
#include "Nodes/Functions/ENode_Func.h"
#include "Nodes/Functions/FunctionRegistry.h"

namespace brik {

// Runs the stored function `name` of `database` with the argument nodes; the answer holds the
// result, or is null. Written once by the SQL layer, read at every call.
using UDF_ExecuteHook = smart_ptr<I_ENode> (*)(smart_ptr<I_Database> database, String& name,
                                               smart_ptr<FuncArgs> arguments);
extern UDF_ExecuteHook pUDF_Execute;

class ENode_Func_UDF : public ENode_Func {
  public:
    // resultType: the I_ENode result type of the function's return type (0: from the arguments).
    explicit ENode_Func_UDF(i32 resultType);
    // Not bound: no database, no argument copy; the result length is kept.
    ENode_Func_UDF(const ENode_Func_UDF& other);
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_UDF(*this)); }

    // Volatile without a database or procedure; else the lower of the procedure's level and the
    // arguments'.
    i32 get_Level() override;
    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
    double get_Double(REC_ID record) override;
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override;
    String get_String(REC_ID record, i32 maxChars) override;
    smart_ptr<ENode_Array> get_Array(REC_ID record) override;
    smart_ptr<I_ValueVariant> get_Variant(REC_ID record) override;
    // Passed to every bound argument, in order.
    void ReadRecord(REC_ID record) override;
    // The procedure's declared result length, looked up once; 0 without a database. A procedure
    // that is gone raises xStoredProcedureError 0x92501.
    u32 CalcStringLength(REC_ID record) override;
    // Binds the arguments and keeps a copy of them for the hook; never replaced.
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
    bool get_IsStandard() const override { return false; }

    I_Database* get_BoundDatabase() const { return mDatabase; }

  private:
    // Loads the record into the arguments and runs the function; null: NULL.
    smart_ptr<I_ENode> Run(REC_ID record);

    // Borrowed: the statement's database; null until bound and in every copy.
    I_Database* mDatabase = nullptr;
    smart_ptr<FuncArgs> mBoundArgs;
    u32 mResultLength = 0;
};

// The stored-function factory of a result type; empty for POINTER, ENUM and unknown types.
FuncFactory StoredFunctionFactory(i32 resultType);

// Registers a stored function in a database's registry with the factory of its result type
// (element type and array size for an ARRAY result). False when the name is taken. A result type
// without a factory raises xFeatureError 0x0A000.
bool RegisterStoredFunction(FunctionRegistry& registry, const String& name, i32 resultType,
                            u32 elementType = 0, u32 arraySize = 0);

}  // namespace brik
