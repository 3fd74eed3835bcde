#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Packets/MemoryPacket.h"
#include "ValueTestSupport.h"
#include "Values/Value_Numeric.h"
#include "Values/Value_enum.h"
#include "Values/Value_string.h"

namespace brik::test {
namespace {

class StringValues : public RegisteredValues {};

std::u16string Repeat(char16_t c, std::size_t n) { return std::u16string(n, c); }

TEST_F(StringValues, LongTextIsCutToTheMaximum) {
    Value_string v(10, nullptr);
    v.put_String(u"abcdefghijklmno");
    EXPECT_EQ(U(v.get_String()), u"abcdefghij");
    EXPECT_EQ(v.get_MaxChars(), 10u);
    EXPECT_EQ(v.get_Allocated(), 22u);
    EXPECT_EQ(v.get_StorageSize(), 20u);
    EXPECT_EQ(v.get_Length(), 10u);
    EXPECT_EQ(v.get_ByteLength(), 20u);
    EXPECT_EQ(v.get_BinaryRepresentationByteLength(), 24u);
    v.put_String("xyz");
    EXPECT_EQ(U(v.get_String()), u"xyz");
    EXPECT_EQ(U(v.get_String(2)), u"xy");
    EXPECT_EQ(U(v.get_String(0)), u"");
}

TEST_F(StringValues, ValueWithoutRoomStaysEmpty) {
    Value_string v;
    EXPECT_EQ(v.get_MaxChars(), 4294967295u);
    v.put_String(u"abc");
    EXPECT_EQ(v.get_Length(), 0u);
    Value_long l;
    l.put_Long(5);
    v.Assign(l);
    EXPECT_EQ(v.get_Length(), 0u);
    v.put_Long(12);
    EXPECT_EQ(v.get_Length(), 0u);
}

TEST_F(StringValues, NumbersToText) {
    Value_string v(20, nullptr);
    v.put_Double(3.14159265);
    EXPECT_EQ(U(v.get_String()), u"3.14159");
    v.put_Double(1e20);
    EXPECT_EQ(U(v.get_String()), u"1E+20");
    Value_string four(4, nullptr);
    four.put_LLong(-1234567);
    EXPECT_EQ(U(four.get_String()), u"-123");
    Value_string two(2, nullptr);
    two.put_Boolean(true);
    EXPECT_EQ(U(two.get_String()), u"1");
    Value_string one(1, nullptr);
    one.put_Boolean(true);
    EXPECT_EQ(U(one.get_String()), u"");
    v.put_ULLong(18446744073709551615ull);
    EXPECT_EQ(U(v.get_String()), u"18446744073709551615");
    v.put_Short(-32768);
    EXPECT_EQ(U(v.get_String()), u"-32768");
}

TEST_F(StringValues, TextToNumbers) {
    Value_string v(20, nullptr);
    for (const char16_t* t : {u"TRUE", u"true", u"TrUe!"}) {
        v.put_String(t);
        EXPECT_EQ(v.get_Long(), 1);
        EXPECT_EQ(v.get_LLong(), 1);
        EXPECT_EQ(v.get_Double(), 1.0);
        EXPECT_EQ(v.get_Byte(), 0);
    }
    v.put_String(u"1abc");
    EXPECT_TRUE(v.get_Boolean());
    v.put_String(u"yes");
    EXPECT_FALSE(v.get_Boolean());
    v.put_String(u"70000");
    EXPECT_EQ(v.get_Short(), 4464);
    EXPECT_EQ(v.get_ULong(), 70000u);
    v.put_String(u" -2.5e1x");
    EXPECT_EQ(v.get_Double(), -25.0);
    EXPECT_EQ(v.get_Float(), -25.0f);
    v.put_String(u"");
    EXPECT_EQ(v.get_Long(), 0);
    EXPECT_FALSE(v.get_Boolean());
}

TEST_F(StringValues, IndexForm) {
    Value_string big(400, nullptr);
    big.put_String(Repeat(u'x', 300).c_str());
    EXPECT_EQ(big.get_ByteLengthForIndex(), 256u);
    unsigned char key[300];
    EXPECT_EQ(big.CopyToIndex(key, false), 256u);
    EXPECT_EQ(key[0], 255);
    Value_string ten(20, nullptr);
    ten.put_String(u"abcdefghij");
    EXPECT_EQ(ten.CopyToIndex(key, false), 21u);
    EXPECT_EQ(key[0], 20);
    Value_string_null back(20, nullptr);
    back.CopyFromIndex(key, false);
    EXPECT_FALSE(back.get_IsNull());
    EXPECT_EQ(U(back.get_String()), u"abcdefghij");
}

TEST_F(StringValues, BinaryCompareOrdersByLengthFirst) {
    Value_string b(5, nullptr, BinaryCompare);
    Value_string aa(5, nullptr, BinaryCompare);
    b.put_String(u"b");
    aa.put_String(u"aa");
    EXPECT_EQ(b.Compare(aa), -1);
    EXPECT_EQ(aa.Compare(b), 1);
    Value_string ab(5, nullptr, BinaryCompare);
    Value_string ac(5, nullptr, BinaryCompare);
    ab.put_String(u"ab");
    ac.put_String(u"ac");
    EXPECT_EQ(ab.Compare(ac), -1);
    // A natural value asked for a binary comparison does the same.
    Value_string natural(5, nullptr);
    natural.put_String(u"b");
    EXPECT_EQ(natural.Compare(aa, BinaryCompare), -1);
    EXPECT_EQ(natural.Compare(aa, static_cast<COMPARE_TYPE>(7)), 0);

    unsigned char kb[8], kaa[8];
    b.CopyToIndex(kb, false);
    aa.CopyToIndex(kaa, false);
    EXPECT_EQ(b.CompareIndexValues(kb, kaa, false), -1);
    EXPECT_EQ(b.CompareToIndexValue(&aa, kb, 0, false), 1);
    EXPECT_EQ(b.CompareToIndexValue(&aa, kaa, 1, false), 0);  // compared on the first character
}

TEST_F(StringValues, NaturalCompareUsesCollation) {
    Value_string a(10, nullptr);
    Value_string B(10, nullptr);
    a.put_String(u"apple");
    B.put_String(u"Banana");
    EXPECT_EQ(a.Compare(B), -1);  // collation, not code units
    EXPECT_EQ(a.Compare(B, BinaryCompare), -1);
    Value_string same(10, nullptr);
    same.put_String(u"apple");
    EXPECT_EQ(a.Compare(same), 0);
    unsigned char ka[16], kB[16];
    a.CopyToIndex(ka, false);
    B.CopyToIndex(kB, false);
    EXPECT_EQ(a.CompareIndexValues(ka, kB, false), -1);
    EXPECT_EQ(a.CompareToIndexValue(&B, ka, 0, false), 1);
}

TEST_F(StringValues, NullRules) {
    Value_string_null n(5, nullptr);
    Value_string_null m(5, nullptr);
    Value_string_null x(5, nullptr);
    x.put_String(u"");
    EXPECT_EQ(n.Compare(m), 0);
    EXPECT_EQ(n.Compare(x), -1);
    EXPECT_EQ(x.Compare(n), 1);
    x.put_String(static_cast<const char16_t*>(nullptr));
    EXPECT_TRUE(x.get_IsNull());
    Value_string plain(5, nullptr);
    plain.put_String(u"abc");
    plain.put_String(static_cast<const char16_t*>(nullptr));
    EXPECT_EQ(plain.get_Length(), 0u);
    EXPECT_FALSE(plain.get_IsNull());
}

TEST_F(StringValues, TextRoomFollowsTheContent) {
    Value_text_null t(smart_ptr<I_Localizable>{});
    EXPECT_TRUE(t.get_IsNull());
    EXPECT_EQ(t.get_Type(), 24u);
    t.put_String(Repeat(u'a', 1000).c_str());
    EXPECT_EQ(t.get_Allocated(), 2002u);
    EXPECT_EQ(t.get_Length(), 1000u);
    t.put_String(Repeat(u'b', 600).c_str());
    EXPECT_EQ(t.get_Allocated(), 2002u);
    EXPECT_EQ(t.get_Length(), 600u);
    t.put_String(u"0123456789");
    EXPECT_EQ(t.get_Allocated(), 22u);
    EXPECT_EQ(U(t.get_String()), u"0123456789");
    t.put_Double(2.5);
    EXPECT_EQ(U(t.get_String()), u"2.5");
    Value_string source(2000, nullptr);
    source.put_String(Repeat(u'c', 1500).c_str());
    t.Assign(source);
    EXPECT_EQ(t.get_Length(), 1500u);
}

TEST_F(StringValues, ConvertStrStrKeepsTheTextRoom) {
    Value_text_null t(smart_ptr<I_Localizable>{});
    Value_string source(300, nullptr);
    source.put_String(Repeat(u'z', 200).c_str());
    Convert_str_str(&source, &t);
    EXPECT_EQ(t.get_Length(), 128u);
}

TEST_F(StringValues, InitAndIncrement) {
    Value_string v(5, nullptr);
    v.Init();
    EXPECT_EQ(U(v.get_String()), u"aa");
    v.put_String(u"zz");
    v.Increment();
    EXPECT_EQ(U(v.get_String()), u"aa");
    v.put_String(u"ab");
    v.Increment();
    EXPECT_EQ(U(v.get_String()), u"bb");
}

TEST_F(StringValues, AssignNeverFails) {
    smart_ptr<FakeEnumType> type(new FakeEnumType({u"red"}));
    smart_ptr<I_Value> e(new Value_enum8(smart_ptr<I_Type_Enumerated>(type.get())));
    Value_string text(10, nullptr);
    text.put_String(u"purple");
    e->Assign(text);  // the type refuses the text: swallowed
    EXPECT_EQ(e->get_Long(), 0);
    Value_string_null target(10, nullptr);
    Value_long l;
    l.put_Long(-17);
    target.Assign(l);
    EXPECT_FALSE(target.get_IsNull());
    EXPECT_EQ(U(target.get_String()), u"-17");
    Value_long_null nothing;
    target.Assign(nothing);
    EXPECT_TRUE(target.get_IsNull());
}

TEST_F(StringValues, CloneKeepsSettings) {
    Value_string_null v(7, nullptr, BinaryCompare);
    v.put_String(u"abc");
    smart_ptr<I_Value> same = v.Clone(true);
    EXPECT_EQ(U(same->get_String()), u"abc");
    EXPECT_EQ(same->get_MaxChars(), 7u);
    EXPECT_EQ(same->get_CompareType(), BinaryCompare);
    smart_ptr<I_Value> empty = v.Clone(false);
    EXPECT_TRUE(empty->get_IsNull());
    EXPECT_EQ(empty->get_MaxChars(), 7u);
    Value_text_null t(smart_ptr<I_Localizable>{});
    t.put_String(Repeat(u'q', 500).c_str());
    smart_ptr<I_Value> tc = t.Clone(false);
    EXPECT_TRUE(tc->get_IsNull());
    EXPECT_EQ(tc->get_Allocated(), t.get_Allocated());
}

TEST_F(StringValues, ServerSideWriteSizesTheBufferForMultiByteText) {
    // 300 units of a three-byte character: 600 bytes of UTF-16, 900 bytes of UTF-8.
    Value_string v(400, nullptr);
    v.put_Localizable(nullptr);
    std::u16string text = Repeat(u'\u20AC', 300);
    v.put_String(text.c_str());
    FakeUtf8Converter utf8;
    MemoryPacketSnd out(&utf8);
    v.To(&out);
    EXPECT_EQ(out.get_ItemCount(), 1);
    MemoryPacketRcv in(out);
    u32 n = in.get_ULongParam();
    EXPECT_EQ(n, 900u);
    EXPECT_EQ(in.get_ByteParam(), 1);
    std::string bytes(n, 0);
    in.get_BinaryParam(bytes.data(), n);
    EXPECT_EQ(bytes.substr(0, 3), "\xE2\x82\xAC");
    EXPECT_EQ(bytes.substr(897, 3), "\xE2\x82\xAC");
    EXPECT_EQ(in.get_Remaining(), 0u);
    EXPECT_GE(utf8.lastCapacity, 900);

    // Reading it back on the server converts it to UTF-16 whole.
    Value_string ascii(10, nullptr);
    ascii.put_Localizable(nullptr);
    ascii.put_String(u"hello");
    MemoryPacketSnd out2(&utf8);
    ascii.To(&out2);
    MemoryPacketRcv in2(out2);
    Value_string back(2, nullptr);
    back.put_Localizable(nullptr);
    back.From(&in2);
    EXPECT_EQ(U(back.get_String()), u"hello");
}

TEST_F(StringValues, TextDoAssignFromUTF16HasRoomForEveryByte) {
    Value_string source(50, nullptr);
    std::u16string text = Repeat(u'\u00E9', 40);  // two bytes each in UTF-8
    source.put_String(text.c_str());
    Value_text_null target(smart_ptr<I_Localizable>{});
    FakeUtf8Converter utf8;
    target.DoAssignFromUTF16(&source, &utf8);
    EXPECT_EQ(target.get_ByteLength(), 80u);
    EXPECT_FALSE(target.get_IsNull());
}

TEST_F(StringValues, WireFormsRoundTripOnBothSides) {
    for (bool remote : {false, true}) {
        Value_string_null v(10, nullptr);
        v.put_IsRemote(remote);
        v.put_String(u"r\u00E9sum\u00E9");
        MemoryPacketSnd out;
        v.To(&out);
        EXPECT_EQ(out.get_ItemCount(), 1);
        MemoryPacketRcv in(out);
        Value_string_null back(3, nullptr);
        back.put_IsRemote(remote);
        back.From(&in);
        EXPECT_EQ(U(back.get_String()), u"r\u00E9sum\u00E9") << remote;
        EXPECT_EQ(in.get_Remaining(), 0u);
    }
    Value_string empty(3, nullptr);
    MemoryPacketSnd out;
    empty.To(&out);
    EXPECT_EQ(out.get_Payload(), (std::vector<u8>{0, 0, 0, 0}));
}

TEST_F(StringValues, OversizedWireTextIsRefused) {
    const u8 payload[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 'a'};
    MemoryPacketRcv in(payload, sizeof payload);
    Value_string v(3, nullptr);
    EXPECT_THROW(v.From(&in), xConnectionError);
    const u8 shortPayload[] = {0, 0, 0, 10, 0x00, 'a', 0};
    MemoryPacketRcv in2(shortPayload, sizeof shortPayload);
    EXPECT_THROW(v.From(&in2), xConnectionError);
}

TEST_F(StringValues, LocateEndAndConversionFlag) {
    Value_string v(8, nullptr);
    v.put_String(u"abcdef");
    v.put_ByteLength(2);
    EXPECT_EQ(U(v.get_String()), u"a");
    // put_ByteLength zeroed the rest of a String's room, so the end is found again at 'a'.
    v.LocateEnd();
    EXPECT_EQ(v.get_Length(), 1u);
    v.SetupConversionFlag();
    EXPECT_FALSE(v.get_ConversionFlag());  // the system storage encoding is UTF-16
    v.put_Localizable(nullptr);
    v.SetupConversionFlag();
    EXPECT_FALSE(v.get_ConversionFlag());
}

TEST_F(StringValues, BinaryImageGrowsTheRoom) {
    Value_string small(2, nullptr);
    const char image[] = {6, 0, 0, 0, 'x', 0, 'y', 0, 'z', 0};
    small.FromBinaryRepresentation(image);
    EXPECT_EQ(U(small.get_String()), u"xyz");
    EXPECT_EQ(small.get_MaxChars(), 3u);
    const char empty[] = {0, 0, 0, 0};
    small.FromBinaryRepresentation(empty);
    EXPECT_EQ(small.get_Length(), 0u);
}

}  // namespace
}  // namespace brik::test
