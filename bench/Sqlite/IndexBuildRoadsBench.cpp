// Index builds over existing records against SQLite and the bare sort: a compound (Long, VarChar)
// index and a Long field's index made over 1,000,000 records of a table on disk, each followed by a
// flush; std::sort of the same keys (for the Long index, plus the index's own load from the sorted
// pairs); SQLite CREATE INDEX over the same rows (synchronous=FULL, DELETE journal). ZBENCH_ROWS sets
// the record count, ZBENCH_CACHE_MB the kernel's page cache. Each run is one iteration; the summary
// prints each ratio (ours / peer).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "BenchKit.h"
#include "Sqlite/SqlitePeer.h"
#include "DiskDatabase.h"
#include "FieldHelpers/FieldHelpers.h"
#include "Files/File.h"
#include "Files/Location.h"
#include "Indexes/NotUnique/Index_NotUnique.h"
#include "Indexes/SortMaps/MapSet.h"
#include "RatioReport.h"
#include "Structure/Database/CreateDatabase.h"
#include "Structure/Database/Database.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Tables/Table.h"
#include "Values/Value_Numeric.h"

namespace {

using namespace brik;

u32 Rows() {
    static const u32 n = zbench::EnvCount("ZBENCH_ROWS", 1000000u);
    return n;
}

using TempDir = zbench::TempDir;

TempDir& Dir() {
    static TempDir dir;
    return dir;
}

// Record i's keys: about 100,000 distinct numbers and 977 distinct texts.
i32 NumberOf(u32 i) { return static_cast<i32>(i * 7919u % 100003u); }
std::string TextOf(u32 i) {
    char text[16];
    std::snprintf(text, sizeof text, "k%u", i % 977u);
    return text;
}

// ---- the kernel: a table on disk of (n Long, s VarChar(20)), filled and flushed once

struct KernelTable {
    KernelTable() {
        db = zbench::DatabaseAt(Dir().File("index.zdb"));
        db->Create();
        smart_ptr<I_Table> t = db->CreateTable(String("t"), kTblPermanent, kStorage_Default, 0);
        CreateNumericField(t, String("n"), kTypeLong, 0, String());
        CreateVarCharField(t, String("s"), 20, 0, String());
        table = dynamic_cast<Table*>(t.get());
        n = dynamic_cast<Field_Imp*>(table->get_Field(u16(1)).get());
        s = dynamic_cast<Field_Imp*>(table->get_Field(u16(2)).get());
        for (u32 i = 1; i <= Rows(); ++i) {
            table->SetBlank(kForAdd);
            n->get_Value(kForAdd)->put_Long(NumberOf(i));
            s->get_Value(kForAdd)->put_String(TextOf(i).c_str());
            table->AddRecord();
        }
        db->Flush();
    }
    ~KernelTable() {
        table = nullptr;
        n = s = nullptr;
        db->Close();
    }
    KernelTable(const KernelTable&) = delete;
    KernelTable& operator=(const KernelTable&) = delete;

    smart_ptr<I_Database> db;
    Table* table = nullptr;
    Field_Imp* n = nullptr;
    Field_Imp* s = nullptr;
};

// Closed in the summary, while the kernel still runs.
std::unique_ptr<KernelTable> gKernel;

KernelTable& Kernel() {
    if (!gKernel) gKernel = std::make_unique<KernelTable>();
    return *gKernel;
}

void BM_Kernel_CompoundIndex(benchmark::State& state) {
    KernelTable& k = Kernel();
    for (auto _ : state) {
        Index_Imp* index = k.table->CreateIndex(String("ns"), {k.n, k.s}, false);
        k.db->Flush();
        state.PauseTiming();
        k.table->DropIndex(index);
        k.db->Flush();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<i64>(state.iterations()) * Rows());
}
BENCHMARK(BM_Kernel_CompoundIndex)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Kernel_LongIndex(benchmark::State& state) {
    KernelTable& k = Kernel();
    for (auto _ : state) {
        k.n->put_Indexed(true);
        k.db->Flush();
        state.PauseTiming();
        k.n->put_Indexed(false);
        k.db->Flush();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<i64>(state.iterations()) * Rows());
}
BENCHMARK(BM_Kernel_LongIndex)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- the bare work: the same keys sorted in memory

using Tuple = std::tuple<i32, std::string, REC_ID>;

void BM_Sort_CompoundKeys(benchmark::State& state) {
    std::vector<Tuple> keys;
    for (auto _ : state) {
        state.PauseTiming();
        keys.clear();
        keys.reserve(Rows());
        for (u32 i = 1; i <= Rows(); ++i) keys.emplace_back(NumberOf(i), TextOf(i), i);
        state.ResumeTiming();
        std::sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
    }
    state.SetItemsProcessed(static_cast<i64>(state.iterations()) * Rows());
}
BENCHMARK(BM_Sort_CompoundKeys)->Unit(benchmark::kMillisecond)->Iterations(1);

// The pairs sorted by (key, record), then loaded into a Long index in memory, as the index's bulk
// load lands them.
void BM_SortAndLoad_LongKeys(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        smart_ptr<MapSet> pairs(new MapSet(Rows()));
        MapSetPair* p = pairs->get_Pairs();
        // Keys as the sort maps keep signed values.
        for (u32 i = 1; i <= Rows(); ++i) p[i - 1] = {static_cast<u32>(NumberOf(i)) ^ 0x80000000u, i};
        const Value_long key(0);
        smart_ptr<Index_NotUnique> index(
            new Index_NotUnique(&key, nullptr, smart_ptr<I_File>(new File_RAM()), 1, String("n")));
        index->Create();
        state.ResumeTiming();
        std::sort(p, p + Rows(), [](const MapSetPair& a, const MapSetPair& b) {
            return a.key != b.key ? a.key < b.key : a.recID < b.recID;
        });
        index->LoadFromSortedPairs(pairs.get());
        benchmark::DoNotOptimize(index->get_RecordCount());
        state.PauseTiming();
        index = nullptr;
        pairs = nullptr;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<i64>(state.iterations()) * Rows());
}
BENCHMARK(BM_SortAndLoad_LongKeys)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- SQLite: the same rows, CREATE INDEX

