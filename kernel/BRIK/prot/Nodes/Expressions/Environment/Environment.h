// The context an expression is prepared in: the database, the tables in scope, the variables,
// bind values and trigger rows that can be named, and what the expression turned out to depend on.
#pragma once

#include <vector>

#include "Arrays/ArrayOfSmartPtrs.h"
#include "Base/Types.h"
#include "Base/smart_ptr.h"

namespace brik {

struct I_Collator;
struct I_Database;
struct I_Set;
struct I_Trigger;
struct I_Value;
class ENode_ParameterDef;
class TableOrAlias;

using BindValues = ArrayOfSmartPtrs<smart_ptr<I_Value>>;
using TablesInScope = ArrayOfSmartPtrs<smart_ptr<TableOrAlias>>;
using VariableList = ArrayOfSmartPtrs<smart_ptr<ENode_ParameterDef>>;

struct Environment {
    Environment(smart_ptr<I_Database> database, smart_ptr<BindValues> bindValues, smart_ptr<I_Unknown> context);
    // An inner block's or a subquery's environment: variables and bind values are shared, the table
    // list is a new one holding the same entries.
    Environment(const Environment& other);
    Environment& operator=(const Environment&) = delete;
    virtual ~Environment();

    // The database and its collation (none without a database).
    void SetDatabase(smart_ptr<I_Database> database);

    // Borrowed.
    I_Database* mDatabase = nullptr;
    smart_ptr<BindValues> mBindValues;
    // Bind positions that were resolved; made on demand.
    smart_ptr<I_Set> mUsedBinds;
    smart_ptr<I_Unknown> mContext;
    smart_ptr<TablesInScope> mTables;
    // Borrowed from the database's localizable.
    I_Collator* mCollator = nullptr;
    // Borrowed; the trigger whose body is prepared.
    I_Trigger* mTrigger = nullptr;
    smart_ptr<VariableList> mVariables;
    smart_ptr<VariableList> mQualifiedVariables;
    i32 mUsesQualifiedVariables = 0;
    // Borrowed; the enclosing environment.
    Environment* mParent = nullptr;
    u8 mFlags[4] = {0, 0, 0, 0};
    // Objects prepared expressions depend on (borrowed).
    std::vector<I_Unknown*> mGoods;
};

}  // namespace brik
