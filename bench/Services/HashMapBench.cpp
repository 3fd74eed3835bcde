// Name lookups of the schema's hash map against std::unordered_map over case-folded keys: 10,000
// mixed-case names, looked up in another case, so both sides fold every query.
#include <benchmark/benchmark.h>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Base/smart_ptr.h"
#include "Services/HashMap/HashMap.h"

namespace {

using namespace brik;

constexpr int kNames = 10000;

std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// "Customer_Orders_00042" and the like: stored as written, looked up in upper case.
struct Names {
    std::vector<std::u16string> stored, queried;
    Names() {
        const char* stems[] = {"Customer", "Order", "Invoice", "Product", "Supplier", "Payment", "Shipment", "Region"};
        for (int i = 0; i < kNames; ++i) {
            char text[64];
            std::snprintf(text, sizeof text, "%s_%s_%05d", stems[i % 8], stems[(i / 8) % 8], i);
            std::string upper(text);
            for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
            stored.push_back(Ascii(text));
            queried.push_back(Ascii(upper));
        }
    }
};

const Names& TheNames() {
    static const Names names;
    return names;
}

std::u16string Fold(std::u16string_view s) {
    char16_t buffer[128];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = u_strFoldCase(reinterpret_cast<UChar*>(buffer), 128, reinterpret_cast<const UChar*>(s.data()),
                                    static_cast<int32_t>(s.size()), U_FOLD_CASE_DEFAULT, &status);
    return std::u16string(buffer, static_cast<size_t>(n));
}

void BM_HashMapFind(benchmark::State& state) {
    const Names& names = TheNames();
    smart_ptr<HashMap> map(new HashMap());
    std::vector<int> objects(kNames);
    for (int i = 0; i < kNames; ++i) map->Add(String(names.stored[size_t(i)].c_str()), &objects[size_t(i)]);
    std::vector<String> queries;
    for (const auto& q : names.queried) queries.emplace_back(q.c_str());
    for (auto _ : state) {
        for (const String& q : queries) benchmark::DoNotOptimize(map->Find(q));
    }
    state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_HashMapFind);

struct ViewHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view s) const { return std::hash<std::u16string_view>{}(s); }
};

void BM_UnorderedMapFindFolded(benchmark::State& state) {
    const Names& names = TheNames();
    std::unordered_map<std::u16string, void*, ViewHash, std::equal_to<>> map;
    std::vector<int> objects(kNames);
    for (int i = 0; i < kNames; ++i) map.emplace(Fold(names.stored[size_t(i)]), &objects[size_t(i)]);
    for (auto _ : state) {
        for (const auto& q : names.queried) {
            // Fold into a stack buffer and look the view up: no allocation per query.
            char16_t buffer[128];
            UErrorCode status = U_ZERO_ERROR;
            const int32_t n = u_strFoldCase(reinterpret_cast<UChar*>(buffer), 128, reinterpret_cast<const UChar*>(q.data()),
                                            static_cast<int32_t>(q.size()), U_FOLD_CASE_DEFAULT, &status);
            auto it = map.find(std::u16string_view(buffer, static_cast<size_t>(n)));
            benchmark::DoNotOptimize(it == map.end() ? nullptr : it->second);
        }
    }
    state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_UnorderedMapFindFolded);

}  // namespace

BENCHMARK_MAIN();
