// Seams of the schema services toward schema objects that do not offer their part yet: the database's
// system-object set-up, the user-defined aggregates as dump objects and a table's primary key.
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

// The database's schema set-up (its system tables and schema holder) for a process whose table maker
// makes no real tables. Does nothing until the database's life cycle installs it.
using DatabaseSystemObjectsMaker = void (*)(I_Database* database);
// Null brings back the default (nothing).
void SetDatabaseSystemObjectsMaker(DatabaseSystemObjectsMaker maker);
void SetUpDatabaseSystemObjects(I_Database* database);

// The user-defined aggregates of a database as dump objects: xFeatureError 0xA000 "User-defined
// aggregates" until the aggregate objects install their collector.
using AggregateObjectCollector = smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Unknown>>> (*)(I_Database* database,
                                                                                     bool forDump);
// Null brings back the default.
void SetAggregateObjectCollector(AggregateObjectCollector collector);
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
