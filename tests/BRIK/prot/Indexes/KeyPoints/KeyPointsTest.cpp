#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Indexes/KeyPoints/KeyPoints.h"
#include "Streams/Streams.h"
#include "Values/Value_Registry.h"

namespace brik {
namespace {

class KeyPointsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { internal::RegisterStandardValues(); }
};

std::string Ascii(const String& s) {
    std::string out;
    for (const char16_t* p = s.c_str(); p && *p; ++p) out += static_cast<char>(*p);
    return out;
}

smart_ptr<I_Value> MakeValue(u32 type) { return smart_ptr<I_Value>(internal::CreateValue(type)); }

smart_ptr<I_Value> Long(i32 v) {
    smart_ptr<I_Value> value = MakeValue(kTypeLong);
    value->put_Long(v);
    return value;
}

smart_ptr<I_Value> Text(const char16_t* text) {
    int chars = 40;
    smart_ptr<I_Value> value(internal::CreateValue(kTypeString, 0, &chars));
    value->put_String(String(text, -1));
    return value;
}

smart_ptr<I_KeyPoints> LongPoints(std::vector<std::pair<u32, i32>> points) {
    smart_ptr<I_KeyPoints> kp = CreateKeyPoints(kTypeLong);
    for (auto [page, v] : points) kp->AddPoint(page, Long(v));
    return kp;
}

// The points as (page, text) pairs.
std::vector<std::pair<u32, std::string>> Points(const smart_ptr<I_KeyPoints>& kp) {
    auto* impl = dynamic_cast<KeyPoints_Impl*>(kp.get());
    std::vector<std::pair<u32, std::string>> out;
    for (u32 i = 1; i <= kp->get_Count(); ++i) out.emplace_back(impl->PageAt(i), Ascii(kp->PointText(i)));
    return out;
}

using PointList = std::vector<std::pair<u32, std::string>>;

TEST_F(KeyPointsTest, LearnedPagesShiftOnInsertAndDelete) {
    smart_ptr<I_KeyPoints> kp = LongPoints({{12, 90}, {3, 10}, {7, 50}});
    EXPECT_EQ(Points(kp), (PointList{{3, "10"}, {7, "50"}, {12, "90"}}));
    kp->ShiftFrom(5);
    EXPECT_EQ(Points(kp), (PointList{{3, "10"}, {8, "50"}, {13, "90"}}));
    kp->RemovePoint(8, true);
    EXPECT_EQ(Points(kp), (PointList{{3, "10"}, {12, "90"}}));
    EXPECT_TRUE(kp->IsConsistent());
}

TEST_F(KeyPointsTest, RemoveAndShiftEdges) {
    smart_ptr<I_KeyPoints> kp = LongPoints({{3, 10}, {7, 50}});
    kp->RemovePoint(5, true);  // a page without a point still moves the later ones down
    EXPECT_EQ(Points(kp), (PointList{{3, "10"}, {6, "50"}}));
    kp->RemovePoint(6, false);  // the page lost its key, numbers stay
    EXPECT_EQ(Points(kp), (PointList{{3, "10"}}));
    kp->ShiftFrom(3);  // inserting at a known page moves it
    EXPECT_EQ(Points(kp), (PointList{{4, "10"}}));
    kp->ShiftFrom(5);
    EXPECT_EQ(Points(kp), (PointList{{4, "10"}}));
    kp->RemovePoint(4, true);
    EXPECT_TRUE(kp->IsEmpty());
    kp->ShiftFrom(1);
    kp->RemovePoint(1, true);
    EXPECT_EQ(kp->get_Count(), 0u);
}

TEST_F(KeyPointsTest, AddPointKeepsKnownValue) {
    smart_ptr<I_KeyPoints> kp = LongPoints({{3, 10}});
    kp->AddPoint(3, Long(11));
    EXPECT_EQ(Points(kp), (PointList{{3, "10"}}));
}

TEST_F(KeyPointsTest, AddPointReleasesTheValue) {
    smart_ptr<I_KeyPoints> kp = CreateKeyPoints(kTypeLong);
    smart_ptr<I_Value> v = Long(4);
    kp->AddPoint(1, v);
    kp->AddPoint(1, v);
    EXPECT_EQ(v->get_RefsCount(), 1u);
}

TEST_F(KeyPointsTest, UpdateFromIndexBytesOnlyForKnownPages) {
    smart_ptr<I_KeyPoints> kp = LongPoints({{3, 10}});
    i32 key = 7;
    kp->UpdatePointFromIndexValue(3, &key);
    kp->UpdatePointFromIndexValue(4, &key);
    kp->UpdatePointFromValue(3, Long(99));  // not for numbers
    EXPECT_EQ(Points(kp), (PointList{{3, "7"}}));
}

struct NarrowCase {
    i32 value;
    u32 low, high;
    u32 wantLow, wantHigh;
};

TEST_F(KeyPointsTest, NarrowTable) {
    smart_ptr<I_KeyPoints> kp = LongPoints({{1, 0}, {3, 10}, {8, 50}, {13, 90}});
    const NarrowCase cases[] = {
        {60, 1, 20, 8, 12},   // between two points
        {50, 1, 20, 8, 12},   // equal to a point's first value: that page or later
        {5, 1, 20, 1, 2},     // before the second point
        {-7, 1, 20, 1, 2},    // point 0 is never probed
        {95, 1, 20, 13, 20},  // after the last point
        {60, 9, 10, 9, 10},   // bounds only shrink
        {60, 1, 5, 5, 5},     // never cross
        {60, 4, 4, 4, 4},     // nothing to narrow
    };
    for (const NarrowCase& c : cases) {
        smart_ptr<I_Value> v = Long(c.value);
        IndexLocator locator(v.get(), 0, false);
        locator.LowPage = c.low;
        locator.HighPage = c.high;
        kp->Narrow(locator);
        EXPECT_EQ(locator.LowPage, c.wantLow) << c.value << " in " << c.low << ".." << c.high;
        EXPECT_EQ(locator.HighPage, c.wantHigh) << c.value << " in " << c.low << ".." << c.high;
    }
}

TEST_F(KeyPointsTest, NarrowKeepsTheValuePageInsideOverManyPoints) {
    // Page p starts with value 10 * p; a value v lives on page max(1, v / 10).
    smart_ptr<I_KeyPoints> kp = CreateKeyPoints(kTypeLong);
    for (u32 p = 1; p <= 200; p += 3) kp->AddPoint(p, Long(static_cast<i32>(p * 10)));
    for (i32 v = -5; v < 2100; v += 7) {
        smart_ptr<I_Value> value = Long(v);
        IndexLocator locator(value.get(), 0, false);
        locator.LowPage = 1;
        locator.HighPage = 210;
        kp->Narrow(locator);
        const u32 home = v < 10 ? 1u : std::min(210u, static_cast<u32>(v / 10));
        ASSERT_LE(locator.LowPage, home) << v;
        ASSERT_GE(locator.HighPage, home) << v;
        // Between two points three pages apart; past the last one, up to the high bound.
        if (v < 1990) {
            ASSERT_LE(locator.HighPage - locator.LowPage, 3u) << v;
        }
    }
}

TEST_F(KeyPointsTest, NarrowIgnoresAnotherKeyWidth) {
    smart_ptr<I_KeyPoints> kp = LongPoints({{1, 0}, {3, 10}, {8, 50}});
    smart_ptr<I_Value> wide = MakeValue(kTypeLLong);
    wide->put_LLong(60);
    IndexLocator locator(wide.get(), 0, false);
    locator.LowPage = 1;
    locator.HighPage = 20;
    kp->Narrow(locator);
    EXPECT_EQ(locator.LowPage, 1u);
    EXPECT_EQ(locator.HighPage, 20u);
}

struct Report {
    String text;
    smart_ptr<I_OStream> stream{static_cast<I_OStream*>(new String_Stream(&text))};
};

TEST_F(KeyPointsTest, CheckTexts) {
    const std::string notFirstBig = "(!) KeyPoints keeps not only FirstBigPage (corrupted).\n";
    const std::string notEqual = "(!) KeyPoints value is not equal to the first value on the page (corrupted).\n";
    smart_ptr<I_KeyPoints> kp = LongPoints({{3, 10}, {4, 20}});
    {
        Report r;
        EXPECT_TRUE(kp->Check(r.stream.get(), 3, 3, Long(10), true, true));
        EXPECT_EQ(Ascii(r.text), ".....> KeyPoints\n\nAll right!  ( KeyPoints )\n\n");
    }
    {
        Report r;  // second page of a big run
        EXPECT_FALSE(kp->Check(r.stream.get(), 3, 4, Long(20), false, true));
        EXPECT_EQ(Ascii(r.text), ".....> KeyPoints\n" + notFirstBig + "\nProblems found!  ( KeyPoints )\n\n");
    }
    {
        Report r;  // both faults at once
        EXPECT_FALSE(kp->Check(r.stream.get(), 3, 4, Long(21), false, true));
        EXPECT_NE(Ascii(r.text).find(notFirstBig + notEqual), std::string::npos) << Ascii(r.text);
    }
    {
        Report r;  // a page without a point passes
        EXPECT_TRUE(kp->Check(r.stream.get(), 3, 9, Long(1), false, true));
    }
    {
        Report r;  // a hidden section writes no message, only the heading of its problem
        EXPECT_FALSE(kp->Check(r.stream.get(), 2, 3, Long(11), false, false));
        EXPECT_EQ(Ascii(r.text), ".....> KeyPoints\n\nProblems found!  ( KeyPoints )\n\n");
    }
    EXPECT_FALSE(kp->Check(nullptr, 4, 3, Long(11), false, false));
}

TEST_F(KeyPointsTest, SwitchedOffOrUnknownTypeGivesNone) {
    EXPECT_TRUE(CreateKeyPoints(kTypeLong));
    gIndex_Opt2_Allowed = false;
    EXPECT_FALSE(CreateKeyPoints(kTypeLong));
    EXPECT_FALSE(CreateKeyPoints(kTypeString));
    gIndex_Opt2_Allowed = true;
    for (u32 type : {kTypeBoolean, kTypeByte, kTypeFixedBinary, kTypeText, kTypeEnum8, kTypeCompound})
        EXPECT_FALSE(CreateKeyPoints(type)) << type;
}

TEST_F(KeyPointsTest, SwitchesAreOnAtLoad) {
    EXPECT_TRUE(gIndex_Opt1_Allowed);
    EXPECT_TRUE(gIndex_Opt2_Allowed);
    EXPECT_TRUE(gIndex_Opt3_Allowed);
    EXPECT_TRUE(gIndex_Opt4_Allowed);
}

// Each family: the family the factory picks, the text of a point, narrowing through index bytes
// and an update from index bytes.
struct FamilyCase {
    u32 type;
    const char* low;   // first value of page 5
    const char* high;  // first value of page 9
    const char* probe; // lies between them
    const char* lowText;
};

TEST_F(KeyPointsTest, TypedFamilies) {
    const FamilyCase cases[] = {
        {kTypeShort, "-300", "20", "-1", "-300"},
        {kTypeUShort, "40000", "60000", "50000", "40000"},
        {kTypeMedium, "-100000", "7", "0", "-100000"},
        {kTypeLong, "-5", "2000000000", "3", "-5"},
        {kTypeUMedium, "3000000000", "4000000000", "3500000000", "3000000000"},
        {kTypeULong, "1", "4294967295", "2", "1"},
        {kTypeObjectPtr, "10", "20", "15", "10"},
        {kTypeLLong, "-9000000000000", "5", "-1", "-9000000000000"},
        {kTypeULLong, "10000000000000000000", "18000000000000000000", "17000000000000000000",
         "10000000000000000000"},
        {kTypeFloat, "-2.5", "1e+10", "0.5", "-2.5"},
        {kTypeDouble, "0.125", "1e+300", "7", "0.125"},
        {kTypeMoney, "-12.5", "7.25", "3.0001", "-12.5"},
    };
    for (const FamilyCase& c : cases) {
        SCOPED_TRACE(c.type);
        smart_ptr<I_KeyPoints> kp = CreateKeyPoints(c.type);
        ASSERT_TRUE(kp);
        auto value = [&](const char* text) {
            smart_ptr<I_Value> v = MakeValue(c.type);
            v->put_String(text);
            return v;
        };
        kp->AddPoint(1, value(c.low));
        kp->AddPoint(9, value(c.high));
        kp->AddPoint(5, value(c.low));
        EXPECT_EQ(Ascii(kp->PointText(2)), c.lowText);
        EXPECT_TRUE(kp->Check(nullptr, 0, 9, value(c.high), true, false));
        EXPECT_FALSE(kp->Check(nullptr, 0, 9, value(c.probe), true, false));

        smart_ptr<I_Value> probe = value(c.probe);
        IndexLocator locator(probe.get(), 0, false);
        locator.LowPage = 1;
        locator.HighPage = 30;
        kp->Narrow(locator);
        EXPECT_EQ(locator.LowPage, 5u);
        EXPECT_EQ(locator.HighPage, 8u);

        // The page's first value changes to the probe, given in index form.
        alignas(8) char key[16] = {};
        probe->CopyToIndex(key, false);
        kp->UpdatePointFromIndexValue(9, key);
        EXPECT_TRUE(kp->Check(nullptr, 0, 9, value(c.probe), true, false));
        locator.LowPage = 1;
        locator.HighPage = 30;
        kp->Narrow(locator);
        EXPECT_EQ(locator.LowPage, 9u);
        EXPECT_EQ(locator.HighPage, 30u);
    }
}

TEST_F(KeyPointsTest, DateAndTimeFamiliesKeepTheEncodedNumber) {
    const i64 dateTime = 123456789012LL;
    const i32 date = 123456;
    for (u32 type : {kTypeDate, kTypeTime, kTypeDateTime}) {
        smart_ptr<I_KeyPoints> kp = CreateKeyPoints(type);
        ASSERT_TRUE(kp) << type;
        smart_ptr<I_Value> v = MakeValue(type);
        if (type == kTypeDateTime)
            v->CopyFromIndex(&dateTime, false);
        else
            v->CopyFromIndex(&date, false);
        kp->AddPoint(2, v);
        EXPECT_EQ(Ascii(kp->PointText(1)), type == kTypeDateTime ? "123456789012" : "123456") << type;
    }
}

TEST_F(KeyPointsTest, FloatNaNIsNeverEqual) {
    smart_ptr<I_KeyPoints> kp = CreateKeyPoints(kTypeDouble);
    smart_ptr<I_Value> nan = MakeValue(kTypeDouble);
    nan->put_Double(std::numeric_limits<double>::quiet_NaN());
    kp->AddPoint(2, nan);
    EXPECT_FALSE(kp->Check(nullptr, 0, 2, nan, true, false));
}

TEST_F(KeyPointsTest, MoneyUpdateFromIndexBytesKeepsTheAmount) {
    // The index form of money is its 64-bit count; the point must not read it as a double.
    smart_ptr<I_KeyPoints> kp = CreateKeyPoints(kTypeMoney);
    smart_ptr<I_Value> amount = MakeValue(kTypeMoney);
    amount->put_Double(1.5);
    kp->AddPoint(1, MakeValue(kTypeMoney));
    long long count = 0;
    amount->CopyToIndex(&count, false);
    kp->AddPoint(2, MakeValue(kTypeMoney));
    kp->UpdatePointFromIndexValue(2, &count);
    EXPECT_EQ(Ascii(kp->PointText(2)), "1.5");
    EXPECT_TRUE(kp->Check(nullptr, 0, 2, amount, true, false));
}

TEST_F(KeyPointsTest, StringFamily) {
    smart_ptr<I_KeyPoints> kp = CreateKeyPoints(kTypeVarChar);
    ASSERT_TRUE(kp);
    ASSERT_TRUE(dynamic_cast<KeyPoints_I_Value*>(kp.get()));
    smart_ptr<I_Value> apple = Text(u"apple");
    kp->AddPoint(1, Text(u"a"));
    kp->AddPoint(4, apple);
    kp->AddPoint(9, Text(u"melon"));
    EXPECT_EQ(apple->get_RefsCount(), 2u);  // the point holds the object itself
    kp->AddPoint(4, Text(u"zzz"));          // known page keeps its object
    EXPECT_EQ(Ascii(kp->PointText(2)), "apple");
    i32 ignored = 0;
    kp->UpdatePointFromIndexValue(4, &ignored);  // not for value objects
    EXPECT_EQ(Ascii(kp->PointText(2)), "apple");

    smart_ptr<I_Value> probe = Text(u"banana");
    IndexLocator locator(probe.get(), 0, false);
    locator.LowPage = 1;
    locator.HighPage = 20;
    kp->Narrow(locator);
    EXPECT_EQ(locator.LowPage, 4u);
    EXPECT_EQ(locator.HighPage, 8u);

    EXPECT_TRUE(kp->Check(nullptr, 0, 4, Text(u"apple"), true, false));
    EXPECT_FALSE(kp->Check(nullptr, 0, 4, Text(u"apples"), true, false));

    kp->UpdatePointFromValue(4, Text(u"cherry"));
    EXPECT_EQ(apple->get_RefsCount(), 1u);  // the old object is let go
    EXPECT_EQ(Ascii(kp->PointText(2)), "cherry");
    locator.LowPage = 1;
    locator.HighPage = 20;
    kp->Narrow(locator);
    EXPECT_EQ(locator.LowPage, 1u);
    EXPECT_EQ(locator.HighPage, 3u);

    kp->RemovePoint(4, true);
    EXPECT_EQ(Ascii(kp->PointText(2)), "melon");
    EXPECT_EQ(dynamic_cast<KeyPoints_Impl*>(kp.get())->PageAt(2), 8u);
    EXPECT_TRUE(kp->IsConsistent());
}

TEST_F(KeyPointsTest, StringPointTextFitsItsBuffer) {
    smart_ptr<I_KeyPoints> kp = CreateKeyPoints(kTypeString);
    std::u16string longText(100, u'x');
    kp->AddPoint(1, Text(longText.substr(0, 40).c_str()));
    EXPECT_EQ(kp->PointText(1).length(), 40);
    int chars = 100;
    smart_ptr<I_Value> wide(internal::CreateValue(kTypeString, 0, &chars));
    wide->put_String(String(longText.c_str(), -1));
    kp->AddPoint(2, wide);
    EXPECT_EQ(kp->PointText(2).length(), 63);
}

}  // namespace
}  // namespace brik
