// Bulk loads against their alternatives, in one run: an index filled from 1,000,000 sorted (key,
// record) pairs against 1,000,000 AddRecord calls in random order and against std::sort of the same
// pairs; a map set's key fill from a loaded map on pools of 2, 4 and 8 threads against one thread.
// After the runs a table gives each time over the time it is compared with.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Files/File.h"
#include "Indexes/NotUnique/Index_NotUnique.h"
#include "Indexes/SortMaps/MapSet.h"
#include "Indexes/SortMaps/SM_Imp.h"
#include "Threads/ThreadPool.h"
#include "Values/Value_Numeric.h"

namespace {

using namespace brik;

constexpr u32 kPairs = 1000000;

class PoolScope {
  public:
    explicit PoolScope(i64 threads) {
        if (threads > 0) SetGlobalThreadPool(new ThreadPool(static_cast<unsigned>(threads)));
    }
    ~PoolScope() { delete GetGlobalThreadPool(); }
};

// 1,000,000 pairs of about 250,000 distinct signed values, in random order; keys as the sort maps keep
// signed values.
const std::vector<MapSetPair>& RandomPairs() {
    static const std::vector<MapSetPair> pairs = [] {
        std::mt19937 rng(11);
        std::vector<MapSetPair> v(kPairs);
        for (u32 i = 0; i < kPairs; ++i) {
            const i32 value = static_cast<i32>(rng() % 250000) - 125000;
            v[i] = {static_cast<u32>(value) ^ 0x80000000u, i + 1};
        }
        return v;
    }();
    return pairs;
}

const std::vector<MapSetPair>& SortedPairs() {
    static const std::vector<MapSetPair> pairs = [] {
        std::vector<MapSetPair> v = RandomPairs();
        std::sort(v.begin(), v.end(),
                  [](const MapSetPair& a, const MapSetPair& b) { return a.key != b.key ? a.key < b.key : a.recID < b.recID; });
        return v;
    }();
    return pairs;
}

smart_ptr<Index_NotUnique> NewIndex() {
    const Value_long key(0);
    smart_ptr<Index_NotUnique> index(
        new Index_NotUnique(&key, nullptr, smart_ptr<I_File>(new File_RAM()), 1, String("bench")));
    index->Create();
    return index;
}

void BM_Load_AddRecordRandom(benchmark::State& state) {
    const std::vector<MapSetPair>& pairs = RandomPairs();
    for (auto _ : state) {
        state.PauseTiming();
        smart_ptr<Index_NotUnique> index = NewIndex();
        Value_long value(0);
        state.ResumeTiming();
        for (const MapSetPair& p : pairs) {
            value.put_Long(static_cast<i32>(p.key ^ 0x80000000u));
            index->AddRecord(&value, p.recID);
        }
        benchmark::DoNotOptimize(index->get_RecordCount());
        state.PauseTiming();
        index = nullptr;
        state.ResumeTiming();
    }
}

void BM_Load_StdSortOfPairs(benchmark::State& state) {
    std::vector<MapSetPair> work;
    for (auto _ : state) {
        state.PauseTiming();
        work = RandomPairs();
        state.ResumeTiming();
        std::sort(work.begin(), work.end(), [](const MapSetPair& a, const MapSetPair& b) { return a.key < b.key; });
        benchmark::DoNotOptimize(work.data());
    }
}

void BM_Load_FromSortedPairs(benchmark::State& state) {
    const std::vector<MapSetPair>& sorted = SortedPairs();
    smart_ptr<MapSet> pairs(new MapSet(kPairs));
    std::copy(sorted.begin(), sorted.end(), pairs->get_Pairs());
    for (auto _ : state) {
        state.PauseTiming();
        smart_ptr<Index_NotUnique> index = NewIndex();
        state.ResumeTiming();
        index->LoadFromSortedPairs(pairs.get());
        benchmark::DoNotOptimize(index->get_RecordCount());
        state.PauseTiming();
        index = nullptr;
        state.ResumeTiming();
    }
}

// A 4-byte file map of 1,000,000 or 10,000,000 keys in memory; the keys of the records in random order (as after an
// earlier sort level) filled, the pool's size as the argument (0: no pool, one thread). Each fill
// also loads the map's file, on the calling thread.
void BM_FillKeys(benchmark::State& state) {
    PoolScope pool(state.range(0));
    const u32 n = static_cast<u32>(state.range(1));
    smart_ptr<SM_OnFile> map(new SM_OnFile_4(smart_ptr<I_File>(new File_RAM()), n));
    map->Create();
    std::vector<u32> keys(n);
    std::mt19937 rng(5);
    for (u32& k : keys) k = static_cast<u32>(rng());
    map->WriteAllKeys(keys.data(), n);
    smart_ptr<MapSet> set(new MapSet(n));
    std::vector<REC_ID> order(n);
    for (u32 i = 0; i < n; ++i) order[i] = i + 1;
    std::shuffle(order.begin(), order.end(), rng);
    for (u32 i = 0; i < n; ++i) set->get_Pairs()[i].recID = order[i];
    for (auto _ : state) {
        set->FillKeys(map.get(), 0);
        benchmark::DoNotOptimize(set->get_Pairs());
    }
}

BENCHMARK(BM_Load_AddRecordRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load_StdSortOfPairs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load_FromSortedPairs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillKeys)
    ->ArgsProduct({{0, 2, 4, 8}, {kPairs, 10 * kPairs}})
    ->ArgNames({"pool", "keys"})
    ->Unit(benchmark::kMillisecond);

// Console output as usual, then the comparisons side by side.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            mTimes[r.benchmark_name()] = r.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const std::pair<const char*, const char*> pairs[] = {
            {"BM_Load_FromSortedPairs", "BM_Load_AddRecordRandom"},
            {"BM_Load_FromSortedPairs", "BM_Load_StdSortOfPairs"},
            {"BM_FillKeys/pool:2/keys:1000000", "BM_FillKeys/pool:0/keys:1000000"},
            {"BM_FillKeys/pool:4/keys:1000000", "BM_FillKeys/pool:0/keys:1000000"},
            {"BM_FillKeys/pool:8/keys:1000000", "BM_FillKeys/pool:0/keys:1000000"},
            {"BM_FillKeys/pool:2/keys:10000000", "BM_FillKeys/pool:0/keys:10000000"},
            {"BM_FillKeys/pool:4/keys:10000000", "BM_FillKeys/pool:0/keys:10000000"},
            {"BM_FillKeys/pool:8/keys:10000000", "BM_FillKeys/pool:0/keys:10000000"},
        };
        std::printf("\n%-34s %10s   %-34s %10s %8s\n", "run", "ms", "against", "ms", "ratio");
        for (const auto& [a, b] : pairs) {
            auto x = mTimes.find(a);
            auto y = mTimes.find(b);
            if (x == mTimes.end() || y == mTimes.end()) continue;
            std::printf("%-34s %10.1f   %-34s %10.1f %8.3f\n", a, x->second, b, y->second, x->second / y->second);
        }
    }

  private:
    std::map<std::string, double> mTimes;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
