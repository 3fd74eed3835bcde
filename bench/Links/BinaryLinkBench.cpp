// Binary links in memory against SQLite in memory with a junction table (two INTEGER columns, an
// index on each, one transaction): 1,000,000 pairs linked 1:M and M:M, then FindLinked for every
// left record; and FindDescendants over a 1,000,000-record recursive 1:M link against a recursive
// CTE. After the runs: ms per run of each and their ratios.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>

#include "Interfaces/I_Field.h"
#include "Interfaces/I_Table.h"
#include "Structure/Database/CreateDatabase.h"
#include "Structure/Links/BinaryLink/Binary_Link_Imp.h"
#include "FileLocks/FileLocks.h"
#include "Sets/ArraySet.h"
#include "Sets/BitSet.h"
#include "Interfaces/I_TableStorage.h"

#include "CountTable.h"
#include "RatioReport.h"

namespace {

using namespace brik;
using bench::CountTable;

constexpr u32 kPairs = 1000000;
constexpr u32 kLefts = 100000;  // ten partners each


// The pairs of both kinds: right record r goes to left r % kLefts + 1 (1:M); left l to the ten
// records l * 10 - 9 .. l * 10 of a table of kLefts records, wrapped (M:M).
REC_ID ManyToManyRight(REC_ID left, u32 k) { return (left * 10 + k * 7919u) % kLefts + 1; }

template <class Kind>
void RunLink(benchmark::State& state, bool manyToMany) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_RAM, false);
    for (auto _ : state) {
        smart_ptr<CountTable> left(new CountTable("Left", kLefts));
        smart_ptr<CountTable> right(new CountTable("Right", manyToMany ? kLefts : kPairs));
        smart_ptr<Binary_Link_Imp> link(
            new Kind(db, 1, String("B"), left.get(), right.get(), kOnDelete_SetNull, kStorage_RAM, true, 0));
        link->Create();
        if (manyToMany) {
            for (REC_ID l = 1; l <= kLefts; ++l)
                for (u32 k = 0; k < 10; ++k) link->LinkRecords({l, ManyToManyRight(l, k)});
        } else {
            for (REC_ID r = 1; r <= kPairs; ++r) link->LinkRecords({r % kLefts + 1, r});
        }
        link->Flush();
        u64 found = 0;
        for (REC_ID l = 1; l <= kLefts; ++l) {
            RowSetPtr set = link->FindLinked(l, left, right, kFromParentToChild);
            found += set ? set->get_Count() : 0;
        }
        if (found != kPairs) state.SkipWithError("wrong pair count");
        link->ThrowOut();
    }
}

void BM_Link1M(benchmark::State& state) { RunLink<Binary_Link_1M>(state, false); }
void BM_LinkMM(benchmark::State& state) { RunLink<Binary_Link_MM>(state, true); }

void RunSqlite(benchmark::State& state, bool manyToMany) {
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db, "CREATE TABLE j(a INTEGER, b INTEGER); CREATE INDEX ja ON j(a); CREATE INDEX jb ON j(b);",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO j VALUES(?, ?)", -1, &insert, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        auto add = [&](REC_ID a, REC_ID b) {
            sqlite3_bind_int64(insert, 1, a);
            sqlite3_bind_int64(insert, 2, b);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        };
        if (manyToMany) {
            for (REC_ID l = 1; l <= kLefts; ++l)
                for (u32 k = 0; k < 10; ++k) add(l, ManyToManyRight(l, k));
        } else {
            for (REC_ID r = 1; r <= kPairs; ++r) add(r % kLefts + 1, r);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_finalize(insert);
        sqlite3_stmt* find = nullptr;
        sqlite3_prepare_v2(db, "SELECT b FROM j WHERE a = ?", -1, &find, nullptr);
        u64 found = 0;
        for (REC_ID l = 1; l <= kLefts; ++l) {
            sqlite3_bind_int64(find, 1, l);
            while (sqlite3_step(find) == SQLITE_ROW) ++found;
            sqlite3_reset(find);
        }
        sqlite3_finalize(find);
        sqlite3_close(db);
        if (found != kPairs) state.SkipWithError("wrong pair count");
    }
}

void BM_Sqlite1M(benchmark::State& state) { RunSqlite(state, false); }
void BM_SqliteMM(benchmark::State& state) { RunSqlite(state, true); }

// Record r's parent is (r - 2) / 4 + 1: a complete tree of kPairs records rooted at 1.
REC_ID ParentOf(REC_ID r) { return (r - 2) / 4 + 1; }

void BM_DescendantsLink(benchmark::State& state) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_RAM, false);
    smart_ptr<CountTable> table(new CountTable("Tree", kPairs));
    smart_ptr<Binary_Link_Imp> link(
        new Binary_Link_1M(db, 2, String("T"), table.get(), table.get(), kOnDelete_SetNull, kStorage_RAM, true, 0));
    link->Create();
    for (REC_ID r = 2; r <= kPairs; ++r) link->LinkRecords({ParentOf(r), r});
    for (auto _ : state) {
        RowSetPtr all = link->FindDescendants(1, 0xFFFFFFFFu, false, false);
        if (!all || all->get_Count() != kPairs - 1) state.SkipWithError("wrong descendant count");
        benchmark::DoNotOptimize(all);
    }
    link->ThrowOut();
}

void BM_DescendantsSqlite(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "CREATE TABLE j(a INTEGER, b INTEGER); CREATE INDEX ja ON j(a); CREATE INDEX jb ON j(b);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO j VALUES(?, ?)", -1, &insert, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (REC_ID r = 2; r <= kPairs; ++r) {
        sqlite3_bind_int64(insert, 1, ParentOf(r));
        sqlite3_bind_int64(insert, 2, r);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(insert);
    sqlite3_stmt* walk = nullptr;
    sqlite3_prepare_v2(db,
                       "WITH RECURSIVE d(r) AS (SELECT b FROM j WHERE a = 1 UNION ALL "
                       "SELECT j.b FROM j, d WHERE j.a = d.r) SELECT count(*) FROM d",
                       -1, &walk, nullptr);
    for (auto _ : state) {
        i64 count = 0;
        if (sqlite3_step(walk) == SQLITE_ROW) count = sqlite3_column_int64(walk, 0);
        sqlite3_reset(walk);
        if (count != i64(kPairs) - 1) state.SkipWithError("wrong descendant count");
    }
    sqlite3_finalize(walk);
    sqlite3_close(db);
}

BENCHMARK(BM_Link1M)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Sqlite1M)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LinkMM)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SqliteMM)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DescendantsLink)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DescendantsSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

void Summary(zbench::RunTimes& ms) {
    auto line = [&](const char* what, const char* link, const char* sqlite) {
        const double a = ms[link];
        const double b = ms[sqlite];
        std::printf("%s: link %.1f ms, SQLite %.1f ms, ratio %.2f\n", what, a, b, b > 0 ? a / b : 0.0);
    };
    std::printf("\n");
    line("1,000,000 pairs 1:M, linked and found", "BM_Link1M", "BM_Sqlite1M");
    line("1,000,000 pairs M:M, linked and found", "BM_LinkMM", "BM_SqliteMM");
    line("FindDescendants over 1,000,000 records", "BM_DescendantsLink", "BM_DescendantsSqlite");
}

}  // namespace

int main(int argc, char** argv) { return zbench::RunWithSummary(argc, argv, Summary); }
