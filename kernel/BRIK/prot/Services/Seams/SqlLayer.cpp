#include "Services/Seams/SqlLayer.h"

#include <atomic>

#include "Exceptions/Exceptions.h"

namespace brik {

namespace {
std::atomic<const SqlLayerHooks*> gSqlLayerHooks{nullptr};
}  // namespace

void SetSqlLayerHooks(const SqlLayerHooks* hooks) { gSqlLayerHooks.store(hooks); }

void RegisterBuiltinAggregates() {
    const SqlLayerHooks* hooks = gSqlLayerHooks.load();
    if (hooks && hooks->registerBuiltinAggregates) hooks->registerBuiltinAggregates();
}

namespace zsql {

smart_ptr<I_SqlDatabase> CreateSqlDatabase(EStorageType storage, bool flag) {
    const SqlLayerHooks* hooks = gSqlLayerHooks.load();
    if (!hooks || !hooks->createDatabase) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "CreateSqlDatabase");
    return hooks->createDatabase(storage, flag);
}

void ZSQL_OnZeloraShutDown() {
    const SqlLayerHooks* hooks = gSqlLayerHooks.load();
    if (hooks && hooks->onShutDown) hooks->onShutDown();
}

}  // namespace zsql
}  // namespace brik
