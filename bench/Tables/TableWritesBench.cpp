// The table's write paths against SQLite and against themselves: a million AddRecord calls (Long,
// indexed String(20), nullable Double) made durable by the table's Flush, against SQLite inserting
// the same rows into an indexed table in one transaction with synchronous=FULL in the same folder;
// and one UpdateAllRecords of 100,000 records against 100,000 UpdateRecord calls writing the same
// value. ZELORA_BENCH_RECORDS scales the insert run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchKit.h"
#include "../../tests/support/TableTestKit.h"
#include "RatioReport.h"
#include "RollbackJournal/RollbackJournal.h"
#include "Start/KernelStart.h"
#include "Sets/BitSet.h"

namespace {

using namespace brik;
using namespace brik::test;

constexpr u32 kUpdateRecords = 100000;

u32 InsertRows() {
    const char* text = std::getenv("ZELORA_BENCH_RECORDS");
    const long n = text ? std::atol(text) : 0;
    return n > 0 ? static_cast<u32>(n) : 1000000u;
}

using TempDir = zbench::TempDir;

std::string NameOf(u32 i) { return "name " + std::to_string(i % 50000); }

// A table of the test database on a database storage with its rollback journal.
struct DiskTable {
    explicit DiskTable(const TempDir& dir) {
        storage = CreateDbStorage(dir.File("bench.zdb"), false);
        journal = StartJournal(CreateRollbackJournal(storage.get()));
        db = smart_ptr<TableTestDatabase>(new TableTestDatabase(storage.get()));
        table = smart_ptr<Table>(new Table(db.get(), String("bench"), 31, 0, 0, kStorageSeparate));
        n = FieldImp(table->CreateField(String("n"), 8, 0, nullptr));
        s = FieldImp(table->CreateField(String("s"), 19, 0, nullptr));
        x = FieldImp(table->CreateField(String("x"), 13, kFldNullable, nullptr));
        table->get_TableStorage()->Create();
        s->SetIndexedFlag(true);
    }
    ~DiskTable() {
        table->get_TableStorage()->Close();
        table = nullptr;
        StopJournal(journal.get());
        storage->Close();
    }
    void Insert(u32 rows) {
        for (u32 i = 1; i <= rows; ++i) {
            table->SetBlank(kForAdd);
            n->get_Value(kForAdd)->put_Long(static_cast<i32>(i));
            s->get_Value(kForAdd)->put_String(NameOf(i).c_str());
            if (i % 4 == 0) x->put_IsNull(true, kForAdd);
            else x->get_Value(kForAdd)->put_Double(i * 0.5);
            table->AddRecord();
        }
        table->Flush();
    }

    smart_ptr<DbStorage> storage;
    smart_ptr<RollbackJournal> journal;
    smart_ptr<TableTestDatabase> db;
    smart_ptr<Table> table;
    Field_Imp* n;
    Field_Imp* s;
    Field_Imp* x;
};

void BM_TableAddRecordsAndFlush(benchmark::State& state) {
    const u32 rows = InsertRows();
    for (auto _ : state) {
        state.PauseTiming();
        {
            TempDir dir;
            DiskTable t(dir);
            state.ResumeTiming();
            t.Insert(rows);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_TableAddRecordsAndFlush)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SQLiteIndexedInsertOneTransaction(benchmark::State& state) {
    const u32 rows = InsertRows();
    for (auto _ : state) {
        state.PauseTiming();
        {
            TempDir dir;
            sqlite3* db = nullptr;
            sqlite3_open(dir.File("bench.sqlite").c_str(), &db);
            sqlite3_exec(db,
                         "PRAGMA synchronous=FULL; CREATE TABLE t(n INTEGER, s VARCHAR(20), x REAL);"
                         "CREATE INDEX ts ON t(s);",
                         nullptr, nullptr, nullptr);
            sqlite3_stmt* insert = nullptr;
            sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, ?, ?)", -1, &insert, nullptr);
            state.ResumeTiming();
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            for (u32 i = 1; i <= rows; ++i) {
                const std::string name = NameOf(i);
                sqlite3_bind_int(insert, 1, static_cast<int>(i));
                sqlite3_bind_text(insert, 2, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
                if (i % 4 == 0) sqlite3_bind_null(insert, 3);
                else sqlite3_bind_double(insert, 3, i * 0.5);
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
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_SQLiteIndexedInsertOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(2);

// 100,000 records in memory; each run writes x = 1.5 into all of them.
struct MemoryTable {
    MemoryTable() {
        db = smart_ptr<TableTestDatabase>(new TableTestDatabase());
        table = MakeMemoryTable(db.get(), "upd", 32);
        n = FieldImp(table->CreateField(String("n"), 8, 0, nullptr));
        x = FieldImp(table->CreateField(String("x"), 13, 0, nullptr));
        for (u32 i = 1; i <= kUpdateRecords; ++i) {
            table->SetBlank(kForAdd);
            n->get_Value(kForAdd)->put_Long(static_cast<i32>(i));
            x->get_Value(kForAdd)->put_Double(0);
            table->AddRecord();
        }
    }
    smart_ptr<TableTestDatabase> db;
    smart_ptr<Table> table;
    Field_Imp* n;
    Field_Imp* x;
};

void BM_UpdateAllRecords(benchmark::State& state) {
    MemoryTable t;
    for (auto _ : state) {
        t.x->get_Value(kForUpdate)->put_Double(1.5);
        t.table->UpdateAllRecords(nullptr);
        t.x->put_IsDirty(false);
    }
    state.SetItemsProcessed(state.iterations() * kUpdateRecords);
}
BENCHMARK(BM_UpdateAllRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UpdateRecordOneByOne(benchmark::State& state) {
    MemoryTable t;
    for (auto _ : state) {
        for (REC_ID r = 1; r <= kUpdateRecords; ++r) {
            t.table->put_RecID(r);
            t.x->get_Value(kForUpdate)->put_Double(1.5);
            t.table->UpdateRecord(0);
        }
    }
    state.SetItemsProcessed(state.iterations() * kUpdateRecords);
}
BENCHMARK(BM_UpdateRecordOneByOne)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    return zbench::RunWithSummary(argc, argv, [](zbench::RunTimes& times) {
        std::printf("\nAddRecord x%u + Flush / SQLite indexed insert in one transaction: %.2f\n", InsertRows(),
                    zbench::Ratio(times, "BM_TableAddRecordsAndFlush", "BM_SQLiteIndexedInsertOneTransaction"));
        std::printf("UpdateAllRecords / UpdateRecord one by one (%u records): %.2f\n", kUpdateRecords,
                    zbench::Ratio(times, "BM_UpdateAllRecords", "BM_UpdateRecordOneByOne"));
    });
}
