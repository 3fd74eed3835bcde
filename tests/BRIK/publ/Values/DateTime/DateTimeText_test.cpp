#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Strings/String.h"
#include "Values/DateTime/DateTimeText.h"

using namespace brik;

namespace {

std::u16string U(const String& s) { return std::u16string(s.c_str(), static_cast<size_t>(s.length())); }

DTFormat Fmt(int order, char16_t dateSep = u'/', char16_t timeSep = u':') {
    DTFormat f;
    f.mDateFormat = order;
    f.mDateSep = dateSep;
    f.mTimeSep = timeSep;
    return f;
}

std::string PrintDate(DateEncoded d, int order, char sep) {
    char buf[kMaxDateTextLength + 1];
    int n = Convert_date_str_fast(d, static_cast<EDateFormat>(order), sep, buf);
    EXPECT_EQ(buf[n], 0);
    return std::string(buf, static_cast<size_t>(n));
}

std::string PrintTime(TimeEncoded t, char sep) {
    char buf[kMaxTimeTextLength + 1];
    int n = Convert_time_str_aa_fast(t, sep, buf);
    EXPECT_EQ(buf[n], 0);
    return std::string(buf, static_cast<size_t>(n));
}

std::string PrintDateTime(DateTimeEncoded dt, int order, char ds, char ts) {
    char buf[kMaxDateTimeTextLength + 1];
    int n = Convert_datetime_str_fast(dt, static_cast<EDateFormat>(order), ds, ts, buf);
    EXPECT_EQ(buf[n], 0);
    return std::string(buf, static_cast<size_t>(n));
}

DateEncoded ParseDate(const char* text, const DTFormat& f) {
    DateEncoded d(0x7777);
    Convert_str_date_aa_aux(text, &f, d);
    return d;
}

struct Raised {
    u32 code = 0;
    std::u16string p1, p2, p3;
};

template <class Fn>
Raised Catch(Fn fn) {
    Raised r;
    try {
        fn();
        ADD_FAILURE() << "no error raised";
    } catch (xValueError& e) {
        r.code = e.get_ErrorCode();
        r.p1 = U(e.get_Param(1));
        r.p2 = U(e.get_Param(2));
        r.p3 = U(e.get_Param(3));
    }
    return r;
}

}  // namespace

/**********************************************************************************************/
// Printers

TEST(DateText, PrintsEveryOrder) {
    DateEncoded d(2024, 12, 5);
    const char* expected[] = {"12/05/2024", "05/12/2024", "2024/12/05", "12/2024/05", "05/2024/12", "2024/05/12"};
    for (int order = 0; order < 6; ++order) EXPECT_EQ(PrintDate(d, order, '/'), expected[order]);
    EXPECT_EQ(PrintDate(d, 6, '/'), "");
    EXPECT_EQ(PrintDate(d, 7, '/'), "");
    EXPECT_EQ(PrintDate(d, -1, '/'), "");
}

TEST(DateText, PrintsYearModulo10000WithSign) {
    EXPECT_EQ(PrintDate(DateEncoded(5, 1, 2), kYMD, '-'), "0005-01-02");
    EXPECT_EQ(PrintDate(DateEncoded(-44, 3, 15), kYMD, '-'), "-0044-03-15");
    EXPECT_EQ(PrintDate(DateEncoded(-44, 3, 15), kDMY, '.').size(), 11u);
    EXPECT_EQ(PrintDate(DateEncoded(12345, 1, 1), kYMD, '-'), "2345-01-01");
    EXPECT_EQ(PrintDate(DateEncoded(-12345, 1, 1), kYMD, '-'), "-2345-01-01");
    EXPECT_EQ(PrintDate(DateEncoded(-4194304, 1, 1), kMDY, '/'), "01/01/-4304");
    EXPECT_EQ(PrintDate(DateEncoded(0), kMDY, '/'), "00/00/0000");
}

TEST(DateText, PrintsTimes) {
    EXPECT_EQ(PrintTime(TimeEncoded(13, 45, 30, 250), ':'), "13:45:30:250");
    EXPECT_EQ(PrintTime(TimeEncoded(0, 0, 0, 0), ':'), "00:00:00:000");
    EXPECT_EQ(PrintTime(TimeEncoded(24, 0, 0, 7), '.'), "24.00.00.007");
    EXPECT_EQ(PrintTime(TimeEncoded(31, 0, 0, 1234), ':'), "31:00:00:234");  // as stored; ms modulo 1000
}

