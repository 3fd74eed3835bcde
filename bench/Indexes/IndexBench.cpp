// The not-unique index against std::multimap, side by side: finding a value's records among a
// million (Long, record) pairs (FindAsArraySet against equal_range), and a million ascending
// inserts (AddRecord against insert). The index lives on a cached embedded file of a volume whose
// cache holds it whole, as a hot index does.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchKit.h"
#include "Cache/Cache.h"
#include "Files/File.h"
#include "Indexes/NotUnique/Index_NotUnique.h"
#include "LowLevel/Volume/VolumeOnFile/VolumeOnFile.h"
#include "Sets/I_Set.h"
#include "Sets/RowSet.h"
#include "Values/Value_Registry.h"

namespace {

using namespace brik;

constexpr u32 kPairs = 1000000;
constexpr u32 kPairsPerValue = 10;
constexpr u32 kDistinct = kPairs / kPairsPerValue;

using TempDir = zbench::TempDir;

smart_ptr<I_Value> LongValue(i32 v) {
    smart_ptr<I_Value> value(internal::CreateValue(kTypeLong));
    value->put_Long(v);
    return value;
}

// A created volume with caches large enough for the whole index, and an empty index in it.
class IndexOnVolume {
  public:
    IndexOnVolume()
        : mData(64 * 1048576, 4096, 1), mTable(65536, 4096, 2), mMap(1048576, 4096, 3) {
        internal::RegisterStandardValues();
        mVolume = smart_ptr<VolumeOnFile>(
            new VolumeOnFile(1, smart_ptr<I_File>(CreateFile(mDir.File("bench.vol").c_str())), &mData, &mTable, &mMap));
        mVolume->put_SegmentSize(1048576);
        mVolume->Create();
        // A field's index, with key points; the index only keeps the field's address.
        alignas(8) static char fieldStandIn[8];
        smart_ptr<I_Value> key = LongValue(0);
        index = smart_ptr<Index_NotUnique>(new Index_NotUnique(key.get(), reinterpret_cast<I_FieldEx*>(fieldStandIn),
                                                               mVolume->CreateEmbeddedFile(0x0007000100000051ull), 1,
                                                               String("bench"), nullptr));
        index->Create();
    }
    ~IndexOnVolume() {
        index->Close();
        index = nullptr;
        mVolume->Close();
        mVolume = nullptr;
    }

    smart_ptr<Index_NotUnique> index;

  private:
    TempDir mDir;
    Cache mData;
    Cache mTable;
    Cache mMap;
    smart_ptr<VolumeOnFile> mVolume;
};

// Record r holds value valueOf[r]: about ten records per value, filled in record order.
const std::vector<i32>& Values() {
    static const std::vector<i32> values = [] {
        std::mt19937_64 rng(7);
        std::vector<i32> v(kPairs + 1);
        for (u32 r = 1; r <= kPairs; ++r) v[r] = static_cast<i32>(rng() % kDistinct);
        return v;
    }();
    return values;
}

// The searched values, the same sequence for both sides.
std::vector<i32> Probes() {
    std::mt19937_64 rng(11);
    std::vector<i32> probes(4096);
    for (i32& p : probes) p = static_cast<i32>(rng() % kDistinct);
    return probes;
}

void BM_FindValue_Index(benchmark::State& state) {
    IndexOnVolume volume;
    const std::vector<i32>& values = Values();
    for (u32 r = 1; r <= kPairs; ++r) {
        smart_ptr<I_Value> v = LongValue(values[r]);
        volume.index->AddRecord(v.get(), r);
    }
    const std::vector<i32> probes = Probes();
    std::vector<smart_ptr<I_Value>> keys;
    for (i32 p : probes) keys.push_back(LongValue(p));
    std::size_t i = 0;
    u64 found = 0;
    for (auto _ : state) {
        smart_ptr<I_RowSet> rows = volume.index->FindAsArraySet(keys[i].get(), 0xFFFFFFFFu);
        found += rows ? rows->get_Count() : 0;
        benchmark::DoNotOptimize(rows.get());
        i = (i + 1) % keys.size();
    }
    state.counters["records/find"] = benchmark::Counter(static_cast<double>(found) / static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindValue_Index);

void BM_FindValue_Multimap(benchmark::State& state) {
    const std::vector<i32>& values = Values();
    std::multimap<i32, REC_ID> map;
    for (u32 r = 1; r <= kPairs; ++r) map.emplace(values[r], r);
    const std::vector<i32> probes = Probes();
    std::size_t i = 0;
    u64 found = 0;
    for (auto _ : state) {
        // The same answer as the index's: the value's records in a sorted array.
        auto range = map.equal_range(probes[i]);
        std::vector<REC_ID> ids;
        for (auto it = range.first; it != range.second; ++it) ids.push_back(it->second);
        found += ids.size();
        benchmark::DoNotOptimize(ids.data());
        i = (i + 1) % probes.size();
    }
    state.counters["records/find"] = benchmark::Counter(static_cast<double>(found) / static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindValue_Multimap);

// A million inserts of ascending values, one record each, into an empty index.
void BM_AddAscending_Index(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto volume = std::make_unique<IndexOnVolume>();
        std::vector<smart_ptr<I_Value>> keys;
        keys.reserve(kPairs);
        for (u32 r = 1; r <= kPairs; ++r) keys.push_back(LongValue(static_cast<i32>(r)));
        state.ResumeTiming();
        for (u32 r = 1; r <= kPairs; ++r) volume->index->AddRecord(keys[r - 1].get(), r);
        state.PauseTiming();
        volume.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(BM_AddAscending_Index)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AddAscending_Multimap(benchmark::State& state) {
    for (auto _ : state) {
        std::multimap<i32, REC_ID> map;
        for (u32 r = 1; r <= kPairs; ++r) map.insert({static_cast<i32>(r), r});
        benchmark::DoNotOptimize(map.size());
        state.PauseTiming();
        map.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(BM_AddAscending_Multimap)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
