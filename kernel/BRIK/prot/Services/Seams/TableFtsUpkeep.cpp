#include "Services/Seams/TableFtsUpkeep.h"

#include "Services/Seams/FullText.h"

namespace brik {

namespace {
TableFtsUpkeep gFtsHooks;
}  // namespace

void SetTableFtsUpkeep(const TableFtsUpkeep& hooks) { gFtsHooks = hooks; }

void RebuildTableFtsIndexes(I_Table* table) {
    if (gFtsHooks.rebuild) gFtsHooks.rebuild(table);
}

bool DiagnoseTableFtsIndexes(I_Table* table, I_OStream* stream, u32 level, Node_Explain* explain) {
    return gFtsHooks.diagnose ? gFtsHooks.diagnose(table, stream, level, explain) : true;
}

void RemoveConvertedFieldFromFtsIndexes(I_Table* table, u16 fieldID) {
    if (gFtsHooks.removeField) gFtsHooks.removeField(table, fieldID);
    else RemoveFieldFromFtsIndexes(table, fieldID);
}

}  // namespace brik
