// Record-id set algebra against the plain loops doing the same work, in one run. Bit sets: two
// random 10,000,000-id and 1,000,000-id sets (union also at 100,000,000 ids; the pool shares passes
// over arrays above 100,000 bytes only); the second argument is the pool size (0: no pool), the
// hand-over benchmarks run empty chunks. Array sets: two sorted 1,000,000-id sets against std::set_union and
// std::set_intersection into a reserved vector, and an array set against a bit set against a loop
// testing each id's bit. After the runs a table gives each set operation's time over its loop's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Sets/ArraySet.h"
#include "Sets/BitSet.h"
#include "System/MemoryMT.h"
#include "Threads/ThreadPool.h"

namespace {

using namespace brik;

constexpr u32 kIds = 10000000;
constexpr u32 kArrayIds = 1000000;

class PoolScope {
  public:
    explicit PoolScope(i64 threads) {
        if (threads > 0) SetGlobalThreadPool(new ThreadPool(static_cast<unsigned>(threads)));
    }
    ~PoolScope() { delete GetGlobalThreadPool(); }  // it unpublishes itself
};

smart_ptr<BitSet> RandomBits(u32 seed, u32 maximum = kIds) {
    std::mt19937 rng(seed);
    smart_ptr<BitSet> s(new BitSet(maximum));
    for (u32 id = 1; id <= maximum; ++id) {
        if (rng() & 1) s->Append(id);
    }
    return s;
}

// count distinct sorted ids out of 1..range.
smart_ptr<ArraySet> SortedArray(u32 seed, u32 count, u32 range) {
    std::mt19937 rng(seed);
    std::vector<REC_ID> v;
    std::uniform_int_distribution<u32> pick(1, range);
    while (v.size() < count) {
        while (v.size() < count) v.push_back(pick(rng));
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
    }
    smart_ptr<ArraySet> s(new ArraySet(count));
    s->AppendSortedRange(v.data(), v.data() + v.size());
    return s;
}

// ---- the plain loops: whole 64-bit words into a fresh array, counted in the same pass

enum Op { kOr, kAnd, kAndNot };

// Into `into` (a's own array for the in-place form), or into a fresh allocation.
__attribute__((target("popcnt"))) u64 PlainCombine(const BitSet& a, const BitSet& b, Op op, u8* into = nullptr) {
    const u64 bytes = a.get_BytesInArray();
    const u64 words = bytes / 8;
    std::unique_ptr<u8[]> fresh(into ? nullptr : new u8[bytes]);
    u8* const out = into ? into : fresh.get();
    const u8* pa = a.get_ArrayPtr();
    const u8* pb = b.get_ArrayPtr();
    u64 count = 0;
    for (u64 i = 0; i < words; ++i) {
        u64 x, y;
        std::memcpy(&x, pa + 8 * i, 8);
        std::memcpy(&y, pb + 8 * i, 8);
        const u64 w = op == kOr ? x | y : op == kAnd ? x & y : x & ~y;
        std::memcpy(out + 8 * i, &w, 8);
        count += static_cast<u64>(std::popcount(w));
    }
    for (u64 i = words * 8; i < bytes; ++i) {
        const u8 w = op == kOr ? pa[i] | pb[i] : op == kAnd ? pa[i] & pb[i] : pa[i] & ~pb[i];
        out[i] = static_cast<u8>(w);
        count += static_cast<u64>(std::popcount(static_cast<unsigned>(w & 0xFF)));
    }
    benchmark::DoNotOptimize(out);
    return count;
}

__attribute__((target("popcnt"))) u64 PlainCount(const BitSet& a) {
    const u64 words = a.get_BytesInArray() / 8;
    const u8* p = a.get_ArrayPtr();
    u64 count = 0;
    for (u64 i = 0; i < words; ++i) {
        u64 x;
        std::memcpy(&x, p + 8 * i, 8);
        count += static_cast<u64>(std::popcount(x));
    }
    for (u64 i = words * 8; i < a.get_BytesInArray(); ++i) count += static_cast<u64>(std::popcount(p[i] + 0u));
    return count;
}

void BM_BitUnion_PlainLoop(benchmark::State& state) {
    const u32 n = static_cast<u32>(state.range(0));
    auto a = RandomBits(1, n), b = RandomBits(2, n);
    for (auto _ : state) benchmark::DoNotOptimize(PlainCombine(*a, *b, kOr));
}
void BM_BitUnion_Set(benchmark::State& state) {
    const u32 n = static_cast<u32>(state.range(0));
    PoolScope pool(state.range(1));
    auto a = RandomBits(1, n), b = RandomBits(2, n);
    for (auto _ : state) benchmark::DoNotOptimize(NewBitSet_As_Union_BitSet_BitSet(*a, *b)->get_Count());
}

void BM_BitIntersection_PlainLoop(benchmark::State& state) {
    const u32 n = static_cast<u32>(state.range(0));
    auto a = RandomBits(1, n), b = RandomBits(2, n);
    for (auto _ : state) benchmark::DoNotOptimize(PlainCombine(*a, *b, kAnd));
}
void BM_BitIntersection_Set(benchmark::State& state) {
    const u32 n = static_cast<u32>(state.range(0));
    PoolScope pool(state.range(1));
    auto a = RandomBits(1, n), b = RandomBits(2, n);
    for (auto _ : state)
        benchmark::DoNotOptimize(NewBitSet_As_Intersection_BitSet_BitSet(*a, *b)->get_Count());
}

void BM_BitDifference_PlainLoop(benchmark::State& state) {
    const u32 n = static_cast<u32>(state.range(0));
    auto a = RandomBits(1, n), b = RandomBits(2, n);
    for (auto _ : state) benchmark::DoNotOptimize(PlainCombine(*a, *b, kAndNot));
}
void BM_BitDifference_Set(benchmark::State& state) {
    const u32 n = static_cast<u32>(state.range(0));
    PoolScope pool(state.range(1));
    auto a = RandomBits(1, n), b = RandomBits(2, n);
    for (auto _ : state) benchmark::DoNotOptimize(NewBitSet_As_Difference_BitSet_BitSet(*a, *b)->get_Count());
}

void BM_BitUnionInPlace_PlainLoop(benchmark::State& state) {
    auto a = RandomBits(1), b = RandomBits(2);
    u8* const into = const_cast<u8*>(a->get_ArrayPtr());
    for (auto _ : state) benchmark::DoNotOptimize(PlainCombine(*a, *b, kOr, into));
}
void BM_BitUnionInPlace_Set(benchmark::State& state) {
    PoolScope pool(state.range(0));
    auto a = RandomBits(1), b = RandomBits(2);
    for (auto _ : state) {
        a->UnionInPlace(*b);
        benchmark::DoNotOptimize(a->get_Count());
    }
}

void BM_BitCount_PlainLoop(benchmark::State& state) {
    auto a = RandomBits(3, static_cast<u32>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(PlainCount(*a));
}
void BM_BitCount_Set(benchmark::State& state) {
    PoolScope pool(state.range(1));
    auto a = RandomBits(3, static_cast<u32>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(a->CountBits_1());
}

// Walking a sparse set (one id in 4,096) with the set-bit search against a word loop.
smart_ptr<BitSet> SparseBits() {
    smart_ptr<BitSet> s(new BitSet(kIds));
    for (u32 id = 4096; id <= kIds; id += 4096) s->Append(id);
    return s;
}
void BM_BitWalkSparse_PlainLoop(benchmark::State& state) {
    auto a = SparseBits();
    for (auto _ : state) {
        const u64 words = a->get_BytesInArray() / 8;
        const u8* p = a->get_ArrayPtr();
        u64 sum = 0;
        for (u64 i = 0; i < words; ++i) {
            u64 x;
            std::memcpy(&x, p + 8 * i, 8);
            while (x) {
                sum += i * 64 + static_cast<u64>(std::countr_zero(x)) + 1;
                x &= x - 1;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
void BM_BitWalkSparse_Set(benchmark::State& state) {
    auto a = SparseBits();
    BitsIterator_RO cursor(a->get_Bits());
    for (auto _ : state) {
        u64 sum = 0;
        for (REC_ID id = cursor.FirstItem(); id != 0; id = cursor.NextItem()) sum += id;
        benchmark::DoNotOptimize(sum);
    }
}
void BM_BitWalkSparse_SetDown(benchmark::State& state) {
    auto a = SparseBits();
    BitsIterator_RO cursor(a->get_Bits());
    for (auto _ : state) {
        u64 sum = 0;
        for (REC_ID id = cursor.LastItem(); id != 0; id = cursor.PrevItem()) sum += id;
        benchmark::DoNotOptimize(sum);
    }
}

// What handing work to the pool costs: one empty chunk per worker, submitted and waited for.
void BM_PoolHandOver(benchmark::State& state) {
    PoolScope pool(state.range(0));
    const u64 chunks = static_cast<u64>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(details::RunChunks_mt(chunks, 1, [](u64 offset, u64) { return offset; }));
}

// The same for a pass the caller shares, offered to the polling workers as the set passes are:
// one empty chunk per worker and one for the caller.
void BM_PoolHandOverShared(benchmark::State& state) {
    PoolScope pool(state.range(0));
    const u64 chunks = static_cast<u64>(state.range(0)) + 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(details::RunChunksShared_mt(chunks, 1, [](u64 offset, u64) { return offset; }, false));
}

// ---- array sets

void BM_ArrayUnion_StdSetUnion(benchmark::State& state) {
    auto a = SortedArray(5, kArrayIds, kIds), b = SortedArray(6, kArrayIds, kIds);
    std::vector<REC_ID> out;
    out.reserve(2 * kArrayIds);
    for (auto _ : state) {
        out.clear();
        std::set_union(a->begin(), a->end(), b->begin(), b->end(), std::back_inserter(out));
        benchmark::DoNotOptimize(out.data());
    }
}
void BM_ArrayUnion_Set(benchmark::State& state) {
    auto a = SortedArray(5, kArrayIds, kIds), b = SortedArray(6, kArrayIds, kIds);
    for (auto _ : state) benchmark::DoNotOptimize(a->UnionWithArraySet(b.get())->get_Count());
}

void BM_ArrayIntersection_StdSetIntersection(benchmark::State& state) {
    auto a = SortedArray(5, kArrayIds, kIds), b = SortedArray(6, kArrayIds, kIds);
    std::vector<REC_ID> out;
    out.reserve(kArrayIds);
    for (auto _ : state) {
        out.clear();
        std::set_intersection(a->begin(), a->end(), b->begin(), b->end(), std::back_inserter(out));
        benchmark::DoNotOptimize(out.data());
    }
}
void BM_ArrayIntersection_Set(benchmark::State& state) {
    auto a = SortedArray(5, kArrayIds, kIds), b = SortedArray(6, kArrayIds, kIds);
    for (auto _ : state) benchmark::DoNotOptimize(a->IntersectionWithArraySet(b.get())->get_Count());
}

void BM_ArrayAndBits_PlainLoop(benchmark::State& state) {
    auto a = SortedArray(7, kArrayIds, kIds);
    auto bits = RandomBits(8);
    std::vector<REC_ID> out;
    out.reserve(kArrayIds);
    for (auto _ : state) {
        out.clear();
        const u8* p = bits->get_ArrayPtr();
        for (REC_ID id : *a)
            if (p[(id - 1) >> 3] & (1u << ((id - 1) & 7))) out.push_back(id);
        benchmark::DoNotOptimize(out.data());
    }
}
void BM_ArrayAndBits_Set(benchmark::State& state) {
    auto a = SortedArray(7, kArrayIds, kIds);
    auto bits = RandomBits(8);
    for (auto _ : state)
        benchmark::DoNotOptimize(a->Intersection(smart_ptr<I_Set const>(bits.get()))->get_Count());
}

BENCHMARK(BM_BitUnion_PlainLoop)->Args({kIds})->Args({1000000})->Args({100000000})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitUnion_Set)
    ->ArgsProduct({{kIds, 1000000, 100000000}, {0, 1, 2, 4, 8}})
    ->ArgNames({"ids", "pool"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitIntersection_PlainLoop)->Args({kIds})->Args({1000000})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitIntersection_Set)
    ->ArgsProduct({{kIds, 1000000}, {0, 1, 2, 4, 8}})
    ->ArgNames({"ids", "pool"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitDifference_PlainLoop)->Args({kIds})->Args({1000000})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitDifference_Set)
    ->ArgsProduct({{kIds, 1000000}, {0, 1, 2, 4, 8}})
    ->ArgNames({"ids", "pool"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitUnionInPlace_PlainLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitUnionInPlace_Set)->Arg(0)->Arg(4)->Arg(8)->ArgName("pool")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitCount_PlainLoop)->Args({kIds})->Args({1000000})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitCount_Set)
    ->ArgsProduct({{kIds, 1000000}, {0, 1, 2, 4, 8}})
    ->ArgNames({"ids", "pool"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitWalkSparse_PlainLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitWalkSparse_Set)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitWalkSparse_SetDown)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PoolHandOver)->Arg(2)->Arg(4)->Arg(8)->ArgName("pool")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PoolHandOverShared)->Arg(1)->Arg(3)->Arg(7)->ArgName("pool")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArrayUnion_StdSetUnion)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArrayUnion_Set)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArrayIntersection_StdSetIntersection)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArrayIntersection_Set)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArrayAndBits_PlainLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArrayAndBits_Set)->Unit(benchmark::kMicrosecond);

