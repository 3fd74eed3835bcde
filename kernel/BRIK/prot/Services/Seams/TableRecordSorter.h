// The table sorter over a sort order (comes with the sorting subsystem): until it installs itself,
// sorting a table's records reports "not available".
#pragma once

#include "Base/smart_ptr.h"
#include "Sets/I_Set.h"

namespace brik {

class SortOrder;
struct I_Table;

// Option flags of the sorter, in the order the table hands them on.
struct TableSortFlags {
    bool first = false;
    bool second = true;
    bool third = false;
};

// (table, records, order, flags): the records in sort order.
using TableRecordSorterFn = smart_ptr<I_Set> (*)(I_Table* table, smart_ptr<I_Set> records, SortOrder* order,
                                                 TableSortFlags flags);

// Null brings back the default, which raises xFeatureError 0xA000 "Table sorter".
void SetTableRecordSorter(TableRecordSorterFn sorter);
smart_ptr<I_Set> SortTableRecords(I_Table* table, smart_ptr<I_Set> records, SortOrder* order, TableSortFlags flags);

}  // namespace brik
