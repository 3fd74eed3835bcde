// Bit-set and array-set algebra over 10^7 ids, on one thread (no pool) and with the global pool.
// The argument is 0 for one thread, 1 for the pool.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "Sets/ArraySet.h"
#include "Sets/BitSet.h"
#include "Threads/ThreadPool.h"

namespace {

using namespace brik;

constexpr u32 kIds = 10000000;

class PoolScope {
  public:
    explicit PoolScope(bool parallel) {
        if (parallel) gpThreadPool = new ThreadPool(GetOptimalThreadCount());
    }
    ~PoolScope() {
        delete gpThreadPool;
        gpThreadPool = nullptr;
    }
};

smart_ptr<BitSet> RandomBits(u32 seed) {
    std::mt19937 rng(seed);
    smart_ptr<BitSet> s(new BitSet(kIds));
    for (u32 id = 1; id <= kIds; ++id) {
        if (rng() & 1) s->Append(id);
    }
    return s;
}

smart_ptr<ArraySet> SortedArray(u32 seed, u32 step) {
    std::mt19937 rng(seed);
    smart_ptr<ArraySet> s(new ArraySet(kIds / step + 1));
    for (u32 id = 1 + rng() % step; id <= kIds; id += step) s->Append(id);
    return s;
}

void BM_BitSetUnion(benchmark::State& state) {
    PoolScope pool(state.range(0) != 0);
    auto a = RandomBits(1), b = RandomBits(2);
    for (auto _ : state) benchmark::DoNotOptimize(NewBitSet_As_Union_BitSet_BitSet(*a, *b));
}

void BM_BitSetIntersection(benchmark::State& state) {
    PoolScope pool(state.range(0) != 0);
    auto a = RandomBits(1), b = RandomBits(2);
    for (auto _ : state) benchmark::DoNotOptimize(NewBitSet_As_Intersection_BitSet_BitSet(*a, *b));
}

void BM_BitSetCount(benchmark::State& state) {
    PoolScope pool(state.range(0) != 0);
    auto a = RandomBits(3);
    for (auto _ : state) benchmark::DoNotOptimize(a->CountBits_1());
}

void BM_BitSetCopyAndFill(benchmark::State& state) {
    PoolScope pool(state.range(0) != 0);
    auto a = RandomBits(4);
    for (auto _ : state) {
        BitSet copy(*a);
        copy.SetAll();
        benchmark::DoNotOptimize(copy.get_Count());
    }
}

void BM_ArraySetUnion(benchmark::State& state) {
    PoolScope pool(state.range(0) != 0);
    auto a = SortedArray(5, 2), b = SortedArray(6, 3);
    for (auto _ : state) benchmark::DoNotOptimize(a->UnionWithArraySet(b.get()));
}

void BM_ArraySetIntersectionWithBitSet(benchmark::State& state) {
    PoolScope pool(state.range(0) != 0);
    auto a = SortedArray(7, 2);
    auto bits = RandomBits(8);
    for (auto _ : state) benchmark::DoNotOptimize(a->Intersection(smart_ptr<I_Set const>(bits.get())));
}

void BM_ArraySetUnsortedSearch(benchmark::State& state) {
    PoolScope pool(state.range(0) != 0);
    smart_ptr<ArraySet> a(new ArraySet(kIds));
    for (u32 id = kIds; id >= 1; --id) a->Append(id * 2);
    for (auto _ : state) benchmark::DoNotOptimize(a->Include(3));  // absent: every chunk is scanned
}

void BM_ArraySetOfFullBitSet(benchmark::State& state) {
    PoolScope pool(state.range(0) != 0);
    BitSet full(kIds);
    full.SetAll();
    for (auto _ : state) {
        ArraySet ids(full, 0xFFFFFFFF);
        benchmark::DoNotOptimize(ids.get_Count());
    }
}

BENCHMARK(BM_BitSetUnion)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BitSetIntersection)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BitSetCount)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BitSetCopyAndFill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArraySetUnion)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArraySetIntersectionWithBitSet)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArraySetUnsortedSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArraySetOfFullBitSet)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
