// The main check of WHERE resolution: over 20,000 records with NULLs in every column, each column
// indexed and not, the plan of every condition in the table below, run with and without a
// selection, finds exactly the records on which the condition evaluates TRUE.
#include <functional>
#include <random>

#include "PlanTestKit.h"

namespace brik::plantest {
namespace {

constexpr u32 kRecords = 20000;

struct Case {
    const char* name;
    // Builds the condition over the columns of one suffix ("_x" indexed, "_n" not).
    std::function<smart_ptr<I_ENode>(const std::function<smart_ptr<I_ENode>(const char*)>& c)> make;
};

class Differential : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        data = new PairedTable("T", 7);
        data->AddPair("i", 8);
        data->AddPair("d", 13);
        data->AddPair("s", 19);
        std::mt19937 random(52);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
        const char* const texts[] = {"", "a", "ab", "abc", "b", "ba", "c", "Ab", "ABC", "xa", "aXb", "a%b", "a_c", "bab", "a%"};
        Table& t = *data->table;
        for (u32 r = 0; r < kRecords; ++r) {
            const int i = pick(-50, 50);
            const int d = pick(-40, 40);
            const int s = pick(0, 14);
            const bool iNull = pick(0, 9) == 0, dNull = pick(0, 9) == 0, sNull = pick(0, 9) == 0;
            AddThroughBuffer(t, [&] {
                for (const char* suffix : {"_x", "_n"}) {
                    Field_Imp* fi = dynamic_cast<Field_Imp*>(data->F(std::string("i") + suffix));
                    Field_Imp* fd = dynamic_cast<Field_Imp*>(data->F(std::string("d") + suffix));
                    Field_Imp* fs = dynamic_cast<Field_Imp*>(data->F(std::string("s") + suffix));
                    if (iNull) fi->put_IsNull(true, kForAdd);
                    else fi->get_Value(kForAdd)->put_Long(i);
                    if (dNull) fd->put_IsNull(true, kForAdd);
                    else fd->get_Value(kForAdd)->put_Double(d * 0.5);
                    if (sNull) fs->put_IsNull(true, kForAdd);
                    else fs->get_Value(kForAdd)->put_String(texts[s]);
                }
            });
        }
        data->IndexPairs();
        // Equalities on both fields of a compound index are answered by one search of it.
        t.CreateIndex(String("i_s_x"), {data->F("i_x"), data->F("s_x")}, false);
        t.CreateIndex(String("i_d_n"), {data->F("i_n"), data->F("d_n")}, false);
        // Deleted records must never come back.
        for (REC_ID r = 17; r <= kRecords; r += 97) t.DeleteRecord(r);
        live = new std::vector<REC_ID>(data->LiveRecords());
    }
    static void TearDownTestSuite() {
        delete live;
        live = nullptr;
        delete data;
        data = nullptr;
    }

    static PairedTable* data;
    static std::vector<REC_ID>* live;
};

PairedTable* Differential::data = nullptr;
std::vector<REC_ID>* Differential::live = nullptr;

