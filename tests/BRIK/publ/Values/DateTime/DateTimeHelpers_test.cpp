#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "Strings/String.h"
#include "Values/DateTime/DateTimeHelpers.h"

using namespace brik;

namespace {

std::u16string U(const String& s) { return std::u16string(s.c_str(), static_cast<size_t>(s.length())); }

DateEncoded Date(int y, u16 m, u16 d) { return DateEncoded(y, m, d); }

}  // namespace

TEST(DateEncoded, PacksFieldsAtTheirBits) {
    EXPECT_EQ(Date(2024, 3, 5).encoded, (2024 << 9) | (3 << 5) | 5);
    EXPECT_EQ(Date(2024, 3, 5).encoded, 1036389);
    DateEncoded neg(-1, 12, 31);
    EXPECT_EQ(neg.year(), -1);
    EXPECT_EQ(neg.month(), 12);
    EXPECT_EQ(neg.day(), 31);
    EXPECT_EQ(Date(-4194304, 1, 1).year(), -4194304);
    EXPECT_EQ(Date(4194303, 1, 1).year(), 4194303);
    // Fields are cut to their bit widths.
    EXPECT_EQ(Date(2024, 17, 33).month(), 1);
    EXPECT_EQ(Date(2024, 17, 33).day(), 1);
    EXPECT_EQ(Date(2024, 17, 33).year(), 2024);
}

TEST(DateEncoded, WordsOrderChronologically) {
    const DateEncoded ordered[] = {Date(-100, 5, 5), Date(-1, 12, 31), Date(0, 1, 1),      Date(1, 1, 1),
                                   Date(2024, 2, 29), Date(2024, 3, 1), Date(2024, 12, 31), Date(9999, 1, 1)};
    for (size_t i = 1; i < std::size(ordered); ++i) EXPECT_LT(ordered[i - 1].encoded, ordered[i].encoded) << i;

    const TimeEncoded times[] = {TimeEncoded(0, 0, 0, 1), TimeEncoded(0, 0, 1, 0), TimeEncoded(0, 1, 0, 0),
                                 TimeEncoded(23, 59, 59, 999), TimeEncoded(24, 0, 0, 0)};
    for (size_t i = 1; i < std::size(times); ++i) EXPECT_LT(times[i - 1].encoded, times[i].encoded) << i;

    DateTimeEncoded a(Date(-5, 1, 1), TimeEncoded(23, 0, 0, 0));
    DateTimeEncoded b(Date(-4, 1, 1), TimeEncoded(1, 0, 0, 0));
    DateTimeEncoded c(Date(2024, 1, 1), TimeEncoded(24, 0, 0, 0));
    DateTimeEncoded d(Date(2024, 1, 2), TimeEncoded(0, 0, 0, 0));
    EXPECT_LT(a.encoded, b.encoded);
    EXPECT_LT(b.encoded, c.encoded);
    EXPECT_LT(c.encoded, d.encoded);
}

TEST(DateEncoded, PartSettersKeepOtherFields) {
    DateEncoded d(2024, 3, 5);
    d.put_year(-7);
    d.put_month(11);
    d.put_day(30);
    EXPECT_EQ(d.year(), -7);
    EXPECT_EQ(d.month(), 11);
    EXPECT_EQ(d.day(), 30);
    TimeEncoded t(13, 45, 30, 250);
    EXPECT_EQ(t.encoded, (13u << 27) | (45u << 21) | (30u << 15) | 250u);
    t.put_hours(31);
    t.put_milliseconds(999);
    EXPECT_EQ(t.hours(), 31);
    EXPECT_EQ(t.minutes(), 45);
    EXPECT_EQ(t.seconds(), 30);
    EXPECT_EQ(t.milliseconds(), 999);
    DateTimeEncoded dt(Date(2024, 12, 25), TimeEncoded(1, 2, 3, 4));
    EXPECT_EQ(dt.date().encoded, Date(2024, 12, 25).encoded);
    EXPECT_EQ(dt.time().encoded, TimeEncoded(1, 2, 3, 4).encoded);
}

TEST(DateHelpers, CheckDateValueLimits) {
    struct Case {
        i32 word;
        bool ok;
    } cases[] = {
        {0, true},
        {Date(2024, 2, 31).encoded, true},  // month lengths play no part
        {Date(-1, 6, 15).encoded, true},
        {Date(2024, 1, 1).encoded, true},
        {Date(2024, 12, 31).encoded, true},
        {Date(2024, 0, 10).encoded, false},
        {Date(2024, 13, 10).encoded, false},
        {Date(2024, 5, 0).encoded, false},
        {Date(0, 0, 1).encoded, false},
    };
    for (const auto& c : cases) {
        DateEncoded d(c.word);
        EXPECT_EQ(CheckDateValueLimits(d), c.ok) << c.word;
    }
}

