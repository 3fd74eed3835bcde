// 10^6 reads of ROUND(SQRT(ABS(v)), 2) through function nodes over a column of doubles, against
// the same arithmetic written inline. After the runs: ns per read of each and their ratio.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Interfaces/I_Database.h"
#include "Nodes/Expressions/Constants/ENode_Numeric.h"
#include "Nodes/Expressions/Environment/Environment.h"
#include "Nodes/Functions/FunctionRegistry.h"

#include "RatioReport.h"

namespace {

using namespace brik;

constexpr u32 kReads = 1000000;

const std::vector<double>& Values() {
    static const std::vector<double> values = [] {
        std::mt19937_64 rng(7);
        std::uniform_real_distribution<double> pick(-1e6, 1e6);
        std::vector<double> v(kReads);
        for (double& x : v) x = pick(rng);
        return v;
    }();
    return values;
}

// A column: record r reads value r - 1.
class Column : public ENode {
  public:
    explicit Column(const std::vector<double>& values) : ENode(kNode_Field), mValues(values) { mType = kExpr_DOUBLE; }
    i32 get_Level() override { return kImmutable; }
    double get_Double(REC_ID record) override {
        mIsNull = false;
        return mValues[record - 1];
    }

  private:
    const std::vector<double>& mValues;
};

smart_ptr<FuncArgs> One(smart_ptr<I_ENode> node) {
    smart_ptr<FuncArgs> args(new FuncArgs(2));
    args->AddItem(node.get());
    return args;
}

void BM_Nodes(benchmark::State& state) {
    smart_ptr<I_ENode> column(new Column(Values()));
    smart_ptr<ENode_Func> abs = MakeFunction("abs", One(column));
    smart_ptr<ENode_Func> sqrt = MakeFunction("sqrt", One(smart_ptr<I_ENode>(abs.get())));
    smart_ptr<FuncArgs> roundArgs = One(smart_ptr<I_ENode>(sqrt.get()));
    roundArgs->AddItem(smart_ptr<I_ENode>(new ENode_Int(2)).get());
    smart_ptr<ENode_Func> round = MakeFunction("round", roundArgs);
    Environment env(nullptr, nullptr, nullptr);
    round->Preprocess(env);
    for (auto _ : state) {
        double sum = 0;
        for (REC_ID r = 1; r <= kReads; ++r) sum += round->get_Double(r);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<i64>(state.iterations()) * kReads);
}

void BM_Inline(benchmark::State& state) {
    const std::vector<double>& values = Values();
    for (auto _ : state) {
        double sum = 0;
        for (u32 i = 0; i < kReads; ++i) {
            const double root = std::sqrt(std::fabs(values[i]));
            sum += std::floor(root * 100.0 + 0.5) / 100.0;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<i64>(state.iterations()) * kReads);
}

BENCHMARK(BM_Nodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Inline)->Unit(benchmark::kMillisecond);

double NsPerRead(double ms) { return ms * 1e6 / static_cast<double>(kReads); }

void Summary(zbench::RunTimes& ms) {
    const double nodes = NsPerRead(ms["BM_Nodes"]);
    const double plain = NsPerRead(ms["BM_Inline"]);
    std::printf("\nns/read: nodes %.2f, inline %.2f, ratio %.1f\n", nodes, plain, plain > 0 ? nodes / plain : 0.0);
}

}  // namespace

int main(int argc, char** argv) { return zbench::RunWithSummary(argc, argv, Summary); }
