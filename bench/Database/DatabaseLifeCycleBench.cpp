// The database on disk against SQLite: Open + Close of a database of 100 tables x 10 fields
// (its schema read back from the system tables) against sqlite3_open plus reading sqlite_master
// of the same schema; and a Flush of 1,000 changed records against an SQLite COMMIT of the same
// updates (synchronous=FULL, DELETE journal).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchKit.h"
#include "DiskDatabase.h"
#include "FieldHelpers/FieldHelpers.h"
#include "Files/Location.h"
#include "RatioReport.h"
#include "Structure/Database/CreateDatabase.h"
#include "Structure/Database/Database.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Tables/Table.h"
#include "Interfaces/I_FldStorage.h"

namespace {

using namespace brik;

constexpr int kTables = 100;
constexpr int kFields = 10;
constexpr u32 kRecords = 10000;
constexpr u32 kChanged = 1000;

using TempDir = zbench::TempDir;


std::string Name(const char* prefix, int i) {
    std::string name(prefix);
    name += std::to_string(i);
    return name;
}

void BM_DatabaseOpenClose(benchmark::State& state) {
    TempDir dir;
    const std::string path = dir.File("schema.zdb");
    {
        smart_ptr<I_Database> db = zbench::DatabaseAt(path);
        db->Create();
        for (int t = 0; t < kTables; ++t) {
            smart_ptr<I_Table> table =
                db->CreateTable(String(Name("t", t).c_str()), kTblPermanent, kStorage_Default, 0);
            for (int f = 0; f < kFields; ++f)
                CreateNumericField(table, String(Name("f", f).c_str()), 8, f == 0 ? kFldIndexed : 0, String());
        }
        db->Close();
    }
    for (auto _ : state) {
        smart_ptr<I_Database> db = zbench::DatabaseAt(path);
        db->Open();
        if (db->get_TableCount() != kTables) state.SkipWithError("tables missing");
        db->Close();
    }
}
BENCHMARK(BM_DatabaseOpenClose)->Unit(benchmark::kMillisecond);

void BM_SQLiteOpenReadSchema(benchmark::State& state) {
    TempDir dir;
    const std::string path = dir.File("schema.sqlite");
    {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        std::string sql = "BEGIN;";
        for (int t = 0; t < kTables; ++t) {
            sql += "CREATE TABLE ";
            sql += Name("t", t);
            sql += "(";
            for (int f = 0; f < kFields; ++f) {
                if (f) sql += ", ";
                sql += Name("f", f);
                sql += " INTEGER";
            }
            sql += "); CREATE INDEX ";
            sql += Name("i", t);
            sql += " ON ";
            sql += Name("t", t);
            sql += "(f0);";
        }
        sql += "COMMIT;";
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_stmt* read = nullptr;
        sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql FROM sqlite_master", -1, &read, nullptr);
        int rows = 0;
        while (sqlite3_step(read) == SQLITE_ROW) ++rows;
        sqlite3_finalize(read);
        if (rows != 2 * kTables) state.SkipWithError("schema rows missing");
        sqlite3_close(db);
    }
}
BENCHMARK(BM_SQLiteOpenReadSchema)->Unit(benchmark::kMillisecond);

void BM_DatabaseFlushChangedRecords(benchmark::State& state) {
    TempDir dir;
    smart_ptr<I_Database> db = zbench::DatabaseAt(dir.File("flush.zdb"));
    db->Create();
    smart_ptr<I_Table> t = db->CreateTable(String("t"), kTblPermanent, kStorage_Default, 0);
    CreateNumericField(t, String("n"), 8, kFldIndexed, String());
    CreateNumericField(t, String("x"), 8, 0, String());
    auto* table = dynamic_cast<Table*>(t.get());
    auto* n = dynamic_cast<Field_Imp*>(table->get_Field(u16(1)).get());
    auto* x = dynamic_cast<Field_Imp*>(table->get_Field(u16(2)).get());
    for (u32 i = 1; i <= kRecords; ++i) {
        table->SetBlank(kForAdd);
        n->get_Value(kForAdd)->put_Long(static_cast<i32>(i));
        x->get_Value(kForAdd)->put_Long(0);
        table->AddRecord();
    }
    db->Flush();
    i32 round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        for (u32 k = 0; k < kChanged; ++k) {
            const REC_ID r = 1 + (k * 7919u + static_cast<u32>(round) * 13u) % kRecords;
            table->put_RecID(r);
            n->get_Value(kForUpdate)->put_Long(static_cast<i32>(r) + round * 100000);
            x->get_Value(kForUpdate)->put_Long(round);
            table->UpdateRecord(r);
        }
        state.ResumeTiming();
        db->Flush();
    }
    db->Close();
}
BENCHMARK(BM_DatabaseFlushChangedRecords)->Unit(benchmark::kMillisecond);

void BM_SQLiteCommitChangedRecords(benchmark::State& state) {
    TempDir dir;
    sqlite3* db = nullptr;
    sqlite3_open(dir.File("flush.sqlite").c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA synchronous=FULL; PRAGMA journal_mode=DELETE; CREATE TABLE t(n INTEGER, x INTEGER);"
                 "CREATE INDEX tn ON t(n);",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t(rowid, n, x) VALUES(?, ?, 0)", -1, &insert, nullptr);
    for (u32 i = 1; i <= kRecords; ++i) {
        sqlite3_bind_int(insert, 1, static_cast<int>(i));
        sqlite3_bind_int(insert, 2, static_cast<int>(i));
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(db, "UPDATE t SET n = ?, x = ? WHERE rowid = ?", -1, &update, nullptr);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (u32 k = 0; k < kChanged; ++k) {
            const u32 r = 1 + (k * 7919u + static_cast<u32>(round) * 13u) % kRecords;
            sqlite3_bind_int(update, 1, static_cast<int>(r) + round * 100000);
            sqlite3_bind_int(update, 2, round);
            sqlite3_bind_int(update, 3, static_cast<int>(r));
            sqlite3_step(update);
            sqlite3_reset(update);
        }
        state.ResumeTiming();
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(update);
    sqlite3_close(db);
}
BENCHMARK(BM_SQLiteCommitChangedRecords)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return zbench::RunWithSummary(argc, argv, [](zbench::RunTimes& times) {
        std::printf("\nOpen + Close of %d tables x %d fields / sqlite3_open + reading sqlite_master: %.2f\n", kTables,
                    kFields, zbench::Ratio(times, "BM_DatabaseOpenClose", "BM_SQLiteOpenReadSchema"));
        std::printf("Flush of %u changed records / SQLite COMMIT (synchronous=FULL, DELETE journal): %.2f\n", kChanged,
                    zbench::Ratio(times, "BM_DatabaseFlushChangedRecords", "BM_SQLiteCommitChangedRecords"));
    });
}