TEST(DateHelpers, CheckTimeValueLimits) {
    struct Case {
        u32 word;
        bool ok;
    } cases[] = {
        {0, true},
        {TimeEncoded(24, 59, 59, 999).encoded, true},
        {TimeEncoded(0, 0, 0, 1).encoded, true},
        {TimeEncoded(25, 0, 0, 0).encoded, false},
        {TimeEncoded(1, 60, 0, 0).encoded, false},
        {TimeEncoded(1, 0, 60, 0).encoded, false},
        {TimeEncoded(1, 0, 0, 1000).encoded, false},
    };
    for (const auto& c : cases) {
        TimeEncoded t(c.word);
        EXPECT_EQ(CheckTimeValueLimits(t), c.ok) << std::hex << c.word;
    }
}

TEST(DateHelpers, JulianDate) {
    EXPECT_DOUBLE_EQ(GetJDate(1970, 1, 1, 0, 0, 0), 2440587.5);
    EXPECT_DOUBLE_EQ(GetJDate(2000, 1, 1, 12, 0, 0), 2451545.0);
    EXPECT_DOUBLE_EQ(GetJDate(1970, 1, 2, 6, 0, 0), 2440588.75);
    // Gregorian throughout: no switch to the Julian calendar in 1582.
    EXPECT_DOUBLE_EQ(GetJDate(1582, 10, 15, 0, 0, 0) - GetJDate(1582, 10, 4, 0, 0, 0), 11.0);
    EXPECT_DOUBLE_EQ(GetJDate(2024, 3, 1, 0, 0, 0) - GetJDate(2024, 2, 28, 0, 0, 0), 2.0);
}

TEST(DateHelpers, DaysCount) {
    EXPECT_EQ(GetDaysCount(2024, 3, 1) - GetDaysCount(2024, 2, 28), 2);
    EXPECT_EQ(GetDaysCount(1900, 3, 1) - GetDaysCount(1900, 2, 28), 1);
    EXPECT_EQ(GetDaysCount(2000, 3, 1) - GetDaysCount(2000, 2, 28), 2);
    EXPECT_EQ(GetDaysCount(2025, 1, 1) - GetDaysCount(2024, 1, 1), 366);
    EXPECT_EQ(GetDaysCount(2024, 1, 1) - GetDaysCount(2023, 12, 31), 1);
    // Years below 200 are widened: 0..69 to 20xx, 70..199 to 19xx/20xx.
    EXPECT_EQ(GetDaysCount(0, 1, 1), GetDaysCount(2000, 1, 1));
    EXPECT_EQ(GetDaysCount(70, 1, 1), GetDaysCount(1970, 1, 1));
    EXPECT_EQ(GetDaysCount(69, 12, 31), GetDaysCount(2069, 12, 31));
    EXPECT_EQ(GetDaysCount(199, 1, 1), GetDaysCount(2099, 1, 1));
    EXPECT_NE(GetDaysCount(200, 1, 1), GetDaysCount(2100, 1, 1));
    EXPECT_EQ(GetDaysCount(201, 1, 1) - GetDaysCount(200, 1, 1), 365);
    // Agrees with the Julian day count over a long span.
    for (int y = 1601; y <= 2400; y += 7)
        EXPECT_EQ(GetDaysCount(y, 7, 14) - GetDaysCount(1601, 1, 1),
                  static_cast<int>(GetJDate(y, 7, 14, 0, 0, 0) - GetJDate(1601, 1, 1, 0, 0, 0)))
            << y;
}

TEST(DateHelpers, DateTimeDifference) {
    auto dt = [](int y, u16 mo, u16 d, u16 h, u16 mi, u16 s, u16 ms) {
        return DateTimeEncoded(DateEncoded(y, mo, d), TimeEncoded(h, mi, s, ms)).encoded;
    };
    EXPECT_EQ(GetDateTimeDifference(dt(2024, 1, 1, 0, 0, 0, 999), dt(2024, 1, 1, 0, 0, 0, 0)), 0);
    EXPECT_EQ(GetDateTimeDifference(dt(2024, 3, 1, 0, 0, 0, 0), dt(2024, 2, 28, 23, 59, 59, 0)), 86401);
    EXPECT_EQ(GetDateTimeDifference(dt(2024, 2, 28, 23, 59, 59, 0), dt(2024, 3, 1, 0, 0, 0, 0)), -86401);
    EXPECT_EQ(GetDateTimeDifference(dt(2025, 1, 1, 0, 0, 0, 0), dt(2024, 1, 1, 0, 0, 0, 0)), 366LL * 86400);
    // Centuries apart stay exact in 64 bits.
    EXPECT_EQ(GetDateTimeDifference(dt(9999, 1, 1, 0, 0, 0, 0), dt(1000, 1, 1, 0, 0, 0, 0)),
              static_cast<i64>(GetDaysCount(9999, 1, 1) - GetDaysCount(1000, 1, 1)) * 86400);
}

