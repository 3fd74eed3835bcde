// The hash index against std::unordered_multimap, side by side: finding a text's records among
// 200,000 (text, record) pairs, two records a text (FindAsArraySet, which reads each matching record
// back through the field to rule out collisions, against equal_range, which compares the keys it
// holds). The index lives on a cached embedded file of a volume whose cache holds it whole; the field
// reads its records from memory, as a field whose data file is cached does.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchKit.h"
#include "Cache/Cache.h"
#include "Files/File.h"
#include "Indexes/Hash/Index_Hash.h"
#include "Interfaces/I_Field.h"
#include "LowLevel/Volume/VolumeOnFile/VolumeOnFile.h"
#include "Sets/I_Set.h"
#include "Sets/RowSet.h"
#include "Values/Value_Registry.h"
#include "Values/Value_string.h"

namespace {

using namespace brik;

constexpr u32 kPairs = 200000;
constexpr u32 kDistinct = kPairs / 2;

using TempDir = zbench::TempDir;

std::u16string TextOf(u32 n) {
    const std::string s = "customer-reference-" + std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

// Record r holds text TextOf(valueOf[r]).
const std::vector<u32>& Values() {
    static const std::vector<u32> values = [] {
        std::mt19937_64 rng(7);
        std::vector<u32> v(kPairs + 1);
        for (u32 r = 1; r <= kPairs; ++r) v[r] = static_cast<u32>(rng() % kDistinct);
        return v;
    }();
    return values;
}

std::vector<u32> Probes() {
    std::mt19937_64 rng(11);
    std::vector<u32> probes(4096);
    for (u32& p : probes) p = static_cast<u32>(rng() % kDistinct);
    return probes;
}

smart_ptr<I_Value> Text(const std::u16string& text) {
    smart_ptr<I_Value> v(new Value_string(60, nullptr));
    v->put_String(text.c_str());
    return v;
}

// A text column held in memory. It answers the field-extension id as a field does, so the index keeps
// key points as a field's index does (the index only keeps that address).
class MemoryField : public I_Field {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(MemoryField)
    BRIK_INTERFACE(I_Unknown, ::brik::iid::I_Unknown)
    BRIK_INTERFACE(I_Field, ::brik::iid::I_Field)
    BRIK_INTERFACE(I_Field, ::brik::iid::I_FieldEx)
    BRIK_INTERFACE_TABLE_END()
  public:
    u32 get_Type() const override { return kTypeString; }
    smart_ptr<I_Value> get_Value() const override { return Text(u""); }
    void ReadValue(REC_ID r, I_Value* value) const override { value->put_String(texts[r].c_str()); }

    std::vector<std::u16string> texts;
};

class HashOnVolume {
  public:
    HashOnVolume() : mData(64 * 1048576, 4096, 1), mTable(65536, 4096, 2), mMap(1048576, 4096, 3) {
        internal::RegisterStandardValues();
        mVolume = smart_ptr<VolumeOnFile>(
            new VolumeOnFile(1, smart_ptr<I_File>(CreateFile(mDir.File("bench.vol").c_str())), &mData, &mTable, &mMap));
        mVolume->put_SegmentSize(1048576);
        mVolume->Create();
        field = smart_ptr<MemoryField>(new MemoryField);
        smart_ptr<I_Value> key = Text(u"");
        index = smart_ptr<Index_Hash>(new Index_Hash(key.get(), field.get(),
                                                     mVolume->CreateEmbeddedFile(0x0007000600000052ull), 1,
                                                     String("hashbench"), false));
        index->Create();
    }
    ~HashOnVolume() {
        index->Close();
        index = nullptr;
        mVolume->Close();
        mVolume = nullptr;
    }

    smart_ptr<MemoryField> field;
    smart_ptr<Index_Hash> index;

  private:
    TempDir mDir;
    Cache mData;
    Cache mTable;
    Cache mMap;
    smart_ptr<VolumeOnFile> mVolume;
};

void BM_FindText_HashIndex(benchmark::State& state) {
    HashOnVolume volume;
    const std::vector<u32>& values = Values();
    volume.field->texts.resize(kPairs + 1);
    for (u32 r = 1; r <= kPairs; ++r) {
        volume.field->texts[r] = TextOf(values[r]);
        volume.index->AddRecord(Text(volume.field->texts[r]).get(), r);
    }
    std::vector<smart_ptr<I_Value>> keys;
    for (u32 p : Probes()) keys.push_back(Text(TextOf(p)));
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
BENCHMARK(BM_FindText_HashIndex);

void BM_FindText_UnorderedMultimap(benchmark::State& state) {
    const std::vector<u32>& values = Values();
    std::unordered_multimap<std::u16string, REC_ID> map;
    for (u32 r = 1; r <= kPairs; ++r) map.emplace(TextOf(values[r]), r);
    std::vector<std::u16string> probes;
    for (u32 p : Probes()) probes.push_back(TextOf(p));
    std::size_t i = 0;
    u64 found = 0;
    for (auto _ : state) {
        // The same answer as the index's: the text's records in an array.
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
BENCHMARK(BM_FindText_UnorderedMultimap);

}  // namespace

BENCHMARK_MAIN();
