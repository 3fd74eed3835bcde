// Sorting a table's records through the table sorter; the table builds the order, picks the records
// and wraps the sorted set.
#include "Locks/GlobalEngineLocker.h"
#include "Services/Seams/TableRecordSorter.h"
#include "Sets/RowSet.h"
#include "Sets/SortOrder.h"
#include "Structure/Tables/Table.h"

namespace brik {

smart_ptr<I_RowSet> Table::Sort(smart_ptr<I_Set> records, I_Field* field, bool ascending) {
    GlobalEngineLocker lock;
    smart_ptr<SortOrder> order = makeNewSortOrder();
    SortItem item;
    item.mpField = field;
    item.mAscending = ascending ? 1 : 0;
    order->AddSortItem(item);
    return Sort(std::move(records), order.get());
}

smart_ptr<I_RowSet> Table::Sort(smart_ptr<I_Set> records, SortOrder* order) {
    GlobalEngineLocker lock;
    return SortRecords(std::move(records), order, false);
}

smart_ptr<I_RowSet> Table::SortRecords(smart_ptr<I_Set> records, SortOrder* order, bool option) {
    if (!records) records = SelectAllRecords();
    TableSortFlags flags;
    flags.first = false;
    flags.second = true;
    flags.third = option;
    smart_ptr<I_Set> sorted = SortTableRecords(this, std::move(records), order, flags);
    mStatistics.Increment(9);
    return MakeNewRowSet(sorted);
}

}  // namespace brik
