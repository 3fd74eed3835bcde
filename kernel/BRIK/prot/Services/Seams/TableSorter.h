// The table sorter (sorting records by field values comes with the sorting subsystem): until it
// installs itself, sorting reports "not available".
#pragma once

#include <vector>

#include "Base/smart_ptr.h"
#include "Sets/I_Set.h"

namespace brik {

struct I_Field;

struct SortedRecords {
    // The record ids in sort order.
    std::vector<REC_ID> ids;
    // Per position (from 0), whether a new value begins there.
    std::vector<bool> newValue;
};

// Sorts the records by one field, ascending, with the sorter's options word and flag.
using TableSorterFn = SortedRecords (*)(I_Field* field, smart_ptr<I_Set> records, u32 options, u32 flag);

// Null brings back the default, which raises xFeatureError 0xA000 "Table sorter".
void SetTableSorter(TableSorterFn sorter);
SortedRecords SortRecordsByField(I_Field* field, smart_ptr<I_Set> records, u32 options, u32 flag);

}  // namespace brik
