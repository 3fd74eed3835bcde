// Field searches over 1,000,000 Long values: FindValue through the index, by a scan (search
// preference 1) and std::find over a std::vector<i32> of the same values; FindRange selecting 1 %
// likewise against a pass over the vector. The summary reports each search's ratio to the vector.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "../../tests/support/TableTestKit.h"
#include "RatioReport.h"
#include "Structure/Fields/ZField_Numeric.h"
#include "Values/Value_Registry.h"

namespace {

using namespace brik;
using namespace brik::test;

constexpr u32 kRecords = 1000000;
constexpr i32 kModulus = 1000003;
// Values below this bound are 1 % of the records.
constexpr i32 kRangeEnd = kModulus / 100;

struct Fixture {
    Fixture() {
        db = smart_ptr<TableTestDatabase>(new TableTestDatabase());
        table = MakeMemoryTable(db.get(), "bench", 41);
        field = FieldImp(table->CreateField(String("n"), 8, 0, nullptr));
        values.reserve(kRecords);
        for (u32 i = 1; i <= kRecords; ++i) {
            const i32 v = static_cast<i32>(static_cast<u64>(i) * 7919u % kModulus);
            values.push_back(v);
            AddThroughBuffer(*table, [&] { field->get_Value(kForAdd)->put_Long(v); });
        }
        // The low-level switch builds the index from every value.
        field->SetIndexedFlag(true);
        for (u32 i = 0; i < 64; ++i) probes.push_back(values[(i * 15485863u) % kRecords]);
    }
    ~Fixture() {
        field = nullptr;
        table = nullptr;
        db = nullptr;
    }

    smart_ptr<TableTestDatabase> db;
    smart_ptr<Table> table;
    Field_Imp* field = nullptr;
    std::vector<i32> values;
    std::vector<i32> probes;
};

Fixture& Data() {
    static Fixture fixture;
    return fixture;
}

smart_ptr<I_Value> LongValue(i32 v) {
    smart_ptr<I_Value> value(internal::CreateValue(8, 0));
    value->put_Long(v);
    return value;
}

smart_ptr<Range> FirstPercent() {
    return smart_ptr<Range>(new Range(true, smart_ptr<I_Value const>(LongValue(0).get()),
                                      smart_ptr<I_Value const>(LongValue(kRangeEnd).get()), false));
}

void FindValueWith(benchmark::State& state, u32 preference) {
    Fixture& f = Data();
    size_t i = 0;
    for (auto _ : state) {
        smart_ptr<I_RowSet> found = f.field->FindValue(LongValue(f.probes[i++ % f.probes.size()]), nullptr, preference);
        benchmark::DoNotOptimize(found.get());
    }
}

void BM_FindValueIndex(benchmark::State& state) { FindValueWith(state, 0); }
BENCHMARK(BM_FindValueIndex)->Unit(benchmark::kMicrosecond);

void BM_FindValueScan(benchmark::State& state) { FindValueWith(state, 1); }
BENCHMARK(BM_FindValueScan)->Unit(benchmark::kMicrosecond)->Iterations(20);

void BM_VectorFind(benchmark::State& state) {
    Fixture& f = Data();
    size_t i = 0;
    for (auto _ : state) {
        auto it = std::find(f.values.begin(), f.values.end(), f.probes[i++ % f.probes.size()]);
        benchmark::DoNotOptimize(it);
    }
}
BENCHMARK(BM_VectorFind)->Unit(benchmark::kMicrosecond);

void FindRangeWith(benchmark::State& state, u32 preference) {
    Fixture& f = Data();
    for (auto _ : state) {
        smart_ptr<I_RowSet> found = f.field->FindRange(FirstPercent(), nullptr, preference);
        benchmark::DoNotOptimize(found.get());
    }
}

void BM_FindRangeIndex(benchmark::State& state) { FindRangeWith(state, 0); }
BENCHMARK(BM_FindRangeIndex)->Unit(benchmark::kMicrosecond);

void BM_FindRangeScan(benchmark::State& state) { FindRangeWith(state, 1); }
BENCHMARK(BM_FindRangeScan)->Unit(benchmark::kMicrosecond)->Iterations(20);

void BM_VectorRange(benchmark::State& state) {
    Fixture& f = Data();
    std::vector<u32> ids;
    for (auto _ : state) {
        ids.clear();
        for (u32 i = 0; i < f.values.size(); ++i)
            if (f.values[i] >= 0 && f.values[i] < kRangeEnd) ids.push_back(i + 1);
        benchmark::DoNotOptimize(ids.data());
    }
}
BENCHMARK(BM_VectorRange)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return zbench::RunWithSummary(argc, argv, [](zbench::RunTimes& t) {
        auto ratio = [&](const char* a, const char* b) {
            if (t[a] > 0 && t[b] > 0) std::printf("%s / %s = %.3f\n", a, b, t[a] / t[b]);
        };
        ratio("BM_FindValueIndex", "BM_VectorFind");
        ratio("BM_FindValueScan", "BM_VectorFind");
        ratio("BM_FindRangeIndex", "BM_VectorRange");
        ratio("BM_FindRangeScan", "BM_VectorRange");
    });
}
