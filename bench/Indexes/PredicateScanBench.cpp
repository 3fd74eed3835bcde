// Field predicates in scans: a range predicate's ScanRaw over a million stored Long values against
// the same test written as a plain loop (the price of one virtual MatchRaw per value), and a
// starts-with predicate over a million texts (the scan a string index's FindStartsWith replaces)
// against std::u16string::starts_with (binary, no collation).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Indexes/Predicates/Predicate_Field_Text.h"
#include "Indexes/Predicates/Predicate_Field_Values.h"
#include "Sets/BitSet.h"
#include "Sets/Range.h"
#include "Values/Value_Numeric.h"
#include "Values/Value_string.h"

namespace {

using namespace brik;

constexpr u32 kValues = 1000000;

const std::vector<i32>& StoredLongs() {
    static const std::vector<i32> values = [] {
        std::mt19937 random(7);
        std::vector<i32> v(kValues);
        for (i32& x : v) x = static_cast<i32>(random() % 1000000);
        return v;
    }();
    return values;
}

// One in ten values lies in [100000, 200000).
void BM_ScanRaw_Range(benchmark::State& state) {
    const std::vector<i32>& values = StoredLongs();
    smart_ptr<Range> range(MakeNewRange(true, smart_ptr<I_Value const>(new Value_long(100000)),
                                        smart_ptr<I_Value const>(new Value_long(200000)), false));
    smart_ptr<Predicate_Field> p = CreateRangePredicate(*range);
    BitSet_01 all(BitSet_01::kAllOnes, 0xFFFFFFFFu);
    const u8* begin = reinterpret_cast<const u8*>(values.data());
    std::vector<u32> out;
    for (auto _ : state) {
        out.clear();
        p->ScanRaw(begin, begin + values.size() * 4, 4, 1, &all, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kValues);
}
BENCHMARK(BM_ScanRaw_Range)->Unit(benchmark::kMillisecond);

void BM_PlainLoop_Range(benchmark::State& state) {
    const std::vector<i32>& values = StoredLongs();
    std::vector<u32> out;
    for (auto _ : state) {
        out.clear();
        for (u32 i = 0; i < values.size(); ++i)
            if (values[i] >= 100000 && values[i] < 200000) out.push_back(i + 1);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kValues);
}
BENCHMARK(BM_PlainLoop_Range)->Unit(benchmark::kMillisecond);

const std::vector<std::u16string>& Texts() {
    static const std::vector<std::u16string> texts = [] {
        std::mt19937 random(11);
        std::vector<std::u16string> t(kValues);
        for (std::u16string& s : t) {
            const u32 n = 4 + static_cast<u32>(random() % 12);
            for (u32 k = 0; k < n; ++k) s.push_back(static_cast<char16_t>(u'a' + random() % 26));
        }
        return t;
    }();
    return texts;
}

// The scan reads each record's text into one value object, as a field scan does.
void BM_StartsWithPredicate_Scan(benchmark::State& state) {
    const std::vector<std::u16string>& texts = Texts();
    Value_string pattern(8, nullptr);
    pattern.put_String(u"ab");
    smart_ptr<Predicate_Field> p(new Predicate_Field_StartsWith_Value(pattern));
    Value_string value(32, nullptr);
    u32 found = 0;
    for (auto _ : state) {
        found = 0;
        for (const std::u16string& t : texts) {
            value.put_String(t.data(), t.data() + t.size());
            if (p->Match(value)) ++found;
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kValues);
}
BENCHMARK(BM_StartsWithPredicate_Scan)->Unit(benchmark::kMillisecond);

void BM_StdStartsWith_Scan(benchmark::State& state) {
    const std::vector<std::u16string>& texts = Texts();
    u32 found = 0;
    for (auto _ : state) {
        found = 0;
        for (const std::u16string& t : texts)
            if (t.starts_with(u"ab")) ++found;
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kValues);
}
BENCHMARK(BM_StdStartsWith_Scan)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
