#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Indexes/Predicates/Predicate_Field_Values.h"
#include "Sets/ArraySet.h"
#include "Sets/BitSet.h"
#include "Sets/Range.h"
#include "Values/Value_Numeric.h"

namespace brik {
namespace {

using Opt = std::optional<i32>;

smart_ptr<I_Value> Long(i32 v) { return smart_ptr<I_Value>(new Value_long(v)); }
smart_ptr<I_Value> Null() {
    smart_ptr<I_Value> v(new Value_long_null());
    v->put_IsNull(true);
    return v;
}
smart_ptr<I_Value> Of(Opt v) { return v ? Long(*v) : Null(); }

// Match on the value object, and (for a non-NULL value) MatchRaw on its stored bytes, must agree.
bool Both(Predicate_Field& p, Opt x) {
    const bool byValue = p.Match(*Of(x));
    if (x) {
        const i32 raw = *x;
        EXPECT_EQ(p.MatchRaw(&raw), byValue) << "raw and value tests differ for " << raw;
    }
    return byValue;
}

smart_ptr<Range> MakeRange(bool leftIn, Opt left, Opt right, bool rightIn) {
    return smart_ptr<Range>(MakeNewRange(leftIn, left ? smart_ptr<I_Value const>(Long(*left)) : nullptr,
                                         right ? smart_ptr<I_Value const>(Long(*right)) : nullptr, rightIn));
}

// ---------------------------------------------------------------- ranges

struct RangeCase {
    bool leftIn;
    Opt left;
    Opt right;
    bool rightIn;
    Opt x;  // nullopt: NULL
    bool match;
};

class RangePredicate : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangePredicate, BoundsAndInclusionDecide) {
    const RangeCase c = GetParam();
    smart_ptr<Predicate_Field> p = CreateRangePredicate(*MakeRange(c.leftIn, c.left, c.right, c.rightIn));
    EXPECT_EQ(Both(*p, c.x), c.match);
    // Only a range closed on both sides can skip NULLs.
    EXPECT_EQ(p->get_ExcludesNulls(), c.left.has_value() && c.right.has_value());
    EXPECT_TRUE(p->get_IsThreadSafe());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RangePredicate,
    ::testing::Values(
        // [10, 20]
        RangeCase{true, 10, 20, true, 9, false}, RangeCase{true, 10, 20, true, 10, true},
        RangeCase{true, 10, 20, true, 20, true}, RangeCase{true, 10, 20, true, 21, false},
        RangeCase{true, 10, 20, true, std::nullopt, false},
        // [10, 20)
        RangeCase{true, 10, 20, false, 10, true}, RangeCase{true, 10, 20, false, 20, false},
        RangeCase{true, 10, 20, false, 19, true},
        // (10, 20]
        RangeCase{false, 10, 20, true, 10, false}, RangeCase{false, 10, 20, true, 11, true},
        RangeCase{false, 10, 20, true, 20, true},
        // (10, 20)
        RangeCase{false, 10, 20, false, 10, false}, RangeCase{false, 10, 20, false, 15, true},
        RangeCase{false, 10, 20, false, 20, false},
        // No bounds, both ends exclusive: every value, NULL too.
        RangeCase{false, std::nullopt, std::nullopt, false, -2147483647 - 1, true},
        RangeCase{false, std::nullopt, std::nullopt, false, 0, true},
        RangeCase{false, std::nullopt, std::nullopt, false, 2147483647, true},
        RangeCase{false, std::nullopt, std::nullopt, false, std::nullopt, true},
        // One open side: NULL orders before every value.
        RangeCase{true, std::nullopt, 5, true, std::nullopt, true}, RangeCase{true, std::nullopt, 5, true, 6, false},
        RangeCase{true, 5, std::nullopt, true, std::nullopt, false}, RangeCase{true, 5, std::nullopt, true, 5, true}));

TEST(RangePredicateBounds, ANullRangeValueLeavesThatSideOpenWhateverItsFlag) {
    smart_ptr<Range> range(MakeNewRange(true, smart_ptr<I_Value const>(Null()), smart_ptr<I_Value const>(Long(3)),
                                        false));
    smart_ptr<Predicate_Field> p = CreateRangePredicate(*range);
    EXPECT_FALSE(p->get_ExcludesNulls());
    EXPECT_TRUE(Both(*p, -1000000));
    EXPECT_TRUE(Both(*p, 2));
    EXPECT_FALSE(Both(*p, 3));
}

TEST(RangePredicateBounds, BoundsAreCopiesOfTheRangesValues) {
    smart_ptr<I_Value> left = Long(1);
    smart_ptr<Range> range(MakeNewRange(true, smart_ptr<I_Value const>(left), nullptr, true));
    smart_ptr<Predicate_Field> p = CreateRangePredicate(*range);
    // The range keeps its own copy, the predicate another: neither follows the caller's value.
    left->put_Long(100);
    range->put_LeftValue(smart_ptr<I_Value const>(Long(50)));
    EXPECT_TRUE(Both(*p, 1));
    EXPECT_FALSE(Both(*p, 0));
}

// ---------------------------------------------------------------- equality

TEST(EqualValuePredicates, OneValue) {
    Predicate_Field_Equal_Value equal(Long(7));
    Predicate_Field_Not_Equal_Value notEqual(Long(7));
    EXPECT_TRUE(equal.get_ExcludesNulls());
    EXPECT_TRUE(notEqual.get_ExcludesNulls());
    for (Opt x : {Opt(6), Opt(7), Opt(8)}) {
        EXPECT_EQ(Both(equal, x), x == 7);
        EXPECT_EQ(Both(notEqual, x), x != 7);
    }
}

TEST(EqualValuePredicates, ANullValueSearchesForNulls) {
    Predicate_Field_Equal_Value equal(Null());
    Predicate_Field_Not_Equal_Value notEqual(Null());
    EXPECT_FALSE(equal.get_ExcludesNulls());
    EXPECT_FALSE(notEqual.get_ExcludesNulls());
    EXPECT_TRUE(equal.Match(*Null()));
    EXPECT_FALSE(equal.Match(*Long(0)));
    EXPECT_FALSE(notEqual.Match(*Null()));
    EXPECT_TRUE(notEqual.Match(*Long(0)));
}

TEST(EqualValuePredicates, WithoutAValueNothingMatches) {
    Predicate_Field_Equal_Value equal(nullptr);
    Predicate_Field_Not_Equal_Value notEqual(nullptr);
    const i32 raw = 0;
    for (Predicate_Field* p : {static_cast<Predicate_Field*>(&equal), static_cast<Predicate_Field*>(&notEqual)}) {
        EXPECT_TRUE(p->get_ExcludesNulls());
        EXPECT_FALSE(p->Match(*Long(0)));
        EXPECT_FALSE(p->Match(*Null()));
        EXPECT_FALSE(p->MatchRaw(&raw));
    }
}

TEST(EqualValuePredicates, SeveralValues) {
    PredicateValueArray values;
    values.AddItem(Long(3).get());
    values.AddItem(Long(9).get());
    Predicate_Field_Equal_Values p(values);
    EXPECT_TRUE(p.get_ExcludesNulls());
    for (i32 x : {2, 3, 4, 9, 10}) EXPECT_EQ(Both(p, x), x == 3 || x == 9) << x;
    EXPECT_FALSE(p.Match(*Null()));

    values.AddItem(Null().get());
    Predicate_Field_Equal_Values withNull(values);
    EXPECT_FALSE(withNull.get_ExcludesNulls());
    EXPECT_TRUE(withNull.Match(*Null()));

    PredicateValueArray missing;
    missing.AddItem(nullptr);
    EXPECT_THROW(Predicate_Field_Equal_Values{missing}, xInternalError);
}

// ---------------------------------------------------------------- several ranges

TEST(RangesPredicates, AnyRangeMatchesAndNullsFollowTheRanges) {
    RangeList closed;
    closed.AddItem(MakeRange(false, 1, 3, false).get());   // (1, 3)
    closed.AddItem(MakeRange(true, 10, 12, true).get());   // [10, 12]
    Predicate_Field_Ranges p(closed);
    EXPECT_TRUE(p.get_ExcludesNulls());
    for (i32 x : {1, 2, 3, 9, 10, 12, 13}) EXPECT_EQ(Both(p, x), x == 2 || (x >= 10 && x <= 12)) << x;

    RangeList open;
    open.AddItem(MakeRange(true, 1, 3, true).get());
    open.AddItem(MakeRange(true, 100, std::nullopt, true).get());  // [100, +inf)
    Predicate_Field_Ranges q(open);
    EXPECT_FALSE(q.get_ExcludesNulls());
    EXPECT_TRUE(Both(q, 2147483647));

    // No ranges: nothing matches.
    Predicate_Field_Ranges none{RangeList()};
    EXPECT_FALSE(Both(none, 0));
}

TEST(RangesPredicates, ValuesAndRanges) {
    RangeList ranges;
    ranges.AddItem(MakeRange(true, 10, 20, true).get());
    PredicateValueArray values;
    values.AddItem(Long(5).get());
    Predicate_Field_ValuesAndRanges p(ranges, values);
    EXPECT_TRUE(p.get_ExcludesNulls());
    for (i32 x : {4, 5, 6, 10, 20, 21}) EXPECT_EQ(Both(p, x), x == 5 || (x >= 10 && x <= 20)) << x;

    values.AddItem(Null().get());
    Predicate_Field_ValuesAndRanges withNull(ranges, values);
    EXPECT_FALSE(withNull.get_ExcludesNulls());
    EXPECT_TRUE(withNull.Match(*Null()));
}

// ---------------------------------------------------------------- ScanRaw

// Counts the raw tests, so a scan can be seen to ask the filter first.
class OddRaw : public Predicate_Field {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(OddRaw)

