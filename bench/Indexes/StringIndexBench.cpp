// FindStartsWith of a string index over 1M strings against a field scan of the same strings with the
// starts-with predicate (each value loaded into a scratch value and judged).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Files/File.h"
#include "Indexes/Predicates/Predicate_Field_Text.h"
#include "Indexes/String/Index_String.h"
#include "Services/Localizable/Localizable_Imp.h"
#include "Services/Strings/InitBackpointers.h"
#include "Sets/RowSet.h"
#include "Values/Value_string.h"

namespace brik {
namespace {

constexpr unsigned kStrings = 1000000;

class BenchLocalizable : public Localizable_Imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(BenchLocalizable)
    BRIK_INTERFACE(I_Localizable, iid::I_Localizable)
    BRIK_INTERFACE_TABLE_END()

  public:
    BenchLocalizable() : Localizable_Imp(true, false, false) {}
    bool get_NeedSwap() const override { return false; }
    void OnLocaleChanged() override {}
    void OnStorageEncodingChanged() override {}
};

struct Data {
    smart_ptr<I_Localizable> loc;
    std::vector<std::u16string> texts;
    smart_ptr<Index_String> index;
};

Data& Shared() {
    static std::unique_ptr<Data> data;
    if (data) return *data;
    data = std::make_unique<Data>();
    InitBackpointers();
    data->loc = smart_ptr<I_Localizable>(new BenchLocalizable());
    std::mt19937 gen(11);
    data->texts.reserve(kStrings);
    for (unsigned i = 0; i < kStrings; ++i) {
        std::u16string t;
        const unsigned len = 4 + static_cast<unsigned>(gen() % 12);
        for (unsigned k = 0; k < len; ++k) t += static_cast<char16_t>(u'a' + gen() % 26);
        data->texts.push_back(std::move(t));
    }
    Value_text_null key(data->loc);
    data->index = smart_ptr<Index_String>(
        new Index_String(&key, nullptr, smart_ptr<I_File>(new File_RAM()), 1, String("bench"), false, nullptr));
    data->index->Create();
    smart_ptr<I_Value> v = key.Clone(false);
    for (unsigned i = 0; i < kStrings; ++i) {
        v->put_String(data->texts[i].data(), data->texts[i].data() + data->texts[i].size());
        data->index->AddRecord(v.get(), i + 1);
    }
    return *data;
}

const char16_t* kPrefixes[] = {u"abc", u"qz", u"mno", u"x"};

void BM_FindStartsWith(benchmark::State& state) {
    Data& d = Shared();
    smart_ptr<I_Value> v(new Value_text_null(d.loc));
    size_t k = 0;
    for (auto _ : state) {
        const std::u16string p = kPrefixes[k++ % 4];
        v->put_String(p.data(), p.data() + p.size());
        benchmark::DoNotOptimize(d.index->FindStartsWith(v.get(), kStrings));
    }
}
BENCHMARK(BM_FindStartsWith)->Unit(benchmark::kMillisecond);

void BM_PredicateStartsWithScan(benchmark::State& state) {
    Data& d = Shared();
    smart_ptr<I_Value> pattern(new Value_text_null(d.loc));
    smart_ptr<I_Value> scratch(new Value_text_null(d.loc));
    size_t k = 0;
    for (auto _ : state) {
        const std::u16string p = kPrefixes[k++ % 4];
        pattern->put_String(p.data(), p.data() + p.size());
        smart_ptr<Predicate_Field> startsWith(new Predicate_Field_StartsWith_Value(*pattern));
        std::vector<unsigned> hits;
        for (unsigned i = 0; i < kStrings; ++i) {
            scratch->put_String(d.texts[i].data(), d.texts[i].data() + d.texts[i].size());
            if (startsWith->Match(*scratch)) hits.push_back(i + 1);
        }
        benchmark::DoNotOptimize(hits.data());
    }
}
BENCHMARK(BM_PredicateStartsWithScan)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brik

BENCHMARK_MAIN();
