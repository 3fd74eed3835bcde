#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Localization/I_Localizable.h"
#include "Packets/MemoryPacket.h"
#include "Strings/String.h"
#include "Values/Money/Value_money.h"
#include "Values/Value_Convert.h"
#include "Values/Value_Numeric.h"
#include "Values/Value_Registry.h"
#include "Values/Value_string.h"

using namespace brik;

namespace {

std::u16string U(const String& s) { return std::u16string(s.c_str(), static_cast<size_t>(s.length())); }

template <class V>
smart_ptr<V> Make(V* v) {
    return smart_ptr<V>(v);
}

i64 Count(const I_Value& v) {
    i64 c;
    std::memcpy(&c, v.begin(), 8);
    return c;
}

}  // namespace

TEST(MoneyValues, FixedAnswers) {
    auto m = Make(new Value_money());
    EXPECT_EQ(m->get_Type(), 37u);
    EXPECT_EQ(U(m->get_TypeString()), u"Money");
    EXPECT_EQ(m->get_Category(), vcMoney);
    EXPECT_EQ(m->get_MaxChars(), 21u);
    EXPECT_EQ(m->get_Allocated(), 8u);
    EXPECT_EQ(m->get_StorageSize(), 8u);
    EXPECT_EQ(m->get_ByteLengthForIndex(), 8u);
    EXPECT_EQ(m->get_CompareType(), BinaryCompare);
    m->put_CompareType(NatureCompare);
    EXPECT_EQ(m->get_CompareType(), BinaryCompare);
    EXPECT_FALSE(m->get_IsNullable());
    auto n = Make(new Value_money_null());
    EXPECT_TRUE(n->get_IsNullable());
    EXPECT_TRUE(n->get_IsNull());
    m->put_Double(12.5);
    EXPECT_EQ(m->get_Length(), 7u);  // "12.5000"
}

TEST(MoneyValues, DoublesRoundToTenThousandths) {
    auto m = Make(new Value_money());
    struct Case {
        double amount;
        i64 count;
        const char16_t* text;
    } cases[] = {
        {12.34567, 123457, u"12.3457"}, {-0.00005, -1, u"-0.0001"}, {0.00004, 0, u"0.0000"},
        {0.00005, 1, u"0.0001"},        {-12.34567, -123457, u"-12.3457"}, {1e6, 10000000000LL, u"1000000.0000"},
    };
    for (const auto& c : cases) {
        m->put_Double(c.amount);
        EXPECT_EQ(Count(*m), c.count) << c.amount;
        EXPECT_EQ(U(m->get_String()), c.text) << c.amount;
    }
    m->put_Float(2.5f);
    EXPECT_EQ(Count(*m), 25000);
    // Amounts beyond the count's range (and NaN) give the lowest count, never undefined behaviour.
    m->put_Double(1e300);
    EXPECT_EQ(Count(*m), INT64_MIN);
    m->put_Double(std::nan(""));
    EXPECT_EQ(Count(*m), INT64_MIN);
}

TEST(MoneyValues, IntegerSettersAndGetters) {
    auto m = Make(new Value_money());
    m->put_Long(5);
    EXPECT_EQ(Count(*m), 5);
    EXPECT_DOUBLE_EQ(m->get_Double(), 0.0005);
    m->put_Medium(5);
    EXPECT_EQ(Count(*m), 50000);
    EXPECT_EQ(m->get_Long(), 50000);
    EXPECT_EQ(m->get_LLong(), 5);
    m->put_Byte(200);
    EXPECT_EQ(Count(*m), 2000000);
    m->put_Short(-3);
    EXPECT_EQ(Count(*m), -30000);
    m->put_UShort(65535);
    EXPECT_EQ(Count(*m), 655350000);
    m->put_ULong(0xFFFFFFFFu);
    EXPECT_EQ(Count(*m), 0xFFFFFFFFLL) << "zero-extended, unscaled";
    m->put_Long(-1);
    EXPECT_EQ(Count(*m), -1) << "sign-extended, unscaled";
    m->put_LLong(7);
    EXPECT_EQ(Count(*m), 70000);
    m->put_LLong(INT64_MAX);
    EXPECT_EQ(Count(*m), static_cast<i64>(static_cast<u64>(INT64_MAX) * 10000u)) << "wraps";
    m->put_ULLong(3);
    EXPECT_EQ(Count(*m), 30000);

    m->put_Medium(0);
    m->put_Long(25000);
    EXPECT_EQ(m->get_LLong(), 3);  // 2.5 rounds away from zero
    EXPECT_EQ(m->get_Short(), 3);
    m->put_Long(-25000);
    EXPECT_EQ(m->get_LLong(), -3);
    EXPECT_EQ(m->get_Medium(), -3);
    m->put_Long(24999);
    EXPECT_EQ(m->get_Byte(), 2);
    EXPECT_EQ(m->get_ULLong(), 2u);
    EXPECT_FLOAT_EQ(m->get_Float(), 2.4999f);
    m->put_Boolean(true);
    EXPECT_EQ(Count(*m), 24999) << "put_Boolean does nothing";
    EXPECT_FALSE(m->get_Boolean());
}

