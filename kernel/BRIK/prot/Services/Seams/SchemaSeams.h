// Seams of the schema services toward objects not built yet: the database's system-object set-up,
// the per-table client departure and the user-defined aggregate objects.
#pragma once

#include "Arrays/ArrayOfSmartPtrs.h"
#include "Base/I_Unknown.h"
#include "Base/Types.h"
#include "Strings/String.h"

#include <vector>

namespace brik {

struct I_Database;
struct I_Table;
struct I_Field;

// The database's schema set-up (its system tables and schema holder). Does nothing until the
// database's life cycle makes them.
void SetUpDatabaseSystemObjects(I_Database* database);
// The full-text state of a table reaches its files (the database's flush runs it before the
// storage's). Does nothing until the full-text subsystem keeps state for tables.
void FlushTableFullText(I_Table* table);
// The user-defined aggregates of a database as dump objects: xFeatureError 0xA000 until the
// aggregate objects exist.
smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Unknown>>> CollectAggregateObjects(I_Database* database, bool forDump);

// A table's primary key as the constraint objects will answer it: whether there is one, its
// fields in key order (borrowed) and its name.
struct PrimaryKeyInfo {
    bool exists = false;
    std::vector<I_Field*> fields;
    String name;
};
using PrimaryKeyReader = PrimaryKeyInfo (*)(I_Table* table);
// Null brings back the default, which raises xFeatureError 0xA000 "Primary keys" until the
// constraint objects install theirs.
void SetPrimaryKeyReader(PrimaryKeyReader reader);
PrimaryKeyInfo ReadPrimaryKey(I_Table* table);

}  // namespace brik
