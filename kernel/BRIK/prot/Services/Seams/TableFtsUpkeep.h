// What a table's upkeep asks of the full-text subsystem beyond the notices of FullText.h: rebuilding
// every full-text index of a table, the full-text part of a table's diagnose, and taking a converted
// field out of the indexes. The subsystem is not built: a table has no full-text catalog, so until
// an owner installs its hooks a rebuild and a removal do nothing and the check is right.
#pragma once

#include "Base/Types.h"

namespace brik {

struct I_Table;
struct I_OStream;
class Node_Explain;

struct TableFtsUpkeep {
    // A manager made for the table rebuilds all of its full-text indexes.
    void (*rebuild)(I_Table* table) = nullptr;
    // The full-text check of a diagnose (report lines at level 2 and up); true when right.
    bool (*diagnose)(I_Table* table, I_OStream* stream, u32 level, Node_Explain* explain) = nullptr;
    // The field leaves every full-text index of its table.
    void (*removeField)(I_Table* table, u16 fieldID) = nullptr;
};

// Hooks left null keep their default; a default-made value brings back all defaults.
void SetTableFtsUpkeep(const TableFtsUpkeep& hooks);
void RebuildTableFtsIndexes(I_Table* table);
bool DiagnoseTableFtsIndexes(I_Table* table, I_OStream* stream, u32 level, Node_Explain* explain);
// Without a hook: RemoveFieldFromFtsIndexes of FullText.h.
void RemoveConvertedFieldFromFtsIndexes(I_Table* table, u16 fieldID);

}  // namespace brik
