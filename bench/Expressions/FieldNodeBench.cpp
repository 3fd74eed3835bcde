// qty > 10 over 10^6 records through a typed field node and a comparison node, against the same
// test written as a plain loop over the same values. The field keeps its values in memory and
// reads one record into the node's buffer as a stored field does (one value copy), so the ratio
// is what the nodes add: the bind per record, the in-place read and the comparison.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

#include "Interfaces/I_Field.h"
#include "Properties/I_Property.h"
#include "Nodes/Expressions/Constants/ENode_Numeric.h"
#include "Nodes/Expressions/Fields/ENode_TypeField.h"
#include "Nodes/Expressions/Predicates/ComparisonFactory.h"
#include "Nodes/Expressions/Predicates/ENode_Pred.h"
#include "Values/I_Value.h"
#include "Values/Value_Registry.h"

#include "RatioReport.h"

namespace {

using namespace brik;

constexpr u32 kRows = 1000000;

const std::vector<i32>& Quantities() {
    static const std::vector<i32> values = [] {
        std::mt19937 rng(17);
        std::uniform_int_distribution<i32> pick(0, 20);
        std::vector<i32> v(kRows);
        for (i32& x : v) x = pick(rng);
        return v;
    }();
    return values;
}

// A Long column in memory: record r is row r - 1.
class QtyField : public I_Field {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(QtyField)
    BRIK_INTERFACE(I_Field, iid::I_Field)
    BRIK_INTERFACE_TABLE_END()
  public:
    QtyField() : mValue(internal::CreateValue(kTypeLong, 1)) {}
    u32 get_Type() const override { return kTypeLong; }
    smart_ptr<I_Value> get_Value() const override { return mValue; }
    void ReadValue(REC_ID recID, I_Value* value) const override { value->put_Long(Quantities()[recID - 1]); }
    smart_ptr<I_PropertyContainer> get_Properties() const override { return nullptr; }

  private:
    smart_ptr<I_Value> mValue;
};

void BM_TypedFieldNode(benchmark::State& state) {
    smart_ptr<QtyField> field(new QtyField());
    smart_ptr<I_ENode> qty(CreateFieldNode(nullptr, field.get(), kRef_Current).get());
    smart_ptr<I_ENode> test(CreateComparisonPredicate(qty, smart_ptr<I_ENode>(new ENode_Long(10)), kPred_Greater, false).get());
    for (auto _ : state) {
        u32 matches = 0;
        for (REC_ID r = 1; r <= kRows; ++r) matches += static_cast<u32>(test->get_Long(r));
        benchmark::DoNotOptimize(matches);
    }
    state.SetItemsProcessed(static_cast<i64>(state.iterations()) * kRows);
}
BENCHMARK(BM_TypedFieldNode)->Unit(benchmark::kMillisecond);

void BM_HandWrittenLoop(benchmark::State& state) {
    const std::vector<i32>& values = Quantities();
    for (auto _ : state) {
        u32 matches = 0;
        for (u32 i = 0; i < kRows; ++i) {
            benchmark::DoNotOptimize(values[i]);
            matches += values[i] > 10 ? 1u : 0u;
        }
        benchmark::DoNotOptimize(matches);
    }
    state.SetItemsProcessed(static_cast<i64>(state.iterations()) * kRows);
}
BENCHMARK(BM_HandWrittenLoop)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return zbench::RunWithSummary(argc, argv, [](zbench::RunTimes& times) {
        const double nodes = times["BM_TypedFieldNode"];
        const double loop = times["BM_HandWrittenLoop"];
        if (nodes <= 0 || loop <= 0) return;
        std::printf("\nqty > 10 over %u records: nodes %.2f ns/row, loop %.2f ns/row, ratio nodes/loop %.1f\n", kRows,
                    nodes * 1e6 / kRows, loop * 1e6 / kRows, nodes / loop);
    });
}
