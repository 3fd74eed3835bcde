#include <gtest/gtest.h>

#include <vector>

#include "Packets/MemoryPacket.h"
#include "ValueTestSupport.h"
#include "Values/Value_enum.h"
#include "Values/Value_Numeric.h"
#include "Values/Value_string.h"

namespace brik::test {
namespace {

class RoundTrip : public RegisteredValues {};

void ExpectSame(const I_Value& a, const I_Value& b, u32 code) {
    EXPECT_EQ(a.get_IsNull(), b.get_IsNull()) << code;
    EXPECT_EQ(a.Compare(b, BinaryCompare), 0) << code;
    EXPECT_EQ(U(a.get_String(-1)), U(b.get_String(-1))) << code;
}

void CheckForms(const I_Value& value, u32 code) {
    // Binary form: the memory image, read back into an empty value of the same kind.
    std::vector<char> image(value.get_BinaryRepresentationByteLength() + 8, '\x5A');
    value.ToBinaryRepresentation(image.data());
    smart_ptr<I_Value> fromImage = value.Clone(false);
    fromImage->FromBinaryRepresentation(image.data());
    ExpectSame(value, *fromImage, code);

    // Wire form: one item, read back into an empty value.
    I_Serializable* out = QueryInterfaceAs<I_Serializable>(&value, iid::I_Serializable);
    ASSERT_NE(out, nullptr) << code;
    MemoryPacketSnd snd;
    snd.put_ULongParam(0xCAFE);  // an item before the value
    out->To(&snd);
    snd.put_ULongParam(0xBEEF);  // and one after it
    EXPECT_EQ(snd.get_ItemCount(), 3) << code;
    MemoryPacketRcv rcv(snd);
    EXPECT_EQ(rcv.get_ULongParam(), 0xCAFEu);
    smart_ptr<I_Value> fromWire = value.Clone(false);
    fromWire->put_IsNull(false);
    QueryInterfaceAs<I_Serializable>(fromWire.get(), iid::I_Serializable)->From(&rcv);
    EXPECT_EQ(rcv.get_ULongParam(), 0xBEEFu) << code;
    EXPECT_EQ(rcv.get_Remaining(), 0u) << code;
    ExpectSame(value, *fromWire, code);
}

TEST_F(RoundTrip, EveryRegisteredTypeCode) {
    int checked = 0;
    for (u32 code = 0; code <= 41; ++code) {
        smart_ptr<I_Value> v(internal::CreateValue(code, 0, nullptr, nullptr, false));
        if (!v) continue;
        SCOPED_TRACE(code);
        v->Init();
        v->Increment();
        CheckForms(*v, code);
        ++checked;
    }
    EXPECT_GE(checked, 17);
}

TEST_F(RoundTrip, NumbersAtTheirLimits) {
    struct Row {
        u32 code;
        const char* text;
    };
    const Row rows[] = {{2, "1"},          {3, "255"},         {4, "-32768"},     {5, "65535"},
                        {6, "-2147483648"}, {7, "4294967295"}, {8, "2147483647"}, {9, "4000000000"},
                        {10, "-9223372036854775808"},           {11, "18446744073709551615"},
                        {28, "77"},        {29, "12345678901"}, {30, "3000000000"}, {23, "5"}};
    for (const Row& r : rows) {
        for (u16 flags : {u16(0), u16(1)}) {
            smart_ptr<I_Value> v(internal::CreateValue(r.code, flags, nullptr, nullptr, false));
            ASSERT_TRUE(v) << r.code;
            v->put_String(r.text);
            SCOPED_TRACE(r.text);
            EXPECT_FALSE(v->get_IsNull());
            std::string expected = r.text;
            EXPECT_EQ(U(v->get_String()), std::u16string(expected.begin(), expected.end()));
            CheckForms(*v, r.code);
        }
    }
}

TEST_F(RoundTrip, TextsAndEnumerations) {
    int twenty = 20;
    for (u32 code : {kTypeString, kTypeVarChar, kTypeText}) {
        smart_ptr<I_Value> v(internal::CreateValue(code, 1, &twenty, nullptr, false));
        v->put_String(u"caf\u00E9 \u20AC");
        CheckForms(*v, code);
        v->put_String(u"");
        CheckForms(*v, code);
    }
    smart_ptr<I_Type_Enumerated> small(new FakeEnumType({u"a", u"b", u"c"}, 255));
    smart_ptr<I_Type_Enumerated> large(new FakeEnumType({u"a", u"b", u"c"}, 65535));
    for (auto type : {small, large}) {
        smart_ptr<I_Value> e(internal::CreateValue_Enum(type, 1, false));
        e->put_String(u"c");
        CheckForms(*e, e->get_Type());
    }
}

}  // namespace
}  // namespace brik::test
