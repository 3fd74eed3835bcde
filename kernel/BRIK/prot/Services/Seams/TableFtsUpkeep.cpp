#include "Services/Seams/TableFtsUpkeep.h"

#include "Services/Seams/FullText.h"

namespace brik {

namespace {
TableFtsUpkeep gHooks;
}  // namespace

void SetTableFtsUpkeep(const TableFtsUpkeep& hooks) { gHooks = hooks; }

void RebuildTableFtsIndexes(I_Table* table) {
    if (gHooks.rebuild) gHooks.rebuild(table);
}

bool DiagnoseTableFtsIndexes(I_Table* table, I_OStream* stream, u32 level, Node_Explain* explain) {
    return gHooks.diagnose ? gHooks.diagnose(table, stream, level, explain) : true;
}

void RemoveConvertedFieldFromFtsIndexes(I_Table* table, u16 fieldID) {
    if (gHooks.removeField) gHooks.removeField(table, fieldID);
    else RemoveFieldFromFtsIndexes(table, fieldID);
}

}  // namespace brik
