// Date functions read through nodes over 10^6 dates of 1950 to 2050, against the plain arithmetic
// they could be: WEEKDAY and DAYOFYEAR through the ICU calendar against day numbers; DATEADD by one
// month through ICU against a month-end clamp; YEAR of a text argument parsed per record against
// YEAR of a DATE argument. After the runs: ns per read of each and the ratio of every pair.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "BoundFunction.h"
#include "Interfaces/I_Database.h"
#include "Nodes/Expressions/Constants/ENode_Numeric.h"
#include "Nodes/Expressions/Constants/ENode_Str.h"
#include "Nodes/Expressions/Environment/Environment.h"
#include "Nodes/Functions/ENode_Func_DateRandom.h"
#include "Nodes/Functions/FunctionRegistry.h"
#include "Values/DateTime/DateTimeText.h"

#include "PlainDates.h"
#include "RatioReport.h"

using zbench::BoundFunction;

namespace {

using namespace brik;

constexpr u32 kReads = 1000000;

const std::vector<i32>& Dates() {
    static const std::vector<i32> dates = [] {
        std::mt19937 rng(7);
        std::uniform_int_distribution<i64> day(CivilDayNumber(1950, 1, 1), CivilDayNumber(2050, 12, 31));
        std::vector<i32> v(kReads);
        for (i32& packed : v) {
            i64 year = 0;
            u32 month = 0;
            u32 d = 0;
            CivilDateOf(day(rng), year, month, d);
            packed = PackDate(static_cast<i32>(year), static_cast<u16>(month), static_cast<u16>(d));
        }
        return v;
    }();
    return dates;
}

// A DATE column: record r reads date r - 1. A typed leaf, so the functions read it packed.
class DateColumn : public ENode {
  public:
    DateColumn() : ENode(kNode_IntConst) { mType = kExpr_DATE; }
    i32 get_Level() override { return kImmutable; }
    i32 get_Long(REC_ID record) override {
        mIsNull = false;
        return Dates()[record - 1];
    }
    i64 get_LLong(REC_ID record) override { return get_Long(record); }
};

// The same dates as text in the format the functions read without a database.
class DateTextColumn : public ENode {
  public:
    DateTextColumn() : ENode(kNode_General) {
        mType = kExpr_STRING;
        const DTFormat* f = internal::GetFallbackDateFormat();
        mTexts.reserve(kReads);
        for (i32 packed : Dates()) {
            char16_t text[32] = {};
            const int n = Convert_date_str_fast(DateEncoded(packed), static_cast<EDateFormat>(f->mDateFormat),
                                                static_cast<char16_t>(f->mDateSep), text);
            mTexts.emplace_back(text, static_cast<size_t>(n));
        }
    }
    i32 get_Level() override { return kImmutable; }
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override {
        mIsNull = false;
        const std::u16string& text = mTexts[record - 1];
        const size_t n = std::min<size_t>(text.size(), maxChars);
        std::copy_n(text.data(), n, buffer);
        buffer[n] = 0;
        return buffer + n;
    }
    String get_String(REC_ID record, i32) override {
        mIsNull = false;
        return String(mTexts[record - 1].c_str(), static_cast<int>(mTexts[record - 1].size()));
    }

  private:
    std::vector<std::u16string> mTexts;
};


smart_ptr<I_ENode> Column() { return smart_ptr<I_ENode>(new DateColumn()); }

template <class Read>
void RunReads(benchmark::State& state, Read read) {
    for (auto _ : state) {
        i64 sum = 0;
        for (REC_ID r = 1; r <= kReads; ++r) sum += read(r);
        benchmark::DoNotOptimize(sum);
    }
}

DateEncoded At(REC_ID r) { return DateEncoded(Dates()[r - 1]); }

void BM_WeekDayIcu(benchmark::State& state) {
    smart_ptr<ENode_Func> node = BoundFunction("weekday", {Column()});
    RunReads(state, [&](REC_ID r) { return node->get_Long(r); });
}

void BM_WeekDayDayNumber(benchmark::State& state) {
    RunReads(state, [](REC_ID r) {
        return zbench::PlainWeekDay(At(r));
    });
}

void BM_DayOfYearIcu(benchmark::State& state) {
    smart_ptr<ENode_Func> node = BoundFunction("dayofyear", {Column()});
    RunReads(state, [&](REC_ID r) { return node->get_Long(r); });
}

void BM_DayOfYearDayNumber(benchmark::State& state) {
    RunReads(state, [](REC_ID r) {
        const DateEncoded d = At(r);
        return CivilDayNumber(d.year(), d.month(), d.day()) - CivilDayNumber(d.year(), 1, 1) + 1;
    });
}

void BM_AddMonthIcu(benchmark::State& state) {
    smart_ptr<ENode_Func> node = BoundFunction("dateadd", {Column(), smart_ptr<I_ENode>(new ENode_Str("month")),
                                                   smart_ptr<I_ENode>(new ENode_Int(1))});
    RunReads(state, [&](REC_ID r) { return node->get_LLong(r); });
}

void BM_AddMonthClamp(benchmark::State& state) {
    RunReads(state, [](REC_ID r) { return zbench::PlainAddMonth(At(r)); });
}

void BM_YearOfText(benchmark::State& state) {
    smart_ptr<ENode_Func> node = BoundFunction("year", {smart_ptr<I_ENode>(new DateTextColumn())});
    RunReads(state, [&](REC_ID r) { return node->get_Long(r); });
}

void BM_YearOfDate(benchmark::State& state) {
    smart_ptr<ENode_Func> node = BoundFunction("year", {Column()});
    RunReads(state, [&](REC_ID r) { return node->get_Long(r); });
}

BENCHMARK(BM_WeekDayIcu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekDayDayNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DayOfYearIcu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DayOfYearDayNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddMonthIcu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddMonthClamp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YearOfText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YearOfDate)->Unit(benchmark::kMillisecond);

void Summary(zbench::RunTimes& ms) {
    zbench::PrintNsPerRead(ms,
                           {{"BM_WeekDayIcu", "BM_WeekDayDayNumber"},
                            {"BM_DayOfYearIcu", "BM_DayOfYearDayNumber"},
                            {"BM_AddMonthIcu", "BM_AddMonthClamp"},
                            {"BM_YearOfText", "BM_YearOfDate"}},
                           static_cast<double>(kReads));
}

}  // namespace

int main(int argc, char** argv) { return zbench::RunWithSummary(argc, argv, Summary); }