TEST(DateText, PrintsDateTimes) {
    DateTimeEncoded dt(DateEncoded(2024, 12, 25), TimeEncoded(13, 45, 30, 123));
    EXPECT_EQ(PrintDateTime(dt, kYMD, '-', ':'), "2024-12-25 13:45:30:123");
    EXPECT_EQ(PrintDateTime(dt, kDMY, '.', ':'), "25.12.2024 13:45:30:123");
    DateTimeEncoded neg(DateEncoded(-2024, 1, 2), TimeEncoded(1, 2, 3, 4));
    EXPECT_EQ(PrintDateTime(neg, kMDY, '/', ':'), "01/02/-2024 01:02:03:004");
    EXPECT_EQ(PrintDateTime(dt, 9, '-', ':'), "");
}

TEST(DateText, Utf16PrintersMatch8BitOnes) {
    char16_t buf[kMaxDateTimeTextLength + 1];
    DateTimeEncoded dt(DateEncoded(-44, 3, 15), TimeEncoded(24, 0, 0, 0));
    int n = Convert_datetime_str_fast(dt, kDMY, char16_t(u'.'), char16_t(u'h'), buf);
    EXPECT_EQ(std::u16string(buf, static_cast<size_t>(n)), u"15.03.-0044 24h00h00h000");
    EXPECT_EQ(buf[n], 0);
    n = Convert_date_str_fast(DateEncoded(2024, 2, 29), kMDY, char16_t(u'/'), buf);
    EXPECT_EQ(std::u16string(buf, static_cast<size_t>(n)), u"02/29/2024");
    n = Convert_time_str_uu_fast(TimeEncoded(23, 59, 59, 999), u':', buf);
    EXPECT_EQ(std::u16string(buf, static_cast<size_t>(n)), u"23:59:59:999");
    // Only the low byte of a separator is used; it widens back unchanged.
    n = Convert_date_str_fast(DateEncoded(2024, 2, 29), kYMD, char16_t(u'\u00B7'), buf);
    EXPECT_EQ(std::u16string(buf, static_cast<size_t>(n)), u"2024\u00B702\u00B729");
}

/**********************************************************************************************/
// Shape checks

