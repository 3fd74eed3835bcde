#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "FileIterators/FileIterators.h"
#include "Files/File.h"
#include "Indexes/Formulas/Formulas.h"
#include "Indexes/Predicates/Predicate_Field_Values.h"
#include "Services/Tasks/Tasks.h"
#include "Sets/ArraySet.h"
#include "Sets/BitSet.h"
#include "Sets/I_Set.h"
#include "Sets/Range.h"
#include "Values/Value_Numeric.h"

namespace brik {
namespace {

using Opt = std::optional<i32>;
constexpr Opt kNull = std::nullopt;

smart_ptr<I_Value> Of(Opt v) {
    smart_ptr<I_Value> value(new Value_long_null());
    if (v)
        value->put_Long(*v);
    else
        value->put_IsNull(true);
    return value;
}

smart_ptr<Predicate_Field> Equal(Opt v) { return smart_ptr<Predicate_Field>(new Predicate_Field_Equal_Value(Of(v))); }

// The host of a formula: a task whose state the formula's stop request sets.
class Host : public Task {
  public:
    Host() { put_State(kRunning); }
    void Run() override {}
    double get_Completion() const override { return 0; }
};

// Walks records 1..n the way a formula task does: the record's value to OnRecord, until the host
// leaves the running state. Answers how many records were visited.
u32 Walk(ConstFormula& formula, const std::vector<Opt>& values) {
    formula.Reset();
    u32 visited = 0;
    for (u32 r = 1; r <= values.size(); ++r) {
        ++visited;
        formula.OnRecord(r, *Of(values[r - 1]));
        if (formula.get_Host() && formula.get_Host()->get_State() != I_Task::kRunning) break;
    }
    return visited;
}

std::vector<u32> Ids(const I_Set& set) {
    std::vector<u32> out;
    smart_ptr<I_SetIterator> it = set.MakeNewIterator();
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) out.push_back(r);
    return out;
}

// ---------------------------------------------------------------- counting

TEST(ValueExistsCount, WithoutCountAllTheFirstMatchStopsTheScan) {
    smart_ptr<Host> host(new Host());
    ValueExistsCount f(Equal(5), false);
    f.put_Host(host.get());
    EXPECT_EQ(Walk(f, {1, 3, 5, 5, 2, 5}), 3u);
    EXPECT_EQ(f.get_Count(), 1u);
    EXPECT_EQ(f.get_First(), 3u);
    EXPECT_EQ(host->get_State(), I_Task::kFinished);
}

TEST(ValueExistsCount, CountAllCountsEveryMatchAndNeverStops) {
    smart_ptr<Host> host(new Host());
    ValueExistsCount f(Equal(5), true);
    f.put_Host(host.get());
    EXPECT_EQ(Walk(f, {5, 3, 5, kNull, 5}), 5u);
    EXPECT_EQ(f.get_Count(), 3u);
    EXPECT_EQ(f.get_First(), 0u);
    EXPECT_EQ(host->get_State(), I_Task::kRunning);
    const u32 run[] = {7, 8};
    f.AcceptRecords(run, run + 2);
    EXPECT_EQ(f.get_Count(), 5u);
    f.Reset();
    EXPECT_EQ(f.get_Count(), 0u);
}

TEST(ValueExistsCount, ARunOfKnownMatchesCountsOnlyItsFirstRecord) {
    // A raw scan hands over whole runs; the first record stopped the scan, the rest came with it.
    smart_ptr<Host> host(new Host());
    ValueExistsCount f(Equal(5), false);
    f.put_Host(host.get());
    const u32 run[] = {4, 9, 12};
    f.AcceptRecords(run, run + 3);
    EXPECT_EQ(f.get_Count(), 1u);
    EXPECT_EQ(f.get_First(), 4u);
    EXPECT_EQ(host->get_State(), I_Task::kFinished);
    // Without a host nothing stops the walk: later matches still leave count 1 and the first record.
    ValueExistsCount alone(Equal(5), false);
    EXPECT_EQ(Walk(alone, {5, 5, 1, 5}), 4u);
    EXPECT_EQ(alone.get_Count(), 1u);
    EXPECT_EQ(alone.get_First(), 1u);
}

// ---------------------------------------------------------------- limit

TEST(SearchByFormulaLimit, StopsOnceTheResultHoldsTheLimit) {
    smart_ptr<Host> host(new Host());
    smart_ptr<ArraySet> result(new ArraySet());
    SearchByFormulaLimit f(result, Equal(1), 3);
    f.put_Host(host.get());
    EXPECT_EQ(Walk(f, {1, 2, 1, 1, 1, 1}), 4u);
    EXPECT_EQ(Ids(*result), (std::vector<u32>{1, 3, 4}));
    EXPECT_EQ(host->get_State(), I_Task::kFinished);
}

TEST(SearchByFormulaLimit, NeverHoldsMoreThanTheLimit) {
    struct Case {
        u32 limit;
        std::vector<u32> run;
        std::vector<u32> kept;
    };
    for (const Case& c : {Case{3, {2, 4, 6, 8, 10}, {2, 4, 6}}, Case{3, {2, 4}, {2, 4}}, Case{0, {2, 4}, {}},
                          Case{1, {9}, {9}}}) {
        smart_ptr<ArraySet> result(new ArraySet());
        SearchByFormulaLimit f(result, Equal(1), c.limit);
        f.AcceptRecords(c.run.data(), c.run.data() + c.run.size());
        f.AcceptRecord(11);  // one more after the run: taken only below the limit
        std::vector<u32> kept = c.kept;
        if (kept.size() < c.limit) kept.push_back(11);
        EXPECT_EQ(Ids(*result), kept) << "limit " << c.limit;
    }
    // Without a host the walk goes on; the result stays at the limit.
    smart_ptr<ArraySet> result(new ArraySet());
    SearchByFormulaLimit f(result, Equal(1), 2);
    EXPECT_EQ(Walk(f, {1, 1, 1, 1}), 4u);
    EXPECT_EQ(Ids(*result), (std::vector<u32>{1, 2}));
}

// ---------------------------------------------------------------- NULLs

TEST(SearchFormulas, NullsAreTakenOnlyWhereTheFormulaAllows) {
    const std::vector<Opt> values{1, kNull, 2, kNull};
    // The predicate matches NULLs (an equality with NULL).
    smart_ptr<ArraySet> arrayResult(new ArraySet());
    SearchByFormulaArraySet arraySearch(arrayResult, Equal(kNull));
    Walk(arraySearch, values);
    EXPECT_TRUE(arrayResult->get_IsEmpty());
    EXPECT_FALSE(arraySearch.get_ExcludesNulls());

    smart_ptr<ArraySet> keep(new ArraySet());
    SearchByFormula keepNulls(smart_ptr<I_Set>(keep.get()), Equal(kNull), false);
    Walk(keepNulls, values);
    EXPECT_EQ(Ids(*keep), (std::vector<u32>{2, 4}));
    EXPECT_FALSE(keepNulls.get_ExcludesNulls());

    smart_ptr<ArraySet> skip(new ArraySet());
    SearchByFormula skipNulls(smart_ptr<I_Set>(skip.get()), Equal(kNull), true);
    Walk(skipNulls, values);
    EXPECT_TRUE(skip->get_IsEmpty());
    EXPECT_TRUE(skipNulls.get_ExcludesNulls());

    // The limit search takes a NULL its predicate matches.
    smart_ptr<ArraySet> limited(new ArraySet());
    SearchByFormulaLimit limit(limited, Equal(kNull), 10);
    Walk(limit, values);
    EXPECT_EQ(Ids(*limited), (std::vector<u32>{2, 4}));
}

TEST(SearchFormulas, ResetClearsAndRunsArriveSorted) {
    smart_ptr<BitSet> bits(new BitSet(100));
    SearchByFormula search(smart_ptr<I_Set>(bits.get()), Equal(3), false);
    Walk(search, {3, 1, 3});
    EXPECT_EQ(Ids(*bits), (std::vector<u32>{1, 3}));
    search.Reset();
    EXPECT_TRUE(bits->get_IsEmpty());

    smart_ptr<ArraySet> array(new ArraySet());
    SearchByFormulaArraySet arraySearch(array, Equal(3));
    const u32 first[] = {5, 6}, second[] = {9};
    arraySearch.AcceptRecords(first, first + 2);
    arraySearch.AcceptRecords(second, second + 1);
    EXPECT_EQ(Ids(*array), (std::vector<u32>{5, 6, 9}));
    EXPECT_TRUE(array->get_IsSorted());
    arraySearch.Reset();
    EXPECT_TRUE(array->get_IsEmpty());

    EXPECT_THROW(SearchByFormula(nullptr, Equal(3), false), xInternalError);
    EXPECT_THROW(SearchByFormulaArraySet(nullptr, Equal(3)), xInternalError);
}

TEST(SearchFormulas, WithoutPredicateNothingMatches) {
    smart_ptr<ArraySet> result(new ArraySet());
    SearchByFormula f(smart_ptr<I_Set>(result.get()), nullptr, false);
    EXPECT_TRUE(f.get_ExcludesNulls());
    EXPECT_FALSE(f.Match(*Of(1)));
    Walk(f, {1, kNull});
    EXPECT_TRUE(result->get_IsEmpty());
}

// ---------------------------------------------------------------- replace

TEST(ReplaceFormula, EveryVisitedValueBecomesTheNewValue) {
    ReplaceFormula f(Of(42));
    for (Opt old : {Opt(1), kNull}) {
        smart_ptr<I_Value> v = Of(old);
        EXPECT_TRUE(f.Modify(7, *v));
        EXPECT_FALSE(v->get_IsNull());
        EXPECT_EQ(v->get_Long(), 42);
    }
    EXPECT_THROW(ReplaceFormula(nullptr), xInternalError);
}

// ---------------------------------------------------------------- with a file scan

TEST(FormulaInAScan, ARangeSearchOverAFileOfValues) {
    smart_ptr<I_File> file(new File_RAM());
    file->Create();
    smart_ptr<I_FileIterator> it = MakeFileIterator(file, 1);
    std::vector<i32> values;
    for (i32 i = 0; i < 5000; ++i) values.push_back((i * 37) % 1000);
    it->Write(reinterpret_cast<const char*>(values.data()), static_cast<u32>(values.size() * 4));

    smart_ptr<Range> range(MakeNewRange(true, smart_ptr<I_Value const>(Of(100)), smart_ptr<I_Value const>(Of(200)),
                                        false));
    smart_ptr<ArraySet> result(new ArraySet());
    smart_ptr<SearchByFormulaArraySet> f(new SearchByFormulaArraySet(result, CreateRangePredicate(*range)));
    Value_long value(0);
    it->ScanForward(f.get(), nullptr, &value);
    std::vector<u32> expected;
    for (u32 r = 1; r <= values.size(); ++r)
        if (values[r - 1] >= 100 && values[r - 1] < 200) expected.push_back(r);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(Ids(*result), expected);
}

}  // namespace
}  // namespace brik
