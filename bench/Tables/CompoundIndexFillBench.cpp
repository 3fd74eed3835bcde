// Filling a two-field compound index (Long, VarChar) over the records of a table in memory
// (CreateIndex: the index constraint's Apply reads every record's key and inserts it) against
// std::sort of the same (long, text, RecID) tuples. ZELORA_BENCH_RECORDS sets the record count
// (1,000,000 by default). Reports the ratio (index time / sort time).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "../../tests/support/TableTestKit.h"
#include "Start/KernelStart.h"

namespace {

using namespace brik;
using namespace brik::test;

u32 RecordCount() {
    const char* text = std::getenv("ZELORA_BENCH_RECORDS");
    const long n = text ? std::atol(text) : 0;
    return n > 0 ? static_cast<u32>(n) : 1000000u;
}

using Tuple = std::tuple<i32, std::string, REC_ID>;

struct Fixture {
    Fixture() : records(RecordCount()) {
        ZeloraInit(256u << 20);
        db = smart_ptr<TableTestDatabase>(new TableTestDatabase());
        table = MakeMemoryTable(db.get(), "bench", 41);
        n = FieldImp(table->CreateField(String("n"), 8, 0, nullptr));
        s = FieldImp(table->CreateField(String("s"), 20, 0, nullptr));
        tuples.reserve(records);
        for (u32 i = 1; i <= records; ++i) {
            const i32 key = static_cast<i32>(i * 7919u % 100003u);
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "k%u", i % 977u);
            const std::string text(buffer);
            const REC_ID r = AddThroughBuffer(*table, [&] {
                n->get_Value(kForAdd)->put_Long(key);
                s->get_Value(kForAdd)->put_String(text.c_str());
            });
            tuples.emplace_back(key, text, r);
        }
    }
    ~Fixture() {
        table = nullptr;
        db = nullptr;
        ZeloraShutDown();
    }

    u32 records;
    smart_ptr<TableTestDatabase> db;
    smart_ptr<Table> table;
    Field_Imp* n = nullptr;
    Field_Imp* s = nullptr;
    std::vector<Tuple> tuples;
};

Fixture& Data() {
    static Fixture fixture;
    return fixture;
}

template <class Fn>
double Seconds(Fn&& fn) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_CompoundIndexFill(benchmark::State& state) {
    Fixture& f = Data();
    double indexTime = 0, sortTime = 0;
    for (auto _ : state) {
        Index_Imp* index = nullptr;
        indexTime += Seconds([&] { index = f.table->CreateIndex(String("ns"), {f.n, f.s}, false); });
        benchmark::DoNotOptimize(index);
        state.PauseTiming();
        f.table->DropIndex(index);
        std::vector<Tuple> copy = f.tuples;
        sortTime += Seconds([&] { std::sort(copy.begin(), copy.end()); });
        benchmark::DoNotOptimize(copy.data());
        state.ResumeTiming();
    }
    state.counters["ratio"] = sortTime > 0 ? indexTime / sortTime : 0;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * f.records);
}
BENCHMARK(BM_CompoundIndexFill)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SortTuples(benchmark::State& state) {
    Fixture& f = Data();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Tuple> copy = f.tuples;
        state.ResumeTiming();
        std::sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * f.records);
}
BENCHMARK(BM_SortTuples)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
