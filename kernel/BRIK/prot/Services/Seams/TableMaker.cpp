#include "Services/Seams/TableMaker.h"

#include <atomic>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Table.h"

namespace brik {

namespace {
std::atomic<TableMaker> gTableMaker{nullptr};
}  // namespace

void SetTableMaker(TableMaker maker) { gTableMaker.store(maker); }

smart_ptr<I_Table> MakeTableObject(const TableMakeRequest& request) {
    TableMaker maker = gTableMaker.load();
    smart_ptr<I_Table> table = maker ? maker(request) : nullptr;
    if (!table) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Table");
    return table;
}

}  // namespace brik
