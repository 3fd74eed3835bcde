#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Packets/MemoryPacket.h"
#include "ValueTestSupport.h"
#include "Values/Value_Numeric.h"

namespace brik::test {
namespace {

class Numeric : public RegisteredValues {};

TEST_F(Numeric, TypedGettersWidenBySignedness) {
    Value_short s;
    s.put_Short(-1);
    EXPECT_EQ(s.get_UShort(), 65535);
    EXPECT_EQ(s.get_Long(), -1);
    EXPECT_EQ(s.get_ULLong(), 0xFFFFFFFFFFFFFFFFull);
    Value_ulong u;
    u.put_ULong(4000000000u);
    EXPECT_EQ(u.get_LLong(), 4000000000ll);
    EXPECT_EQ(u.get_Long(), static_cast<i32>(4000000000u));
    Value_byte b;
    b.put_Long(300);
    EXPECT_EQ(b.get_Byte(), 44);
}

TEST_F(Numeric, RealsAreTruncatedTowardZero) {
    Value_long l;
    l.put_Double(3.9);
    EXPECT_EQ(l.get_Long(), 3);
    l.put_Double(-3.9);
    EXPECT_EQ(l.get_Long(), -3);
    Value_bool b;
    b.put_Double(0.0);
    EXPECT_FALSE(b.get_Boolean());
    b.put_Double(0.5);
    EXPECT_TRUE(b.get_Boolean());
    b.put_Double(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(b.get_Boolean());
    Value_ullong big;
    big.put_Double(1e19);
    EXPECT_EQ(big.get_ULLong(), 10000000000000000000ull);
    // Out of range and NaN store a defined number and never trap.
    Value_short s;
    s.put_Double(1e300);
    s.put_Double(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(s.get_Short(), 0);
}

TEST_F(Numeric, TextInFollowsEachKindsParser) {
    Value_short s;
    s.put_String("70000");
    EXPECT_EQ(s.get_Short(), 4464);
    Value_byte b;
    b.put_String("300");
    EXPECT_EQ(b.get_Byte(), 44);
    b.put_String("TRUE");
    EXPECT_EQ(b.get_Byte(), 0);
    s.put_String("true");
    EXPECT_EQ(s.get_Short(), 1);
    Value_bool boo;
    boo.put_String("1abc");
    EXPECT_TRUE(boo.get_Boolean());
    boo.put_String("yes");
    EXPECT_FALSE(boo.get_Boolean());
    boo.put_String(u"TrUe!");
    EXPECT_TRUE(boo.get_Boolean());
    Value_long l;
    l.put_String("  -42xyz");
    EXPECT_EQ(l.get_Long(), -42);
    l.put_String("99999999999");  // a 32-bit long saturates
    EXPECT_EQ(l.get_Long(), 2147483647);
    l.put_String(u"12345678901234");  // the first 11 units are read
    EXPECT_EQ(l.get_Long(), 2147483647);
    Value_ulong ul;
    ul.put_String("-1");
    EXPECT_EQ(ul.get_ULong(), 4294967295u);
    Value_llong ll;
    ll.put_String(u"-9000000000");
    EXPECT_EQ(ll.get_LLong(), -9000000000ll);
}

TEST_F(Numeric, UnsignedLongLongKeepsItsNumberOnNarrowTextWithoutDigits) {
    Value_ullong v;
    v.put_ULLong(5);
    v.put_String("abc", nullptr);
    EXPECT_EQ(v.get_ULLong(), 5u);
    v.put_String(u"abc", nullptr);
    EXPECT_EQ(v.get_ULLong(), 0u);
    v.put_String("18446744073709551615");
    EXPECT_EQ(v.get_ULLong(), 18446744073709551615ull);
}

TEST_F(Numeric, NullTextInPlainAndNullableValues) {
    Value_long plain;
    plain.put_Long(9);
    plain.put_String(static_cast<const char*>(nullptr));
    EXPECT_EQ(plain.get_Long(), 0);
    Value_long_null n;
    n.put_String(static_cast<const char*>(nullptr));
    EXPECT_FALSE(n.get_IsNull());
    EXPECT_EQ(n.get_Long(), 0);
    n.put_Long(7);
    n.put_String(static_cast<const char16_t*>(nullptr));
    EXPECT_EQ(n.get_Long(), 7);
}

TEST_F(Numeric, TextOutIntoBuffers) {
    Value_long l;
    l.put_Long(12345);
    char buf[16];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(l.get_String(buf, 3), buf + 3);
    EXPECT_STREQ(buf, "123");
    EXPECT_EQ(l.get_String(buf, 5), buf + 5);
    EXPECT_STREQ(buf, "12345");
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(l.get_String(buf, 0), buf);
    EXPECT_EQ(buf[0], 'x');
    EXPECT_EQ(l.get_String(static_cast<char*>(nullptr), 5), nullptr);
    char16_t wide[16];
    EXPECT_EQ(l.get_String(wide, 20), wide + 5);
    EXPECT_EQ(std::u16string(wide), u"12345");
    EXPECT_EQ(U(l.get_String(2)), u"12");
    EXPECT_EQ(U(l.get_String(0)), u"");
    EXPECT_EQ(U(l.get_String(-1)), u"12345");
}

TEST_F(Numeric, TextFormsOfExtremesAndReals) {
    Value_long l;
    l.put_Long(std::numeric_limits<i32>::min());
    EXPECT_EQ(U(l.get_String()), u"-2147483648");
    EXPECT_EQ(l.get_Length(), l.get_MaxChars());
    Value_llong ll;
    ll.put_LLong(std::numeric_limits<i64>::min());
    EXPECT_EQ(U(ll.get_String()), u"-9223372036854775808");
    Value_ullong ull;
    ull.put_ULLong(std::numeric_limits<u64>::max());
    EXPECT_EQ(U(ull.get_String()), u"18446744073709551615");
    Value_Numeric<kTypeDouble, vcReal, policyInPlace<type_traits<double>>> d;
    d.put_Double(1234567.0);
    EXPECT_EQ(U(d.get_String()), u"1.23457E+06");
    Value_bool b;
    b.put_Boolean(true);
    EXPECT_EQ(b.get_Length(), 1u);
    EXPECT_EQ(U(b.get_String()), u"1");
}

TEST_F(Numeric, NullableLifecycle) {
    Value_long_null v;
    EXPECT_TRUE(v.get_IsNull());
    EXPECT_EQ(U(v.get_String(-1)), u"");
    char buf[4] = "abc";
    EXPECT_EQ(v.get_String(buf, 3), buf);
    EXPECT_EQ(buf[0], 0);
    v.Increment();
    EXPECT_TRUE(v.get_IsNull());
    v.Init();
    EXPECT_FALSE(v.get_IsNull());
    EXPECT_EQ(v.get_Long(), 1);
    v.put_IsNull(true);
    EXPECT_EQ(v.get_Long(), 0);
    v.put_Short(3);
    EXPECT_FALSE(v.get_IsNull());
    Value_long_null copy(v);
    EXPECT_EQ(copy.get_Long(), 3);
}

TEST_F(Numeric, IncrementWrapsAround) {
    Value_byte b;
    b.put_Byte(255);
    b.Increment();
    EXPECT_EQ(b.get_Byte(), 0);
    Value_long l;
    l.put_Long(std::numeric_limits<i32>::max());
    l.Increment();
    EXPECT_EQ(l.get_Long(), std::numeric_limits<i32>::min());
    Value_bool t;
    t.Increment();
    EXPECT_TRUE(t.get_Boolean());
}

TEST_F(Numeric, CompareWithNullRules) {
    Value_long_null a;
    Value_long_null b;
    EXPECT_EQ(a.Compare(b), 0);
    Value_long five;
    five.put_Long(5);
    EXPECT_EQ(a.Compare(five), -1);
    EXPECT_EQ(five.Compare(a), 1);
    b.put_Long(-5);
    EXPECT_EQ(b.Compare(five), -1);
    EXPECT_EQ(five.Compare(b), 1);
    Value_ulong big;
    Value_ulong small;
    big.put_ULong(0x80000000u);
    small.put_ULong(1);
    EXPECT_EQ(big.Compare(small), 1);  // unsigned order
}

TEST_F(Numeric, NaNComparesAsGreater) {
    using Value_double = Value_Numeric<kTypeDouble, vcReal, policyInPlace<type_traits<double>>>;
    Value_double a;
    Value_double b;
    a.put_Double(std::numeric_limits<double>::quiet_NaN());
    b.put_Double(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(a.Compare(b), 1);
    EXPECT_EQ(b.Compare(a), 1);
}

TEST_F(Numeric, CloneKeepsOrClearsTheContent) {
    Value_long seven;
    seven.put_Long(7);
    smart_ptr<I_Value> same = seven.Clone(true);
    EXPECT_EQ(same->get_Long(), 7);
    EXPECT_EQ(same->get_RefsCount(), 1u);
    smart_ptr<I_Value> empty = seven.Clone(false);
    EXPECT_EQ(empty->get_Long(), 0);
    EXPECT_FALSE(empty->get_IsNull());
    Value_long_null n;
    n.put_Long(7);
    EXPECT_TRUE(n.Clone(false)->get_IsNull());
    EXPECT_EQ(n.Clone(true)->get_Long(), 7);
}

TEST_F(Numeric, IndexKeysAreLittleEndianMachineBytes) {
    Value_long one;
    one.put_Long(1);
    unsigned char key[8] = {};
    EXPECT_EQ(one.CopyToIndex(key, false), 4u);
    EXPECT_EQ(0, std::memcmp(key, "\x01\x00\x00\x00", 4));
    EXPECT_EQ(one.CopyToIndex(key, true), 4u);
    EXPECT_EQ(0, std::memcmp(key, "\x00\x00\x00\x01", 4));
    Value_long_null back;
    back.CopyFromIndex(key, true);
    EXPECT_FALSE(back.get_IsNull());
    EXPECT_EQ(back.get_Long(), 1);

    Value_short minus;
    minus.put_Short(-2);
    unsigned char k1[2], k2[2];
    minus.CopyToIndex(k1, false);
    Value_short plus;
    plus.put_Short(3);
    plus.CopyToIndex(k2, false);
    EXPECT_EQ(minus.CompareIndexValues(k1, k2, false), -1);
    EXPECT_EQ(minus.CompareToIndexValue(&plus, k1, 0, false), 1);
    EXPECT_EQ(minus.CompareOnlyValueTo(reinterpret_cast<const char*>(k2)), -1);
}

TEST_F(Numeric, SwapBytesForms) {
    Value_ushort v;
    v.put_UShort(0x1234);
    v.SwapBytes();
    EXPECT_EQ(v.get_UShort(), 0x3412);
    u16 x = 0xABCD;
    u16 y = 0;
    v.SwapBytes(&x, &y);
    EXPECT_EQ(y, 0xCDAB);
    v.SwapBytes(&y);
    EXPECT_EQ(y, 0xABCD);
    Value_byte b;
    u8 from = 7, to = 0;
    b.SwapBytes(&from, &to);
    EXPECT_EQ(to, 7);
}

TEST_F(Numeric, AssignConvertsAndTakesNull) {
    Value_long target;
    Value_short source;
    source.put_Short(-3);
    target.Assign(source);
    EXPECT_EQ(target.get_Long(), -3);
    Value_long_null nullableTarget;
    nullableTarget.Assign(source);
    EXPECT_FALSE(nullableTarget.get_IsNull());
    Value_short_null nullSource;
    nullableTarget.Assign(nullSource);
    EXPECT_TRUE(nullableTarget.get_IsNull());
}

TEST_F(Numeric, WireFormIsTheMachineTypeAndLeavesNullAlone) {
    Value_long_null sent;
    sent.put_Long(-2);
    MemoryPacketSnd out;
    sent.To(&out);
    EXPECT_EQ(out.get_Payload(), (std::vector<u8>{0xFF, 0xFF, 0xFF, 0xFE}));
    EXPECT_EQ(out.get_ItemCount(), 1);
    MemoryPacketRcv in(out);
    Value_long_null received;
    received.From(&in);
    EXPECT_TRUE(received.get_IsNull());
    EXPECT_EQ(received.get_Long(), -2);
}

TEST_F(Numeric, BooleanReadsAnyNonZeroByteAsTrue) {
    Value_bool_null b;
    const char two = 2;
    b.FromBinaryRepresentation(&two);
    EXPECT_FALSE(b.get_IsNull());
    EXPECT_TRUE(b.get_Boolean());
    EXPECT_EQ(U(b.get_String()), u"1");
    Value_bool c;
    c.CopyFromIndex(&two, false);
    EXPECT_TRUE(c.get_Boolean());
    Value_bool t;
    t.put_Boolean(true);
    EXPECT_EQ(t.CompareOnlyValueTo(&two), 0);
}

TEST_F(Numeric, CompareNeverReadsPastAShorterValue) {
    Value_llong big;
    big.put_LLong(5);
    Value_byte small;
    small.put_Byte(5);
    EXPECT_EQ(big.Compare(small), 0);
    EXPECT_EQ(big.CompareToIndexValue(&small, "\x05\0\0\0\0\0\0\0", 8, false), 0);
}

TEST_F(Numeric, NullableKeepsItsFlagOnPlainAssignmentOfANumber) {
    Value_long_null v;
    v = 12;
    EXPECT_TRUE(v.get_IsNull());
    EXPECT_EQ(static_cast<i32>(v), 12);
}

}  // namespace
}  // namespace brik::test
