#include "Services/Seams/SchemaSeams.h"

#include <atomic>

#include "Exceptions/Exceptions.h"

namespace brik {

void SetUpDatabaseSystemObjects(I_Database*) {}

void FlushTableFullText(I_Table*) {}

smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Unknown>>> CollectAggregateObjects(I_Database*, bool) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "User-defined aggregates");
}

namespace {
std::atomic<PrimaryKeyReader> gPrimaryKeyReader{nullptr};
}  // namespace

void SetPrimaryKeyReader(PrimaryKeyReader reader) { gPrimaryKeyReader.store(reader); }

PrimaryKeyInfo ReadPrimaryKey(I_Table* table) {
    PrimaryKeyReader reader = gPrimaryKeyReader.load();
    if (!reader) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Primary keys");
    return reader(table);
}

}  // namespace brik
