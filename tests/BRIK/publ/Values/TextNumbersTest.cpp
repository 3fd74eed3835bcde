#include <gtest/gtest.h>

#include <cstddef>
#include <limits>

#include "Values/Value_TextNumbers.h"

namespace brik::test {
namespace {

using namespace brik::internal;
constexpr std::size_t kAll = std::size_t(-1);

TEST(TextNumbers, WideReadersStopAtTheGivenLength) {
    // No terminator after the counted units: the readers must not look past them.
    const char16_t digits[] = {u'1', u'2', u'3', u'4', u'5'};
    EXPECT_EQ(ParseLongW(digits, 3), 123);
    EXPECT_EQ(ParseULongW(digits, 2), 12u);
    EXPECT_EQ(ParseLLongW(digits, 4), 1234);
    EXPECT_EQ(ParseULLongW(digits, 1), 1u);
    EXPECT_DOUBLE_EQ(ParseDoubleW(digits, 5), 12345.0);
    EXPECT_EQ(ParseLongW(digits, 0), 0);
    EXPECT_EQ(ParseLongW(u"12\0" u"34", kAll), 12);
}

TEST(TextNumbers, WideReadersLookAtAFixedPrefix) {
    const char16_t* twelve = u"123456789012";
    EXPECT_EQ(ParseLongW(twelve), std::numeric_limits<i32>::max());  // 11 digits read
    EXPECT_EQ(ParseULongW(u"  42"), 42u);                            // blanks count
    EXPECT_EQ(ParseULongW(u"   12345678"), 1234567u);                // 10 units read
    EXPECT_EQ(ParseLLongW(u"-9223372036854775809"), std::numeric_limits<i64>::min());
    EXPECT_EQ(ParseULLongW(u"99999999999999999999"), std::numeric_limits<u64>::max());
    EXPECT_EQ(ParseULongW(u"-1"), 0xFFFFFFFFu);
    EXPECT_EQ(ParseULLongW(u"-1"), std::numeric_limits<u64>::max());
}

TEST(TextNumbers, WideReadersAgreeWithTheNarrowOnes) {
    // All within the shortest prefix (10 units), so the prefix rule does not come into it.
    const char* cases[] = {"0", "-17", "+8", " \t42x", "2147483648", "-214748364", "abc", "", "1.5e3", "-0.25"};
    for (const char* c : cases) {
        char16_t wide[32] = {};
        std::size_t n = 0;
        for (; c[n]; ++n) wide[n] = static_cast<char16_t>(c[n]);
        SCOPED_TRACE(c);
        EXPECT_EQ(ParseLongW(wide), ParseLong(c));
        EXPECT_EQ(ParseULongW(wide), ParseULong(c));
        EXPECT_EQ(ParseLLongW(wide), ParseLLong(c));
        EXPECT_DOUBLE_EQ(ParseDoubleW(wide), ParseDouble(c));
    }
}

TEST(TextNumbers, WideReadersHandleNullAndNonAsciiText) {
    EXPECT_EQ(ParseLongW(nullptr), 0);
    EXPECT_EQ(ParseULLongW(nullptr, 5), 0u);
    EXPECT_EQ(ParseDoubleW(nullptr), 0.0);
    EXPECT_EQ(ParseLongW(u"12\u00e93"), 12);  // a non-ASCII unit ends the number
    EXPECT_DOUBLE_EQ(ParseDoubleW(u"2.5\u20ac"), 2.5);
}

}  // namespace
}  // namespace brik::test