  public:
    bool get_ExcludesNulls() const override { return false; }
    bool MatchRaw(const void* raw) override {
        ++tests;
        u32 v;
        std::memcpy(&v, raw, 4);
        return v % 2 == 1;
    }
    bool Match(const I_Value&) override { return false; }
    int tests = 0;
};

std::vector<u8> Bytes(const std::vector<u32>& values, u32 stride) {
    std::vector<u8> out(values.size() * stride, 0xEE);
    for (std::size_t i = 0; i < values.size(); ++i) std::memcpy(out.data() + i * stride, &values[i], 4);
    return out;
}

struct ScanRawCase {
    u32 stride;
    u32 tail;  // bytes of a value cut short at the end
    bool restricted;
    std::vector<u32> expected;
};

class ScanRaw : public ::testing::TestWithParam<ScanRawCase> {};

TEST_P(ScanRaw, FilteredMatchesInIdOrderFromTheFirstId) {
    const ScanRawCase c = GetParam();
    // Records 10..15 hold 1, 2, 3, 4, 5, 7.
    std::vector<u8> bytes = Bytes({1, 2, 3, 4, 5, 7}, c.stride);
    const std::vector<u8> odd = Bytes({9}, c.stride);
    bytes.insert(bytes.end(), odd.begin(), odd.begin() + c.tail);
    ArraySet some;
    for (u32 id : {10u, 11u, 14u, 15u}) some.Append(id);
    BitSet_01 all(BitSet_01::kAllOnes, 0xFFFFFFFFu);
    OddRaw p;
    std::vector<u32> out{99};  // appended to, not replaced
    p.ScanRaw(bytes.data(), bytes.data() + bytes.size(), c.stride, 10, c.restricted ? static_cast<I_Set*>(&some) : &all,
              out);
    std::vector<u32> expected{99};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(out, expected);
    EXPECT_EQ(p.tests, c.restricted ? 4 : 6);  // ids outside the filter are not tested
}

INSTANTIATE_TEST_SUITE_P(Cases, ScanRaw,
                         ::testing::Values(ScanRawCase{4, 0, false, {10, 12, 14, 15}},
                                           ScanRawCase{4, 3, false, {10, 12, 14, 15}},
                                           ScanRawCase{8, 7, false, {10, 12, 14, 15}},
                                           ScanRawCase{8, 0, true, {10, 14, 15}}));

TEST(ScanRawRefuses, NoFilterAndWidthZero) {
    const u32 v = 1;
    const u8* b = reinterpret_cast<const u8*>(&v);
    OddRaw p;
    std::vector<u32> out;
    EXPECT_THROW(p.ScanRaw(b, b + 4, 4, 1, nullptr, out), xInternalError);
    BitSet_01 all(BitSet_01::kAllOnes, 0xFFFFFFFFu);
    EXPECT_THROW(p.ScanRaw(b, b + 4, 0, 1, &all, out), xInternalError);
    EXPECT_TRUE(out.empty());
}

TEST(ScanRawRefuses, StopsAtTheLastRecordId) {
    const std::vector<u8> bytes = Bytes({1, 3, 5}, 4);
    BitSet_01 all(BitSet_01::kAllOnes, 0xFFFFFFFFu);
    OddRaw p;
    std::vector<u32> out;
    p.ScanRaw(bytes.data(), bytes.data() + bytes.size(), 4, 0xFFFFFFFEu, &all, out);
    // No id wraps round to 0.
    EXPECT_EQ(out, (std::vector<u32>{0xFFFFFFFEu, 0xFFFFFFFFu}));
}

}  // namespace
}  // namespace brik
