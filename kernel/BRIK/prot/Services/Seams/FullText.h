// What tables, the database and kernel start ask of the full-text subsystem. It is not built yet:
// until it installs its hooks a table has no full-text indexes, so every notice is dropped, a flush
// has nothing to write, no manager can be made and there is no "fts_search" procedure.
#pragma once

#include "Base/Types.h"

namespace brik {

struct I_Table;
class FtsManager;

// Record change kinds of NotifyFtsRecordChange.
inline constexpr u32 kFtsRecordAdded = 0;
inline constexpr u32 kFtsRecordUpdated = 1;
inline constexpr u32 kFtsRecordDeleted = 2;

struct FullTextHooks {
    void (*releaseManager)(I_Table* table) = nullptr;
    FtsManager* (*makeManager)(I_Table* table) = nullptr;
    void (*notifyRecordChange)(I_Table* table, REC_ID r, u32 kind) = nullptr;
    void (*removeField)(I_Table* table, u16 fieldID) = nullptr;
    void (*markDirty)(I_Table* table) = nullptr;
    void (*clearIndexes)(I_Table* table) = nullptr;
    void (*flushTable)(I_Table* table) = nullptr;
    void (*ensureSearchProcedure)() = nullptr;
};

// Null members keep their default; null puts back all defaults. The hooks must outlive their use.
void SetFullTextHooks(const FullTextHooks* hooks);

// Detaches and deletes the table's manager (when the table or its database goes).
void ReleaseTableFtsManager(I_Table* table);
// The table's manager, made on demand: xFeatureError 0xA000 "Full-text search" by default.
FtsManager* MakeTableFtsManager(I_Table* table);
// Queues a record change for the table's full-text indexes; never raises.
void NotifyFtsRecordChange(I_Table* table, REC_ID r, u32 kind);
// Takes the field out of the table's full-text indexes (their files cleared).
void RemoveFieldFromFtsIndexes(I_Table* table, u16 fieldID);
// Marks the table's full-text indexes dirty; never raises.
void MarkIndexesDirty(I_Table* table);
// Empties every full-text index of the table.
void ClearTableFtsIndexes(I_Table* table);
// The table's full-text state reaches its files (the database's flush runs it before the storage's).
void FlushTableFullText(I_Table* table);
// "fts_search" in the global procedures (kernel start).
void EnsureFtsSearchProcedure();

}  // namespace brik
