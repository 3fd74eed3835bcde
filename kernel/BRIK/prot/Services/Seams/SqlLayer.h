// What kernel start asks of the SQL layer: its database factory and shut-down work (start stores them
// in the foundation's hooks) and its built-in aggregates. Until the SQL layer installs its hooks the
// factory reports "not available" and the other two do nothing.
#pragma once

#include "Base/smart_ptr.h"
#include "Interfaces/I_SqlDatabase.h"
#include "Interfaces/SharedEnums.h"

namespace brik {

struct SqlLayerHooks {
    smart_ptr<zsql::I_SqlDatabase> (*createDatabase)(EStorageType storage, bool flag) = nullptr;
    void (*onShutDown)() = nullptr;
    // Into the aggregate registry, at each start.
    void (*registerBuiltinAggregates)() = nullptr;
};

// Null members keep their default; null puts back all defaults. The hooks must outlive their use.
void SetSqlLayerHooks(const SqlLayerHooks* hooks);

void RegisterBuiltinAggregates();

namespace zsql {
// xFeatureError 0xA000 "CreateSqlDatabase" by default.
smart_ptr<I_SqlDatabase> CreateSqlDatabase(EStorageType storage, bool flag);
void ZSQL_OnZeloraShutDown();
}  // namespace zsql

}  // namespace brik
