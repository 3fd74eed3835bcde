#include "Services/Seams/SchemaSeams.h"

#include <atomic>

#include "Exceptions/Exceptions.h"

namespace brik {

namespace {
std::atomic<DatabaseSystemObjectsMaker> gSystemObjectsMaker{nullptr};
std::atomic<AggregateObjectCollector> gAggregateCollector{nullptr};
std::atomic<PrimaryKeyReader> gPrimaryKeyReader{nullptr};
}  // namespace

void SetDatabaseSystemObjectsMaker(DatabaseSystemObjectsMaker maker) { gSystemObjectsMaker.store(maker); }

void SetUpDatabaseSystemObjects(I_Database* database) {
    if (DatabaseSystemObjectsMaker maker = gSystemObjectsMaker.load()) maker(database);
}

void SetAggregateObjectCollector(AggregateObjectCollector collector) { gAggregateCollector.store(collector); }

smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Unknown>>> CollectAggregateObjects(I_Database* database, bool forDump) {
    AggregateObjectCollector collector = gAggregateCollector.load();
    if (!collector) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "User-defined aggregates");
    return collector(database, forDump);
}

void SetPrimaryKeyReader(PrimaryKeyReader reader) { gPrimaryKeyReader.store(reader); }

PrimaryKeyInfo ReadPrimaryKey(I_Table* table) {
    PrimaryKeyReader reader = gPrimaryKeyReader.load();
    if (!reader) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Primary keys");
    return reader(table);
}

}  // namespace brik
