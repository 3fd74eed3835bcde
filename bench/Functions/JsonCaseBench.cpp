// json_extract_path over 10^5 documents against cJSON's own parse and lookup of the same value, and
// a simple CASE of 10 WHENs over 10^6 integers against a C++ switch. After the runs: ns per read
// of each pair and their ratios.
#include <benchmark/benchmark.h>
#include <cJSON.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Interfaces/I_Database.h"
#include "Nodes/Expressions/Constants/ENode_Numeric.h"
#include "Nodes/Expressions/Constants/ENode_Str.h"
#include "Nodes/Expressions/Environment/Environment.h"
#include "Nodes/Functions/ENode_Func_Case.h"
#include "Nodes/Functions/FunctionRegistry.h"

#include "RatioReport.h"

namespace {

using namespace brik;

constexpr u32 kDocuments = 100000;
constexpr u32 kNumbers = 1000000;

const std::vector<std::string>& Documents() {
    static const std::vector<std::string> documents = [] {
        std::vector<std::string> v;
        v.reserve(kDocuments);
        for (u32 i = 0; i < kDocuments; ++i)
            v.push_back("{\"id\":" + std::to_string(i) + ",\"a\":{\"name\":\"n" + std::to_string(i) +
                        "\",\"b\":[" + std::to_string(i) + "," + std::to_string(i * 7) + ",3]}}");
        return v;
    }();
    return documents;
}

// A text column: record r reads document r - 1.
class DocumentColumn : public ENode {
  public:
    DocumentColumn() : ENode(kNode_Field) {
        mType = kExpr_STRING;
        for (const std::string& text : Documents()) mTexts.emplace_back(text.c_str());
    }
    i32 get_Level() override { return kImmutable; }
    String get_String(REC_ID record, i32) override {
        mIsNull = false;
        return mTexts[record - 1];
    }

  private:
    std::vector<String> mTexts;
};

// An integer column: record r reads (r - 1) % 12, so two of twelve values match no WHEN.
class NumberColumn : public ENode {
  public:
    NumberColumn() : ENode(kNode_Field) { mType = kExpr_INT; }
    i32 get_Level() override { return kImmutable; }
    i64 get_LLong(REC_ID record) override {
        mIsNull = false;
        return static_cast<i64>((record - 1) % 12);
    }
};

void BM_JsonExtractPath(benchmark::State& state) {
    smart_ptr<FuncArgs> args(new FuncArgs(2));
    args->AddItem(smart_ptr<I_ENode>(new DocumentColumn()).get());
    args->AddItem(smart_ptr<I_ENode>(new ENode_Str("a,b,2")).get());
    smart_ptr<ENode_Func> extract = MakeFunction("json_extract_path", args);
    Environment env(nullptr, nullptr, nullptr);
    extract->Preprocess(env);
    for (auto _ : state) {
        i64 total = 0;
        for (REC_ID r = 1; r <= kDocuments; ++r) total += extract->get_String(r, -1).length();
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(static_cast<i64>(state.iterations()) * kDocuments);
}

void BM_CJsonLookup(benchmark::State& state) {
    const std::vector<std::string>& documents = Documents();
    for (auto _ : state) {
        i64 total = 0;
        for (const std::string& text : documents) {
            cJSON* root = cJSON_Parse(text.c_str());
            const cJSON* b = cJSON_GetObjectItemCaseSensitive(cJSON_GetObjectItemCaseSensitive(root, "a"), "b");
            const cJSON* item = cJSON_GetArrayItem(b, 1);
            total += item ? static_cast<i64>(item->valuedouble) : 0;
            cJSON_Delete(root);
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(static_cast<i64>(state.iterations()) * kDocuments);
}

void BM_SimpleCase(benchmark::State& state) {
    smart_ptr<ENodeItems> whens(new ENodeItems(10));
    smart_ptr<ENodeItems> thens(new ENodeItems(10));
    for (i64 i = 1; i <= 10; ++i) {
        whens->AddItem(smart_ptr<I_ENode>(new ENode_Int(i)).get());
        thens->AddItem(smart_ptr<I_ENode>(new ENode_Int(i * 10)).get());
    }
    smart_ptr<ENode_Func_SimpleCase> node(new ENode_Func_SimpleCase(smart_ptr<I_ENode>(new NumberColumn()), whens,
                                                                     thens, smart_ptr<I_ENode>(new ENode_Int(0))));
    Environment env(nullptr, nullptr, nullptr);
    node->Preprocess(env);
    for (auto _ : state) {
        i64 total = 0;
        for (REC_ID r = 1; r <= kNumbers; ++r) total += node->get_LLong(r);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(static_cast<i64>(state.iterations()) * kNumbers);
}

void BM_Switch(benchmark::State& state) {
    for (auto _ : state) {
        i64 total = 0;
        for (u32 r = 1; r <= kNumbers; ++r) {
            const i64 value = static_cast<i64>((r - 1) % 12);
            benchmark::DoNotOptimize(value);
            switch (value) {
                case 1: total += 10; break;
                case 2: total += 20; break;
                case 3: total += 30; break;
                case 4: total += 40; break;
                case 5: total += 50; break;
                case 6: total += 60; break;
                case 7: total += 70; break;
                case 8: total += 80; break;
                case 9: total += 90; break;
                case 10: total += 100; break;
                default: break;
            }
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(static_cast<i64>(state.iterations()) * kNumbers);
}

BENCHMARK(BM_JsonExtractPath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CJsonLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimpleCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Switch)->Unit(benchmark::kMillisecond);

void Summary(zbench::RunTimes& ms) {
    const double extract = ms["BM_JsonExtractPath"] * 1e6 / kDocuments;
    const double cjson = ms["BM_CJsonLookup"] * 1e6 / kDocuments;
    const double simpleCase = ms["BM_SimpleCase"] * 1e6 / kNumbers;
    const double plain = ms["BM_Switch"] * 1e6 / kNumbers;
    std::printf("\nns/read: json_extract_path %.1f, cJSON parse+lookup %.1f, ratio %.1f\n", extract, cjson,
                cjson > 0 ? extract / cjson : 0.0);
    std::printf("ns/read: simple CASE of 10 WHENs %.1f, switch %.2f, ratio %.1f\n", simpleCase, plain,
                plain > 0 ? simpleCase / plain : 0.0);
}

}  // namespace

int main(int argc, char** argv) { return zbench::RunWithSummary(argc, argv, Summary); }
