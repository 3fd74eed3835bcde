// What tables ask of the full-text subsystem. It is not built yet: a table has no full-text
// indexes, so every notice is dropped and no manager can be made.
#pragma once

#include "Base/Types.h"

namespace brik {

struct I_Table;
class FtsManager;

// Record change kinds of NotifyFtsRecordChange.
inline constexpr u32 kFtsRecordAdded = 0;
inline constexpr u32 kFtsRecordUpdated = 1;
inline constexpr u32 kFtsRecordDeleted = 2;

// Detaches and deletes the table's manager (when the table or its database goes).
void ReleaseTableFtsManager(I_Table* table);
// The table's manager, made on demand: raises xFeatureError 0xA000 "Full-text search".
FtsManager* MakeTableFtsManager(I_Table* table);
// Queues a record change for the table's full-text indexes; never raises.
void NotifyFtsRecordChange(I_Table* table, REC_ID r, u32 kind);
// Takes the field out of the table's full-text indexes (their files cleared).
void RemoveFieldFromFtsIndexes(I_Table* table, u16 fieldID);
// Marks the table's full-text indexes dirty; never raises.
void MarkIndexesDirty(I_Table* table);
// Empties every full-text index of the table.
void ClearTableFtsIndexes(I_Table* table);

}  // namespace brik
