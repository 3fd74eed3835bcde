// Per-record evaluation without an index over 1,000,000 records of a table on disk, against SQLite
// and the plain loop. Conditions: x > 10 AND x < 1000, s = 'abc', x IN (10 constants), YEAR(d) = 2020,
// each evaluated record by record through the expression nodes over the table's fields and resolved
// as a WHERE (the plan may scan a field's values), against SQLite SELECT count(*) ... WHERE and an
// inline loop over std::vectors. Date functions YEAR, MONTH, DAYOFWEEK, DATEADD by a month and the
// date's text over the same dates, against SQLite's strftime/julianday over the same dates (stored as
// its ISO text) and the plain arithmetic on packed dates. ZBENCH_ROWS sets the record count. Each run
// is one iteration; the summary prints each ratio (ours / peer).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "BoundFunction.h"
#include "BenchKit.h"
#include "Sqlite/SqlitePeer.h"
#include "DiskDatabase.h"
#include "FieldHelpers/FieldHelpers.h"
#include "Files/Location.h"
#include "Nodes/Expressions/Constants/ENode_Numeric.h"
#include "Nodes/Expressions/Constants/ENode_Str.h"
#include "Nodes/Expressions/Environment/Environment.h"
#include "Nodes/Expressions/Fields/ENode_TypeField.h"
#include "Nodes/Expressions/Predicates/ComparisonFactory.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_In.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_Logic.h"
#include "Nodes/Functions/ENode_Func_DateRandom.h"
#include "Nodes/Functions/FunctionRegistry.h"
#include "Nodes/Plans/WhereResolver.h"
#include "PlainDates.h"
#include "RatioReport.h"
#include "Structure/Database/CreateDatabase.h"
#include "Structure/Database/Database.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Tables/Table.h"
#include "Values/DateTime/DateTimeText.h"

using zbench::BoundFunction;

namespace {

using namespace brik;

u32 Rows() {
    static const u32 n = zbench::EnvCount("ZBENCH_ROWS", 1000000u);
    return n;
}

constexpr i32 kInItems[10] = {3, 17, 42, 99, 256, 511, 777, 1000, 1234, 1999};
const char* const kWords[] = {"abc", "abd", "xyz", "ab", "abcd", "Abc"};

using TempDir = zbench::TempDir;

TempDir& Dir() {
    static TempDir dir;
    return dir;
}

// The rows every road reads: x in [0, 2000], s one of six words, d a date of 1950 to 2050 (packed).
struct Columns {
    Columns() {
        std::mt19937 rng(11);
        std::uniform_int_distribution<i32> number(0, 2000);
        std::uniform_int_distribution<u32> word(0, 5);
        std::uniform_int_distribution<i64> day(CivilDayNumber(1950, 1, 1), CivilDayNumber(2050, 12, 31));
        x.resize(Rows());
        s.resize(Rows());
        d.resize(Rows());
        for (u32 i = 0; i < Rows(); ++i) {
            x[i] = number(rng);
            s[i] = kWords[word(rng)];
            i64 year = 0;
            u32 month = 0;
            u32 dd = 0;
            CivilDateOf(day(rng), year, month, dd);
            d[i] = PackDate(static_cast<i32>(year), static_cast<u16>(month), static_cast<u16>(dd));
        }
    }
    std::vector<i32> x;
    std::vector<std::string> s;
    std::vector<i32> d;
};

const Columns& Data() {
    static const Columns columns;
    return columns;
}

std::string IsoText(i32 packed) {
    const DateEncoded e(packed);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(e.year()), static_cast<unsigned>(e.month()),
                  static_cast<unsigned>(e.day()));
    return text;
}

// ---- the kernel: a table on disk (x Long, s VarChar(10), d Date), filled and flushed once

struct KernelTable {
    KernelTable() {
        db = zbench::DatabaseAt(Dir().File("eval.zdb"));
        db->Create();
        smart_ptr<I_Table> t = db->CreateTable(String("t"), kTblPermanent, kStorage_Default, 0);
        CreateNumericField(t, String("x"), kTypeLong, 0, String());
        CreateVarCharField(t, String("s"), 10, 0, String());
        CreateNumericField(t, String("d"), kTypeDate, 0, String());
        table = dynamic_cast<Table*>(t.get());
        x = dynamic_cast<Field_Imp*>(table->get_Field(u16(1)).get());
        s = dynamic_cast<Field_Imp*>(table->get_Field(u16(2)).get());
        d = dynamic_cast<Field_Imp*>(table->get_Field(u16(3)).get());
        const Columns& c = Data();
        for (u32 i = 0; i < Rows(); ++i) {
            table->SetBlank(kForAdd);
            x->get_Value(kForAdd)->put_Long(c.x[i]);
            s->get_Value(kForAdd)->put_String(c.s[i].c_str());
            d->get_Value(kForAdd)->put_Long(c.d[i]);
            table->AddRecord();
        }
        db->Flush();
    }
    ~KernelTable() {
        table = nullptr;
        db->Close();
    }
    KernelTable(const KernelTable&) = delete;
    KernelTable& operator=(const KernelTable&) = delete;

