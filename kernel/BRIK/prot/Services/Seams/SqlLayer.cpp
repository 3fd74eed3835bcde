#include "Services/Seams/SqlLayer.h"

#include <atomic>

#include "Exceptions/Exceptions.h"

namespace brik {

namespace {
std::atomic<const SqlLayerHooks*> gHooks{nullptr};
}  // namespace

void SetSqlLayerHooks(const SqlLayerHooks* hooks) { gHooks.store(hooks); }

void RegisterBuiltinAggregates() {
    const SqlLayerHooks* hooks = gHooks.load();
    if (hooks && hooks->registerBuiltinAggregates) hooks->registerBuiltinAggregates();
}

namespace zsql {

smart_ptr<I_SqlDatabase> CreateSqlDatabase(EStorageType storage, bool flag) {
    const SqlLayerHooks* hooks = gHooks.load();
    if (!hooks || !hooks->createDatabase) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "CreateSqlDatabase");
    return hooks->createDatabase(storage, flag);
}

void ZSQL_OnZeloraShutDown() {
    const SqlLayerHooks* hooks = gHooks.load();
    if (hooks && hooks->onShutDown) hooks->onShutDown();
}

}  // namespace zsql
}  // namespace brik
