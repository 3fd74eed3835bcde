#include "Services/Seams/SchemaSeams.h"

#include "Exceptions/Exceptions.h"

namespace brik {

void SetUpDatabaseSystemObjects(I_Database*) {}

void TableForgetClient(I_Table*, u64) {}

smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Unknown>>> CollectAggregateObjects(I_Database*, bool) {
    throw xFeatureError(0xA000, "User-defined aggregates");
}

}  // namespace brik
