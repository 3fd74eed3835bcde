// A stored table against SQLite, side by side: a million records (Long + String(20)) inserted and
// made durable with one flush, against the same rows inserted by SQLite in one transaction with
// synchronous=FULL; and a sequential read of one column against memcpy of the same bytes. Both
// databases live in the same temporary folder.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchKit.h"
#include "../../tests/support/StoredTableKit.h"
#include "RollbackJournal/RollbackJournal.h"
#include "Start/KernelStart.h"
#include "Values/Value_Numeric.h"
#include "Values/Value_string.h"

namespace {

using namespace brik;
using namespace brik::test;

constexpr u32 kRows = 1000000;

using TempDir = zbench::TempDir;

std::string NameOf(u32 i) { return "name " + std::to_string(i); }

// The kernel with a main cache that holds the table, as a hot table has it.
class Kernel {
  public:
    Kernel() { ZeloraInit(256u << 20); }
    ~Kernel() { ZeloraShutDown(); }
};

struct Zelora {
    explicit Zelora(const TempDir& dir) {
        storage = CreateDbStorage(dir.File("bench.zdb"), false);
        journal = StartJournal(CreateRollbackJournal(storage.get()));
        db = smart_ptr<FakeDatabase>(new FakeDatabase(storage.get()));
        table = smart_ptr<FakeTable>(new FakeTable(db.get(), 30, "bench"));
        table->AddField("n", smart_ptr<I_Value>(new Value_long(0)), 0);
        table->AddField("s", smart_ptr<I_Value>(new Value_string(20, nullptr)), 0);
        table->Storage().Create();
    }
    ~Zelora() {
        table->Storage().Close();
        table = nullptr;
        StopJournal(journal.get());
        storage->Close();
    }
    void Insert(u32 rows) {
        Value_long n(0);
        Value_string s(20, nullptr);
        for (u32 i = 1; i <= rows; ++i) {
            n.put_Long(static_cast<i32>(i));
            s.put_String(NameOf(i).c_str());
            table->Insert({&n, &s});
        }
        table->Storage().Flush();
        FlushDatabaseStorage(storage.get(), journal.get());
    }

    smart_ptr<DbStorage> storage;
    smart_ptr<RollbackJournal> journal;
    smart_ptr<FakeDatabase> db;
    smart_ptr<FakeTable> table;
};

void BM_TableInsertAndFlush(benchmark::State& state) {
    Kernel kernel;
    for (auto _ : state) {
        state.PauseTiming();
        {
            TempDir dir;
            Zelora z(dir);
            state.ResumeTiming();
            z.Insert(kRows);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_TableInsertAndFlush)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SQLiteInsertOneTransaction(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        {
            TempDir dir;
            sqlite3* db = nullptr;
            sqlite3_open(dir.File("bench.sqlite").c_str(), &db);
            sqlite3_exec(db, "PRAGMA synchronous=FULL; CREATE TABLE t(n INTEGER, s VARCHAR(20));", nullptr, nullptr,
                         nullptr);
            sqlite3_stmt* insert = nullptr;
            sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, ?)", -1, &insert, nullptr);
            state.ResumeTiming();
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            for (u32 i = 1; i <= kRows; ++i) {
                const std::string name = NameOf(i);
                sqlite3_bind_int(insert, 1, static_cast<int>(i));
                sqlite3_bind_text(insert, 2, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            state.PauseTiming();
            sqlite3_finalize(insert);
            sqlite3_close(db);
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SQLiteInsertOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ColumnRead(benchmark::State& state) {
    Kernel kernel;
    TempDir dir;
    Zelora z(dir);
    z.Insert(kRows);
    I_FldStorageMaster& master = z.table->Field(1).Master();
    Value_long v(0);
    for (auto _ : state) {
        i64 sum = 0;
        for (REC_ID r = 1; r <= kRows; ++r) {
            master.Read(r, &v);
            sum += v.get_Long();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * kRows * 4);
}
BENCHMARK(BM_ColumnRead)->Unit(benchmark::kMillisecond);

void BM_MemcpyColumn(benchmark::State& state) {
    std::vector<char> from(size_t(kRows) * 4, 1);
    std::vector<char> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kRows * 4);
}
BENCHMARK(BM_MemcpyColumn)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
