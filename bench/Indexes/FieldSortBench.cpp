// Index builds from a field and the table sorter over 1,000,000 records: the bulk road of a Long field
// against std::sort of its (value, record) pairs; the batch road of a Double field against one AddRecord
// per record in random order; the table sorter by the Long field against std::sort of the records.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "../../tests/support/TableTestKit.h"
#include "Files/File.h"
#include "IndexFactory/CreateIndex.h"
#include "Indexes/Build/FieldIndexBuild.h"
#include "Indexes/Core/I_Index.h"
#include "Indexes/Sorters/TableSorter.h"
#include "RatioReport.h"
#include "Structure/Fields/ZField_Approx.h"
#include "Structure/Fields/ZField_Numeric.h"

namespace {

using namespace brik;
using namespace brik::test;

constexpr u32 kRecords = 1000000;

struct Fixture {
    Fixture() {
        db = smart_ptr<TableTestDatabase>(new TableTestDatabase());
        table = MakeMemoryTable(db.get(), "bench", 42);
        n = FieldImp(table->CreateField(String("n"), 8, 0, nullptr));
        d = FieldImp(table->CreateField(String("d"), 13, 0, nullptr));
        std::mt19937 random(5);
        longs.reserve(kRecords);
        doubles.reserve(kRecords);
        for (u32 i = 1; i <= kRecords; ++i) {
            const i32 v = static_cast<i32>(random());
            const double x = static_cast<double>(random() % 100000) / 7.0;
            longs.push_back(v);
            doubles.push_back(x);
            AddThroughBuffer(*table, [&] {
                n->get_Value(kForAdd)->put_Long(v);
                d->get_Value(kForAdd)->put_Double(x);
            });
        }
        order.resize(kRecords);
        for (u32 i = 0; i < kRecords; ++i) order[i] = i + 1;
        std::shuffle(order.begin(), order.end(), random);
    }
    ~Fixture() {
        n = nullptr;
        d = nullptr;
        table = nullptr;
        db = nullptr;
    }
    smart_ptr<I_Index> NewIndex(Field_Imp* f) const {
        return smart_ptr<I_Index>(CreateIndex(f->GetIndexKind(true), smart_ptr<I_Field>(f), f->get_Value(),
                                              smart_ptr<I_File>(new File_RAM()), 0, String("bench_idx"), nullptr,
                                              nullptr));
    }

    smart_ptr<TableTestDatabase> db;
    smart_ptr<Table> table;
    Field_Imp* n = nullptr;
    Field_Imp* d = nullptr;
    std::vector<i32> longs;
    std::vector<double> doubles;
    std::vector<REC_ID> order;
};

Fixture& Data() {
    static Fixture fixture;
    return fixture;
}

void BM_BulkRoadLong(benchmark::State& state) {
    Fixture& f = Data();
    for (auto _ : state) {
        smart_ptr<I_Index> index = f.NewIndex(f.n);
        BuildFieldIndex(f.n, index, nullptr);
        benchmark::DoNotOptimize(index->get_RecordCount());
    }
}
BENCHMARK(BM_BulkRoadLong)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StdSortLongPairs(benchmark::State& state) {
    Fixture& f = Data();
    for (auto _ : state) {
        std::vector<std::pair<i32, REC_ID>> pairs(kRecords);
        for (u32 i = 0; i < kRecords; ++i) pairs[i] = {f.longs[i], i + 1};
        std::sort(pairs.begin(), pairs.end());
        benchmark::DoNotOptimize(pairs.data());
    }
}
BENCHMARK(BM_StdSortLongPairs)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BatchRoadDouble(benchmark::State& state) {
    Fixture& f = Data();
    for (auto _ : state) {
        smart_ptr<I_Index> index = f.NewIndex(f.d);
        BuildFieldIndex(f.d, index, nullptr);
        benchmark::DoNotOptimize(index->get_RecordCount());
    }
}
BENCHMARK(BM_BatchRoadDouble)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AddRecordDoubleRandomOrder(benchmark::State& state) {
    Fixture& f = Data();
    for (auto _ : state) {
        smart_ptr<I_Index> index = f.NewIndex(f.d);
        index->Create();
        smart_ptr<I_Value> v = f.d->get_Value()->Clone(false);
        for (REC_ID r : f.order) {
            v->put_Double(f.doubles[r - 1]);
            index->AddRecord(v.get(), r);
        }
        benchmark::DoNotOptimize(index->get_RecordCount());
    }
}
BENCHMARK(BM_AddRecordDoubleRandomOrder)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TableSorterLong(benchmark::State& state) {
    Fixture& f = Data();
    for (auto _ : state) {
        smart_ptr<SortOrder> order = makeNewSortOrder();
        SortItem item;
        item.mpField = f.n;
        order->AddSortItem(item);
        smart_ptr<I_TableSorter> sorter(
            CreateTableSorter(smart_ptr<I_Table>(f.table.get()), f.table->SelectAllRecords(), order, {false, true, true}));
        sorter->Sort();
        benchmark::DoNotOptimize(sorter->get_SortedSet().get());
    }
}
BENCHMARK(BM_TableSorterLong)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StdSortRecords(benchmark::State& state) {
    Fixture& f = Data();
    for (auto _ : state) {
        std::vector<REC_ID> ids(kRecords);
        for (u32 i = 0; i < kRecords; ++i) ids[i] = i + 1;
        std::sort(ids.begin(), ids.end(), [&](REC_ID a, REC_ID b) { return f.longs[a - 1] < f.longs[b - 1]; });
        benchmark::DoNotOptimize(ids.data());
    }
}
BENCHMARK(BM_StdSortRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    return zbench::RunWithSummary(argc, argv, [](zbench::RunTimes& t) {
        auto ratio = [&](const char* a, const char* b) {
            if (t[a] > 0 && t[b] > 0) std::printf("%s / %s = %.2f\n", a, b, t[a] / t[b]);
        };
        ratio("BM_BulkRoadLong", "BM_StdSortLongPairs");
        ratio("BM_BatchRoadDouble", "BM_AddRecordDoubleRandomOrder");
        ratio("BM_TableSorterLong", "BM_StdSortRecords");
    });
}
