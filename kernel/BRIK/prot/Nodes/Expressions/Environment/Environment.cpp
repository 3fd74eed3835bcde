#include "Nodes/Expressions/Environment/Environment.h"

#include "Interfaces/I_Database.h"
#include "Localization/I_Localizable.h"
#include "Nodes/Expressions/Variables/ENode_ParameterDef.h"
#include "Services/Utilities/TableOrAlias.h"
#include "Sets/I_Set.h"
#include "Values/I_Value.h"

namespace brik {

Environment::Environment(smart_ptr<I_Database> database, smart_ptr<BindValues> bindValues,
                         smart_ptr<I_Unknown> context)
    : mBindValues(std::move(bindValues)), mContext(std::move(context)), mTables(new TablesInScope(10)) {
    SetDatabase(std::move(database));
}

Environment::Environment(const Environment& other)
    : mBindValues(other.mBindValues),
      mContext(other.mContext),
      mTables(new TablesInScope(10)),
      mTrigger(other.mTrigger),
      mVariables(other.mVariables),
      mQualifiedVariables(other.mQualifiedVariables),
      mUsesQualifiedVariables(other.mUsesQualifiedVariables),
      mParent(other.mParent),
      mGoods(other.mGoods) {
    mFlags[0] = other.mFlags[0];
    if (other.mTables) {
        for (TableOrAlias* entry : *other.mTables) mTables->AddItem(entry);
    }
    SetDatabase(smart_ptr<I_Database>(other.mDatabase));
}

Environment::~Environment() = default;

void Environment::SetDatabase(smart_ptr<I_Database> database) {
    mDatabase = database.get();
    mCollator = nullptr;
    if (!mDatabase) return;
    if (auto* localizable = QueryInterfaceAs<I_Localizable>(mDatabase, iid::I_Localizable)) {
        mCollator = localizable->get_Collator();
    }
}

}  // namespace brik
