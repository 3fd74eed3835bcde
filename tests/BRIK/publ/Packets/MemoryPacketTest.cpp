#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Localization/I_Converter.h"
#include "Packets/MemoryPacket.h"
#include "Strings/String.h"

namespace brik {
namespace {

using Bytes = std::vector<u8>;

TEST(MemoryPacket, NumbersAreBigEndianOneItemEach) {
    MemoryPacketSnd out;
    out.BeginPacket(7, 79, 0x380);
    out.put_BoolParam(true);
    out.put_ByteParam(0xAB);
    out.put_ShortParam(-2);
    out.put_ULongParam(0x01020304);
    out.put_LLongParam(-1);
    out.put_FloatParam(1.0f);
    out.put_DoubleParam(-2.0);
    EXPECT_EQ(out.get_ItemCount(), 7);
    Bytes expected = {1, 0xAB, 0xFF, 0xFE, 1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                      0x3F, 0x80, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(out.get_Payload(), expected);
    MemoryPacketRcv in(out);
    EXPECT_EQ(in.get_ObjectID(), 7u);
    EXPECT_EQ(in.get_Command(), 79u);
    EXPECT_TRUE(in.get_BoolParam());
    EXPECT_EQ(in.get_ByteParam(), 0xAB);
    EXPECT_EQ(in.get_ShortParam(), -2);
    EXPECT_EQ(in.get_ULongParam(), 0x01020304u);
    EXPECT_EQ(in.get_LLongParam(), -1);
    EXPECT_EQ(in.get_FloatParam(), 1.0f);
    EXPECT_EQ(in.get_DoubleParam(), -2.0);
    EXPECT_EQ(in.get_Remaining(), 0u);
    EXPECT_THROW(in.get_ByteParam(), xConnectionError);
}

TEST(MemoryPacket, StringItems) {
    MemoryPacketSnd out;
    out.put_CharStrParam("abc");
    out.put_UCharStrParam(u"abc");
    out.put_StringParam(String(u"", 0));
    out.put_CharStrParam(nullptr);
    EXPECT_EQ(out.get_ItemCount(), 4);
    Bytes expected = {0, 0, 0, 3, 1, 'a', 'b', 'c', 0, 0, 0, 3, 0, 'a', 0, 'b', 0, 'c', 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(out.get_Payload(), expected);

    MemoryPacketRcv in(out);
    char narrow[8] = "zzzzzzz";
    in.get_CharStrParam(narrow);
    EXPECT_STREQ(narrow, "abc");
    char16_t wide[8];
    in.get_UCharStrParam(wide);
    EXPECT_EQ(std::u16string(wide), u"abc");
    String s(u"x", -1);
    in.SavePosition();
    in.get_StringParam(s);
    EXPECT_TRUE(s.isEmpty());
    in.RestorePosition();
    EXPECT_EQ(in.get_NewCharStrParam(), nullptr);
    in.get_SingleByteStringParam(s);
    EXPECT_EQ(in.get_Remaining(), 0u);
}

TEST(MemoryPacket, StringParamReadsBothKinds) {
    MemoryPacketSnd out;
    out.put_StringParam(String(u"h\u00E9llo", -1));
    out.put_CharStrParam("plain", 5);
    MemoryPacketRcv in(out);
    String a, b;
    in.get_StringParam(a);
    in.get_StringParam(b);
    EXPECT_EQ(std::u16string(a.c_str()), u"h\u00E9llo");
    EXPECT_EQ(std::u16string(b.c_str()), u"plain");
}

TEST(MemoryPacket, NewUnitsAreZeroTerminated) {
    MemoryPacketSnd out;
    out.put_UCharStrParam(u"xyz", 2);
    MemoryPacketRcv in(out);
    std::unique_ptr<char16_t[]> units(in.get_NewUCharStrParam());
    ASSERT_TRUE(units);
    EXPECT_EQ(units[0], u'x');
    EXPECT_EQ(units[1], u'y');
    EXPECT_EQ(units[2], 0);
}

TEST(MemoryPacket, ItemCountGuardCountsACompositeOnce) {
    MemoryPacketSnd out;
    out.put_ByteParam(1);
    {
        ItemCountGuard guard(&out);
        out.put_ULongParam(1);
        out.put_ULongParam(2);
        out.put_BinaryParam("xy", 2);
    }
    EXPECT_EQ(out.get_ItemCount(), 2);
}

TEST(MemoryPacket, AnnouncedLengthBeyondThePayloadIsBroken) {
    const u8 payload[] = {0x7F, 0xFF, 0xFF, 0xFF, 0};
    MemoryPacketRcv in(payload, sizeof payload);
    String s;
    EXPECT_THROW(in.get_StringParam(s), xConnectionError);
    MemoryPacketRcv again(payload, sizeof payload);
    char16_t buf[4];
    EXPECT_THROW(again.get_UCharStrParam(buf), xConnectionError);
}

}  // namespace
}  // namespace brik
