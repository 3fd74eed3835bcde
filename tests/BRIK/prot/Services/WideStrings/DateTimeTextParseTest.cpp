#include <gtest/gtest.h>

#include <string>

#include "Services/WideStrings/DateTimeTextParse.h"

namespace brik {
namespace {

DTFormat Format(i32 order, char16_t dateSeparator, u16 centuryBound) {
    DTFormat f;
    f.mDateFormat = order;
    f.mDateSep = dateSeparator;
    f.mTimeSep = u':';
    f.mCenturyBound = centuryBound;
    f.mCentury1 = 1900;
    f.mCentury2 = 2000;
    return f;
}

TEST(ParseDateText, SplitsByTheFormat) {
    struct Case {
        const char16_t* text;
        i32 order;
        char16_t separator;
        u16 bound;
        bool parsed;
        int year;
        u16 month, day;
    };
    const Case cases[] = {
        {u"31.12.1999", kDMY, u'.', 0, true, 1999, 12, 31},
        {u"12:30", kDMY, u'.', 0, true, 0, 0, 0},  // a time without date
        {u"12/31/1999", kMDY, u'/', 0, true, 1999, 12, 31},
        {u"1999-12-31", kYMD, u'-', 0, true, 1999, 12, 31},
        {u"31.12.1999 23:59:58", kDMY, u'.', 0, true, 1999, 12, 31},
        {u" 1. 2. 2003", kDMY, u'.', 0, true, 2003, 2, 1},
        // Two-digit years: above the bound the first base, else the second.
        {u"12/31/95", kMDY, u'/', 20, true, 1995, 12, 31},
        {u"1/2/5", kMDY, u'/', 20, true, 2005, 1, 2},
        {u"1/2/20", kMDY, u'/', 20, true, 2020, 1, 2},
        {u"1/2/21", kMDY, u'/', 20, true, 1921, 1, 2},
        {u"1/2/95", kMDY, u'/', 0, true, 95, 1, 2},
        // A leading hyphen-minus makes the year negative, and a negative year is never widened.
        {u"-15.3.44", kDMY, u'.', 20, true, -44, 3, 15},
        {u"-44/3/15", kYMD, u'/', 20, true, -44, 3, 15},
        // Read as far as the text goes; a year the text does not hold is not widened.
        {u"31.12", kDMY, u'.', 20, true, 0, 12, 31},
        {u"31..1999", kDMY, u'.', 0, true, 0, 0, 31},
        // The other three orders read every part in their order, or refuse the text.
        {u"12.1999.31", kMYD, u'.', 0, true, 1999, 12, 31},
        {u"31.1999.12", kDYM, u'.', 0, true, 1999, 12, 31},
        {u"1999.31.12", kYDM, u'.', 0, true, 1999, 12, 31},
        {u"-44.15.3", kYDM, u'.', 20, true, -44, 3, 15},
        {u"1.95.2", kDYM, u'.', 20, true, 1995, 2, 1},
        {u"12.1999", kMYD, u'.', 0, false, 0, 0, 0},
        {u"x.1999.31", kDYM, u'.', 0, false, 0, 0, 0},
        {u"1999.31.12", 9, u'.', 0, false, 0, 0, 0},
        // Overlong parts saturate: 65537 must not wrap to a valid day 1.
        {u"65537.1.2000", kDMY, u'.', 0, true, 2000, 1, 65535},
        {u"hello", kDMY, u'.', 0, false, 0, 0, 0},
        {u"", kDMY, u'.', 0, false, 0, 0, 0},
        {u"1:", kDMY, u'.', 0, false, 0, 0, 0},
        // Only the first 24 units count; a unit beyond 0x7F ends the text.
        {u"31.12.1999              trailing", kDMY, u'.', 0, true, 1999, 12, 31},
        {u"                        31.12.1999", kDMY, u'.', 0, false, 0, 0, 0},
        {u"\u0663\u0661.12.1999", kDMY, u'.', 0, false, 0, 0, 0},
        {u"31.12.1999\u00A0", kDMY, u'.', 0, true, 1999, 12, 31},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        int year = 7;
        u16 month = 7;
        u16 day = 7;
        EXPECT_EQ(ParseDateText(String(c.text), year, month, day, Format(c.order, c.separator, c.bound)), c.parsed)
            << "case " << i;
        EXPECT_EQ(year, c.year) << "case " << i;
        EXPECT_EQ(month, c.month) << "case " << i;
        EXPECT_EQ(day, c.day) << "case " << i;
    }
}

TEST(ParseTimeText, ReadsAfterTheSpaceOrTheWholeTime) {
    struct Case {
        const char16_t* text;
        bool parsed;
        u16 hour, minute, second, millisecond;
    };
    const Case cases[] = {
        {u"31.12.1999 12:30:15:250", true, 12, 30, 15, 250},
        {u"12:30", true, 12, 30, 0, 0},
        {u"23:59:58", true, 23, 59, 58, 0},
        {u"31.12.1999", true, 0, 0, 0, 0},  // a date without time
        {u"12.30.45", true, 0, 0, 0, 0},    // the date separator, not the time one
        {u"noon", false, 0, 0, 0, 0},
        {u"", false, 0, 0, 0, 0},
        {u"1999 x", true, 0, 0, 0, 0},        // after the space nothing reads
        {u"99999:1", true, 65535, 1, 0, 0},   // saturates
    };
    const DTFormat format = Format(kDMY, u'.', 0);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        u16 h = 7, m = 7, s = 7, ms = 7;
        EXPECT_EQ(ParseTimeText(String(c.text), h, m, s, ms, format), c.parsed) << "case " << i;
        EXPECT_EQ(h, c.hour) << "case " << i;
        EXPECT_EQ(m, c.minute) << "case " << i;
        EXPECT_EQ(s, c.second) << "case " << i;
        EXPECT_EQ(ms, c.millisecond) << "case " << i;
    }
}

}  // namespace
}  // namespace brik
