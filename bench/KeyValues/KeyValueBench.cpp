// A database's key-value store in memory against SQLite in memory with (k TEXT PRIMARY KEY, v BLOB)
// WITHOUT ROWID, one transaction: Insert, Get and Delete of string keys with 16-byte values
// (1,000,000 keys) and 8 KB values (ZELORA_KV_BENCH_BIG keys, default 50,000: a million 8 KB
// values would take 8 GB of memory on each side). After the runs: ms per run and the ratios.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Structure/Database/CreateDatabase.h"
#include "Structure/Database/Database.h"
#include "Structure/KeyValues/KeyValue_OnIndex.h"

#include "RatioReport.h"

namespace {

using namespace brik;

constexpr u32 kSmallKeys = 1000000;
constexpr u32 kSmallValue = 16;
constexpr u32 kBigValue = 8192;

u32 BigKeys() {
    const char* text = std::getenv("ZELORA_KV_BENCH_BIG");
    const long n = text ? std::strtol(text, nullptr, 10) : 0;
    return n > 0 ? static_cast<u32>(n) : 50000u;
}

std::string KeyText(u32 i) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "key%08u", i);
    return buffer;
}

// The store's three phases over count keys, each value valueBytes long (the variant's stored form).
void RunStore(benchmark::State& state, u32 count, u32 valueBytes) {
    for (auto _ : state) {
        smart_ptr<I_Database> db = CreateDatabase(kStorage_RAM, false);
        auto* database = dynamic_cast<Database_imp*>(db.get());
        smart_ptr<I_KeyValue> kv = database->CreateKeyValue(String("bench"), 0u);
        KeyValue_OnIndex_imp* store = AsKeyValueImp(kv.get());
        std::vector<u8> bytes(valueBytes, 0x5A);
        bytes[0] = static_cast<u8>(kTypeVarBinary);
        smart_ptr<Value_Variant_null> value(new Value_Variant_null());
        value->put_Data(bytes.data(), valueBytes);
        for (u32 i = 0; i < count; ++i) store->InsertVariant(store->MakeKey(String(KeyText(i).c_str())), value);
        u64 read = 0;
        for (u32 i = 0; i < count; ++i) {
            smart_ptr<Value_Variant_null> got = store->GetVariant(store->MakeKey(String(KeyText(i).c_str())));
            read += got ? got->get_ByteLength() : 0;
        }
        u32 deleted = 0;
        for (u32 i = 0; i < count; ++i) deleted += store->Delete(store->MakeKey(String(KeyText(i).c_str()))) ? 1u : 0u;
        if (read != u64(count) * valueBytes || deleted != count) state.SkipWithError("wrong pairs");
        database->DropKeyValue(kv);
    }
}

void RunSqlite(benchmark::State& state, u32 count, u32 valueBytes) {
    std::vector<u8> bytes(valueBytes, 0x5A);
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db, "CREATE TABLE kv(k TEXT PRIMARY KEY, v BLOB) WITHOUT ROWID", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_stmt* get = nullptr;
        sqlite3_stmt* remove = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO kv VALUES(?, ?)", -1, &insert, nullptr);
        sqlite3_prepare_v2(db, "SELECT v FROM kv WHERE k = ?", -1, &get, nullptr);
        sqlite3_prepare_v2(db, "DELETE FROM kv WHERE k = ?", -1, &remove, nullptr);
        for (u32 i = 0; i < count; ++i) {
            const std::string key = KeyText(i);
            sqlite3_bind_text(insert, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_blob(insert, 2, bytes.data(), static_cast<int>(valueBytes), SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        u64 read = 0;
        for (u32 i = 0; i < count; ++i) {
            const std::string key = KeyText(i);
            sqlite3_bind_text(get, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(get) == SQLITE_ROW) read += static_cast<u64>(sqlite3_column_bytes(get, 0));
            sqlite3_reset(get);
        }
        u32 deleted = 0;
        for (u32 i = 0; i < count; ++i) {
            const std::string key = KeyText(i);
            sqlite3_bind_text(remove, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
            sqlite3_step(remove);
            deleted += static_cast<u32>(sqlite3_changes(db));
            sqlite3_reset(remove);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_finalize(insert);
        sqlite3_finalize(get);
        sqlite3_finalize(remove);
        sqlite3_close(db);
        if (read != u64(count) * valueBytes || deleted != count) state.SkipWithError("wrong rows");
    }
}

void BM_StoreSmall(benchmark::State& state) { RunStore(state, kSmallKeys, kSmallValue); }
void BM_SqliteSmall(benchmark::State& state) { RunSqlite(state, kSmallKeys, kSmallValue); }
void BM_StoreBig(benchmark::State& state) { RunStore(state, BigKeys(), kBigValue); }
void BM_SqliteBig(benchmark::State& state) { RunSqlite(state, BigKeys(), kBigValue); }

BENCHMARK(BM_StoreSmall)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SqliteSmall)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StoreBig)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SqliteBig)->Unit(benchmark::kMillisecond)->Iterations(1);

void Summary(zbench::RunTimes& ms) {
    auto line = [&](const char* what, const char* store, const char* sqlite) {
        const double a = ms[store];
        const double b = ms[sqlite];
        std::printf("%s: store %.1f ms, SQLite %.1f ms, ratio %.2f\n", what, a, b, b > 0 ? a / b : 0.0);
    };
    std::printf("\n");
    line("1,000,000 keys, 16-byte values: insert, get, delete", "BM_StoreSmall", "BM_SqliteSmall");
    std::string big = std::to_string(BigKeys()) + " keys, 8 KB values: insert, get, delete";
    line(big.c_str(), "BM_StoreBig", "BM_SqliteBig");
}

}  // namespace

int main(int argc, char** argv) { return zbench::RunWithSummary(argc, argv, Summary); }
