// Opening a database and its first query, against SQLite: a database on disk of 100 tables of 10
// Long fields (f0 indexed, 1,000 records each) opened, one record of one table found by f0 through
// the WHERE resolution and one of its values read, then closed; against sqlite3_open of a file with
// the same schema and rows, a prepared SELECT of the same record (which reads the schema), then
// sqlite3_close. The summary prints the ratio (ours / peer).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchKit.h"
#include "Sqlite/SqlitePeer.h"
#include "DiskDatabase.h"
#include "FieldHelpers/FieldHelpers.h"
#include "Files/Location.h"
#include "Nodes/Expressions/Constants/ENode_Numeric.h"
#include "Nodes/Expressions/Fields/ENode_TypeField.h"
#include "Nodes/Expressions/Predicates/ComparisonFactory.h"
#include "Nodes/Plans/WhereResolver.h"
#include "RatioReport.h"
#include "Structure/Database/CreateDatabase.h"
#include "Structure/Database/Database.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Tables/Table.h"

namespace {

using namespace brik;

constexpr int kTables = 100;
constexpr int kFields = 10;
constexpr u32 kRecords = 1000;
// The query: t57 where f0 = 500; f1 of that record is 500 * 10 + 1.
constexpr int kQueryTable = 57;
constexpr i32 kQueryKey = 500;
constexpr i32 kExpected = kQueryKey * 10 + 1;

using TempDir = zbench::TempDir;

TempDir& Dir() {
    static TempDir dir;
    return dir;
}

std::string Name(const char* prefix, int i) {
    char name[16];
    std::snprintf(name, sizeof name, "%s%d", prefix, i);
    return name;
}


// Record k (1-based) of every table: f0 = k, fj = k * 10 + j.
const std::string& KernelPath() {
    static const std::string path = [] {
        const std::string file = Dir().File("open.zdb");
        smart_ptr<I_Database> db = zbench::DatabaseAt(file);
        db->Create();
        for (int t = 0; t < kTables; ++t) {
            smart_ptr<I_Table> table = db->CreateTable(String(Name("t", t).c_str()), kTblPermanent, kStorage_Default, 0);
            for (int f = 0; f < kFields; ++f)
                CreateNumericField(table, String(Name("f", f).c_str()), kTypeLong, f == 0 ? kFldIndexed : 0, String());
            auto* imp = dynamic_cast<Table*>(table.get());
            for (u32 k = 1; k <= kRecords; ++k) {
                imp->SetBlank(kForAdd);
                for (int f = 0; f < kFields; ++f) {
                    auto* field = dynamic_cast<Field_Imp*>(imp->get_Field(static_cast<u16>(f + 1)).get());
                    field->get_Value(kForAdd)->put_Long(f == 0 ? static_cast<i32>(k) : static_cast<i32>(k * 10u) + f);
                }
                imp->AddRecord();
            }
        }
        db->Flush();
        db->Close();
        return file;
    }();
    return path;
}

const std::string& SqlitePath() {
    static const std::string path = [] {
        const std::string file = Dir().File("open.sqlite");
        sqlite3* db = zbench::OpenDurable(file);
        zbench::Exec(db, "BEGIN");
        for (int t = 0; t < kTables; ++t) {
            std::string sql = "CREATE TABLE " + Name("t", t) + "(";
            std::string insert = "INSERT INTO " + Name("t", t) + " VALUES(";
            for (int f = 0; f < kFields; ++f) {
                sql += (f ? ", " : "") + Name("f", f) + " INTEGER";
                insert += f ? ", ?" : "?";
            }
            sql += "); CREATE INDEX " + Name("i", t) + " ON " + Name("t", t) + "(f0);";
            insert += ")";
            zbench::Exec(db, sql.c_str());
            sqlite3_stmt* add = nullptr;
            sqlite3_prepare_v2(db, insert.c_str(), -1, &add, nullptr);
            for (u32 k = 1; k <= kRecords; ++k) {
                for (int f = 0; f < kFields; ++f)
                    sqlite3_bind_int(add, f + 1, f == 0 ? static_cast<int>(k) : static_cast<int>(k * 10u) + f);
                sqlite3_step(add);
                sqlite3_reset(add);
            }
            sqlite3_finalize(add);
        }
        zbench::Exec(db, "COMMIT");
        sqlite3_close(db);
        return file;
    }();
    return path;
}

// Open, find the record through the WHERE resolution (f0's index), read its f1, close.
i32 KernelOpenQueryClose(const std::string& path) {
    smart_ptr<I_Database> db = zbench::DatabaseAt(path);
    db->Open();
    i32 value = -1;
    {
        smart_ptr<I_Table> t = db->get_Table(String(Name("t", kQueryTable).c_str()));
        auto* table = dynamic_cast<Table*>(t.get());
        auto* f0 = dynamic_cast<Field_Imp*>(table->get_Field(String("f0")).get());
        auto* f1 = dynamic_cast<Field_Imp*>(table->get_Field(String("f1")).get());
        smart_ptr<I_ENode> where(CreateComparisonPredicate(smart_ptr<I_ENode>(CreateFieldNode(nullptr, f0, kRef_Current).get()),
                                                           smart_ptr<I_ENode>(new ENode_Int(kQueryKey)), kPred_Equal, false)
                                     .get());
        WhereResolver resolver(t, where);
        smart_ptr<I_RowSet> found = resolver.ResolveWhere(nullptr);
        if (found && found->get_Count() == 1) {
            table->put_RecID(kQueryKey);
            value = f1->get_Value(kUndefined)->get_Long();
        }
    }
    db->Close();
    return value;
}

int SqliteOpenQueryClose(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* select = nullptr;
    int value = -1;
    const std::string sql = "SELECT * FROM " + Name("t", kQueryTable) + " WHERE f0 = ?";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr) == SQLITE_OK) {
        sqlite3_bind_int(select, 1, kQueryKey);
        if (sqlite3_step(select) == SQLITE_ROW) value = sqlite3_column_int(select, 1);
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return value;
}

void BM_Kernel_OpenQueryClose(benchmark::State& state) {
    const std::string& path = KernelPath();
    for (auto _ : state)
        if (KernelOpenQueryClose(path) != kExpected) state.SkipWithError("record not found");
}
BENCHMARK(BM_Kernel_OpenQueryClose)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SQLite_OpenQueryClose(benchmark::State& state) {
    const std::string& path = SqlitePath();
    for (auto _ : state)
        if (SqliteOpenQueryClose(path) != kExpected) state.SkipWithError("record not found");
}
BENCHMARK(BM_SQLite_OpenQueryClose)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    return zbench::RunWithSummary(argc, argv, [](zbench::RunTimes& t) {
        std::printf("\nOpen + first query + close of %d tables x %d fields, ours / SQLite: %.2f\n", kTables, kFields,
                    zbench::Ratio(t, "BM_Kernel_OpenQueryClose", "BM_SQLite_OpenQueryClose"));
    });
}
