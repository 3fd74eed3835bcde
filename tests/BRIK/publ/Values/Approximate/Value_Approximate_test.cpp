#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Packets/MemoryPacket.h"
#include "Strings/String.h"
#include "Values/Approximate/Value_Approximate.h"
#include "Values/Value_Registry.h"

using namespace brik;

namespace {

std::u16string U(const String& s) { return std::u16string(s.c_str(), static_cast<size_t>(s.length())); }

template <class V>
smart_ptr<V> Make(V* v) {
    return smart_ptr<V>(v);
}

}  // namespace

TEST(ApproximateValues, DefaultsAndIdentity) {
    auto f = Make(new Value_float());
    auto d = Make(new Value_double());
    EXPECT_EQ(f->get_Precision(), 6);
    EXPECT_EQ(f->get_Scale(), 5);
    EXPECT_EQ(d->get_Precision(), 15);
    EXPECT_EQ(d->get_Scale(), 6);
    EXPECT_EQ(f->get_Type(), 12u);
    EXPECT_EQ(d->get_Type(), 13u);
    EXPECT_EQ(f->get_Category(), vcReal);
    EXPECT_EQ(U(f->get_TypeString()), u"Float");
    EXPECT_EQ(U(d->get_TypeString()), u"Double");
    EXPECT_EQ(f->get_MaxChars(), 20u);
    EXPECT_EQ(d->get_MaxChars(), 40u);
    EXPECT_EQ(f->get_ByteLength(), 4u);
    EXPECT_EQ(d->get_ByteLengthForIndex(), 8u);
    EXPECT_FALSE(d->get_IsNullable());
    auto* approx = static_cast<I_ValueApproximate*>(d->QueryInterface(iid::I_ValueApproximate));
    ASSERT_NE(approx, nullptr);
    approx->put_Scale(2);
    EXPECT_EQ(d->get_Scale(), 2);
    EXPECT_NE(d->QueryInterface(iid::I_Serializable), nullptr);
    u32 refs = d->get_RefsCount();
    approx->AddRef();
    EXPECT_EQ(d->get_RefsCount(), refs + 1);
    approx->Release();

    auto n = Make(new Value_double_null(10, 3));
    EXPECT_TRUE(n->get_IsNull());
    EXPECT_TRUE(n->get_IsNullable());
    EXPECT_EQ(n->get_Precision(), 10);
}

TEST(ApproximateValues, FixedPointText) {
    auto d = Make(new Value_double());
    d->put_Double(3.5);
    EXPECT_EQ(U(d->get_String()), u"       3.500000");  // 15 characters
    d->put_Precision(0);
    EXPECT_EQ(U(d->get_String()), u"3.500000");
    d->put_Scale(0);
    EXPECT_EQ(U(d->get_String()), u"4");
    EXPECT_EQ(d->get_Double(), 3.5) << "the number is never rounded to the text";

    auto f = Make(new Value_float());
    f->put_Double(3.5);
    EXPECT_EQ(U(f->get_String()), u"3.50000");
    f->put_Double(-2.25);
    f->put_Precision(9);
    EXPECT_EQ(U(f->get_String()), u" -2.25000");

    auto big = Make(new Value_double());
    big->put_Double(1e20);
    EXPECT_EQ(U(big->get_String()), u"100000000000000000000.000000");
    big->put_Double(1e40);
    std::u16string t = U(big->get_String());
    EXPECT_EQ(t.size(), 39u) << "cut to the 40-character buffer";
    EXPECT_EQ(t.substr(0, 5), u"10000");
    EXPECT_EQ(big->get_Length(), 39u);
}