TEST(DateText, ShapePositions) {
    DTFormat mdy = Fmt(kMDY);
    const DTFormat* fb = internal::GetFallbackDateFormat();
    struct Case {
        const char* text;
        const DTFormat* format;
        u32 position;
    } cases[] = {
        {"12/25/2024", &mdy, 0},
        {"2/3/2024", &mdy, 0},
        {"-12/25/-2024", &mdy, 0},
        {"12-25-2024", &mdy, 3},
        {"12-25-2024", fb, 9},  // third field of the fallback allows two digits
        {"123/1/2024", &mdy, 3},
        {"123/1/2024", fb, 4},
        {"12/25/", &mdy, 7},  // text ends early: length + 1
        {"12/25/2024x", &mdy, 11},
        {"", &mdy, 1},
        {"2024-12-25", fb, 0},
        {"-2024-12-25", fb, 0},
        {"2024-1-5", fb, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(internal::CheckDateShape(c.text, c.format), c.position) << c.text;

    std::string longYear = "1/1/" + std::string(255, '9');
    EXPECT_EQ(internal::CheckDateShape(longYear.c_str(), &mdy), 0u);
    longYear += "9";
    EXPECT_EQ(internal::CheckDateShape(longYear.c_str(), &mdy), 4u + 256u);

    DTFormat bad = Fmt(6);
    EXPECT_NE(internal::CheckDateShape("12/25/2024", &bad), 0u);
}

TEST(DateText, TimeAndDateTimeShapePositions) {
    DTFormat f = Fmt(kYMD, u'-');
    struct Case {
        const char* text;
        u32 position;
    } times[] = {{"12", 0},          {"12:30", 0},    {"12:30:45", 0}, {"12:30:45:123", 0}, {"12:30:45.123", 0},
                 {"12:30.5", 6},     {"123", 3},      {"12:", 4},      {"12:30:45.1234", 13}, {"1:2:3.4", 0},
                 {"12:30:45:", 10},  {"a", 1},        {"12:30:45 ", 9}};
    for (const auto& c : times) EXPECT_EQ(internal::CheckTimeShape(c.text, &f), c.position) << c.text;

    struct Case2 {
        const char* text;
        u32 position;
    } dts[] = {{"2024-12-25 13:45:30.123", 0}, {"2024-12-25", 0},  {" 2024-12-25", 1},
               {"2024-12-25 13:4x", 16},        {"2024/12/25 1:00", 5}, {"2024-12-25 ", 12}};
    for (const auto& c : dts) EXPECT_EQ(internal::CheckDateTimeShape(c.text, &f), c.position) << c.text;
}

/**********************************************************************************************/
// Checking date parser

TEST(DateText, ParsesMonthDayYearWithFallback) {
    DTFormat f = Fmt(kMDY);
    struct Case {
        const char* text;
        int year;
        u16 month, day;
    } cases[] = {
        {"12/25/2024", 2024, 12, 25}, {"12/25/14", 2014, 12, 25},   {"2024-12-25", 2024, 12, 25},
        {"12/25/24", 1924, 12, 25},  // default bound 20: 24 is above it
        {"2/3/2024", 2024, 2, 3},     {"-12/25/2024", -2024, 12, 25}, {"12/25/-2024", -2024, 12, 25},
        {"02/31/2023", 2023, 2, 31},
    };
    for (const auto& c : cases) {
        DateEncoded d = ParseDate(c.text, f);
        EXPECT_EQ(d.encoded, DateEncoded(c.year, c.month, c.day).encoded) << c.text;
    }
    EXPECT_EQ(ParseDate("00/00/0000", f).encoded, 0);
    EXPECT_EQ(ParseDate("", f).encoded, 0);
    DateEncoded d(99);
    Convert_str_date_aa_aux(nullptr, &f, d);
    EXPECT_EQ(d.encoded, 0);
}

TEST(DateText, ShapeErrorCarriesFallbackPositionAndOwnPattern) {
    DTFormat f = Fmt(kMDY);
    DateEncoded d(DateEncoded(1999, 9, 9));
    Raised r = Catch([&] { Convert_str_date_aa_aux("12-25-2024", &f, d); });
    EXPECT_EQ(r.code, 0x62501u);
    EXPECT_EQ(r.p1, u"12-25-2024");
    EXPECT_EQ(r.p2, u"9");
    EXPECT_EQ(r.p3, u"MM/DD/YYYY");
    EXPECT_EQ(d.encoded, DateEncoded(1999, 9, 9).encoded) << "a shape error never changes the word";

    r = Catch([&] { Convert_str_date_aa_aux("123/1/2024", &f, d); });
    EXPECT_EQ(r.code, 0x62501u);
    EXPECT_EQ(r.p2, u"4");
}

TEST(DateText, RangeErrors) {
    DTFormat f = Fmt(kMDY);
    for (const char* text : {"13/01/2024", "00/01/2024", "01/32/2024", "01/00/2024", "12/25/5000000", "12/25/-4194305"}) {
        DateEncoded d(DateEncoded(1999, 9, 9));
        Raised r = Catch([&] { Convert_str_date_aa_aux(text, &f, d); });
        EXPECT_EQ(r.code, 0x62502u) << text;
        EXPECT_EQ(r.p1, std::u16string(text, text + std::char_traits<char>::length(text)));
        EXPECT_EQ(d.encoded, DateEncoded(1999, 9, 9).encoded) << text;
    }
    EXPECT_EQ(ParseDate("12/25/4194303", f).year(), 4194303);
    EXPECT_EQ(ParseDate("12/25/-4194304", f).year(), -4194304);
}

TEST(DateText, CenturyWidening) {
    DTFormat f = Fmt(kDMY, u'.');
    struct Case {
        const char* text;
        int year;
    } cases[] = {
        {"25.12.20", 2020}, {"25.12.21", 1921}, {"25.12.0020", 20}, {"25.12.00", 2000},
        {"25.12.99", 1999}, {"25.12.020", 2020}, {"25.12.5", 2005}, {"25.12.100", 100},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseDate(c.text, f).year(), c.year) << c.text;

    DTFormat off = f;
    off.mCenturyBound = 0;
    EXPECT_EQ(ParseDate("25.12.20", off).year(), 20);
    DTFormat custom = f;
    custom.mCenturyBound = 50;
    custom.mCentury1 = 1800;
    custom.mCentury2 = 2100;
    EXPECT_EQ(ParseDate("25.12.50", custom).year(), 2150);
    EXPECT_EQ(ParseDate("25.12.51", custom).year(), 1851);

    // Year first: the field runs to the first separator; a leading minus is not counted for dates.
    DTFormat ymd = Fmt(kYMD, u'-');
    EXPECT_EQ(ParseDate("14-12-25", ymd).year(), 2014);
    EXPECT_EQ(ParseDate("-14-12-25", ymd).year(), -14) << "negative years are not widened";
    EXPECT_EQ(ParseDate("0024-12-25", ymd).year(), 24);
    // Year in the middle.
    DTFormat myd = Fmt(kMYD, u'/');
    EXPECT_EQ(ParseDate("12/14/25", myd).encoded, DateEncoded(2014, 12, 25).encoded);
    DTFormat wide = f;
    wide.mCenturyBound = 30;
    EXPECT_EQ(ParseDate("25.12.24", wide).year(), 2024);
    EXPECT_EQ(ParseDate("12/2024/25", myd).encoded, DateEncoded(2024, 12, 25).encoded);
}

TEST(DateText, AllZeroDateWithShortYearStaysEmpty) {
    DTFormat f = Fmt(kMDY);
    EXPECT_EQ(ParseDate("00/00/00", f).encoded, 0);
    EXPECT_EQ(ParseDate("0/0/0", f).encoded, 0);
}

TEST(DateText, Utf16DateEntryPoints) {
    DTFormat f = Fmt(kMDY);
    const char16_t* text = u"12/25/14";
    DateEncoded d;
    Convert_str_date_uu_aux(text, nullptr, &f, d);
    EXPECT_EQ(d.encoded, DateEncoded(2014, 12, 25).encoded);
    // An explicit end limits the text: "12/25" is too short.
    Raised r = Catch([&] { Convert_str_date_uu_aux(text, text + 5, &f, d); });
    EXPECT_EQ(r.code, 0x62501u);
    EXPECT_EQ(r.p1, u"12/25");
    EXPECT_EQ(r.p2, u"3");
    d = DateEncoded(7);
    Convert_str_date_uu_aux(nullptr, nullptr, &f, d);
    EXPECT_EQ(d.encoded, 7) << "a null begin does nothing";
    // At most 11 units are read: what follows is not looked at.
    Convert_str_date_uu_aux(u"12/25/-2024XYZ", nullptr, &f, d);
    EXPECT_EQ(d.encoded, DateEncoded(-2024, 12, 25).encoded);
    // A unit outside 8 bits never passes for a digit or separator.
    r = Catch([&] { Convert_str_date_uu_aux(u"12/25/2\u4E8C24", nullptr, &f, d); });
    EXPECT_EQ(r.code, 0x62501u);
    EXPECT_EQ(r.p1, u"12/25/2\u4E8C24");
}

/**********************************************************************************************/
// Checking time and date-time parsers

TEST(TimeText, ParsesAndChecks) {
    DTFormat f = Fmt(kMDY);
    struct Case {
        const char* text;
        TimeEncoded time;
    } cases[] = {
        {"24:00:00:000", TimeEncoded(24, 0, 0, 0)}, {"12", TimeEncoded(12, 0, 0, 0)},
        {"12:30", TimeEncoded(12, 30, 0, 0)},       {"12:30:45.5", TimeEncoded(12, 30, 45, 5)},
        {"12:30:45.123", TimeEncoded(12, 30, 45, 123)}, {"1:2:3:4", TimeEncoded(1, 2, 3, 4)},
        {"", TimeEncoded(0)},                       {"00:00", TimeEncoded(0)},
    };
    for (const auto& c : cases) {
        TimeEncoded t(0xFFFFFFFF);
        Convert_str_time_aa_aux(c.text, &f, t);
        EXPECT_EQ(t.encoded, c.time.encoded) << c.text;
    }

    for (const char* text : {"25:00", "12:60", "12:00:60", "24:60:00"}) {
        TimeEncoded t(TimeEncoded(1, 1, 1, 1));
        Raised r = Catch([&] { Convert_str_time_aa_aux(text, &f, t); });
        EXPECT_EQ(r.code, 0x62504u) << text;
        EXPECT_EQ(t.encoded, TimeEncoded(1, 1, 1, 1).encoded);
    }

    TimeEncoded t(TimeEncoded(1, 1, 1, 1));
    Raised r = Catch([&] { Convert_str_time_aa_aux("12:30.5", &f, t); });
    EXPECT_EQ(r.code, 0x62503u);
    EXPECT_EQ(r.p1, u"12:30.5");
    EXPECT_EQ(r.p2, u"6");
    EXPECT_EQ(r.p3, u"hh:mm:ss:ms");
    EXPECT_EQ(t.encoded, TimeEncoded(1, 1, 1, 1).encoded);

    // No fallback for times: another separator fails.
    r = Catch([&] { Convert_str_time_aa_aux("12.30", &f, t); });
    EXPECT_EQ(r.code, 0x62503u);
    EXPECT_EQ(r.p2, u"3");

    // UTF-16: at most 12 units.
    Convert_str_time_uu_aux(u"12:30:45:123999", nullptr, &f, t);
    EXPECT_EQ(t.encoded, TimeEncoded(12, 30, 45, 123).encoded);
}

TEST(DateTimeText, ParsesWithFallbackAndChecks) {
    DTFormat dmy = Fmt(kDMY, u'.');
    DateTimeEncoded dt;
    Convert_str_datetime_aa_aux("2024-12-25 13:45:30.123", &dmy, dt);
    EXPECT_EQ(dt.encoded, DateTimeEncoded(DateEncoded(2024, 12, 25), TimeEncoded(13, 45, 30, 123)).encoded);
    Convert_str_datetime_aa_aux("25.12.14 8:05", &dmy, dt);
    EXPECT_EQ(dt.encoded, DateTimeEncoded(DateEncoded(2014, 12, 25), TimeEncoded(8, 5, 0, 0)).encoded);
    Convert_str_datetime_aa_aux("25.12.84 8:05", &dmy, dt);
    EXPECT_EQ(dt.date().year(), 1984);
    Convert_str_datetime_aa_aux("25.12.2024", &dmy, dt);
    EXPECT_EQ(dt.encoded, DateTimeEncoded(DateEncoded(2024, 12, 25), TimeEncoded(0)).encoded);
    Convert_str_datetime_aa_aux("", &dmy, dt);
    EXPECT_EQ(dt.encoded, 0);

    DateTimeEncoded keep(DateTimeEncoded(DateEncoded(1999, 1, 1), TimeEncoded(1, 0, 0, 0)));
    dt = keep;
    Raised r = Catch([&] { Convert_str_datetime_aa_aux(" 2024-12-25", &dmy, dt); });
    EXPECT_EQ(r.code, 0x62505u);
    EXPECT_EQ(r.p2, u"1");
    EXPECT_EQ(r.p3, u"DD.MM.YYYY hh:mm:ss:ms");
    EXPECT_EQ(dt.encoded, keep.encoded);

    for (const char* text : {"32.12.2024 10:00", "25.13.2024", "25.12.2024 25:00", "25.12.2024 10:00:00.1000x"}) {
        dt = keep;
        Raised e = Catch([&] { Convert_str_datetime_aa_aux(text, &dmy, dt); });
        EXPECT_TRUE(e.code == 0x62506u || e.code == 0x62505u) << text;
        EXPECT_EQ(dt.encoded, keep.encoded) << text;
    }
    dt = keep;
    r = Catch([&] { Convert_str_datetime_aa_aux("25.12.2024 24:60", &dmy, dt); });
    EXPECT_EQ(r.code, 0x62506u);
    EXPECT_EQ(r.p1, u"25.12.2024 24:60");
    // An all-zero date with a time is allowed.
    Convert_str_datetime_aa_aux("00.00.0000 10:00", &dmy, dt);
    EXPECT_EQ(dt.encoded, DateTimeEncoded(DateEncoded(0), TimeEncoded(10, 0, 0, 0)).encoded);
}

TEST(DateTimeText, Utf16EntryCutsTo24Units) {
    DTFormat mdy = Fmt(kMDY);
    const char16_t* text = u"12/25/-2024 13:45:30:123ZZZZZZ";  // 30 units
    DateTimeEncoded dt;
    Convert_str_datetime_uu_aux(text, nullptr, &mdy, dt);
    EXPECT_EQ(dt.encoded, DateTimeEncoded(DateEncoded(-2024, 12, 25), TimeEncoded(13, 45, 30, 123)).encoded);
    // The 8-bit entry takes the whole text and refuses it.
    Raised r = Catch([&] { Convert_str_datetime_aa_aux("12/25/-2024 13:45:30:123ZZZZZZ", &mdy, dt); });
    EXPECT_EQ(r.code, 0x62505u);
}

/**********************************************************************************************/
// Fast parsers

TEST(FastParsers, ReadNumbersWithoutChecks) {
    DTFormat mdy = Fmt(kMDY);
    DateEncoded d(5);
    EXPECT_EQ(Convert_str_date_aa_fast("", &mdy, d), 4);
    EXPECT_EQ(d.encoded, 0);
    d = DateEncoded(5);
    EXPECT_EQ(Convert_str_date_aa_fast(nullptr, &mdy, d), 4);
    EXPECT_EQ(d.encoded, 0);
    EXPECT_EQ(Convert_str_date_aa_fast("12/25/24", &mdy, d), 2);
    EXPECT_EQ(d.encoded, DateEncoded(24, 12, 25).encoded) << "no widening in the fast parser";
    EXPECT_EQ(Convert_str_date_aa_fast("12-25-2024", &mdy, d), 4) << "separators are not compared";
    EXPECT_EQ(d.encoded, DateEncoded(2024, 12, 25).encoded);
    Convert_str_date_aa_fast("-12/25/2024", &mdy, d);
    DateEncoded d2;
    Convert_str_date_aa_fast("12/25/-2024", &mdy, d2);
    EXPECT_EQ(d.encoded, d2.encoded);
    EXPECT_EQ(d.year(), -2024);
    Convert_str_date_aa_fast("13/45", &mdy, d);  // no range check; missing year stays 0
    EXPECT_EQ(d.month(), 13 & 0xF);
    EXPECT_EQ(d.year(), 0);

    DTFormat ymd = Fmt(kYMD, u'-');
    EXPECT_EQ(Convert_str_date_aa_fast("-24-12-25", &ymd, d), 2);
    DateTimeEncoded dt;
    EXPECT_EQ(Convert_str_datetime_aa_fast("-24-12-25 10:00", &ymd, dt), 3) << "date-times count the minus";
    EXPECT_EQ(Convert_str_datetime_aa_fast("2024-12-25 10:00:00.5", &ymd, dt), 4);
    EXPECT_EQ(dt.time().milliseconds(), 5);
    Convert_str_datetime_aa_fast("2024-12-25 10:00:00.05", &ymd, dt);
    EXPECT_EQ(dt.time().milliseconds(), 5);
    Convert_str_datetime_aa_fast("2024-12-25 10:00:00.500", &ymd, dt);
    EXPECT_EQ(dt.time().milliseconds(), 500);
    EXPECT_EQ(Convert_str_datetime_aa_fast("", &ymd, dt), 4);
    EXPECT_EQ(dt.encoded, 0);

    TimeEncoded t(9);
    Convert_str_time_aa_fast("7:8:9.10", &mdy, t);
    EXPECT_EQ(t.encoded, TimeEncoded(7, 8, 9, 10).encoded);
    Convert_str_time_uu_fast(u"7:8", nullptr, &mdy, t);
    EXPECT_EQ(t.encoded, TimeEncoded(7, 8, 0, 0).encoded);
    Convert_str_time_uu_fast(nullptr, nullptr, &mdy, t);
    EXPECT_EQ(t.encoded, 0u);
    const char16_t* u = u"01/02/2003junk";
    Convert_str_date_uu_fast(u, u + 10, &mdy, d);
    EXPECT_EQ(d.encoded, DateEncoded(2003, 1, 2).encoded);
    Convert_str_datetime_uu_fast(u"01/02/2003 04:05:06:007", nullptr, &mdy, dt);
    EXPECT_EQ(dt.encoded, DateTimeEncoded(DateEncoded(2003, 1, 2), TimeEncoded(4, 5, 6, 7)).encoded);
}

/**********************************************************************************************/
// Round trips: text -> word -> text in every format

TEST(RoundTrip, EveryDateFormatAndSeparator) {
    const DateEncoded dates[] = {DateEncoded(2024, 2, 29), DateEncoded(2000, 2, 29), DateEncoded(1900, 2, 28),
                                 DateEncoded(5, 1, 1),     DateEncoded(-44, 3, 15),  DateEncoded(9999, 12, 31),
                                 DateEncoded(2024, 12, 31), DateEncoded(1, 1, 1),    DateEncoded(1970, 1, 1)};
    for (char16_t sep : {u'/', u'-', u'.'}) {
        for (int order = 0; order < 6; ++order) {
            DTFormat f = Fmt(order, sep);
            for (DateEncoded d : dates) {
                std::string text = PrintDate(d, order, static_cast<char>(sep));
                DateEncoded back = ParseDate(text.c_str(), f);
                EXPECT_EQ(back.encoded, d.encoded) << text << " order " << order;
                EXPECT_EQ(PrintDate(back, order, static_cast<char>(sep)), text);
                // and through the UTF-16 entry
                std::u16string w(text.begin(), text.end());
                DateEncoded back16;
                Convert_str_date_uu_aux(w.c_str(), nullptr, &f, back16);
                EXPECT_EQ(back16.encoded, d.encoded) << text;
            }
        }
    }
}

TEST(RoundTrip, TwoDigitYearsWidenInEveryOrder) {
    for (int order = 0; order < 6; ++order) {
        DTFormat f = Fmt(order, u'/');
        std::string full = PrintDate(DateEncoded(2015, 6, 7), order, '/');
        std::string shortText;
        // Replace the four-digit year by its last two digits.
        size_t at = full.find("2015");
        shortText = full.substr(0, at) + "15" + full.substr(at + 4);
        EXPECT_EQ(ParseDate(shortText.c_str(), f).encoded, DateEncoded(2015, 6, 7).encoded) << shortText;
        shortText = full.substr(0, at) + "85" + full.substr(at + 4);
        EXPECT_EQ(ParseDate(shortText.c_str(), f).encoded, DateEncoded(1985, 6, 7).encoded) << shortText;
    }
}

TEST(RoundTrip, TimesAndDateTimes) {
    const TimeEncoded times[] = {TimeEncoded(0, 0, 0, 0), TimeEncoded(24, 0, 0, 0), TimeEncoded(23, 59, 59, 999),
                                 TimeEncoded(12, 0, 0, 1), TimeEncoded(0, 0, 0, 1)};
    DTFormat f = Fmt(kMDY);
    for (TimeEncoded t : times) {
        std::string text = PrintTime(t, ':');
        TimeEncoded back(0x12345);
        Convert_str_time_aa_aux(text.c_str(), &f, back);
        EXPECT_EQ(back.encoded, t.encoded) << text;
    }
    const DateEncoded dates[] = {DateEncoded(2024, 2, 29), DateEncoded(1900, 2, 28), DateEncoded(-1, 12, 31),
                                DateEncoded(2000, 1, 1)};
    for (char16_t sep : {u'/', u'-', u'.'}) {
        for (int order = 0; order < 6; ++order) {
            DTFormat g = Fmt(order, sep, sep == u'.' ? u':' : u'.');
            for (DateEncoded d : dates) {
                for (TimeEncoded t : times) {
                    DateTimeEncoded dt(d, t);
                    std::string text = PrintDateTime(dt, order, static_cast<char>(sep), static_cast<char>(g.mTimeSep));
                    DateTimeEncoded back;
                    Convert_str_datetime_aa_aux(text.c_str(), &g, back);
                    EXPECT_EQ(back.encoded, dt.encoded) << text;
                    std::u16string w(text.begin(), text.end());
                    DateTimeEncoded back16;
                    Convert_str_datetime_uu_aux(w.c_str(), nullptr, &g, back16);
                    EXPECT_EQ(back16.encoded, dt.encoded) << text;
                }
            }
        }
    }
}
