// 10^6 evaluations of three conditions through predicate nodes, against the same test written as
// a plain loop over the same vectors: x > 10 AND x < 1000, s = 'abc', x IN (10 constants).
// After the runs: ns per row of each and the ratio nodes / loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Interfaces/I_Database.h"
#include "Nodes/Expressions/Constants/ENode_Numeric.h"
#include "Nodes/Expressions/Constants/ENode_Str.h"
#include "Nodes/Expressions/Environment/Environment.h"
#include "Nodes/Expressions/Predicates/ComparisonFactory.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_In.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_Logic.h"

#include "RatioReport.h"

namespace {

using namespace brik;

constexpr u32 kRows = 1000000;
constexpr i64 kInItems[10] = {3, 17, 42, 99, 256, 511, 777, 1000, 1234, 1999};

const std::vector<i64>& Numbers() {
    static const std::vector<i64> values = [] {
        std::mt19937_64 rng(11);
        std::uniform_int_distribution<i64> pick(0, 2000);
        std::vector<i64> v(kRows);
        for (i64& x : v) x = pick(rng);
        return v;
    }();
    return values;
}

const std::vector<std::u16string>& Texts() {
    static const std::vector<std::u16string> values = [] {
        const std::u16string words[] = {u"abc", u"abd", u"xyz", u"ab", u"abcd", u"Abc"};
        std::mt19937_64 rng(13);
        std::uniform_int_distribution<u32> pick(0, 5);
        std::vector<std::u16string> v(kRows);
        for (std::u16string& s : v) s = words[pick(rng)];
        return v;
    }();
    return values;
}

// Columns: record r reads row r - 1.
class IntColumn : public ENode {
  public:
    explicit IntColumn(const std::vector<i64>& values) : ENode(kNode_Field), mValues(values) { mType = kExpr_INT; }
    i32 get_Level() override { return kImmutable; }
    i64 get_LLong(REC_ID record) override {
        mIsNull = false;
        return mValues[record - 1];
    }
    i32 get_Long(REC_ID record) override { return static_cast<i32>(get_LLong(record)); }
    double get_Double(REC_ID record) override { return static_cast<double>(get_LLong(record)); }

  private:
    const std::vector<i64>& mValues;
};

class TextColumn : public ENode {
  public:
    explicit TextColumn(const std::vector<std::u16string>& values) : ENode(kNode_Field), mValues(values) {
        mType = kExpr_STRING;
    }
    i32 get_Level() override { return kImmutable; }
    i32 get_LengthClass() override { return kLength_Variable; }
    u32 CalcStringLength(REC_ID record) override { return static_cast<u32>(mValues[record - 1].size()); }
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override {
        mIsNull = false;
        const std::u16string& s = mValues[record - 1];
        const size_t n = std::min<size_t>(s.size(), maxChars);
        std::copy_n(s.data(), n, buffer);
        buffer[n] = 0;
        return buffer + n;
    }
    using ENode::get_String;

  private:
    const std::vector<std::u16string>& mValues;
};

smart_ptr<I_ENode> Prepared(smart_ptr<I_ENode> node) {
    Environment env(nullptr, nullptr, nullptr);
    smart_ptr<I_ENode> replacement = node->Preprocess(env);
    return replacement ? replacement : node;
}

template <class Eval>
void Count(benchmark::State& state, Eval eval) {
    for (auto _ : state) {
        u32 kept = 0;
        for (REC_ID r = 1; r <= kRows; ++r) kept += eval(r) != 0 ? 1u : 0u;
        benchmark::DoNotOptimize(kept);
    }
    state.SetItemsProcessed(static_cast<i64>(state.iterations()) * kRows);
}

void BM_Range_Nodes(benchmark::State& state) {
    smart_ptr<I_ENode> x(new IntColumn(Numbers()));
    smart_ptr<FuncArgs> both(new FuncArgs(2));
    both->AddItem(CreateComparisonPredicate(x, smart_ptr<I_ENode>(new ENode_Int(10)), kPred_Greater, false).get());
    both->AddItem(CreateComparisonPredicate(x, smart_ptr<I_ENode>(new ENode_Int(1000)), kPred_Less, false).get());
    smart_ptr<I_ENode> tree = Prepared(smart_ptr<I_ENode>(new ENode_Pred_And(both)));
    Count(state, [&](REC_ID r) { return tree->get_Long(r); });
}

void BM_Range_Loop(benchmark::State& state) {
    const std::vector<i64>& v = Numbers();
    Count(state, [&](REC_ID r) { return v[r - 1] > 10 && v[r - 1] < 1000; });
}

void BM_Text_Nodes(benchmark::State& state) {
    smart_ptr<I_ENode> s(new TextColumn(Texts()));
    smart_ptr<I_ENode> tree =
        Prepared(CreateComparisonPredicate(s, smart_ptr<I_ENode>(new ENode_Str("abc")), kPred_Equal, false));
    Count(state, [&](REC_ID r) { return tree->get_Long(r); });
}

void BM_Text_Loop(benchmark::State& state) {
    const std::vector<std::u16string>& v = Texts();
    const std::u16string abc = u"abc";
    Count(state, [&](REC_ID r) { return v[r - 1] == abc; });
}

void BM_In_Nodes(benchmark::State& state) {
    smart_ptr<I_ENode> x(new IntColumn(Numbers()));
    smart_ptr<FuncArgs> items(new FuncArgs(10));
    for (i64 item : kInItems) items->AddItem(smart_ptr<I_ENode>(new ENode_Int(item)).get());
    smart_ptr<I_ENode> tree = Prepared(smart_ptr<I_ENode>(new ENode_Pred_In(x, items, false)));
    Count(state, [&](REC_ID r) { return tree->get_Long(r); });
}

void BM_In_Loop(benchmark::State& state) {
    const std::vector<i64>& v = Numbers();
    Count(state, [&](REC_ID r) { return std::find(std::begin(kInItems), std::end(kInItems), v[r - 1]) != std::end(kInItems); });
}

BENCHMARK(BM_Range_Nodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Range_Loop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Text_Nodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Text_Loop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_In_Nodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_In_Loop)->Unit(benchmark::kMillisecond);

void Summary(zbench::RunTimes& ms) {
    std::printf("\nns/row (nodes, loop, ratio)\n");
    for (const char* name : {"Range", "Text", "In"}) {
        const double nodes = ms[std::string("BM_") + name + "_Nodes"] * 1e6 / static_cast<double>(kRows);
        const double loop = ms[std::string("BM_") + name + "_Loop"] * 1e6 / static_cast<double>(kRows);
        std::printf("%-6s %8.2f %8.2f %8.1f\n", name, nodes, loop, loop > 0 ? nodes / loop : 0.0);
    }
}

}  // namespace

int main(int argc, char** argv) { return zbench::RunWithSummary(argc, argv, Summary); }
