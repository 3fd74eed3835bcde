#include "Services/Seams/KernelSeams.h"

#include "Nodes/Functions/FunctionRegistry.h"
#include "Exceptions/Exceptions.h"
#include "Registries/DatabaseManager.h"
#include "Registries/ProjectManager.h"

namespace brik {
namespace seams {

void StartObjectModel() {}
void InvokeObjectModelInitHandlers() {}
void LogObjectModelError(const std::u16string&) {}

void RegisterBuiltinSqlFunctions() { RegisterBuiltInFunctions(); }
void RegisterBuiltinAggregates() {}
void EnsureFtsSearchProcedure() {}
void DestroyOpenDatabasesAndProjects() {
    DatabaseManager::get_DatabaseManager()->Destroy_Databases(false);
    zsql::ProjectManager::get_ProjectManager()->Destroy_Projects(false);
}

}  // namespace seams

namespace zsql {

smart_ptr<I_SqlDatabase> CreateSqlDatabase(EStorageType, bool) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "CreateSqlDatabase");
}

void ZSQL_OnZeloraShutDown() {}

}  // namespace zsql
}  // namespace brik