struct SqliteTable {
    SqliteTable() {
        db = zbench::OpenDurable(Dir().File("index.sqlite"));
        zbench::Exec(db, "CREATE TABLE t(n INTEGER, s TEXT)");
        zbench::Exec(db, "BEGIN");
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t(rowid, n, s) VALUES(?, ?, ?)", -1, &insert, nullptr);
        for (u32 i = 1; i <= Rows(); ++i) {
            const std::string text = TextOf(i);
            sqlite3_bind_int(insert, 1, static_cast<int>(i));
            sqlite3_bind_int(insert, 2, NumberOf(i));
            sqlite3_bind_text(insert, 3, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        zbench::Exec(db, "COMMIT");
    }
    ~SqliteTable() { sqlite3_close(db); }
    SqliteTable(const SqliteTable&) = delete;
    SqliteTable& operator=(const SqliteTable&) = delete;

    bool Exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    sqlite3* db = nullptr;
};

SqliteTable& Sqlite() {
    static SqliteTable t;
    return t;
}

void BM_SQLite_CompoundIndex(benchmark::State& state) {
    SqliteTable& s = Sqlite();
    for (auto _ : state) {
        if (!s.Exec("CREATE INDEX ns ON t(n, s)")) state.SkipWithError("CREATE INDEX");
        state.PauseTiming();
        s.Exec("DROP INDEX ns");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<i64>(state.iterations()) * Rows());
}
BENCHMARK(BM_SQLite_CompoundIndex)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SQLite_LongIndex(benchmark::State& state) {
    SqliteTable& s = Sqlite();
    for (auto _ : state) {
        if (!s.Exec("CREATE INDEX nn ON t(n)")) state.SkipWithError("CREATE INDEX");
        state.PauseTiming();
        s.Exec("DROP INDEX nn");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<i64>(state.iterations()) * Rows());
}
BENCHMARK(BM_SQLite_LongIndex)->Unit(benchmark::kMillisecond)->Iterations(1);

void Summary(zbench::RunTimes& t) {
    gKernel = nullptr;
    std::printf("\nIndexes over %u records, ours / peer:\n", Rows());
    std::printf("(Long, VarChar) index + flush / SQLite CREATE INDEX: %.2f\n",
                zbench::Ratio(t, "BM_Kernel_CompoundIndex", "BM_SQLite_CompoundIndex"));
    std::printf("(Long, VarChar) index + flush / std::sort of keys:   %.2f\n",
                zbench::Ratio(t, "BM_Kernel_CompoundIndex", "BM_Sort_CompoundKeys"));
    std::printf("Long index + flush / SQLite CREATE INDEX:            %.2f\n",
                zbench::Ratio(t, "BM_Kernel_LongIndex", "BM_SQLite_LongIndex"));
    std::printf("Long index + flush / std::sort + load sorted pairs:  %.2f\n",
                zbench::Ratio(t, "BM_Kernel_LongIndex", "BM_SortAndLoad_LongKeys"));
}

}  // namespace

// As zbench::RunWithSummary, with the kernel's page cache set by ZBENCH_CACHE_MB (1 MiB by default, as the
// other programs run): the compound build reads its pages through that cache.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const char* text = std::getenv("ZBENCH_CACHE_MB");
    const long mb = text ? std::atol(text) : 0;
    ZeloraInit(mb > 0 && mb < 4096 ? static_cast<u32>(mb) << 20 : 1048576u);
    zbench::RatioReporter reporter(Summary);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    ZeloraShutDown();
    return 0;
}