    smart_ptr<I_ENode> Col(Field_Imp* field) const {
        return smart_ptr<I_ENode>(CreateFieldNode(nullptr, field, kRef_Current).get());
    }

    smart_ptr<I_Database> db;
    Table* table = nullptr;
    Field_Imp* x = nullptr;
    Field_Imp* s = nullptr;
    Field_Imp* d = nullptr;
};

// Closed in the summary, while the kernel still runs.
std::unique_ptr<KernelTable> gKernel;

KernelTable& Kernel() {
    if (!gKernel) gKernel = std::make_unique<KernelTable>();
    return *gKernel;
}

smart_ptr<I_ENode> Int(i64 v) { return smart_ptr<I_ENode>(new ENode_Int(v)); }

smart_ptr<I_ENode> Cmp(smart_ptr<I_ENode> l, u32 op, smart_ptr<I_ENode> r) {
    return smart_ptr<I_ENode>(CreateComparisonPredicate(std::move(l), std::move(r), op, false).get());
}


// The four conditions over the kernel's table, made fresh for each run.
smart_ptr<I_ENode> Condition(int which) {
    KernelTable& k = Kernel();
    switch (which) {
        case 0: {
            smart_ptr<FuncArgs> both(new FuncArgs(2));
            both->AddItem(Cmp(k.Col(k.x), kPred_Greater, Int(10)).get());
            both->AddItem(Cmp(k.Col(k.x), kPred_Less, Int(1000)).get());
            return smart_ptr<I_ENode>(new ENode_Pred_And(both));
        }
        case 1:
            return Cmp(k.Col(k.s), kPred_Equal, smart_ptr<I_ENode>(new ENode_Str("abc")));
        case 2: {
            smart_ptr<FuncArgs> items(new FuncArgs(10));
            for (i32 item : kInItems) items->AddItem(Int(item).get());
            return smart_ptr<I_ENode>(new ENode_Pred_In(k.Col(k.x), items, false));
        }
        default:
            return Cmp(smart_ptr<I_ENode>(BoundFunction("year", {k.Col(k.d)}).get()), kPred_Equal, Int(2020));
    }
}

const char* const kConditionSql[] = {
    "SELECT count(*) FROM t WHERE x > 10 AND x < 1000",
    "SELECT count(*) FROM t WHERE s = 'abc'",
    "SELECT count(*) FROM t WHERE x IN (3, 17, 42, 99, 256, 511, 777, 1000, 1234, 1999)",
    "SELECT count(*) FROM t WHERE CAST(strftime('%Y', d) AS INTEGER) = 2020",
};

bool PlainTest(int which, u32 i) {
    const Columns& c = Data();
    switch (which) {
        case 0:
            return c.x[i] > 10 && c.x[i] < 1000;
        case 1:
            return c.s[i] == "abc";
        case 2:
            return std::find(std::begin(kInItems), std::end(kInItems), c.x[i]) != std::end(kInItems);
        default:
            return DateEncoded(c.d[i]).year() == 2020;
    }
}

// Record by record: the condition's value on each record.
void BM_Kernel_Eval(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    smart_ptr<I_ENode> tree = Condition(which);
    u32 kept = 0;
    for (auto _ : state) {
        kept = 0;
        for (REC_ID r = 1; r <= Rows(); ++r) kept += tree->get_Long(r) != 0 ? 1u : 0u;
        benchmark::DoNotOptimize(kept);
    }
    state.counters["rows"] = kept;
}

// The condition as a WHERE: the plan's own scans (a field's scan of its values where it can).
void BM_Kernel_Where(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    WhereResolver resolver(smart_ptr<I_Table>(Kernel().table), Condition(which));
    u32 kept = 0;
    for (auto _ : state) {
        smart_ptr<I_RowSet> found = resolver.ResolveWhere(nullptr);
        kept = found ? found->get_Count() : 0;
        benchmark::DoNotOptimize(found.get());
    }
    state.counters["rows"] = kept;
}

