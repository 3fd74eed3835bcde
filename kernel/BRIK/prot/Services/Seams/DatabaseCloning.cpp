#include "Services/Seams/DatabaseCloning.h"

#include <atomic>
#include <utility>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Database.h"

namespace brik {

namespace {
std::atomic<DatabaseCloner> gDatabaseCloner{nullptr};
}  // namespace

void SetDatabaseCloner(DatabaseCloner cloner) { gDatabaseCloner.store(cloner); }

void CloneDatabaseThroughSeam(smart_ptr<I_Database> source, smart_ptr<I_Database> target, bool copyData,
                              bool sourceWasOpen, bool targetWasOpen) {
    DatabaseCloner cloner = gDatabaseCloner.load();
    if (!cloner) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Database cloning");
    cloner(std::move(source), std::move(target), copyData, sourceWasOpen, targetWasOpen);
}

}  // namespace brik