// Console output as usual, then each set run over the plain loop of the same operation (the part
// of the name before the last '_' plus the size argument, when there is one).
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            mRuns.push_back({r.benchmark_name(), r.GetAdjustedRealTime()});
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::map<std::string, double> loops;
        // The operation's key: the name up to its last '_', then the id count when one is given.
        auto key = [](const std::string& name, bool& isLoop) {
            const size_t slash = name.find('/');
            const std::string base = name.substr(0, slash);
            const size_t cut = base.rfind('_');
            isLoop = base.compare(cut + 1, 3, "Set") != 0;
            std::string k = base.substr(0, cut);
            std::string size = "10000000";
            if (slash != std::string::npos) {
                std::string args = name.substr(slash + 1);
                if (args.rfind("ids:", 0) == 0) args.erase(0, 4);
                const size_t end = args.find('/');
                if (end != std::string::npos) args.resize(end);
                if (args.find(':') == std::string::npos) size = args;
            }
            k.push_back('/');
            k.append(size);
            return k;
        };
        for (const auto& [name, t] : mRuns) {
            bool isLoop;
            const std::string k = key(name, isLoop);
            if (isLoop) loops[k] = t;
        }
        std::printf("\n%-46s %12s %12s %8s\n", "set operation", "set", "plain loop", "ratio");
        for (const auto& [name, t] : mRuns) {
            bool isLoop;
            const std::string k = key(name, isLoop);
            if (isLoop) continue;
            auto it = loops.find(k);
            if (it == loops.end()) continue;
            std::printf("%-46s %12.1f %12.1f %8.2f\n", name.c_str(), t, it->second, t / it->second);
        }
    }

  private:
    std::vector<std::pair<std::string, double>> mRuns;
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
