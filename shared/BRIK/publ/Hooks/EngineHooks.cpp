#include "Hooks/EngineHooks.h"

#include <utility>

#include "Strings/String.h"
#include "Values/Json/Value_JSON.h"
#include "Values/Value_Numeric.h"

namespace brik::zsql {

namespace {

CreateDatabaseFunction gCreateDatabase = nullptr;
ShutDownFunction gOnShutDown = nullptr;

// Never destroyed: at process exit the plug-in that made the object may be unloaded already,
// and releasing it then would call into its unmapped code.
smart_ptr<I_DuckDBExtension>& DuckDBSlot() {
    static auto* slot = new smart_ptr<I_DuckDBExtension>();
    return *slot;
}

smart_ptr<I_SqliteExtension>& SqliteSlot() {
    static auto* slot = new smart_ptr<I_SqliteExtension>();
    return *slot;
}

smart_ptr<I_Value> TextValue(const String& text) {
    smart_ptr<I_Value> value(new Value_text_null());
    value->put_String(text);
    return value;
}

smart_ptr<I_Value> MakeEnvelope(const char16_t* marker, const char16_t* typeKey, const String& type,
                                const String& value) {
    smart_ptr<Value_JSON_null> json(new Value_JSON_null());
    json->put_String(String(u"{}"));
    smart_ptr<I_Value> yes(new Value_bool(true));
    json->set_Value(String(marker), yes, true);
    json->set_Value(String(typeKey), TextValue(type), true);
    json->set_Value(String(u"value"), TextValue(value), true);
    return smart_ptr<I_Value>(json.get());
}

}  // namespace

void SetCreateDatabaseFunction(CreateDatabaseFunction factory) { gCreateDatabase = factory; }

smart_ptr<I_SqlDatabase> CreateLocalSQLDatabase(EStorageType storage, bool flag) {
    if (!gCreateDatabase) return nullptr;
    return gCreateDatabase(storage, flag);
}

void SetOnZeloraShutDownFunction(ShutDownFunction hook) { gOnShutDown = hook; }

void OnZeloraShutDown() {
    if (gOnShutDown) gOnShutDown();
}

void SetDuckDBExtension(smart_ptr<I_DuckDBExtension> extension) { DuckDBSlot() = std::move(extension); }

smart_ptr<I_DuckDBExtension> GetDuckDBExtension() { return DuckDBSlot(); }

void SetSqliteExtension(smart_ptr<I_SqliteExtension> extension) { SqliteSlot() = std::move(extension); }

smart_ptr<I_SqliteExtension> GetSqliteExtension() { return SqliteSlot(); }

smart_ptr<I_Value> CreateDuckDBValueEnvelope(const String& type, const String& value) {
    return MakeEnvelope(u"duckdb_value", u"value_type", type, value);
}

smart_ptr<I_Value> CreateDuckDBVariantEnvelope(const String& type, const String& value) {
    return MakeEnvelope(u"duckdb_variant", u"variant_type", type, value);
}

}  // namespace brik::zsql
