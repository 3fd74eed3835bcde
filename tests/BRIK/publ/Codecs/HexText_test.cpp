#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Codecs/HexText.h"
#include "Strings/String.h"

using namespace brik;

namespace {

std::u16string U(const String& s) { return std::u16string(s.c_str(), static_cast<size_t>(s.length())); }

std::vector<u8> FromHex(const char* text, u32 chars) {
    u32 length = chars;
    std::unique_ptr<u8[]> bytes(DataFromHexString(text, length));
    EXPECT_NE(bytes, nullptr);
    return std::vector<u8>(bytes.get(), bytes.get() + length);
}

std::vector<u8> FromHex(const char16_t* text, u32 chars) {
    u32 length = chars;
    std::unique_ptr<u8[]> bytes(DataFromHexString(text, length));
    EXPECT_NE(bytes, nullptr);
    return std::vector<u8>(bytes.get(), bytes.get() + length);
}

}  // namespace

TEST(HexText, ReadsPairsSkippingWhiteSpace) {
    struct Case {
        const char* text;
        std::vector<u8> bytes;
    } cases[] = {
        {"0A ff", {0x0A, 0x1F}},  // lower-case is hex only in the high place
        {"ABC", {0xAB}},          // a digit without partner is dropped
        {"00 0A FF", {0x00, 0x0A, 0xFF}},
        {"0\n A\tF F", {0x0A, 0xFF}},  // white space may split a pair
        {"", {}},
        {"   ", {}},
        {"7F80", {0x7F, 0x80}},
        {"7f", {0x9F}},  // 7 * 16 + ('f' - 55)
        {"a0", {0xA0}},  // lower case reads right in the high place
    };
    for (const auto& c : cases) {
        u32 n = static_cast<u32>(std::char_traits<char>::length(c.text));
        EXPECT_EQ(FromHex(c.text, n), c.bytes) << c.text;
    }
}

TEST(HexText, WideReaderMatchesNarrowReader) {
    EXPECT_EQ(FromHex(u"0A ff", 5), (std::vector<u8>{0x0A, 0x1F}));
    EXPECT_EQ(FromHex(u"ABC", 3), (std::vector<u8>{0xAB}));
    EXPECT_EQ(FromHex(u"DE\nAD BE\tEF", 11), (std::vector<u8>{0xDE, 0xAD, 0xBE, 0xEF}));
}

TEST(HexText, ReadsOnlyTheGivenCharacters) {
    // Only the first four characters count; the rest of the text is not looked at.
    EXPECT_EQ(FromHex("1234FFFF", 4), (std::vector<u8>{0x12, 0x34}));
}

TEST(HexText, NullTextLeavesLengthAlone) {
    u32 length = 17;
    EXPECT_EQ(DataFromHexString(static_cast<const char*>(nullptr), length), nullptr);
    EXPECT_EQ(length, 17u);
    EXPECT_EQ(DataFromHexString(static_cast<const char16_t*>(nullptr), length), nullptr);
    EXPECT_EQ(length, 17u);
}

TEST(HexText, SimpleFormSeparatesPairsWithSingleBlanks) {
    const u8 bytes[] = {0x00, 0x0A, 0xFF};
    String s = DataToHexString_Simple(bytes, 3);
    EXPECT_EQ(U(s), u"00 0A FF");
    EXPECT_EQ(s.length(), 8);
    EXPECT_TRUE(DataToHexString_Simple(bytes, 0).isEmpty());
}

TEST(HexText, DumpWithoutTextBreaksLinesEvery16Bytes) {
    u8 bytes[20];
    for (int i = 0; i < 20; ++i) bytes[i] = static_cast<u8>(i);
    const std::u16string line1 = u"00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n";
    const std::u16string line2 = u"10 11 12 13\n";
    EXPECT_EQ(U(DataToHexString(bytes, 20, false, 0)), line1 + line2);
    EXPECT_EQ(U(DataToHexString(bytes, 20, false, 1)), u"\t\t" + line1 + u"\t\t" + line2);
    // lines x tabs + 3 x count
    EXPECT_EQ(DataToHexString(bytes, 20, false, 3).length(), 2 * 4 + 3 * 20);
    EXPECT_EQ(U(DataToHexString(bytes, 16, false, 0)), line1);
    EXPECT_TRUE(DataToHexString(bytes, 0, true, 2).isEmpty());
}

TEST(HexText, DumpWithTextPadsTheHexColumn) {
    const u8 bytes[] = {'H', 'i', 0x00, 0x7F, ' ', '~'};
    std::u16string expected = u"48 69 00 7F 20 7E ";
    expected.append(3 * 10, u' ');
    expected += u"\tHi.. ~\n";
    EXPECT_EQ(U(DataToHexString(bytes, 6, true, 0)), expected);

    u8 many[17];
    for (int i = 0; i < 17; ++i) many[i] = static_cast<u8>('A' + i);
    String two = DataToHexString(many, 17, true, 1);
    // lines x (tabs + 50) + count
    EXPECT_EQ(two.length(), 2 * (2 + 50) + 17);
    std::u16string s = U(two);
    EXPECT_EQ(s.substr(0, 2), u"\t\t");
    EXPECT_EQ(s.substr(2 + 48, 18), u"\tABCDEFGHIJKLMNOP\n");
    EXPECT_EQ(s.substr(s.size() - 3), u"\tQ\n");
}
