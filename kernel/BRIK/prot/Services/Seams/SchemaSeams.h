// Seams of the schema services toward objects not built yet: the database's system-object set-up,
// the per-table client departure and the user-defined aggregate objects.
#pragma once

#include "Arrays/ArrayOfSmartPtrs.h"
#include "Base/I_Unknown.h"
#include "Base/Types.h"

namespace brik {

struct I_Database;
struct I_Table;

// The database's schema set-up (its system tables and schema holder). Does nothing until the
// database's life cycle makes them.
void SetUpDatabaseSystemObjects(I_Database* database);
// A table forgets what it keeps per client (its last inserted record). Does nothing until tables
// keep per-client state.
void TableForgetClient(I_Table* table, u64 clientId);
// The user-defined aggregates of a database as dump objects: xFeatureError 0xA000 until the
// aggregate objects exist.
smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Unknown>>> CollectAggregateObjects(I_Database* database, bool forDump);

}  // namespace brik