// ---- SQLite: the same rows, d as its ISO text

struct SqliteTable {
    SqliteTable() {
        db = zbench::OpenDurable(Dir().File("eval.sqlite"));
        zbench::Exec(db, "CREATE TABLE t(x INTEGER, s TEXT, d TEXT)");
        zbench::Exec(db, "BEGIN");
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t(x, s, d) VALUES(?, ?, ?)", -1, &insert, nullptr);
        const Columns& c = Data();
        for (u32 i = 0; i < Rows(); ++i) {
            const std::string date = IsoText(c.d[i]);
            sqlite3_bind_int(insert, 1, c.x[i]);
            sqlite3_bind_text(insert, 2, c.s[i].c_str(), static_cast<int>(c.s[i].size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 3, date.c_str(), static_cast<int>(date.size()), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        zbench::Exec(db, "COMMIT");
    }
    ~SqliteTable() { sqlite3_close(db); }
    SqliteTable(const SqliteTable&) = delete;
    SqliteTable& operator=(const SqliteTable&) = delete;

    // The single number the statement answers.
    double Scalar(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        double v = -1;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
            v = sqlite3_column_double(statement, 0);
        sqlite3_finalize(statement);
        return v;
    }

    sqlite3* db = nullptr;
};

SqliteTable& Sqlite() {
    static SqliteTable t;
    return t;
}

void BM_SQLite_Count(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    SqliteTable& s = Sqlite();
    double kept = 0;
    for (auto _ : state) kept = s.Scalar(kConditionSql[which]);
    if (kept < 0) state.SkipWithError("query failed");
    state.counters["rows"] = kept;
}

void BM_Plain_Loop(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    Data();
    u32 kept = 0;
    for (auto _ : state) {
        kept = 0;
        for (u32 i = 0; i < Rows(); ++i) kept += PlainTest(which, i) ? 1u : 0u;
        benchmark::DoNotOptimize(kept);
    }
    state.counters["rows"] = kept;
}


// ---- date functions over the same dates

// 0 YEAR, 1 MONTH, 2 DAYOFWEEK, 3 DATEADD by one month, 4 the date's text.
smart_ptr<I_ENode> DateFunction(int which) {
    KernelTable& k = Kernel();
    switch (which) {
        case 0:
            return smart_ptr<I_ENode>(BoundFunction("year", {k.Col(k.d)}).get());
        case 1:
            return smart_ptr<I_ENode>(BoundFunction("month", {k.Col(k.d)}).get());
        case 2:
            return smart_ptr<I_ENode>(BoundFunction("dayofweek", {k.Col(k.d)}).get());
        case 3:
            return smart_ptr<I_ENode>(
                BoundFunction("dateadd", {k.Col(k.d), smart_ptr<I_ENode>(new ENode_Str("month")), Int(1)}).get());
        default:
            return k.Col(k.d);
    }
}

const char* const kDateSql[] = {
    "SELECT sum(CAST(strftime('%Y', d) AS INTEGER)) FROM t",
    "SELECT sum(CAST(strftime('%m', d) AS INTEGER)) FROM t",
    "SELECT sum(CAST(strftime('%w', d) AS INTEGER) + 1) FROM t",
    "SELECT sum(julianday(d, '+1 month')) FROM t",
    "SELECT sum(length(strftime('%m/%d/%Y', d))) FROM t",
};

// A packed date-time folded to a small number, so a million of them sum without overflow.
i64 Checksum(i64 packed) { return static_cast<i64>(static_cast<u64>(packed) % 1000003u); }

void BM_Kernel_DateFunction(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    smart_ptr<I_ENode> node = DateFunction(which);
    i64 sum = 0;
    for (auto _ : state) {
        sum = 0;
        if (which == 4) {
            char16_t text[40];
            for (REC_ID r = 1; r <= Rows(); ++r) sum += node->get_String(r, text, 39) - text;
        } else if (which == 3) {
            for (REC_ID r = 1; r <= Rows(); ++r) sum += Checksum(node->get_LLong(r));
        } else {
            for (REC_ID r = 1; r <= Rows(); ++r) sum += node->get_Long(r);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["sum"] = static_cast<double>(sum);
}

void BM_SQLite_DateFunction(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    SqliteTable& s = Sqlite();
    double sum = 0;
    for (auto _ : state) sum = s.Scalar(kDateSql[which]);
    if (sum < 0) state.SkipWithError("query failed");
    state.counters["sum"] = sum;
}

// The arithmetic on packed dates: fields by shifts, the weekday from the day number, a month added
// with the month-end clamp, the text written digit by digit.
i64 PlainDate(int which, i32 packed) {
    const DateEncoded e(packed);
    switch (which) {
        case 0:
            return e.year();
        case 1:
            return e.month();
        case 2:
            return zbench::PlainWeekDay(e);
        case 3:
            return Checksum(zbench::PlainAddMonth(e));
        default: {
            char16_t text[10];
            const u32 parts[] = {e.month(), e.day()};
            int n = 0;
            for (u32 part : parts) {
                text[n++] = static_cast<char16_t>(u'0' + part / 10);
                text[n++] = static_cast<char16_t>(u'0' + part % 10);
                text[n++] = u'/';
            }
            u32 year = static_cast<u32>(e.year());
            for (int k = 3; k >= 0; --k, year /= 10) text[n + k] = static_cast<char16_t>(u'0' + year % 10);
            n += 4;
            benchmark::DoNotOptimize(text);
            return n;
        }
    }
}

void BM_Plain_DateFunction(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const std::vector<i32>& dates = Data().d;
    i64 sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (i32 packed : dates) sum += PlainDate(which, packed);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["sum"] = static_cast<double>(sum);
}

const char* const kConditionNames[] = {"Range", "Text", "In", "Year"};
const char* const kDateNames[] = {"Year", "Month", "DayOfWeek", "AddMonth", "Text"};

// The report keys runs by function name, so each case is registered under its own name.
void Register() {
    using Fn = void (*)(benchmark::State&);
    const std::pair<const char*, Fn> conditionRuns[] = {
        {"BM_Kernel_Eval_", BM_Kernel_Eval}, {"BM_Kernel_Where_", BM_Kernel_Where},
        {"BM_SQLite_Count_", BM_SQLite_Count}, {"BM_Plain_Loop_", BM_Plain_Loop}};
    for (const auto& [prefix, fn] : conditionRuns)
        for (int i = 0; i < 4; ++i)
            benchmark::RegisterBenchmark((std::string(prefix) + kConditionNames[i]).c_str(), fn)
                ->Arg(i)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
    const std::pair<const char*, Fn> dateRuns[] = {{"BM_Kernel_Date_", BM_Kernel_DateFunction},
                                                   {"BM_SQLite_Date_", BM_SQLite_DateFunction},
                                                   {"BM_Plain_Date_", BM_Plain_DateFunction}};
    for (const auto& [prefix, fn] : dateRuns)
        for (int i = 0; i < 5; ++i)
            benchmark::RegisterBenchmark((std::string(prefix) + kDateNames[i]).c_str(), fn)
                ->Arg(i)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
}

void Summary(zbench::RunTimes& t) {
    const auto run = [&t](const char* prefix, const char* name) { return t[std::string(prefix) + name]; };
    gKernel = nullptr;
    const char* const conditions[] = {"x > 10 AND x < 1000", "s = 'abc'", "x IN (10 constants)", "YEAR(d) = 2020"};
    std::printf("\n%u records, ours / peer (ratio of times)\n", Rows());
    std::printf("%-22s %14s %14s %14s %14s\n", "condition", "eval/SQLite", "eval/loop", "where/SQLite", "where/loop");
    for (int i = 0; i < 4; ++i) {
        const double eval = run("BM_Kernel_Eval_", kConditionNames[i]);
        const double where = run("BM_Kernel_Where_", kConditionNames[i]);
        const double sqlite = run("BM_SQLite_Count_", kConditionNames[i]);
        const double loop = run("BM_Plain_Loop_", kConditionNames[i]);
        std::printf("%-22s %14.2f %14.2f %14.2f %14.2f\n", conditions[i], sqlite > 0 ? eval / sqlite : 0,
                    loop > 0 ? eval / loop : 0, sqlite > 0 ? where / sqlite : 0, loop > 0 ? where / loop : 0);
    }
    const char* const functions[] = {"YEAR", "MONTH", "DAYOFWEEK", "DATEADD month", "date text"};
    std::printf("%-22s %14s %14s\n", "date function", "ours/SQLite", "ours/plain");
    for (int i = 0; i < 5; ++i) {
        const double ours = run("BM_Kernel_Date_", kDateNames[i]);
        const double sqlite = run("BM_SQLite_Date_", kDateNames[i]);
        const double plain = run("BM_Plain_Date_", kDateNames[i]);
        std::printf("%-22s %14.2f %14.2f\n", functions[i], sqlite > 0 ? ours / sqlite : 0, plain > 0 ? ours / plain : 0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Register();
    return zbench::RunWithSummary(argc, argv, Summary);
}
