// WHERE resolution over 1,000,000 records: f = 12345 through the field's index, through the
// field's own scan (f not indexed) and by a scan of the expression; a = 1 AND b = 2 through a
// compound index against two field indexes; a BETWEEN on a field without index against a
// hand-written loop over the same values. The summary reports the ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "../../tests/support/TableTestKit.h"
#include "Nodes/Expressions/Constants/ENode_Numeric.h"
#include "Nodes/Expressions/Fields/ENode_TypeField.h"
#include "Nodes/Expressions/Predicates/ComparisonFactory.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_Between.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_Logic.h"
#include "Nodes/Plans/WhereResolver.h"
#include "RatioReport.h"

namespace {

using namespace brik;
using namespace brik::test;

constexpr u32 kRecords = 1000000;
constexpr i32 kRangeLow = 1000;
constexpr i32 kRangeHigh = 1999;

struct Fixture {
    Fixture() {
        db = smart_ptr<TableTestDatabase>(new TableTestDatabase());
        table = MakeMemoryTable(db.get(), "bench", 52);
        for (const char* name : {"fx", "fn", "a", "b", "a2", "b2", "c"})
            fields.push_back(table->CreateField(String(name), 8, 0, nullptr));
        values.reserve(kRecords);
        for (u32 i = 1; i <= kRecords; ++i) {
            const i32 f = static_cast<i32>(static_cast<u64>(i) * 7919u % 1000003u);
            const i32 a = static_cast<i32>(i % 1000u);
            const i32 b = static_cast<i32>(i % 997u);
            const i32 c = static_cast<i32>(static_cast<u64>(i) * 104729u % 100000u);
            values.push_back(c);
            AddThroughBuffer(*table, [&] {
                const i32 row[] = {f, f, a, b, a, b, c};
                for (size_t k = 0; k < fields.size(); ++k) FieldImp(fields[k])->get_Value(kForAdd)->put_Long(row[k]);
            });
        }
        for (size_t k : {0u, 2u, 3u, 4u, 5u}) FieldEx(fields[k])->SetIndexedFlag(true);
        table->CreateIndex(String("ab"), {fields[2].get(), fields[3].get()}, false);
    }

    smart_ptr<I_ENode> Col(size_t k) const {
        return smart_ptr<I_ENode>(CreateFieldNode(nullptr, fields[k].get(), kRef_Current).get());
    }
    static smart_ptr<I_ENode> Int(i64 v) { return smart_ptr<I_ENode>(new ENode_Int(v)); }
    static smart_ptr<I_ENode> Cmp(smart_ptr<I_ENode> l, u32 op, smart_ptr<I_ENode> r) {
        return smart_ptr<I_ENode>(CreateComparisonPredicate(std::move(l), std::move(r), op, false).get());
    }
    smart_ptr<I_ENode> Both(size_t a, size_t b) const {
        smart_ptr<FuncArgs> args(new FuncArgs(2));
        args->AddItem(Cmp(Col(a), kPred_Equal, Int(1)).get());
        args->AddItem(Cmp(Col(b), kPred_Equal, Int(2)).get());
        return smart_ptr<I_ENode>(new ENode_Pred_And(args));
    }

    smart_ptr<TableTestDatabase> db;
    smart_ptr<Table> table;
    std::vector<smart_ptr<I_Field>> fields;
    std::vector<i32> values;
};

Fixture& Data() {
    static Fixture fixture;
    return fixture;
}

void Resolve(benchmark::State& state, smart_ptr<I_ENode> condition) {
    Fixture& f = Data();
    WhereResolver resolver(smart_ptr<I_Table>(f.table.get()), std::move(condition));
    u32 rows = 0;
    for (auto _ : state) {
        smart_ptr<I_RowSet> found = resolver.ResolveWhere(nullptr);
        rows = found ? found->get_Count() : 0;
        benchmark::DoNotOptimize(found.get());
    }
    state.counters["rows"] = rows;
}

void BM_EqualByIndex(benchmark::State& state) { Resolve(state, Fixture::Cmp(Data().Col(0), kPred_Equal, Fixture::Int(12345))); }
BENCHMARK(BM_EqualByIndex)->Unit(benchmark::kMillisecond);

void BM_EqualByFieldScan(benchmark::State& state) { Resolve(state, Fixture::Cmp(Data().Col(1), kPred_Equal, Fixture::Int(12345))); }
BENCHMARK(BM_EqualByFieldScan)->Unit(benchmark::kMillisecond);

// The constant first: the plan is a scan of the expression.
void BM_EqualByExpressionScan(benchmark::State& state) {
    Resolve(state, Fixture::Cmp(Fixture::Int(12345), kPred_Equal, Data().Col(1)));
}
BENCHMARK(BM_EqualByExpressionScan)->Unit(benchmark::kMillisecond);

void BM_AndByCompoundIndex(benchmark::State& state) { Resolve(state, Data().Both(2, 3)); }
BENCHMARK(BM_AndByCompoundIndex)->Unit(benchmark::kMillisecond);

void BM_AndByTwoFieldIndexes(benchmark::State& state) { Resolve(state, Data().Both(4, 5)); }
BENCHMARK(BM_AndByTwoFieldIndexes)->Unit(benchmark::kMillisecond);

void BM_BetweenScan(benchmark::State& state) {
    Resolve(state, smart_ptr<I_ENode>(new ENode_Pred_Between(Data().Col(6), Fixture::Int(kRangeLow),
                                                             Fixture::Int(kRangeHigh), false)));
}
BENCHMARK(BM_BetweenScan)->Unit(benchmark::kMillisecond);

// The same selection by hand: one pass over the values in memory, collecting record ids.
void BM_BetweenLoop(benchmark::State& state) {
    Fixture& f = Data();
    std::vector<REC_ID> found;
    for (auto _ : state) {
        found.clear();
        for (size_t i = 0; i < f.values.size(); ++i)
            if (f.values[i] >= kRangeLow && f.values[i] <= kRangeHigh) found.push_back(static_cast<REC_ID>(i + 1));
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["rows"] = static_cast<double>(found.size());
}
BENCHMARK(BM_BetweenLoop)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return zbench::RunWithSummary(argc, argv, [](zbench::RunTimes& ms) {
        std::printf("\nfield scan / index: %.0f, expression scan / index: %.0f\n",
                    zbench::Ratio(ms, "BM_EqualByFieldScan", "BM_EqualByIndex"),
                    zbench::Ratio(ms, "BM_EqualByExpressionScan", "BM_EqualByIndex"));
        std::printf("compound index vs two field indexes: %.3f\n",
                    zbench::Ratio(ms, "BM_AndByCompoundIndex", "BM_AndByTwoFieldIndexes"));
        std::printf("BETWEEN scan vs hand-written loop: %.1f\n", zbench::Ratio(ms, "BM_BetweenScan", "BM_BetweenLoop"));
    });
}
