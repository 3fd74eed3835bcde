#include "Services/Seams/TableSorter.h"

#include <atomic>

#include "Exceptions/Exceptions.h"

namespace brik {

namespace {
std::atomic<TableSorterFn> gSorter{nullptr};
}

void SetTableSorter(TableSorterFn sorter) { gSorter.store(sorter); }

SortedRecords SortRecordsByField(I_Field* field, smart_ptr<I_Set> records, u32 options, u32 flag) {
    TableSorterFn sorter = gSorter.load();
    if (!sorter) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Table sorter");
    return sorter(field, std::move(records), options, flag);
}

}  // namespace brik
