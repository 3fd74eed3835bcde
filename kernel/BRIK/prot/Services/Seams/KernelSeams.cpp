#include "Services/Seams/KernelSeams.h"

#include "Nodes/Functions/FunctionRegistry.h"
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
void SqlLayerShutDown() {}
void DestroyOpenDatabasesAndProjects() {
    DatabaseManager::get_DatabaseManager()->Destroy_Databases(false);
    zsql::ProjectManager::get_ProjectManager()->Destroy_Projects(false);
}

}  // namespace seams
}  // namespace brik
