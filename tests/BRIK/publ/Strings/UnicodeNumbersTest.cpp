#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "Strings/UnicodeNumbers.h"

namespace brik {
namespace {

TEST(UnicodeNumbers, ReadInt32) {
    struct Case {
        const char16_t* text;
        i32 value;
    };
    const Case cases[] = {
        {u"  -42abc", -42}, {u"+17", 17}, {u"abc", 0}, {u"", 0}, {u"\t9", 9},
        {u"2147483647", 2147483647}, {u"-2147483648", std::numeric_limits<i32>::min()},
        {u"99999999999", std::numeric_limits<i32>::max()}, {u"-99999999999", std::numeric_limits<i32>::min()},
        // only 11 units are read
        {u"123456789012345", std::numeric_limits<i32>::max()}, {u"           7", 0}, {u"1\u00e92", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(u_utol(c.text), c.value) << std::u16string(c.text).size();
    EXPECT_EQ(u_utol(nullptr), 0);
}

TEST(UnicodeNumbers, ReadUnsigned32) {
    EXPECT_EQ(u_ustoul(u"12345678901"), 1234567890u);
    EXPECT_EQ(u_ustoul(u"4294967295"), 4294967295u);
    EXPECT_EQ(u_ustoul(u"9999999999"), 4294967295u);
    EXPECT_EQ(u_ustoul(u"-1"), 4294967295u);
    EXPECT_EQ(u_ustoul(u" 12x"), 12u);
    EXPECT_EQ(u_ustoul(nullptr), 0u);
}

TEST(UnicodeNumbers, Read64) {
    EXPECT_EQ(u_utoll(u"-9223372036854775808"), std::numeric_limits<i64>::min());
    EXPECT_EQ(u_utoll(u"9223372036854775807"), std::numeric_limits<i64>::max());
    EXPECT_EQ(u_utoll(u"99999999999999999999"), std::numeric_limits<i64>::max());
    EXPECT_EQ(u_utoll(u" 123456789012"), 123456789012LL);
    EXPECT_EQ(u_utoll(nullptr), 0);
    EXPECT_EQ(u_ustoull(u"18446744073709551615"), std::numeric_limits<u64>::max());
    EXPECT_EQ(u_ustoull(u"18446744073709551616"), std::numeric_limits<u64>::max());
    EXPECT_EQ(u_ustoull(u"42"), 42u);
    EXPECT_EQ(u_ustoull(u"x"), 0u);
    EXPECT_EQ(u_ustoull(nullptr), 0u);
}

TEST(UnicodeNumbers, ReadDoubleIgnoresProcessLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    // A locale with a decimal comma, when the machine has one; the reading must not change.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_DOUBLE_EQ(u_utof(u"  3.25e2xyz"), 325.0);
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_DOUBLE_EQ(u_utof(u"-0.5"), -0.5);
    EXPECT_EQ(u_utof(u"abc"), 0.0);
    EXPECT_EQ(u_utof(nullptr), 0.0);
}

TEST(UnicodeNumbers, WriteIntegers) {
    char16_t buf[48];
    char16_t* end = u_ltou(std::numeric_limits<i32>::min(), buf);
    EXPECT_EQ(end - buf, 11);
    EXPECT_EQ(*end, 0);
    EXPECT_EQ(std::u16string(buf), u"-2147483648");
    end = u_ultous(4294967295u, buf);
    EXPECT_EQ(std::u16string(buf), u"4294967295");
    EXPECT_EQ(end - buf, 10);
    end = u_lltou(std::numeric_limits<i64>::min(), buf);
    EXPECT_EQ(std::u16string(buf), u"-9223372036854775808");
    EXPECT_EQ(end - buf, 20);
    end = u_ulltous(std::numeric_limits<u64>::max(), buf);
    EXPECT_EQ(std::u16string(buf), u"18446744073709551615");
    u_ltou(0, buf);
    EXPECT_EQ(std::u16string(buf), u"0");
}

TEST(UnicodeNumbers, WriteDoubleAsPercentG) {
    struct Case {
        double value;
        const char16_t* text;
    };
    const Case cases[] = {
        {0.5, u"0.5"}, {1e20, u"1e+20"}, {123456.0, u"123456"}, {1234567.0, u"1.23457e+06"},
        {0.0001, u"0.0001"}, {0.00001, u"1e-05"}, {-2.5, u"-2.5"}, {0.0, u"0"},
    };
    char16_t buf[48];
    for (const auto& c : cases) {
        char16_t* end = u_ftos(c.value, buf);
        EXPECT_EQ(std::u16string(buf), c.text);
        EXPECT_EQ(*end, 0);
    }
}

TEST(UnicodeNumbers, RoundTrip) {
    char16_t buf[48];
    for (i32 v : {0, 1, -1, 1000000, std::numeric_limits<i32>::max(), std::numeric_limits<i32>::min()}) {
        u_ltou(v, buf);
        EXPECT_EQ(u_utol(buf), v);
    }
    for (i64 v : {std::numeric_limits<i64>::max(), std::numeric_limits<i64>::min(), i64(-5)}) {
        u_lltou(v, buf);
        EXPECT_EQ(u_utoll(buf), v);
    }
}

}  // namespace
}  // namespace brik
