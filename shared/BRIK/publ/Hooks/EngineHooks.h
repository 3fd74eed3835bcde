// The process-wide slots through which libraries that load later reach each other: the SQL
// database factory, the SQL layer's shut-down hook, the engine-extension objects, and the
// envelopes that carry DuckDB-typed values.
#pragma once

#include "Base/smart_ptr.h"
#include "Interfaces/I_EngineExtensions.h"
#include "Interfaces/I_SqlDatabase.h"
#include "Interfaces/SharedEnums.h"

namespace brik {
class String;
struct I_Value;
}  // namespace brik

namespace brik::zsql {

using CreateDatabaseFunction = smart_ptr<I_SqlDatabase> (*)(EStorageType storage, bool flag);
using ShutDownFunction = void (*)();

// The slots are plain variables: the kernel fills them during its start, under the engine lock,
// before other threads use them; neither setting nor reading locks.

// Null empties the slot.
void SetCreateDatabaseFunction(CreateDatabaseFunction factory);
// What the stored factory makes; null without one.
smart_ptr<I_SqlDatabase> CreateLocalSQLDatabase(EStorageType storage, bool flag);

void SetOnZeloraShutDownFunction(ShutDownFunction hook);
// Runs the stored hook, if any.
void OnZeloraShutDown();

// The slot keeps one reference; storing releases the object it replaces; null empties it.
void SetDuckDBExtension(smart_ptr<I_DuckDBExtension> extension);
smart_ptr<I_DuckDBExtension> GetDuckDBExtension();
void SetSqliteExtension(smart_ptr<I_SqliteExtension> extension);
smart_ptr<I_SqliteExtension> GetSqliteExtension();

// A JSON value {"duckdb_value": true, "value_type": type, "value": value} (members in that order).
smart_ptr<I_Value> CreateDuckDBValueEnvelope(const String& type, const String& value);
// A JSON value {"duckdb_variant": true, "variant_type": type, "value": value}.
smart_ptr<I_Value> CreateDuckDBVariantEnvelope(const String& type, const String& value);

}  // namespace brik::zsql