TEST(ApproximateValues, TextBuffersAndCuts) {
    auto d = Make(new Value_double(0, 2));
    d->put_Double(12.345);
    EXPECT_EQ(U(d->get_String(3)), u"12.");
    EXPECT_TRUE(d->get_String(0).isEmpty());
    char16_t wide[10];
    EXPECT_EQ(d->get_String(wide, 4), wide + 4);
    EXPECT_EQ(std::u16string(wide), u"12.3");
    char narrow[10];
    EXPECT_EQ(d->get_String(narrow, 9), narrow + 5);
    EXPECT_STREQ(narrow, "12.35");
    EXPECT_EQ(d->get_String(narrow, 0), nullptr);
    EXPECT_EQ(d->get_String(static_cast<char*>(nullptr), 5), nullptr);

    auto n = Make(new Value_float_null());
    EXPECT_TRUE(n->get_String().isEmpty());
    narrow[0] = 'x';
    EXPECT_EQ(n->get_String(narrow, 3), narrow);
    EXPECT_EQ(narrow[0], 0);
}

TEST(ApproximateValues, ParsingText) {
    auto d = Make(new Value_double());
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"true", 1}, {"TrUeish", 1}, {"TRUE", 1}, {"1e3", 1000}, {"abc", 0}, {"  -2.5xyz", -2.5}, {"", 0}};
    for (const auto& c : cases) {
        d->put_Double(77);
        d->put_String(c.text);
        EXPECT_EQ(d->get_Double(), c.value) << c.text;
        d->put_Double(77);
        std::u16string w(c.text, c.text + std::strlen(c.text));
        d->put_String(w.c_str());
        EXPECT_EQ(d->get_Double(), c.value) << c.text;
    }
    d->put_Double(77);
    d->put_String(static_cast<const char*>(nullptr));
    EXPECT_EQ(d->get_Double(), 0.0);

    auto f = Make(new Value_float_null());
    f->put_String("0.1");
    EXPECT_FALSE(f->get_IsNull());
    EXPECT_EQ(f->get_Float(), 0.1f) << "rounded to single";
    auto n = Make(new Value_double_null());
    n->put_String(String(u"2.5"));
    EXPECT_FALSE(n->get_IsNull());
    EXPECT_EQ(n->get_Double(), 2.5);
}

TEST(ApproximateValues, TypedAccessors) {
    auto f = Make(new Value_float());
    f->put_LLong(16777217);
    EXPECT_EQ(f->get_LLong(), 16777216);
    auto d = Make(new Value_double());
    d->put_Double(3.9);
    EXPECT_EQ(d->get_Long(), 3);
    d->put_Double(-3.9);
    EXPECT_EQ(d->get_Long(), -3);
    EXPECT_EQ(d->get_LLong(), -3);
    d->put_Double(300.7);
    EXPECT_EQ(d->get_Byte(), 44);  // truncated to 32 bits, low byte kept
    d->put_ULLong(~0ull);
    EXPECT_EQ(d->get_Double(), 18446744073709551615.0);
    d->put_Double(9223372036854775808.0 * 1.5);
    EXPECT_EQ(d->get_ULLong() >> 63, 1u);
    d->put_Double(std::nan(""));
    EXPECT_TRUE(d->get_Boolean());
    d->put_Double(0.0);
    EXPECT_FALSE(d->get_Boolean());
    d->put_Boolean(true);
    EXPECT_EQ(d->get_Double(), 1.0);
    auto n = Make(new Value_double_null());
    n->put_Short(-4);
    EXPECT_FALSE(n->get_IsNull());
    EXPECT_EQ(n->get_Double(), -4.0);
    n->put_IsNull(true);
    EXPECT_EQ(n->get_Double(), 0.0);
}

TEST(ApproximateValues, CompareWithNaNAndNull) {
    auto nan = Make(new Value_double());
    nan->put_Double(std::nan(""));
    auto one = Make(new Value_double());
    one->put_Double(1.0);
    EXPECT_EQ(nan->Compare(*one), 1);
    EXPECT_EQ(one->Compare(*nan), 1);
    EXPECT_EQ(nan->Compare(*nan), 1) << "a NaN never compares equal";
    auto nul = Make(new Value_double_null());
    EXPECT_EQ(one->Compare(*nul), 1);
    EXPECT_EQ(nul->Compare(*one), -1);
    EXPECT_EQ(nul->Compare(*Make(new Value_double_null())), 0);
    auto two = Make(new Value_double());
    two->put_Double(2.0);
    EXPECT_EQ(one->Compare(*two), -1);
    EXPECT_EQ(two->Compare(*one), 1);

    u8 k1[8], k2[8];
    one->CopyToIndex(k1, true);
    two->CopyToIndex(k2, true);
    EXPECT_EQ(one->CompareIndexValues(k1, k2, true), -1);
    auto back = Make(new Value_double_null());
    back->CopyFromIndex(k2, true);
    EXPECT_FALSE(back->get_IsNull());
    EXPECT_EQ(back->get_Double(), 2.0);
}