TEST(MoneyValues, ParsingText) {
    auto m = Make(new Value_money());
    struct Case {
        const char* text;
        i64 count;
    } cases[] = {{"TRUE", 1}, {"true", 1}, {"TrUeX", 1}, {"abc", 0}, {"1e3", 10000000}, {"12.34567", 123457},
                 {" -1.5", -15000}, {"", 0}};
    for (const auto& c : cases) {
        m->put_Long(99);
        m->put_String(c.text);
        EXPECT_EQ(Count(*m), c.count) << c.text;
        m->put_Long(99);
        std::u16string w(c.text, c.text + std::strlen(c.text));
        m->put_String(w.c_str());
        EXPECT_EQ(Count(*m), c.count) << c.text;
    }
    m->put_Long(99);
    m->put_String(static_cast<const char*>(nullptr));
    EXPECT_EQ(Count(*m), 0);
    auto n = Make(new Value_money_null());
    n->put_String(String(u"3.25"));
    EXPECT_FALSE(n->get_IsNull());
    EXPECT_EQ(Count(*n), 32500);
}

TEST(MoneyValues, TextOut) {
    auto m = Make(new Value_money());
    m->put_Double(12.34567);
    char narrow[8];
    std::memset(narrow, '#', sizeof narrow);
    char* end = m->get_String(narrow, 3);
    EXPECT_EQ(end, narrow + 3);
    EXPECT_STREQ(narrow, "12.");
    char16_t wide[32];
    EXPECT_EQ(m->get_String(wide, 30), wide + 7);
    EXPECT_EQ(std::u16string(wide), u"12.3457");
    EXPECT_EQ(m->get_String(wide, 0), nullptr);
    EXPECT_EQ(m->get_String(static_cast<char*>(nullptr), 4), nullptr);
    EXPECT_EQ(U(m->get_String(2)), u"12");
    EXPECT_TRUE(m->get_String(0).isEmpty());
    // The longest counts: 20 characters at most.
    m->put_Double(std::nan(""));  // the lowest count: "-922337203685477.5808" has 21 characters
    EXPECT_EQ(Count(*m), INT64_MIN);
    EXPECT_EQ(U(m->get_String()), u"-922337203685477.580");
    // Counts beyond 2^53 print exactly (an amount read back through a double would not).
    const i64 big = 9007199254740993LL;
    std::memcpy(const_cast<char*>(m->begin()), &big, 8);
    EXPECT_EQ(U(m->get_String()), u"900719925474.0993");
    EXPECT_EQ(m->get_Length(), 17u);
    // Within the range a double holds exactly, the text is "%.4f" of the amount.
    for (i64 c : {0LL, 1LL, -1LL, 9999LL, 10000LL, -123456789LL, 4503599627370495LL, -4503599627370495LL}) {
        for (i64 step = 0; step < 50; ++step) {
            i64 count = c + step * 7919;
            std::memcpy(const_cast<char*>(m->begin()), &count, 8);
            char expected[40];
            std::snprintf(expected, sizeof expected, "%.4f", static_cast<double>(count) / 10000.0);
            std::string e(expected);
            if (e.size() > 20) e.resize(20);
            EXPECT_EQ(U(m->get_String()), std::u16string(e.begin(), e.end())) << count;
        }
    }
}

