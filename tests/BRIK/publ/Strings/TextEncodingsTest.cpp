#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Strings/String.h"
#include "Strings/TextEncodings.h"

namespace brik {
namespace {

std::u16string Units(const String& s) { return std::u16string(s.c_str() ? s.c_str() : u"", static_cast<std::size_t>(s.length())); }

std::u16string XmlEncode(const std::u16string& in) {
    String out;
    AddXmlEncoding_(in.data(), in.data() + in.size(), out);
    return Units(out);
}

std::u16string XmlDecode(const std::u16string& in) {
    String out;
    RemoveXmlEncoding_(in.data(), in.data() + in.size(), out);
    return Units(out);
}

TEST(XmlEncoding, WideTable) {
    struct Case {
        std::u16string in, out;
    };
    const Case cases[] = {
        {u"a\t<b&\"", u"a&#x09;&lt;b&amp;&quot;"},
        {u"\u00e9\u20ac", u"\u00e9\u20ac"},
        {u"\u0085", u"&#x85;"},
        {u"it's", u"it's"},
        {u"\n\r\x7f>", u"&#x0A;&#x0D;&#x7F;&gt;"},
        {std::u16string(1, u'\0'), u"&#x00;"},
        {u"\U0001F600", u"\U0001F600"},
        {u"", u""},
    };
    for (const auto& c : cases) EXPECT_EQ(XmlEncode(c.in), c.out);
}

TEST(XmlEncoding, AppendsToExistingText) {
    String out(u"pre:");
    const char16_t in[] = u"<";
    AddXmlEncoding_(in, in + 1, out);
    EXPECT_TRUE(out == u"pre:&lt;");
}

TEST(XmlEncoding, NarrowWritesEveryHighByteNumerically) {
    const char utf8[] = "\xC3\xA9<a";
    String out;
    AddXmlEncoding_(utf8, utf8 + 4, out);
    EXPECT_TRUE(out == u"&#xC3;&#xA9;&lt;a");
}

TEST(XmlDecoding, Table) {
    struct Case {
        std::u16string in, out;
    };
    const Case cases[] = {
        {u"&lt;x&gt;&amp;&#x41;", u"<x>&A"},
        {u"&quot;", u"\""},
        {u"&apos;&#65;", u"&apos;&#65;"},
        {u"a&", u"a&"},
        {u"&#x0A;&#xe9;", u"\n\u00e9"},
        {u"&#xZZ;", u"&#xZZ;"},
        {u"&#x4", u"&#x4"},
        {u"&#x41", u"A"},
        {u"&amp", u"&"},
    };
    for (const auto& c : cases) EXPECT_EQ(XmlDecode(c.in), c.out) << std::string(c.in.begin(), c.in.end());
}

TEST(XmlDecoding, NarrowFormWidensBytes) {
    const char in[] = "&#xE9;&lt;\xE9";
    String out;
    RemoveXmlEncoding_(in, in + std::strlen(in), out);
    EXPECT_EQ(Units(out), std::u16string(u"\u00e9<\u00e9"));
}

TEST(XmlEncoding, RoundTripOfEveryBmpControlAndSpecial) {
    std::u16string all;
    for (char16_t u = 1; u < 0x100; ++u) all += u;
    EXPECT_EQ(XmlDecode(XmlEncode(all)), all);
}

TEST(XmlValidity, InvalidCharacters) {
    EXPECT_FALSE(ContainInvalidXMLChar(String(u"\t\n\rplain text \u00e9\uFFFD")));
    EXPECT_TRUE(ContainInvalidXMLChar(String(u"a\u0001")));
    EXPECT_TRUE(ContainInvalidXMLChar(String(u"\uFFFE")));
    EXPECT_TRUE(ContainInvalidXMLChar(String(u"\U0001F600")));
    EXPECT_FALSE(ContainInvalidXMLChar(String()));
}

TEST(QuoteEscaping, IntoCallerBuffer) {
    char out[32];
    EXPECT_EQ(EscapeStringA(out, "it's c:\\x", 0), 11u);
    EXPECT_STREQ(out, "it\\'s c:\\\\x");
    char16_t wout[32];
    EXPECT_EQ(EscapeStringU(wout, u"a'b", 0), 4u);
    EXPECT_EQ(std::u16string(wout), u"a\\'b");
}

TEST(QuoteEscaping, NewArrayForms) {
    std::unique_ptr<char[]> a(EscapeStringA("''", 0));
    EXPECT_STREQ(a.get(), "\\'\\'");
    std::unique_ptr<char16_t[]> w(EscapeStringU(u"\\", 1));
    EXPECT_EQ(std::u16string(w.get()), u"\\\\");
    EXPECT_EQ(EscapeStringA(nullptr, 3), nullptr);
    EXPECT_EQ(EscapeStringU(nullptr, 0), nullptr);
}

TEST(QuoteEscaping, ShortLengthDoesNotOverflow) {
    // A length below the text's real one must not cut the array short (ASan watches this).
    std::unique_ptr<char[]> a(EscapeStringA("''''''''", 1));
    EXPECT_STREQ(a.get(), "\\'\\'\\'\\'\\'\\'\\'\\'");
}

TEST(FileSignatures, Bytes) {
    struct Case {
        const u8* (*fn)(unsigned*);
        std::vector<u8> bytes;
    };
    const Case cases[] = {
        {Get_FileSignature_UTF_8, {0xEF, 0xBB, 0xBF}},
        {Get_FileSignature_UTF_16, {0xFF, 0xFE}},
        {Get_FileSignature_UTF_32, {0xFF, 0xFE, 0x00, 0x00}},
        {Get_FileSignature_UTF_SCCU, {0x0E, 0xFE, 0xFF}},
        {Get_FileSignature_UTF_BOCU_1, {0xFB, 0xEE, 0x28}},
        {Get_FileSignature_UTF_EBCDIC, {0xDD, 0x73, 0x66, 0x73}},
    };
    for (const auto& c : cases) {
        unsigned n = 0;
        const u8* p = c.fn(&n);
        ASSERT_EQ(n, c.bytes.size());
        EXPECT_EQ(std::vector<u8>(p, p + n), c.bytes);
    }
    unsigned n = 0;
    const u8* p = Get_FileSignature_UTF_7(&n);
    ASSERT_EQ(n, 4u);
    EXPECT_EQ(p[0], 0x2B);
    EXPECT_EQ(p[1], 0x2F);
    EXPECT_EQ(p[2], 0x76);
    EXPECT_TRUE(p[3] == 0x38 || p[3] == 0x39 || p[3] == 0x2B || p[3] == 0x2F);
}

TEST(Base64, Encoding) {
    EXPECT_TRUE(DataToBase64("abc", 3, false) == u"YWJj");
    EXPECT_TRUE(DataToBase64("ab", 2, false) == u"YWI=");
    EXPECT_TRUE(DataToBase64("a", 1, false) == u"YQ==");
    EXPECT_TRUE(DataToBase64("abc", 0, false).isEmpty());
    EXPECT_TRUE(DataToBase64(nullptr, 5, false).isEmpty());
    const char bytes[] = {'\0', '\xFF', '\x10'};
    EXPECT_EQ(DataToBase64AsStdString(bytes, 3, false), "AP8Q");
}

TEST(Base64, LineBreaks) {
    std::string data57(57, 'x'), data58(58, 'x');
    std::string one = DataToBase64AsStdString(data57.data(), 57, true);
    ASSERT_EQ(one.size(), 78u);
    EXPECT_EQ(one.substr(76), "\r\n");
    std::string two = DataToBase64AsStdString(data58.data(), 58, true);
    ASSERT_EQ(two.size(), 76u + 2 + 4);
    EXPECT_EQ(two.substr(76, 2), "\r\n");
    EXPECT_EQ(two.substr(80), "==");
    EXPECT_EQ(DataToBase64AsStdString(data58.data(), 58, false).find('\r'), std::string::npos);
    String wide = DataToBase64(data58.data(), 58, true);
    EXPECT_EQ(wide.length(), 82);
    EXPECT_EQ(wide.charAt(76), u'\r');
}

TEST(Base64, DecodingRoundTrip) {
    std::string data;
    for (int i = 0; i < 200; ++i) data += static_cast<char>(i * 7);
    for (unsigned len : {0u, 1u, 2u, 3u, 57u, 58u, 200u}) {
        String text = DataToBase64(data.data(), len, true);
        String back = DataFromBase64(text);
        ASSERT_EQ(back.length(), static_cast<i32>(len));
        for (unsigned i = 0; i < len; ++i) EXPECT_EQ(back.charAt(static_cast<i32>(i)), static_cast<unsigned char>(data[i]));
    }
}

TEST(Base64, DecodingRejectsGarbage) {
    for (const char16_t* bad : {u"YW*j", u"YQ==YQ==", u"Y", u"YQ==="}) {
        try {
            DataFromBase64(String(bad));
            ADD_FAILURE() << "accepted invalid Base64";
        } catch (const xValueError& e) {
            EXPECT_EQ(e.get_ErrorCode(), xValueError::kDefaultCode);
        }
    }
}

TEST(BinaryDigits, ToAndFrom) {
    unsigned char byte = 0xA5;
    char16_t out[8];
    unsigned len = 1;
    DataToBinString(&byte, out, len);
    EXPECT_EQ(len, 8u);
    EXPECT_EQ(std::u16string(out, 8), u"10100101");

    unsigned char back = 0;
    len = 8;
    DataFromBinString(u"10100101", &back, len);
    EXPECT_EQ(back, 0xA5);
    EXPECT_EQ(len, 1u);

    len = 16;
    std::unique_ptr<unsigned char[]> two(DataFromBinString(u"0000000111111110", len));
    EXPECT_EQ(len, 2u);
    EXPECT_EQ(two[0], 0x01);
    EXPECT_EQ(two[1], 0xFE);

    len = 8;
    std::unique_ptr<unsigned char[]> narrow(DataFromBinString("1000000x", len));
    EXPECT_EQ(narrow[0], 0x80);
}

TEST(BinaryDigits, EdgeCases) {
    unsigned len = 3;
    char16_t out[4] = {u'q', u'q', u'q', u'q'};
    DataToBinString(nullptr, out, len);
    EXPECT_EQ(len, 3u);
    EXPECT_EQ(out[0], u'q');

    len = 12;  // digits past the last whole byte are ignored
    std::unique_ptr<unsigned char[]> r(DataFromBinString(u"111111111111", len));
    EXPECT_EQ(len, 1u);
    EXPECT_EQ(r[0], 0xFF);

    len = 8;
    EXPECT_EQ(DataFromBinString(static_cast<const char16_t*>(nullptr), len), nullptr);
    EXPECT_EQ(len, 8u);

    unsigned char two[2] = {0x0F, 0xF0};
    String s = DataToBinString(two, 2);
    EXPECT_TRUE(s == u"0000111111110000");
}

}  // namespace
}  // namespace brik
