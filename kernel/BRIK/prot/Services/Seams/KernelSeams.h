// Seams between kernel start and subsystems that are not built yet. Each one does nothing or
// reports "not available"; the subsystem that owns the step replaces the body.
#pragma once

#include <string>
#include <vector>

#include "Base/Types.h"
#include "Base/smart_ptr.h"
#include "Interfaces/I_SqlDatabase.h"
#include "Interfaces/SharedEnums.h"

namespace brik {
namespace seams {

// Object model start and its init handlers (run once per process, then again at each start).
void StartObjectModel();
void InvokeObjectModelInitHandlers();
// Error logging through the object model's logger.
void LogObjectModelError(const std::u16string& text);

// The SQL layer's built-in aggregates.
void RegisterBuiltinAggregates();
// "fts_search" in the global procedures: the stored procedure classes are not built yet.
void EnsureFtsSearchProcedure();
// The open database and report-project registries.
void DestroyOpenDatabasesAndProjects();

}  // namespace seams

namespace zsql {
// The SQL layer's database factory and shut-down work, which start stores in the foundation's
// hooks. The factory reports "not available"; the shut-down does nothing.
smart_ptr<I_SqlDatabase> CreateSqlDatabase(EStorageType storage, bool flag);
void ZSQL_OnZeloraShutDown();
}  // namespace zsql
}  // namespace brik