TEST(ApproximateValues, CloneKeepsSettings) {
    auto n = Make(new Value_double_null(12, 3));
    n->put_Double(2.0);
    n->put_IsRemote(true);
    smart_ptr<I_Value> empty = n->Clone(false);
    EXPECT_TRUE(empty->get_IsNull());
    EXPECT_TRUE(empty->get_IsRemote());
    auto* a = static_cast<I_ValueApproximate*>(empty->QueryInterface(iid::I_ValueApproximate));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->get_Precision(), 12);
    EXPECT_EQ(a->get_Scale(), 3);
    smart_ptr<I_Value> full = n->Clone(true);
    EXPECT_FALSE(full->get_IsNull());
    EXPECT_EQ(full->get_Double(), 2.0);
    EXPECT_EQ(U(full->get_String()), u"       2.000");

    auto plain = Make(new Value_float(8, 1));
    plain->put_Double(1.25);
    smart_ptr<I_Value> pc = plain->Clone(false);
    EXPECT_FALSE(pc->get_IsNull());
    EXPECT_EQ(pc->get_Double(), 0.0);
    auto nullFromPlain = Make(new Value_float_null(*plain));
    EXPECT_FALSE(nullFromPlain->get_IsNull());
    EXPECT_EQ(nullFromPlain->get_Precision(), 8);
}

TEST(ApproximateValues, InitIncrementAndWire) {
    auto n = Make(new Value_float_null());
    n->Init();
    EXPECT_FALSE(n->get_IsNull());
    EXPECT_EQ(n->get_Float(), 1.0f);
    n->Increment();
    EXPECT_EQ(n->get_Float(), 2.0f);

    auto d = Make(new Value_double());
    d->put_Double(-0.5);
    MemoryPacketSnd out;
    n->To(&out);
    d->To(&out);
    ASSERT_EQ(out.get_Payload().size(), 12u);
    MemoryPacketRcv in(out);
    auto f2 = Make(new Value_float());
    auto d2 = Make(new Value_double());
    f2->From(&in);
    d2->From(&in);
    EXPECT_EQ(f2->get_Float(), 2.0f);
    EXPECT_EQ(d2->get_Double(), -0.5);
}

TEST(ApproximateValues, RegistryFactoriesReadSettings) {
    internal::RegisterStandardValues();
    u16 precision = 8, scale = 2;
    smart_ptr<I_Value> f(internal::CreateValue(kTypeFloat, 0, &precision, &scale));
    ASSERT_TRUE(f);
    auto* a = static_cast<I_ValueApproximate*>(f->QueryInterface(iid::I_ValueApproximate));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->get_Precision(), 8);
    EXPECT_EQ(a->get_Scale(), 2);
    smart_ptr<I_Value> d(internal::CreateValue(kTypeDouble, 1));
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->get_IsNull());
    a = static_cast<I_ValueApproximate*>(d->QueryInterface(iid::I_ValueApproximate));
    EXPECT_EQ(a->get_Precision(), 15);
    EXPECT_EQ(a->get_Scale(), 6);
    // A 32-bit size argument (what ConvertValue passes) is read through its low half.
    u32 wide = 12;
    smart_ptr<I_Value> w(CreateValueDouble(false, &wide, nullptr));
    EXPECT_EQ(static_cast<I_ValueApproximate*>(w->QueryInterface(iid::I_ValueApproximate))->get_Precision(), 12);
}

TEST(ApproximateValues, NumericBaseAloneUsesG) {
    auto raw = Make(new Value_Numeric_Float());
    raw->put_Double(3.5);
    EXPECT_EQ(U(raw->get_String()), u"3.5");
    EXPECT_EQ(raw->QueryInterface(iid::I_ValueApproximate), nullptr);
}