std::vector<Case> Cases() {
    using C = const std::function<smart_ptr<I_ENode>(const char*)>&;
    return {
        // comparisons
        {"i = 7", [](C c) { return Cmp(c("i"), kPred_Equal, Int(7)); }},
        {"i <> 7", [](C c) { return Cmp(c("i"), kPred_NotEqual, Int(7)); }},
        {"i < -3", [](C c) { return Cmp(c("i"), kPred_Less, Int(-3)); }},
        {"i <= -3", [](C c) { return Cmp(c("i"), kPred_LessEqual, Int(-3)); }},
        {"i > 40", [](C c) { return Cmp(c("i"), kPred_Greater, Int(40)); }},
        {"i >= 40", [](C c) { return Cmp(c("i"), kPred_GreaterEqual, Int(40)); }},
        {"i = 1.5", [](C c) { return Cmp(c("i"), kPred_Equal, Dbl(1.5)); }},
        {"i >= 1.5", [](C c) { return Cmp(c("i"), kPred_GreaterEqual, Dbl(1.5)); }},
        {"i <> 1.5", [](C c) { return Cmp(c("i"), kPred_NotEqual, Dbl(1.5)); }},
        {"i = 2.0", [](C c) { return Cmp(c("i"), kPred_Equal, Dbl(2.0)); }},
        {"i = 5000000000", [](C c) { return Cmp(c("i"), kPred_Equal, Int(5000000000LL)); }},
        {"i = NULL", [](C c) { return Cmp(c("i"), kPred_Equal, Null()); }},
        {"i <> NULL", [](C c) { return Cmp(c("i"), kPred_NotEqual, Null()); }},
        {"5 = i", [](C c) { return Cmp(Int(5), kPred_Equal, c("i")); }},
        {"i = '5'", [](C c) { return Cmp(c("i"), kPred_Equal, Str("5")); }},
        {"d = 2.5", [](C c) { return Cmp(c("d"), kPred_Equal, Dbl(2.5)); }},
        {"d = 2", [](C c) { return Cmp(c("d"), kPred_Equal, Int(2)); }},
        {"d > 1", [](C c) { return Cmp(c("d"), kPred_Greater, Int(1)); }},
        {"d <= -3.5", [](C c) { return Cmp(c("d"), kPred_LessEqual, Dbl(-3.5)); }},
        {"s = 'ab'", [](C c) { return Cmp(c("s"), kPred_Equal, Str("ab")); }},
        {"s = 'ABC'", [](C c) { return Cmp(c("s"), kPred_Equal, Str("ABC")); }},
        {"s = ''", [](C c) { return Cmp(c("s"), kPred_Equal, Str("")); }},
        {"s < 'b'", [](C c) { return Cmp(c("s"), kPred_Less, Str("b")); }},
        {"s >= 'ab'", [](C c) { return Cmp(c("s"), kPred_GreaterEqual, Str("ab")); }},
        {"s <> 'c'", [](C c) { return Cmp(c("s"), kPred_NotEqual, Str("c")); }},
        {"s = 'a long text beyond the length'", [](C c) { return Cmp(c("s"), kPred_Equal, Str("a long text beyond the length")); }},
        {"s = 5", [](C c) { return Cmp(c("s"), kPred_Equal, Int(5)); }},
        // IN
        {"i IN (1, 2, 3)", [](C c) { return In(c("i"), {Int(1), Int(2), Int(3)}); }},
        {"i IN (1, NULL)", [](C c) { return In(c("i"), {Int(1), Null()}); }},
        {"i NOT IN (1, 2)", [](C c) { return In(c("i"), {Int(1), Int(2)}, true); }},
        {"i NOT IN (1, NULL)", [](C c) { return In(c("i"), {Int(1), Null()}, true); }},
        {"i IN (1.5, 2)", [](C c) { return In(c("i"), {Dbl(1.5), Int(2)}); }},
        {"i IN (7)", [](C c) { return In(c("i"), {Int(7)}); }},
        {"i IN (1, d)", [](C c) { return In(c("i"), {Int(1), c("d")}); }},
        {"s IN ('a', 'ab')", [](C c) { return In(c("s"), {Str("a"), Str("ab")}); }},
        {"s NOT IN ('a', 'ab')", [](C c) { return In(c("s"), {Str("a"), Str("ab")}, true); }},
        // BETWEEN
        {"i BETWEEN -5 AND 5", [](C c) { return Between(c("i"), Int(-5), Int(5)); }},
        {"i NOT BETWEEN -5 AND 5", [](C c) { return Between(c("i"), Int(-5), Int(5), true); }},
        {"i BETWEEN NULL AND 5", [](C c) { return Between(c("i"), Null(), Int(5)); }},
        {"i NOT BETWEEN NULL AND 5", [](C c) { return Between(c("i"), Null(), Int(5), true); }},
        {"i BETWEEN 5 AND -5", [](C c) { return Between(c("i"), Int(5), Int(-5)); }},
        {"i NOT BETWEEN 5 AND -5", [](C c) { return Between(c("i"), Int(5), Int(-5), true); }},
        {"i BETWEEN 0.5 AND 3", [](C c) { return Between(c("i"), Dbl(0.5), Int(3)); }},
        {"d BETWEEN 0.5 AND 3", [](C c) { return Between(c("d"), Dbl(0.5), Int(3)); }},
        {"s BETWEEN 'a' AND 'b'", [](C c) { return Between(c("s"), Str("a"), Str("b")); }},
        // IS NULL
        {"i IS NULL", [](C c) { return IsNull(c("i")); }},
        {"s IS NOT NULL", [](C c) { return IsNull(c("s"), true); }},
        {"NOT (d IS NULL)", [](C c) { return Not(IsNull(c("d"))); }},
        {"NOT (d IS NOT NULL)", [](C c) { return Not(IsNull(c("d"), true)); }},
        // patterns
        {"s LIKE 'a%'", [](C c) { return Like(c("s"), Str("a%")); }},
        {"s LIKE '%b'", [](C c) { return Like(c("s"), Str("%b")); }},
        {"s LIKE 'a_'", [](C c) { return Like(c("s"), Str("a_")); }},
        {"s LIKE 'A%'", [](C c) { return Like(c("s"), Str("A%")); }},
        {"s NOT LIKE 'a%'", [](C c) { return Like(c("s"), Str("a%"), true); }},
        {"s LIKE NULL", [](C c) { return Like(c("s"), Null()); }},
        {"s NOT LIKE NULL", [](C c) { return Like(c("s"), Null(), true); }},
        {"s LIKE 'a!%b' ESCAPE '!'", [](C c) { return Like(c("s"), Str("a!%b"), false, Str("!")); }},
        {"s LIKE 'a\\_c' ESCAPE ''", [](C c) { return Like(c("s"), Str("a\\_c"), false, Str("")); }},
        {"s LIKE 'a\\%'", [](C c) { return Like(c("s"), Str("a\\%")); }},
        {"s LIKE 'a!%' ESCAPE '!'", [](C c) { return Like(c("s"), Str("a!%"), false, Str("!")); }},
        {"s LIKE 'a\\%b'", [](C c) { return Like(c("s"), Str("a\\%b")); }},
        {"s ILIKE 'a%'", [](C c) { return ILike(c("s"), Str("a%")); }},
        {"s NOT ILIKE 'ab%'", [](C c) { return ILike(c("s"), Str("ab%"), true); }},
        {"s REGEX '^a'", [](C c) { return RegEx(c("s"), Str("^a")); }},
        {"s NOT REGEX 'b$'", [](C c) { return RegEx(c("s"), Str("b$"), true); }},
        {"s REGEX NULL", [](C c) { return RegEx(c("s"), Null()); }},
        // LEFT, RIGHT, LOCATE
        {"LEFT(s, 2) = 'ab'", [](C c) { return Cmp(Func("left", {c("s"), Int(2)}), kPred_Equal, Str("ab")); }},
        {"LEFT(s, 2) = 'abc'", [](C c) { return Cmp(Func("left", {c("s"), Int(2)}), kPred_Equal, Str("abc")); }},
        {"LEFT(s, 3) = 'ab'", [](C c) { return Cmp(Func("left", {c("s"), Int(3)}), kPred_Equal, Str("ab")); }},
        {"RIGHT(s, 1) = 'b'", [](C c) { return Cmp(Func("right", {c("s"), Int(1)}), kPred_Equal, Str("b")); }},
        {"RIGHT(s, 2) = 'a'", [](C c) { return Cmp(Func("right", {c("s"), Int(2)}), kPred_Equal, Str("a")); }},
        {"LOCATE('b', s) > 0", [](C c) { return Cmp(Func("locate", {Str("b"), c("s")}), kPred_Greater, Int(0)); }},
        {"LOCATE('b', s) <> 0", [](C c) { return Cmp(Func("locate", {Str("b"), c("s")}), kPred_NotEqual, Int(0)); }},
        {"LOCATE('b', s) > 1", [](C c) { return Cmp(Func("locate", {Str("b"), c("s")}), kPred_Greater, Int(1)); }},
        {"LOCATE('b', s) < 2", [](C c) { return Cmp(Func("locate", {Str("b"), c("s")}), kPred_Less, Int(2)); }},
        {"LOCATE('b', s) <= 0", [](C c) { return Cmp(Func("locate", {Str("b"), c("s")}), kPred_LessEqual, Int(0)); }},
        {"LOCATE('b', s) >= 1", [](C c) { return Cmp(Func("locate", {Str("b"), c("s")}), kPred_GreaterEqual, Int(1)); }},
        // NOT over AND and OR, nested mixes
        {"NOT (i = 1 AND s = 'ab')", [](C c) { return Not(And({Cmp(c("i"), kPred_Equal, Int(1)), Cmp(c("s"), kPred_Equal, Str("ab"))})); }},
        {"NOT (i < 0 OR d > 0)", [](C c) { return Not(Or({Cmp(c("i"), kPred_Less, Int(0)), Cmp(c("d"), kPred_Greater, Int(0))})); }},
        {"NOT (i = 1 OR i > 10)", [](C c) { return Not(Or({Cmp(c("i"), kPred_Equal, Int(1)), Cmp(c("i"), kPred_Greater, Int(10))})); }},
        {"NOT (i = 3)", [](C c) { return Not(Cmp(c("i"), kPred_Equal, Int(3))); }},
        {"NOT NOT (i = 3)", [](C c) { return Not(Not(Cmp(c("i"), kPred_Equal, Int(3)))); }},
        {"NOT (s LIKE 'a%')", [](C c) { return Not(Like(c("s"), Str("a%"))); }},
        {"NOT (5 = i)", [](C c) { return Not(Cmp(Int(5), kPred_Equal, c("i"))); }},
        {"i = 1 OR i = 2 OR i > 40", [](C c) { return Or({Cmp(c("i"), kPred_Equal, Int(1)), Cmp(c("i"), kPred_Equal, Int(2)), Cmp(c("i"), kPred_Greater, Int(40))}); }},
        {"i < -40 OR i > 40", [](C c) { return Or({Cmp(c("i"), kPred_Less, Int(-40)), Cmp(c("i"), kPred_Greater, Int(40))}); }},
        {"i <> 5 OR i = 5", [](C c) { return Or({Cmp(c("i"), kPred_NotEqual, Int(5)), Cmp(c("i"), kPred_Equal, Int(5))}); }},
        {"i = 1 OR i = NULL", [](C c) { return Or({Cmp(c("i"), kPred_Equal, Int(1)), Cmp(c("i"), kPred_Equal, Null())}); }},
        {"i = 1 OR i = 1.5", [](C c) { return Or({Cmp(c("i"), kPred_Equal, Int(1)), Cmp(c("i"), kPred_Equal, Dbl(1.5))}); }},
        {"s = 'a' OR s LIKE 'b%'", [](C c) { return Or({Cmp(c("s"), kPred_Equal, Str("a")), Like(c("s"), Str("b%"))}); }},
        {"i = 1 OR d = 2.5 OR i = 3", [](C c) { return Or({Cmp(c("i"), kPred_Equal, Int(1)), Cmp(c("d"), kPred_Equal, Dbl(2.5)), Cmp(c("i"), kPred_Equal, Int(3))}); }},
        {"i IS NOT NULL OR s = 'a'", [](C c) { return Or({IsNull(c("i"), true), Cmp(c("s"), kPred_Equal, Str("a"))}); }},
        {"s LIKE '%b' OR i > 45 OR s = 'c'", [](C c) { return Or({Like(c("s"), Str("%b")), Cmp(c("i"), kPred_Greater, Int(45)), Cmp(c("s"), kPred_Equal, Str("c"))}); }},
        {"LOCATE('a', s) > 1 OR d < -15 OR LEFT(s, 3) = 'a'", [](C c) { return Or({Cmp(Func("locate", {Str("a"), c("s")}), kPred_Greater, Int(1)), Cmp(c("d"), kPred_Less, Int(-15)), Cmp(Func("left", {c("s"), Int(3)}), kPred_Equal, Str("a"))}); }},
        {"i > 0 AND d < 0", [](C c) { return And({Cmp(c("i"), kPred_Greater, Int(0)), Cmp(c("d"), kPred_Less, Int(0))}); }},
        {"i = 1 AND s = 'ab'", [](C c) { return And({Cmp(c("i"), kPred_Equal, Int(1)), Cmp(c("s"), kPred_Equal, Str("ab"))}); }},
        {"i > 0 AND s LIKE 'a%' AND d IS NULL", [](C c) { return And({Cmp(c("i"), kPred_Greater, Int(0)), Like(c("s"), Str("a%")), IsNull(c("d"))}); }},
        {"i > 100 AND LOCATE('b', s) > 1", [](C c) { return And({Cmp(c("i"), kPred_Greater, Int(100)), Cmp(Func("locate", {Str("b"), c("s")}), kPred_Greater, Int(1))}); }},
        {"(i > 0 OR s = 'a') AND NOT (d < 0)", [](C c) { return And({Or({Cmp(c("i"), kPred_Greater, Int(0)), Cmp(c("s"), kPred_Equal, Str("a"))}), Not(Cmp(c("d"), kPred_Less, Int(0)))}); }},
        {"(i = 1 AND d = 2.5) OR (i = 2 AND s <> 'a')", [](C c) { return Or({And({Cmp(c("i"), kPred_Equal, Int(1)), Cmp(c("d"), kPred_Equal, Dbl(2.5))}), And({Cmp(c("i"), kPred_Equal, Int(2)), Cmp(c("s"), kPred_NotEqual, Str("a"))})}); }},
        {"NOT (i BETWEEN 1 AND 9 OR s IN ('a', 'b'))", [](C c) { return Not(Or({Between(c("i"), Int(1), Int(9)), In(c("s"), {Str("a"), Str("b")})})); }},
        {"i = 1 AND d = 2.5", [](C c) { return And({Cmp(c("i"), kPred_Equal, Int(1)), Cmp(c("d"), kPred_Equal, Dbl(2.5))}); }},
        {"i = 1 AND s = 'ab' AND d > 0", [](C c) { return And({Cmp(c("i"), kPred_Equal, Int(1)), Cmp(c("s"), kPred_Equal, Str("ab")), Cmp(c("d"), kPred_Greater, Int(0))}); }},
        // record ids (17 is deleted)
        {"RecID IN (17, 18, 500, 30000)", [](C c) { return In(c("RecID"), {Int(17), Int(18), Int(500), Int(30000)}); }},
        {"RecID NOT IN (17, 18)", [](C c) { return In(c("RecID"), {Int(17), Int(18)}, true); }},
        {"RecID IN (18, -1)", [](C c) { return In(c("RecID"), {Int(18), Int(-1)}); }},
        {"RecID = 18 OR i = 3", [](C c) { return Or({Cmp(c("RecID"), kPred_Equal, Int(18)), Cmp(c("i"), kPred_Equal, Int(3))}); }},
        // constants
        {"1 = 1", [](C) { return Cmp(Int(1), kPred_Equal, Int(1)); }},
        {"1 = 0", [](C) { return Cmp(Int(1), kPred_Equal, Int(0)); }},
        {"i = 3 AND 1 = 1", [](C c) { return And({Cmp(c("i"), kPred_Equal, Int(3)), Cmp(Int(1), kPred_Equal, Int(1))}); }},
        {"i = 3 OR 1 = 1", [](C c) { return Or({Cmp(c("i"), kPred_Equal, Int(3)), Cmp(Int(1), kPred_Equal, Int(1))}); }},
        {"NOT (1 = 0) AND i > 45", [](C c) { return And({Not(Cmp(Int(1), kPred_Equal, Int(0))), Cmp(c("i"), kPred_Greater, Int(45))}); }},
    };
}

