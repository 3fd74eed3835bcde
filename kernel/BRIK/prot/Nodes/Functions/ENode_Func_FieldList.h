// get_fields_as_string (= get_fields_as_string_include) and get_fields_as_string_exclude: the current
// record of a query as one text of "name<value delimiter>value" pairs, over all fields of the query's
// tables in table and field order, or only those named (include) or not named (exclude).
#pragma once

#include <vector>

#include "Interfaces/I_Field.h"
#include "Nodes/Expressions/Environment/Environment.h"
#include "Nodes/Functions/ENode_Func_String.h"
#include "Services/Utilities/TableOrAlias.h"

namespace brik {

class ENode_Func_GetFieldsAsString_Imp : public ENode_Func_String {
  public:
    explicit ENode_Func_GetFieldsAsString_Imp(bool includeMode);
    // Options, mode and flags; no tables and no fields until the copy is prepared.
    ENode_Func_GetFieldsAsString_Imp(const ENode_Func_GetFieldsAsString_Imp& other);

    // Takes the statement's tables; constant options and names are read here once.
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
    // NULL when no field was collected; the text is cut to maxChars.
    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Func_String::get_String;
    // From the fields of the last collection; 0 before the first.
    u32 CalcStringLength(REC_ID record) override;

    bool get_IncludeMode() const { return mIncludeMode; }

  private:
    void ReadOptions(REC_ID record);
    void CollectTableFields(REC_ID record);

    smart_ptr<TablesInScope> mTables;
    bool mShowNames = true;
    String mFieldDelimiter;
    String mValueDelimiter;
    bool mIncludeMode;
    bool mOptionsConstant = false;
    bool mNamesConstant = false;
    // The fields of the last collection, in table and field order.
    std::vector<smart_ptr<I_Field>> mFields;
};

class ENode_Func_GetFieldsAsString_Include : public ENode_Func_GetFieldsAsString_Imp {
  public:
    ENode_Func_GetFieldsAsString_Include();
    ENode_Func_GetFieldsAsString_Include(const ENode_Func_GetFieldsAsString_Include& other) = default;
    smart_ptr<I_Node> Clone() const override {
        return smart_ptr<I_Node>(new ENode_Func_GetFieldsAsString_Include(*this));
    }
};

class ENode_Func_GetFieldsAsString_Exclude : public ENode_Func_GetFieldsAsString_Imp {
  public:
    ENode_Func_GetFieldsAsString_Exclude();
    ENode_Func_GetFieldsAsString_Exclude(const ENode_Func_GetFieldsAsString_Exclude& other) = default;
    smart_ptr<I_Node> Clone() const override {
        return smart_ptr<I_Node>(new ENode_Func_GetFieldsAsString_Exclude(*this));
    }
};

// The three names.
void RegisterFieldListFunctions(FunctionRegistry& registry);

}  // namespace brik