TEST(MoneyValues, NullClass) {
    auto n = Make(new Value_money_null());
    auto m = Make(new Value_money());
    m->put_Long(-1000000);
    EXPECT_EQ(n->Compare(*m), -1);
    EXPECT_EQ(m->Compare(*n), 1);
    EXPECT_EQ(n->Compare(*Make(new Value_money_null())), 0);
    EXPECT_TRUE(n->get_String().isEmpty());
    char16_t wide[4] = {u'x', u'x', u'x', 0};
    EXPECT_EQ(n->get_String(wide, 3), wide);
    EXPECT_EQ(wide[0], 0);
    n->put_Boolean(true);
    EXPECT_FALSE(n->get_IsNull());
    EXPECT_EQ(Count(*n), 0);
    n->put_Double(1.5);
    n->put_IsNull(true);
    EXPECT_TRUE(n->get_IsNull());
    EXPECT_EQ(Count(*n), 0);
    n->put_Medium(2);
    EXPECT_FALSE(n->get_IsNull());
    auto copy = Make(new Value_money_null(*n));
    EXPECT_FALSE(copy->get_IsNull());
    EXPECT_EQ(Count(*copy), 20000);
    auto fromPlain = Make(new Value_money_null(*m));
    EXPECT_FALSE(fromPlain->get_IsNull());
    EXPECT_EQ(Count(*fromPlain), -1000000);
}

TEST(MoneyValues, InitIncrementClone) {
    auto n = Make(new Value_money_null());
    n->Init();
    EXPECT_FALSE(n->get_IsNull());
    EXPECT_EQ(U(n->get_String()), u"0.0001");
    n->Increment();
    EXPECT_EQ(U(n->get_String()), u"0.0002");

    n->put_IsRemote(true);
    smart_ptr<I_Value> c = n->Clone(true);
    EXPECT_EQ(Count(*c), 2);
    EXPECT_TRUE(c->get_IsRemote());
    EXPECT_TRUE(c->get_IsNullable());
    smart_ptr<I_Value> e = n->Clone(false);
    EXPECT_TRUE(e->get_IsNull());
    auto m = Make(new Value_money());
    m->put_Long(9);
    smart_ptr<I_Value> mc = m->Clone(false);
    EXPECT_FALSE(mc->get_IsNull());
    EXPECT_EQ(Count(*mc), 0);
    EXPECT_FALSE(mc->get_IsNullable());
}

TEST(MoneyValues, KeysAndWireAreThe64BitCount) {
    auto a = Make(new Value_money());
    auto b = Make(new Value_money());
    a->put_Double(-1.0);
    b->put_Double(0.5);
    EXPECT_EQ(a->Compare(*b), -1);
    u8 ka[8], kb[8];
    a->CopyToIndex(ka, true);
    b->CopyToIndex(kb, true);
    EXPECT_EQ(a->CompareIndexValues(ka, kb, true), -1);
    MemoryPacketSnd out;
    b->To(&out);
    ASSERT_EQ(out.get_Payload().size(), 8u);
    EXPECT_EQ(out.get_Payload()[7], 5000 & 0xFF);
    MemoryPacketRcv in(out);
    auto c = Make(new Value_money());
    c->From(&in);
    EXPECT_EQ(Count(*c), 5000);
}

TEST(MoneyValues, RegistryAndMatrix) {
    internal::RegisterStandardValues();
    smart_ptr<I_Value> m(internal::CreateValue(kTypeMoney, 1));
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->get_IsNull());

    auto l = Make(new Value_long());
    l->put_Long(42);
    auto money = Make(new Value_money());
    EXPECT_TRUE(ConvertValue(l.get(), money.get()));
    EXPECT_EQ(U(money->get_String()), u"42.0000");
    money->put_Double(2.5);
    EXPECT_TRUE(ConvertValue(money.get(), l.get()));
    EXPECT_EQ(l->get_Long(), 3);
    auto d = Make(new Value_Numeric<kTypeDouble, vcReal, policyInPlace<type_traits<double>>>());
    d->put_Double(1.23456);
    EXPECT_TRUE(ConvertValue(d.get(), money.get()));
    EXPECT_EQ(Count(*money), 12346);
    smart_ptr<Value_string> s(new Value_string(30, nullptr));
    EXPECT_TRUE(ConvertValue(money.get(), s.get()));
    EXPECT_EQ(U(s->get_String()), u"1.2346");
    s->put_String(u"7.5");
    EXPECT_TRUE(ConvertValue(s.get(), money.get()));
    EXPECT_EQ(Count(*money), 75000);
    EXPECT_EQ(get_Convertor(kTypeMoney, kTypeDate), nullptr) << "money has no date conversions";
}
