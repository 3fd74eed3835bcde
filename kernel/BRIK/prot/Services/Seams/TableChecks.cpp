#include "Services/Seams/TableChecks.h"

#include <atomic>

#include "Exceptions/Exceptions.h"

namespace brik {

namespace {
std::atomic<TableCheckFn> gChecks{nullptr};
}

void SetTableChecks(TableCheckFn checks) { gChecks.store(checks); }

bool RunTableCheck(I_Table* table, ETableCheck check) {
    TableCheckFn checks = gChecks.load();
    if (!checks) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Table checks");
    return checks(table, check);
}

}  // namespace brik
