#include <gtest/gtest.h>

#include <vector>

#include "../ValueTestSupport.h"
#include "Packets/MemoryPacket.h"
#include "Values/Factories/ValueFactories.h"
#include "Values/Value_Numeric.h"
#include "Values/Value_enum.h"
#include "Values/Value_string.h"
#include "Values/Variant/Value_Variant.h"

namespace brik::test {
namespace {

class VariantTest : public RegisteredValues {};

smart_ptr<const I_Value> C(I_Value* v) { return smart_ptr<const I_Value>(v); }

TEST_F(VariantTest, HoldsLongSeven) {
    Value_Variant v;
    v.put_VariantValue(C(toValue_long(7)));
    EXPECT_EQ(v.get_VariantValueType(), 8u);
    ASSERT_EQ(v.get_Length(), 5u);
    EXPECT_EQ(static_cast<u8>(v.begin()[0]), 8);
    i32 stored;
    std::memcpy(&stored, v.begin() + 1, 4);
    EXPECT_EQ(stored, 7);
    smart_ptr<I_Value> a = v.get_VariantValue();
    smart_ptr<I_Value> b = v.get_VariantValue();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->get_Type(), kTypeLong);
    EXPECT_EQ(a->get_Long(), 7);
    EXPECT_FALSE(a->get_IsNullable());
}

TEST_F(VariantTest, UnsupportedKindsThrow) {
    Value_Variant v;
    smart_ptr<FakeEnumType> type(new FakeEnumType({u"red", u"green"}));
    smart_ptr<I_Value> e(internal::CreateValue_Enum(smart_ptr<I_Type_Enumerated>(type.get()), 0, false));
    ASSERT_EQ(e->get_Type(), kTypeEnum8);
    try {
        v.put_VariantValue(smart_ptr<const I_Value>(e.get()));
        FAIL() << "no throw";
    } catch (const xFeatureError& x) {
        EXPECT_EQ(x.get_ErrorCode(), 0x0A000u);
        EXPECT_EQ(U(x.get_Param(1)), u"Enum-type value as Variant");
    }
    EXPECT_EQ(v.get_VariantValueType(), 0u);
    smart_ptr<const I_Value> inner(new Value_Variant());
    EXPECT_THROW(v.put_VariantValue(inner), xFeatureError);
}

TEST_F(VariantTest, StoringNullEmptiesTheVariant) {
    Value_Variant_null v;
    EXPECT_TRUE(v.get_IsNull());
    v.put_VariantValue(C(toValue_long(3)));
    EXPECT_FALSE(v.get_IsNull());
    smart_ptr<I_Value> nullLong(internal::CreateValue(kTypeLong, 1));
    v.put_VariantValue(smart_ptr<const I_Value>(nullLong.get()));
    EXPECT_TRUE(v.get_IsNull());
    EXPECT_EQ(v.get_VariantValueType(), 0u);
    EXPECT_EQ(v.begin(), nullptr);
    EXPECT_FALSE(v.get_VariantValue());
}

TEST_F(VariantTest, PutIsNullLeavesNoStaleInnerValue) {
    Value_Variant_null v;
    v.put_VariantValue(C(toValue_long(3)));
    v.put_IsNull(true);
    EXPECT_TRUE(v.get_IsNull());
    EXPECT_EQ(v.get_VariantValueType(), 0u);
    EXPECT_FALSE(v.get_VariantValue());
    v.put_IsNull(false);
    EXPECT_FALSE(v.get_VariantValue());  // no old Long comes back
}

TEST_F(VariantTest, CompareRules) {
    Value_Variant a, b, c;
    a.put_VariantValue(C(toValue_long(1)));
    b.put_VariantValue(C(toValue_llong(1)));
    c.put_VariantValue(C(toValue_long(2)));
    EXPECT_NE(a.Compare(b), 0);
    EXPECT_EQ(a.Compare(b), -b.Compare(a));
    EXPECT_LT(a.Compare(c), 0);
    EXPECT_GT(c.Compare(a), 0);
    Value_Variant_null n;
    Value_Variant_null m;
    m.put_VariantValue(C(toValue_long(1)));
    EXPECT_EQ(n.Compare(m), -1);
    EXPECT_EQ(m.Compare(n), 1);
}

TEST_F(VariantTest, Variant2StringTypedLiteral) {
    Value_Variant_null v;
    EXPECT_EQ(U(Variant2String(&v)), u"NULL");
    v.put_VariantValue(C(toValue_long(5)));
    EXPECT_EQ(U(Variant2String(&v)), u"LONG'5'");
}

TEST_F(VariantTest, StringInnerAndWireRoundTrip) {
    Value_Variant_null v;
    v.put_VariantValue(C(toValue_string(String(u"héllo", -1))));
    EXPECT_EQ(v.get_VariantValueType(), kTypeString);
    smart_ptr<I_Value> inner = v.get_VariantValue();
    ASSERT_TRUE(inner);
    EXPECT_EQ(U(inner->get_String(-1)), u"héllo");

    MemoryPacketSnd out;
    v.To(&out);
    EXPECT_EQ(out.get_ItemCount(), 1);
    MemoryPacketRcv in(out);
    Value_Variant_null back;
    back.From(&in);
    EXPECT_EQ(back.Compare(v), 0);

    Value_Variant_null empty;
    MemoryPacketSnd out2;
    empty.To(&out2);
    MemoryPacketRcv in2(out2);
    back.From(&in2);
    EXPECT_TRUE(back.get_IsNull());
}

TEST_F(VariantTest, TextTravelsInThePeersEncoding) {
    FakeUtf8Converter utf8;
    Value_Variant_null v;
    v.put_VariantValue(C(toValue_string(String(u"h\u00e9", -1))));
    MemoryPacketSnd out(&utf8);
    v.To(&out);
    // bool, u32 type, u32 (k + 4), 4-byte little-endian k, then the UTF-8 bytes.
    const std::vector<u8>& p = out.get_Payload();
    ASSERT_GE(p.size(), 3u);
    std::vector<u8> tail(p.end() - 3, p.end());
    EXPECT_EQ(tail, (std::vector<u8>{'h', 0xC3, 0xA9}));

    // Read back (the test converter decodes ASCII only).
    Value_Variant_null ascii;
    ascii.put_VariantValue(C(toValue_string(String(u"hi", -1))));
    MemoryPacketSnd out2(&utf8);
    ascii.To(&out2);
    MemoryPacketRcv in(out2);
    in.put_Converter(&utf8);
    Value_Variant_null back;
    back.From(&in);
    EXPECT_EQ(back.Compare(ascii), 0);
    EXPECT_EQ(U(back.get_VariantValue()->get_String(-1)), u"hi");
}

TEST_F(VariantTest, AssignFromOtherKindsAndVariants) {
    Value_Variant_null v;
    Value_long seven(7);
    v.Assign(seven);
    EXPECT_EQ(v.get_VariantValueType(), kTypeLong);
    Value_Variant_null w;
    w.Assign(v);
    EXPECT_EQ(w.Compare(v), 0);
    ASSERT_TRUE(w.get_VariantValue());
    EXPECT_EQ(w.get_VariantValue()->get_Long(), 7);
    // The non-nullable variant takes the same paths.
    Value_Variant plain;
    plain.Assign(v);
    ASSERT_TRUE(plain.get_VariantValue());
    EXPECT_EQ(plain.get_VariantValue()->get_Long(), 7);
    plain.Assign(Value_long(9));
    EXPECT_EQ(plain.get_VariantValue()->get_Long(), 9);
    smart_ptr<I_Value> nullLong(internal::CreateValue(kTypeLong, 1));
    w.Assign(*nullLong);
    EXPECT_TRUE(w.get_IsNull());
    smart_ptr<I_Value> clone = v.Clone(false);
    EXPECT_TRUE(clone->get_IsNull());
}

TEST_F(VariantTest, TruncatedStoredFormIsRefused) {
    Value_Variant v;
    const u8 broken[] = {kTypeString, 50, 0};  // announces 50 bytes, holds none
    v.put_Data(broken, sizeof broken);
    EXPECT_THROW(v.get_VariantValue(), xValueError);
    const u8 shortLong[] = {kTypeLong, 7, 0};  // a Long needs 4 bytes
    v.put_Data(shortLong, sizeof shortLong);
    EXPECT_THROW(v.get_VariantValue(), xValueError);
}

}  // namespace
}  // namespace brik::test
