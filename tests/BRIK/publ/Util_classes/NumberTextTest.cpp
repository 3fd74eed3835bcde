#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "Util_classes/NumberText.h"

using namespace brik;

namespace {
std::string Narrow(const char16_t* s) {
    std::string out;
    for (; *s; ++s) out += static_cast<char>(*s);
    return out;
}
}  // namespace

TEST(ToCharPtr, DecimalTextOfEachType) {
    EXPECT_STREQ(ToCharPtr(static_cast<i16>(-5)).c_str(), "-5");
    EXPECT_STREQ(ToCharPtr(std::numeric_limits<i16>::min()).c_str(), "-32768");
    EXPECT_STREQ(ToCharPtr(static_cast<u16>(65535)).c_str(), "65535");
    EXPECT_STREQ(ToCharPtr(std::numeric_limits<i32>::min()).c_str(), "-2147483648");
    EXPECT_STREQ(ToCharPtr(std::numeric_limits<u32>::max()).c_str(), "4294967295");
    EXPECT_STREQ(ToCharPtr(std::numeric_limits<i64>::min()).c_str(), "-9223372036854775808");
    EXPECT_STREQ(ToCharPtr(std::numeric_limits<u64>::max()).c_str(), "18446744073709551615");
    EXPECT_STREQ(ToCharPtr(static_cast<u64>(0)).c_str(), "0");
}

TEST(ToCharPtr, IsAValue) {
    ToCharPtr a(static_cast<i32>(12));
    ToCharPtr b(static_cast<i32>(-7));
    b = a;
    EXPECT_STREQ(b.c_str(), "12");
    EXPECT_NE(b.c_str(), a.c_str());
}

TEST(ToUCharPtr, DecimalTextOfEachType) {
    EXPECT_EQ(Narrow(ToUCharPtr(static_cast<i16>(-5)).c_str()), "-5");
    EXPECT_EQ(Narrow(ToUCharPtr(static_cast<u16>(7)).c_str()), "7");
    EXPECT_EQ(Narrow(ToUCharPtr(static_cast<i32>(-3)).c_str()), "-3");
    EXPECT_EQ(Narrow(ToUCharPtr(std::numeric_limits<u32>::max()).c_str()), "4294967295");
    EXPECT_EQ(Narrow(ToUCharPtr(std::numeric_limits<i64>::min()).c_str()), "-9223372036854775808");
    EXPECT_EQ(Narrow(ToUCharPtr(std::numeric_limits<u64>::max()).c_str()), "18446744073709551615");
}

TEST(WriteDecimal, CutsToNAndAnswersTheZero) {
    struct Case {
        i32 n;
        const char* expected;
    };
    for (Case c : {Case{20, "18446744073709551615"}, Case{5, "18446"}, Case{0, ""}, Case{-1, ""}}) {
        char buffer[32];
        std::memset(buffer, '#', sizeof buffer);
        char* end = WriteDecimal(std::numeric_limits<u64>::max(), buffer, c.n);
        EXPECT_STREQ(buffer, c.expected) << c.n;
        EXPECT_EQ(end, buffer + std::strlen(c.expected));
        EXPECT_EQ(*end, 0);
    }
    char buffer[32];
    WriteDecimal(static_cast<i32>(-42), buffer, 20);
    EXPECT_STREQ(buffer, "-42");
    WriteDecimal(static_cast<u32>(42), buffer, 20);
    EXPECT_STREQ(buffer, "42");
    char* end = WriteDecimal(static_cast<i64>(-1234567890123LL), buffer, 3);
    EXPECT_STREQ(buffer, "-12");
    EXPECT_EQ(end, buffer + 3);
}
