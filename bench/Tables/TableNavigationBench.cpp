// The table object's walk against a plain array: First/Next over 100,000 records loading three
// fields (Long, Double, nullable Long) against iterating a std::vector of the same structs, and
// random put_RecID against vector indexing. Each table benchmark times the array pass too and
// reports the ratio (table time / array time).
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

#include "../../tests/support/TableTestKit.h"
#include "Start/KernelStart.h"

namespace {

using namespace brik;
using namespace brik::test;

constexpr u32 kRecords = 100000;

struct Row {
    i32 n;
    double x;
    bool kNull;
    i32 k;
};

struct Fixture {
    Fixture() {
        ZeloraInit(64u << 20);
        db = smart_ptr<TableTestDatabase>(new TableTestDatabase());
        table = MakeMemoryTable(db.get(), "bench", 40);
        n = FieldImp(table->CreateField(String("n"), 8, 0, nullptr));
        x = FieldImp(table->CreateField(String("x"), 13, 0, nullptr));
        k = FieldImp(table->CreateField(String("k"), 8, kFldNullable, nullptr));
        rows.reserve(kRecords);
        for (u32 i = 1; i <= kRecords; ++i) {
            const Row row{static_cast<i32>(i * 7919u % 1000003u), i * 0.5, i % 3 == 0, static_cast<i32>(i)};
            rows.push_back(row);
            AddThroughBuffer(*table, [&] {
                n->get_Value(kForAdd)->put_Long(row.n);
                x->get_Value(kForAdd)->put_Double(row.x);
                if (row.kNull) k->put_IsNull(true, kForAdd);
                else k->get_Value(kForAdd)->put_Long(row.k);
            });
        }
        std::mt19937 rng(7);
        for (u32 i = 0; i < kRecords; ++i) order.push_back(static_cast<u32>(1 + rng() % kRecords));
    }
    ~Fixture() {
        table = nullptr;
        db = nullptr;
        ZeloraShutDown();
    }

    double VectorWalk() const {
        double sum = 0;
        for (const Row& r : rows) sum += r.n + r.x + (r.kNull ? 0 : r.k);
        return sum;
    }
    double VectorRandom() const {
        double sum = 0;
        for (u32 id : order) {
            const Row& r = rows[id - 1];
            sum += r.n + r.x + (r.kNull ? 0 : r.k);
        }
        return sum;
    }

    smart_ptr<TableTestDatabase> db;
    smart_ptr<Table> table;
    Field_Imp* n = nullptr;
    Field_Imp* x = nullptr;
    Field_Imp* k = nullptr;
    std::vector<Row> rows;
    std::vector<u32> order;
};

Fixture& Data() {
    static Fixture fixture;
    return fixture;
}

double Load(const Fixture& f) {
    return f.n->get_ValuePtr()->get_Long() + f.x->get_ValuePtr()->get_Double() +
           (f.k->get_ValuePtr()->get_IsNull() ? 0 : f.k->get_ValuePtr()->get_Long());
}

template <class Fn>
double Seconds(Fn&& fn) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_TableFirstNext(benchmark::State& state) {
    Fixture& f = Data();
    double tableTime = 0, vectorTime = 0;
    for (auto _ : state) {
        double sum = 0;
        tableTime += Seconds([&] {
            for (bool more = f.table->FirstRecord(); more; more = f.table->NextRecord()) sum += Load(f);
        });
        benchmark::DoNotOptimize(sum);
        state.PauseTiming();
        double check = 0;
        vectorTime += Seconds([&] { check = f.VectorWalk(); });
        benchmark::DoNotOptimize(check);
        state.ResumeTiming();
    }
    state.counters["ratio"] = vectorTime > 0 ? tableTime / vectorTime : 0;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRecords);
}
BENCHMARK(BM_TableFirstNext)->Unit(benchmark::kMillisecond);

void BM_VectorWalk(benchmark::State& state) {
    Fixture& f = Data();
    for (auto _ : state) benchmark::DoNotOptimize(f.VectorWalk());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRecords);
}
BENCHMARK(BM_VectorWalk)->Unit(benchmark::kMillisecond);

void BM_TableRandomPutRecID(benchmark::State& state) {
    Fixture& f = Data();
    double tableTime = 0, vectorTime = 0;
    for (auto _ : state) {
        double sum = 0;
        tableTime += Seconds([&] {
            for (u32 id : f.order) {
                f.table->put_RecID(id);
                sum += Load(f);
            }
        });
        benchmark::DoNotOptimize(sum);
        state.PauseTiming();
        double check = 0;
        vectorTime += Seconds([&] { check = f.VectorRandom(); });
        benchmark::DoNotOptimize(check);
        state.ResumeTiming();
    }
    state.counters["ratio"] = vectorTime > 0 ? tableTime / vectorTime : 0;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRecords);
}
BENCHMARK(BM_TableRandomPutRecID)->Unit(benchmark::kMillisecond);

void BM_VectorRandomIndex(benchmark::State& state) {
    Fixture& f = Data();
    for (auto _ : state) benchmark::DoNotOptimize(f.VectorRandom());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRecords);
}
BENCHMARK(BM_VectorRandomIndex)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
