#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "ValueTestSupport.h"
#include "Values/Value_Convert.h"
#include "Values/Value_Numeric.h"
#include "Values/Value_enum.h"
#include "Values/Value_string.h"

namespace brik::test {
namespace {

class Convert : public RegisteredValues {};

smart_ptr<I_Value> Text(const char16_t* text, int maxChars = 40) {
    smart_ptr<I_Value> v(new Value_string(maxChars, nullptr));
    v->put_String(text);
    return v;
}

TEST_F(Convert, IntegersNarrowToLowBytesAndWidenBySign) {
    Value_long l;
    l.put_Long(300);
    Value_byte b;
    EXPECT_TRUE(ConvertValue(&l, &b));
    EXPECT_EQ(b.get_Byte(), 44);
    Value_short s;
    s.put_Short(-1);
    Value_ushort us;
    EXPECT_TRUE(ConvertValue(&s, &us));
    EXPECT_EQ(us.get_UShort(), 65535);
    Value_llong ll;
    EXPECT_TRUE(ConvertValue(&s, &ll));
    EXPECT_EQ(ll.get_LLong(), -1);
    us.put_UShort(65535);
    EXPECT_TRUE(ConvertValue(&us, &s));
    EXPECT_EQ(s.get_Short(), -1);
    Value_ullong ull;
    EXPECT_TRUE(ConvertValue(&us, &ull));
    EXPECT_EQ(ull.get_ULLong(), 65535u);
    Value_bool boo;
    l.put_Long(256);
    EXPECT_TRUE(ConvertValue(&l, &boo));
    EXPECT_TRUE(boo.get_Boolean());
}

TEST_F(Convert, RealsTruncate) {
    using Value_double = Value_Numeric<kTypeDouble, vcReal, policyInPlace<type_traits<double>>>;
    using Value_float = Value_Numeric<kTypeFloat, vcReal, policyInPlace<type_traits<float>>>;
    Value_double d;
    Value_long l;
    d.put_Double(3.9);
    EXPECT_TRUE(ConvertValue(&d, &l));
    EXPECT_EQ(l.get_Long(), 3);
    d.put_Double(-3.9);
    EXPECT_TRUE(ConvertValue(&d, &l));
    EXPECT_EQ(l.get_Long(), -3);
    Value_float f;
    f.put_Double(1.5e19);
    Value_ullong u;
    EXPECT_TRUE(ConvertValue(&f, &u));
    EXPECT_NE(u.get_ULLong() & 0x8000000000000000ull, 0u);
    EXPECT_EQ(u.get_ULLong(), static_cast<u64>(static_cast<double>(f.get_Float())));
    Value_bool b;
    d.put_Double(std::nan(""));
    EXPECT_TRUE(ConvertValue(&d, &b));
    EXPECT_TRUE(b.get_Boolean());
}

TEST_F(Convert, NumbersToTextAreCutToTheTarget) {
    Value_long l;
    l.put_Long(123456);
    Value_string three(3, nullptr);
    EXPECT_TRUE(ConvertValue(&l, &three));
    EXPECT_EQ(U(three.get_String()), u"123");
    EXPECT_EQ(three.get_ByteLength(), 6u);
    Value_bool t;
    t.put_Boolean(true);
    Value_string one(1, nullptr);
    EXPECT_TRUE(ConvertValue(&t, &one));
    EXPECT_EQ(U(one.get_String()), u"");
    Value_string two(2, nullptr);
    EXPECT_TRUE(ConvertValue(&t, &two));
    EXPECT_EQ(U(two.get_String()), u"1");
    Value_short neg;
    neg.put_Short(-7);
    EXPECT_TRUE(ConvertValue(&neg, &two));
    EXPECT_EQ(U(two.get_String()), u"-7");
}

TEST_F(Convert, TextToNumbers) {
    struct Row {
        const char16_t* text;
        bool boolean;
        i32 asLong;
        u8 asByte;
    };
    const Row rows[] = {{u"true", true, 1, 0},   {u"True", true, 1, 0}, {u"TRUEX", true, 1, 0},
                        {u"1", true, 1, 1},      {u"yes", false, 0, 0}, {u" 300", false, 300, 44},
                        {u"-5abc", false, -5, 251}, {u"", false, 0, 0}};
    for (const Row& r : rows) {
        smart_ptr<I_Value> src = Text(r.text);
        Value_bool b;
        Value_long l;
        Value_byte by;
        EXPECT_TRUE(ConvertValue(src.get(), &b));
        EXPECT_TRUE(ConvertValue(src.get(), &l));
        EXPECT_TRUE(ConvertValue(src.get(), &by));
        SCOPED_TRACE(U(String(r.text, -1)).size());
        EXPECT_EQ(b.get_Boolean(), r.boolean);
        EXPECT_EQ(l.get_Long(), r.asLong);
        EXPECT_EQ(by.get_Byte(), r.asByte);
    }
    using Value_float = Value_Numeric<kTypeFloat, vcReal, policyInPlace<type_traits<float>>>;
    Value_float f;
    EXPECT_TRUE(ConvertValue(Text(u"TRUE").get(), &f));
    EXPECT_EQ(f.get_Float(), 1.0f);
    EXPECT_TRUE(ConvertValue(Text(u"2.5e2").get(), &f));
    EXPECT_EQ(f.get_Float(), 250.0f);
}

TEST_F(Convert, MissingPairsAreNotAnError) {
    // Money has no date conversion; BLOB, JSONB and codes beyond the table have none at all.
    EXPECT_EQ(get_Convertor(kTypeMoney, kTypeDate), nullptr);
    Value_llong any;
    Value_long target;
    EXPECT_FALSE(ConvertValue(kTypeMoney, kTypeDate, &any, &target));
    EXPECT_EQ(get_Convertor(kTypeBLOB, kTypeLong), nullptr);
    EXPECT_EQ(get_Convertor(kTypeLong, kTypeJSONB), nullptr);
    EXPECT_EQ(get_Convertor(44, kTypeLong), nullptr);
    EXPECT_EQ(get_Convertor(kTypeLong, 42), nullptr);
    EXPECT_FALSE(TypeConverter(kTypeSound, kTypeLong).IsGood());
    EXPECT_TRUE(TypeConverter(kTypeRecID, kTypeShort).IsGood());
    // Shared rows answer alike.
    EXPECT_EQ(get_Convertor(kTypeMedium, kTypeString), get_Convertor(kTypeLong, kTypeString));
    EXPECT_EQ(get_Convertor(kTypeText, kTypeLong), get_Convertor(kTypeVarChar, kTypeLong));
}

TEST_F(Convert, MoneyCellsUseTheTypedAccessors) {
    EXPECT_NE(get_Convertor(kTypeLong, kTypeMoney), nullptr);
    EXPECT_NE(get_Convertor(kTypeMoney, kTypeLDouble), nullptr);
    EXPECT_NE(get_Convertor(kTypeMoney, kTypeMoney), nullptr);
    EXPECT_EQ(get_Convertor(kTypeMoney, kTypeFixedBinary), nullptr);
    EXPECT_EQ(get_Convertor(kTypeDate, kTypeMoney), nullptr);
}

TEST_F(Convert, CreatingConversionMakesAValueOfTheTargetType) {
    Value_long l;
    l.put_Long(42);
    smart_ptr<I_Value> s = ConvertValue(l, kTypeString);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->get_Type(), 19u);
    EXPECT_EQ(s->get_MaxChars(), 11u);
    EXPECT_EQ(U(s->get_String()), u"42");
    Value_long_null nothing;
    smart_ptr<I_Value> n = ConvertValue(nothing, kTypeShort);
    ASSERT_TRUE(n);
    EXPECT_TRUE(n->get_IsNull());
    smart_ptr<I_Value> back = ConvertValue(*Text(u"-12"), kTypeLLong);
    EXPECT_EQ(back->get_LLong(), -12);
    EXPECT_FALSE(ConvertValue(l, kTypeSound));
}

TEST_F(Convert, EnumeratedValuesConvertByNumberAndByText) {
    smart_ptr<FakeEnumType> type(new FakeEnumType({u"red", u"green", u"blue"}));
    smart_ptr<I_Type_Enumerated> t(type.get());
    smart_ptr<I_Value> itemValue(new Value_enum8(t));
    I_Value& item = *itemValue;
    item.put_Long(2);
    Value_string s(10, nullptr);
    EXPECT_TRUE(ConvertValue(&item, &s));
    EXPECT_EQ(U(s.get_String()), u"2");
    smart_ptr<I_Value> fromText = ConvertValue(*Text(u"blue"), t);
    ASSERT_TRUE(fromText);
    EXPECT_EQ(fromText->get_Long(), 3);
    EXPECT_EQ(SmartCompare(smart_ptr<const I_Value>(&item), smart_ptr<const I_Value>(Text(u"green").get())), 0);
    EXPECT_EQ(SmartCompare(smart_ptr<const I_Value>(Text(u"blue").get()), smart_ptr<const I_Value>(&item)), 1);
}

TEST_F(Convert, SmartCompareConvertsToTheWiderKind) {
    smart_ptr<I_Value> s(new Value_short);
    s->put_Short(5);
    smart_ptr<I_Value> ll(new Value_llong);
    ll->put_LLong(5);
    EXPECT_EQ(SmartCompare(smart_ptr<const I_Value>(s), smart_ptr<const I_Value>(ll)), 0);
    ll->put_LLong(70000);
    EXPECT_EQ(SmartCompare(smart_ptr<const I_Value>(s), smart_ptr<const I_Value>(ll)), -1);
    EXPECT_EQ(SmartCompare(smart_ptr<const I_Value>(ll), smart_ptr<const I_Value>(s)), 1);
    EXPECT_EQ(s->get_RefsCount(), 1u);
}

TEST_F(Convert, LiteralForms) {
    struct Row {
        u16 mode;
        const char16_t* expected;
    };
    Value_long_null nothing;
    String out(u"", 0);
    Value2StringAlg(kTypeLong, &nothing, 0, out);
    EXPECT_EQ(U(out), u"NULL");
    out = String(u"", 0);
    Value2StringAlg(kTypeLong, &nothing, kLiteralJSON, out);
    EXPECT_EQ(U(out), u"null");

    smart_ptr<I_Value> quote = Text(u"It's\\");
    out = String(u"", 0);
    Value2StringAlg(kTypeString, quote.get(), 0, out);
    EXPECT_EQ(U(out), u"'It\\'s\\\\'");
    out = String(u"", 0);
    Value2StringAlg(kTypeString, Text(u"").get(), 0, out);
    EXPECT_EQ(U(out), u"''");
    out = String(u"", 0);
    Value2StringAlg(kTypeString, Text(u"a\"b").get(), kLiteralJSON | kLiteralTyped, out);
    EXPECT_EQ(U(out), u"\"a\\\"b\"");

    Value_long l;
    l.put_Long(42);
    const Row rows[] = {{0, u"42"}, {kLiteralTyped, u"LONG'42'"}, {kLiteralSQL, u"42"}, {kLiteralJSON | 1, u"42"}};
    for (const Row& r : rows) {
        out = String(u"", 0);
        Value2StringAlg(kTypeLong, &l, r.mode, out);
        EXPECT_EQ(U(out), r.expected) << r.mode;
    }
    Value_bool b;
    b.put_Boolean(true);
    out = String(u"x=", -1);
    Value2StringAlg(kTypeBoolean, &b, kLiteralSQL, out);
    EXPECT_EQ(U(out), u"x=BOOLEAN'true'");
    Value_objectptr p;
    p.put_ULong(9);
    out = String(u"", 0);
    Value2StringAlg(kTypeObjectPtr, &p, kLiteralSQL, out);
    EXPECT_EQ(U(out), u"ULONG'9'");
    out = String(u"", 0);
    Value2StringAlg(kTypeBLOB, &p, 0, out);
    EXPECT_EQ(U(out), u"nullptr");
    EXPECT_STREQ(GetInternalTypeCodeString(21), "FIXEDBINARY");
    EXPECT_EQ(GetInternalTypeCodeString(35), nullptr);
    EXPECT_EQ(GetInternalTypeCodeString(99), nullptr);
}

void MarkerConvertor(const I_Value*, I_Value* target) { target->put_Long(777); }

TEST_F(Convert, FamiliesFillTheirCellsForTheWholeSharedRow) {
    ASSERT_EQ(get_Convertor(kTypeJSON, kTypeVarBinary), nullptr);
    EXPECT_TRUE(internal::RegisterConvertor(kTypeVarChar, kTypeVarBinary, MarkerConvertor));
    EXPECT_EQ(get_Convertor(kTypeString, kTypeVarBinary), MarkerConvertor);
    EXPECT_EQ(get_Convertor(kTypeJSON, kTypeVarBinary), MarkerConvertor);
    EXPECT_TRUE(internal::RegisterConvertor(kTypeVarChar, kTypeVarBinary, nullptr));
    EXPECT_FALSE(internal::RegisterConvertor(kTypeBLOB, kTypeLong, MarkerConvertor));
    EXPECT_FALSE(internal::RegisterConvertor(kTypeLong, 50, MarkerConvertor));
}

// Registrations while other threads convert: every reader sees a whole cell (the old convertor or
// the new one) and the cells nobody touches keep converting. Run under ThreadSanitizer this also
// shows the reads are ordered against the writer.
TEST_F(Convert, CellsReadWhileAnotherThreadRegisters) {
    ValueConvertor longToText = get_Convertor(kTypeLong, kTypeString);
    ASSERT_NE(longToText, nullptr);
    ASSERT_EQ(get_Convertor(kTypeMoney, kTypeTime), nullptr);
    constexpr int kRounds = 2000;
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&, t] {
            Value_long l;
            for (int i = 0; i < kRounds; ++i) {
                ValueConvertor c = get_Convertor(kTypeMoney, kTypeTime);
                if (c != nullptr && c != MarkerConvertor) ++wrong;
                smart_ptr<I_Value> text = Text(u"", 12);
                l.put_Long(t * kRounds + i);
                if (!ConvertValue(&l, text.get()) || text->get_Long() != t * kRounds + i) ++wrong;
            }
        });
    }
    for (int i = 0; i < kRounds; ++i) {
        internal::RegisterConvertor(kTypeMoney, kTypeTime, i % 2 ? nullptr : MarkerConvertor);
        internal::RegisterConvertor(kTypeLong, kTypeString, longToText);
    }
    for (std::thread& r : readers) r.join();
    internal::RegisterConvertor(kTypeMoney, kTypeTime, nullptr);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(get_Convertor(kTypeMoney, kTypeTime), nullptr);
    EXPECT_EQ(get_Convertor(kTypeMedium, kTypeString), longToText);
}

}  // namespace
}  // namespace brik::test