TEST_F(Differential, EveryConditionFindsExactlyWhatEvaluatesTrue) {
    // Every third live record out, and every record out beyond the first half.
    std::vector<REC_ID> chosen;
    for (REC_ID r : *live)
        if (r % 3 != 0 && r < kRecords / 2) chosen.push_back(r);
    const u32 maximum = data->table->get_PhysicalRecordCount();
    for (const Case& c : Cases()) {
        for (const char* suffix : {"_x", "_n"}) {
            auto column = [&](const char* name) {
                if (std::string(name) == "RecID") return Col(data->table->FindFieldByName(String("RecID")));
                return Col(data->F(std::string(name) + suffix));
            };
            smart_ptr<I_ENode> condition = c.make(column);
            const std::string label = std::string(c.name) + " on " + suffix;
            const std::vector<REC_ID> expected = Evaluated(*condition, *live);
            WhereResolver resolver(smart_ptr<I_Table>(data->table.get()), condition);
            smart_ptr<I_RowSet> all = resolver.ResolveWhere(nullptr);
            EXPECT_EQ(Ids(all.get()), expected) << label;
            // The plan runs again (the combining nodes changed themselves the first time).
            EXPECT_EQ(Ids(resolver.ResolveWhere(nullptr).get()), expected) << label << " (again)";

            smart_ptr<I_RowSet> selection = RowsOf(chosen, maximum);
            std::vector<REC_ID> within;
            std::set_intersection(expected.begin(), expected.end(), chosen.begin(), chosen.end(),
                                  std::back_inserter(within));
            EXPECT_EQ(Ids(resolver.ResolveWhere(nullptr, selection.get()).get()), within) << label << " (selection)";
            EXPECT_EQ(Ids(selection.get()), chosen) << label << ": the selection is left as it was";
        }
    }
}

}  // namespace
}  // namespace brik::plantest