TEST(DateHelpers, FormatRecordDefaultsAndSystemLocale) {
    DTFormat f;
    EXPECT_EQ(f.mDateSep, u'/');
    EXPECT_EQ(f.mTimeSep, u':');
    EXPECT_EQ(f.mDateFormat, kDMY);
    EXPECT_EQ(f.mCenturyBound, 20);
    EXPECT_EQ(f.mCentury1, 1900);
    EXPECT_EQ(f.mCentury2, 2000);

    DTFormat g;
    g.mDateSep = u'.';
    g.mTimeSep = u'-';
    g.mCenturyBound = 50;
    GetCurrentDateTimeFormat(g);
    EXPECT_EQ(g.mDateSep, u'/');
    EXPECT_EQ(g.mTimeSep, u':');
    EXPECT_EQ(g.mDateFormat, kMDY);
    EXPECT_EQ(g.mCenturyBound, 50) << "fields other than order and separators are kept";
}

TEST(DateHelpers, PatternTexts) {
    DTFormat f;
    f.mDateSep = u'.';
    const std::u16string expected[] = {u"MM.DD.YYYY", u"DD.MM.YYYY", u"YYYY.MM.DD",
                                       u"MM.YYYY.DD", u"DD.YYYY.MM", u"YYYY.DD.MM"};
    for (int order = 0; order < 6; ++order) {
        f.mDateFormat = order;
        EXPECT_EQ(U(GetDateFormatA(&f)), expected[order]) << order;
    }
    EXPECT_EQ(U(GetTimeFormatA(&f)), u"hh:mm:ss:ms");
    f.mDateFormat = kYMD;
    f.mTimeSep = u'h';
    EXPECT_EQ(U(GetDateTimeFormat(&f)), u"YYYY.MM.DD hhhmmhsshms");
    f.mDateFormat = 6;
    f.mTimeSep = u':';
    EXPECT_TRUE(GetDateFormatA(&f).isEmpty());
    EXPECT_EQ(U(GetDateTimeFormat(&f)), u" hh:mm:ss:ms");
}

TEST(DateHelpers, ClocksAgreeWithTheSystemClock) {
    u64 before = static_cast<u64>(std::time(nullptr));
    u64 micros = GetUnixTime_Microseconds();
    u64 magic = GetMagicTimeStamp();
    u64 after = static_cast<u64>(std::time(nullptr));
    // time() reads the clock at tick granularity, so it can trail the precise clock across a
    // second boundary.
    EXPECT_GE(micros / 1000000, before);
    EXPECT_LE(micros / 1000000, after + 1);
    // The magic stamp starts from the system time and advances with the monotonic counter.
    EXPECT_GE(magic / 10000000 + 1, before);
    EXPECT_LE(magic / 10000000, after + 1);
    u64 m2 = GetMagicTimeStamp();
    EXPECT_GE(m2, magic);
    u64 t1 = GetTimeStamp_Milliseconds();
    u64 t2 = GetTimeStamp_Milliseconds();
    EXPECT_GE(t2, t1);
}

TEST(DateHelpers, CurrentDateAndTimeAreConsistent) {
    int y1;
    u16 mo1, d1;
    GetCurrentDate(y1, mo1, d1);
    DateEncoded packed(GetCurrentDate());
    i64 now = GetCurrentDateTime();
    int y2;
    u16 mo2, d2, h, mi, s, ms;
    GetCurrentDateTime(y2, mo2, d2, h, mi, s, ms);
    // All read within moments of each other; only a day change between the reads could differ.
    DateEncoded fromDt = DateTimeEncoded(now).date();
    EXPECT_TRUE(CheckDateValueLimits(packed));
    EXPECT_GE(y1, 2024);
    EXPECT_LE(std::abs(GetDaysCount(fromDt.year(), fromDt.month(), fromDt.day()) -
                       GetDaysCount(y1, mo1, d1)),
              1);
    EXPECT_LE(std::abs(GetDaysCount(packed.year(), packed.month(), packed.day()) - GetDaysCount(y2, mo2, d2)), 1);
    TimeEncoded t = DateTimeEncoded(now).time();
    EXPECT_TRUE(CheckTimeValueLimits(t));
    EXPECT_LT(h, 24);
    EXPECT_LT(ms, 1000);

    // The Unix stamp is local time read as UTC: it matches the local broken-down time.
    i64 stamp = GetUnixTimeStamp();
    std::time_t raw = std::time(nullptr);
    std::tm local{};
    localtime_r(&raw, &local);
    i64 expected = static_cast<i64>(timegm(&local));
    EXPECT_LE(std::abs(stamp - expected), 2);
}
