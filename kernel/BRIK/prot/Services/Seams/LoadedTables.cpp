#include "Services/Seams/LoadedTables.h"

namespace brik {

namespace {
LoadedTableHook gLoadedTableHook = nullptr;
}

void SetLoadedTableHook(LoadedTableHook hook) { gLoadedTableHook = hook; }

void NoteLoadedTable(I_Database* database, I_Table* table) {
    if (gLoadedTableHook) gLoadedTableHook(database, table);
}

}  // namespace brik
