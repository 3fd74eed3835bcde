#include "Services/Seams/TableRecordSorter.h"

#include <atomic>

#include "Exceptions/Exceptions.h"

namespace brik {

namespace {
std::atomic<TableRecordSorterFn> gRecordSorter{nullptr};
}

void SetTableRecordSorter(TableRecordSorterFn sorter) { gRecordSorter.store(sorter); }

smart_ptr<I_Set> SortTableRecords(I_Table* table, smart_ptr<I_Set> records, SortOrder* order, TableSortFlags flags) {
    TableRecordSorterFn sorter = gRecordSorter.load();
    if (!sorter) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Table sorter");
    return sorter(table, std::move(records), order, flags);
}

}  // namespace brik
