// The database makes its table objects through this seam: the table classes install their maker
// when they exist; until then making a table reports "not available".
#pragma once

#include "Base/Types.h"
#include "Base/smart_ptr.h"
#include "Strings/String.h"

namespace brik {

struct I_Database;
struct I_Table;

struct TableMakeRequest {
    I_Database* database = nullptr;  // the owner, not counted
    String name;
    u32 id = 0;
    u32 kind = 0;       // ETableKind
    u32 storage = 0;    // EStorageType, already resolved (never 0)
    u32 structure = 0;  // forwarded to the table classes
    // A join result table (structure codes 5 and 6).
    bool join = false;
    // A table with no name and no id yet, which the schema loader fills.
    bool blank = false;
};

using TableMaker = smart_ptr<I_Table> (*)(const TableMakeRequest& request);

// Null brings back the default, which raises xFeatureError 0xA000 "Table".
void SetTableMaker(TableMaker maker);
// Never answers null: a maker that makes nothing raises 0xA000 too.
smart_ptr<I_Table> MakeTableObject(const TableMakeRequest& request);

}  // namespace brik
