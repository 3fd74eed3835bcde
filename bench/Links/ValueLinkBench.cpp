// Links on values in memory against SQLite in memory: FindLinked from each of 1,000 key records to
// its 100 children through an indexed pointer field against "SELECT rowid FROM child WHERE pid=?"
// with an index on pid; and deleting 10,000 parents with 10 children each through a Cascade link
// against ON DELETE CASCADE (one transaction). After the runs: ms per run of each and their ratios.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>

#include "../../tests/support/TableTestKit.h"
#include "RatioReport.h"
#include "Sets/RowSet.h"
#include "Structure/Links/LinkOnValues/Link_On_Values.h"
#include "Interfaces/I_TableStorage.h"

namespace {

using namespace brik;
using namespace brik::test;

constexpr u32 kKeys = 1000;
constexpr u32 kChildrenPerKey = 100;
constexpr u32 kCascadeKeys = 10000;
constexpr u32 kCascadeChildren = 10;

// A key table "parent" (unique "id" 1..keys) and a pointer table "child" ("pid" indexed,
// children per key), with the link made over the filled tables.
struct ValueTables {
    ValueTables(u32 keys, u32 perKey, EOnDeletion onDelete) {
        db = smart_ptr<TableTestDatabase>(new TableTestDatabase());
        parent = MakeMemoryTable(db.get(), "parent", 1);
        child = MakeMemoryTable(db.get(), "child", 2);
        key = FieldImp(parent->CreateField(String("id"), kTypeLong, 0, nullptr));
        ptr = FieldImp(child->CreateField(String("pid"), kTypeLong, kFldNullable, nullptr));
        for (u32 k = 1; k <= keys; ++k) {
            parent->SetBlank(kForAdd);
            key->get_Value(kForAdd)->put_Long(static_cast<i32>(k));
            parent->AddRecord();
        }
        for (u32 c = 0; c < keys * perKey; ++c) {
            child->SetBlank(kForAdd);
            ptr->get_Value(kForAdd)->put_Long(static_cast<i32>(c % keys + 1));
            child->AddRecord();
        }
        key->SetUniqueFlag(true);
        ptr->SetIndexedFlag(true);
        link = smart_ptr<Link_On_Values>(new Link_On_Values(smart_ptr<I_Database>(db.get()), 1, String("fk"), key, ptr,
                                                            onDelete, kOnUpdate_Cascade, true, false));
    }
    ~ValueTables() { link->ThrowOut(); }

    smart_ptr<TableTestDatabase> db;
    smart_ptr<Table> parent;
    smart_ptr<Table> child;
    Field_Imp* key = nullptr;
    Field_Imp* ptr = nullptr;
    smart_ptr<Link_On_Values> link;
};

sqlite3* OpenSqlite(u32 keys, u32 perKey) {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db,
                 "PRAGMA foreign_keys=ON; CREATE TABLE parent(id INTEGER PRIMARY KEY);"
                 "CREATE TABLE child(pid INTEGER REFERENCES parent(id) ON DELETE CASCADE);"
                 "CREATE INDEX child_pid ON child(pid); BEGIN;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* p = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO parent(id) VALUES(?)", -1, &p, nullptr);
    for (u32 k = 1; k <= keys; ++k) {
        sqlite3_bind_int(p, 1, static_cast<int>(k));
        sqlite3_step(p);
        sqlite3_reset(p);
    }
    sqlite3_finalize(p);
    sqlite3_prepare_v2(db, "INSERT INTO child(pid) VALUES(?)", -1, &p, nullptr);
    for (u32 c = 0; c < keys * perKey; ++c) {
        sqlite3_bind_int(p, 1, static_cast<int>(c % keys + 1));
        sqlite3_step(p);
        sqlite3_reset(p);
    }
    sqlite3_finalize(p);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    return db;
}

void BM_FindLinked_Link(benchmark::State& state) {
    ValueTables t(kKeys, kChildrenPerKey, kOnDelete_Restrict);
    u64 found = 0;
    for (auto _ : state)
        for (REC_ID k = 1; k <= kKeys; ++k) {
            smart_ptr<I_RowSet> children = t.link->FindLinkedFrom1ToMany(k);
            found += children ? children->get_Count() : 0;
        }
    if (found != u64(kKeys) * kChildrenPerKey * static_cast<u64>(state.iterations())) state.SkipWithError("wrong child count");
}

void BM_FindLinked_Sqlite(benchmark::State& state) {
    sqlite3* db = OpenSqlite(kKeys, kChildrenPerKey);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, "SELECT rowid FROM child WHERE pid=?", -1, &q, nullptr);
    u64 found = 0;
    for (auto _ : state)
        for (u32 k = 1; k <= kKeys; ++k) {
            sqlite3_bind_int(q, 1, static_cast<int>(k));
            while (sqlite3_step(q) == SQLITE_ROW) {
                benchmark::DoNotOptimize(sqlite3_column_int64(q, 0));
                ++found;
            }
            sqlite3_reset(q);
        }
    sqlite3_finalize(q);
    sqlite3_close(db);
    if (found != u64(kKeys) * kChildrenPerKey * static_cast<u64>(state.iterations())) state.SkipWithError("wrong child count");
}

void BM_CascadeDelete_Link(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        {
            ValueTables t(kCascadeKeys, kCascadeChildren, kOnDelete_Cascade);
            state.ResumeTiming();
            for (REC_ID k = 1; k <= kCascadeKeys; ++k) t.parent->DeleteRecord(k);
            state.PauseTiming();
            if (t.child->get_TableStorage()->get_RecordCount() != 0) state.SkipWithError("children left");
        }
        state.ResumeTiming();
    }
}

void BM_CascadeDelete_Sqlite(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3* db = OpenSqlite(kCascadeKeys, kCascadeChildren);
        sqlite3_stmt* d = nullptr;
        sqlite3_prepare_v2(db, "DELETE FROM parent WHERE id=?", -1, &d, nullptr);
        state.ResumeTiming();
        sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
        for (u32 k = 1; k <= kCascadeKeys; ++k) {
            sqlite3_bind_int(d, 1, static_cast<int>(k));
            sqlite3_step(d);
            sqlite3_reset(d);
        }
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_finalize(d);
        sqlite3_stmt* c = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM child", -1, &c, nullptr);
        sqlite3_step(c);
        if (sqlite3_column_int(c, 0) != 0) state.SkipWithError("children left");
        sqlite3_finalize(c);
        sqlite3_close(db);
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_FindLinked_Link)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FindLinked_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CascadeDelete_Link)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CascadeDelete_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(1);

namespace {

void Summary(zbench::RunTimes& ms) {
    std::printf("\nFindLinked, 1,000 keys x 100 children: link %.2f ms, SQLite %.2f ms, ratio %.2f\n",
                ms["BM_FindLinked_Link"], ms["BM_FindLinked_Sqlite"],
                zbench::Ratio(ms, "BM_FindLinked_Link", "BM_FindLinked_Sqlite"));
    std::printf("Cascading delete, 10,000 keys x 10 children: link %.2f ms, SQLite %.2f ms, ratio %.2f\n",
                ms["BM_CascadeDelete_Link"], ms["BM_CascadeDelete_Sqlite"],
                zbench::Ratio(ms, "BM_CascadeDelete_Link", "BM_CascadeDelete_Sqlite"));
}

}  // namespace

int main(int argc, char** argv) { return zbench::RunWithSummary(argc, argv, Summary); }
