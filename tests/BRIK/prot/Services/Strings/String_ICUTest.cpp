#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Localization/Localization.h"
#include "Services/Strings/InitBackpointers.h"
#include "Services/Strings/String_ICU.h"
#include "Strings/String.h"
#include "Strings/TextHooks.h"

namespace brik {
namespace {

std::u16string U(const String& s) { return std::u16string(s.c_str() ? s.c_str() : u"", static_cast<std::size_t>(s.length())); }

TEST(StringICU, KernelFactoryIsInstalled) {
    ASSERT_NE(String::sFactory, nullptr);
    EXPECT_NE(String::sFactory->QueryInterface(iid::I_StringFactory), nullptr);
    EXPECT_EQ(String::sFactory->QueryInterface(iid::I_StringFactory),
              static_cast<I_StringFactory*>(String::sFactory));
    String s(u"x");
    EXPECT_NE(dynamic_cast<String_ICU*>(s.get_Object()), nullptr);
}

TEST(StringICU, InitBackpointersAgainInstallsTheSameFactory) {
    I_StringFactory* before = String::sFactory;
    InitBackpointers();
    EXPECT_EQ(String::sFactory, before);
    String::sFactory = nullptr;
    InitBackpointers();
    EXPECT_EQ(String::sFactory, before);
}

TEST(StringICU, DefaultStringHasNoBuffer) {
    String s;
    EXPECT_EQ(s.c_str(), nullptr);
    EXPECT_EQ(s.length(), 0);
    EXPECT_EQ(s.getCapacity(), 0);
    EXPECT_EQ(s.end(), nullptr);
    EXPECT_TRUE(s.isEmpty());
    EXPECT_FALSE(s.isSingleByte());
    String n(static_cast<const char16_t*>(nullptr), -1);
    EXPECT_EQ(n.c_str(), nullptr);
    String b(static_cast<const char*>(nullptr));
    EXPECT_EQ(b.c_str(), nullptr);
}

TEST(StringICU, Creations) {
    EXPECT_EQ(U(String(u"hello", 3)), u"hel");
    const char16_t* t = u"range";
    EXPECT_EQ(U(String(t + 1, t + 4)), u"ang");
    String filled(5, u'z', -1);
    EXPECT_EQ(U(filled), u"zzzzz");
    EXPECT_EQ(filled.getCapacity(), 6);
    String partly(5, 'y', 2);
    EXPECT_EQ(U(partly), u"yy");
    EXPECT_EQ(partly.getCapacity(), 6);
    // A byte is widened as a signed value.
    String high(2, '\xE9', 1);
    EXPECT_EQ(high.charAt(0), char16_t(0xFFE9));
    EXPECT_EQ(U(String("\xC3\xA9t\xC3\xA9")), u"\u00e9t\u00e9");
    EXPECT_EQ(U(String("\xE9t\xE9", -1, "ISO-8859-1")), u"\u00e9t\u00e9");
    EXPECT_EQ(U(String("abcdef", 3)), u"abc");
}

TEST(StringICU, Compare) {
    String empty1, empty2(u""), a(u"a"), b(u"b");
    EXPECT_EQ(empty1.compare(empty2), 0);
    EXPECT_EQ(empty1.compare(a), -1);
    EXPECT_EQ(a.compare(empty1), 1);
    EXPECT_LT(a.compare(b), 0);
    EXPECT_GT(b.compare(a), 0);
    EXPECT_EQ(a.compare(u"a", -1), 0);
    EXPECT_EQ(a.compare("a", -1), 0);
    EXPECT_LT(a.compare("b", -1), 0);
    // Code point order: a supplementary character sorts after U+FFxx.
    String supp(u"\U00010000"), ff(u"\uFF61");
    EXPECT_GT(supp.compare(ff), 0);
}

TEST(StringICU, CompareWithAbsentTextIsNotEqualToEverything) {
    String none;
    EXPECT_LT(none.compare(u"abc", -1), 0);
    EXPECT_FALSE(none == u"abc");
    EXPECT_TRUE(none == u"");
    String abc(u"abc");
    EXPECT_GT(abc.compare(static_cast<const char16_t*>(nullptr), -1), 0);
}

TEST(StringICU, CaseCompare) {
    String a(u"Stra\u00dfe");
    EXPECT_EQ(a.caseCompare(u"STRASSE", -1, 0), 0);
    EXPECT_EQ(a.caseCompare("stra\xC3\x9F" "e", -1, 0), 0);
    EXPECT_EQ(String().caseCompare(String(), 0), 0);
    EXPECT_EQ(String().caseCompare(String(u"x"), 0), -1);
    EXPECT_EQ(String(u"x").caseCompare(String(), 0), 1);
    EXPECT_LT(String(u"ABC").caseCompare(String(u"abd"), 0), 0);
}

TEST(StringICU, StartsAndEndsWithNeedStrictlyShorterText) {
    String abc(u"abc");
    EXPECT_FALSE(abc.startsWith(String(u"abc")));
    EXPECT_FALSE(abc.endsWith(String(u"abc")));
    EXPECT_TRUE(abc.startsWith(String(u"ab")));
    EXPECT_FALSE(abc.startsWith(String(u"bc")));
    EXPECT_TRUE(abc.endsWith(String(u"bc")));
    EXPECT_FALSE(abc.endsWith(String(u"abcd")));
    EXPECT_TRUE(abc.startsWith(String()));
    EXPECT_FALSE(String().startsWith(String()));
}

TEST(StringICU, GetAndReleaseBuffer) {
    String s;
    char16_t* p = s.getBuffer(4);
    p[0] = u'a';
    p[1] = u'b';
    p[2] = 0;
    s.releaseBuffer(-1);
    EXPECT_EQ(U(s), u"ab");
    EXPECT_EQ(s.getCapacity(), 5);
    p = s.getBuffer(3);  // large enough: text kept
    EXPECT_EQ(p[0], u'a');
    s.releaseBuffer(1);
    EXPECT_EQ(U(s), u"a");
    // Growing keeps the text too.
    p = s.getBuffer(100);
    EXPECT_EQ(s.length(), 1);
    EXPECT_EQ(p[0], u'a');
    EXPECT_EQ(s.getCapacity(), 101);
    p[1] = u'z';
    s.releaseBuffer(2);
    EXPECT_EQ(U(s), u"az");
    // A length past the room is cut to it.
    s.getBuffer(2);
    s.releaseBuffer(1000);
    EXPECT_EQ(s.length(), s.getCapacity() - 1);
}

TEST(StringICU, BufferOwnership) {
    String s(u"own");
    std::unique_ptr<char16_t[]> p(s.getBufferOwnership());
    EXPECT_EQ(std::u16string(p.get()), u"own");
    EXPECT_EQ(s.c_str(), nullptr);
    EXPECT_EQ(s.length(), 0);
    EXPECT_EQ(s.getCapacity(), 0);
    s += u"again";
    EXPECT_EQ(U(s), u"again");
}

TEST(StringICU, NarrowBuffers) {
    EXPECT_STREQ(String().getBufferA(nullptr), "");
    EXPECT_STREQ(String(u"").getBufferA(nullptr), "");
    String s(u"\u00e9a");
    EXPECT_STREQ(s.getBufferA(nullptr), "\xC3\xA9" "a");
    EXPECT_STREQ(s.getBufferA("ISO-8859-1"), "\xE9" "a");
    char* w = s.getBufferA(8);
    EXPECT_EQ(w[0], 0);
    std::strcpy(w, "n\xC3\xBC");
    EXPECT_EQ(s.releaseBufferA(-1), 3);
    EXPECT_EQ(U(s), u"n\u00fc");
    s.getBufferUtf8();
    std::unique_ptr<char[]> owned(s.getBufferOwnershipA());
    EXPECT_STREQ(owned.get(), "n\xC3\xBC");
    EXPECT_EQ(s.getBufferOwnershipA(), nullptr);
    String t(u"keep");
    EXPECT_EQ(t.releaseBufferA(-1), 0);  // no narrow buffer: empties
    EXPECT_TRUE(t.isEmpty());
}

TEST(StringICU, NumberTexts) {
    String s;
    EXPECT_EQ(U(s.setInt(-12)), u"-12");
    EXPECT_EQ(U(s.setUInt(4000000000u)), u"4000000000");
    EXPECT_EQ(U(s.setLLong(-9000000000LL)), u"-9000000000");
    EXPECT_EQ(U(s.setULLong(18446744073709551615ULL)), u"18446744073709551615");
    EXPECT_EQ(U(s.setIntAsHex(255)), u"0xFF");
    EXPECT_EQ(U(s.setIntAsHex(-1)), u"0xFFFFFFFF");
    EXPECT_EQ(U(s.setLLongAsHex(0x1234567890ABLL)), u"0x1234567890AB");
    EXPECT_EQ(U(s.setDouble(0.5)), u"0.5");
    s.addInt(3).addUInt(4).addLLong(-5).addULLong(6).addDouble(1e20);
    EXPECT_EQ(U(s), u"0.534-561e+20");
}

TEST(StringICU, Parsing) {
    EXPECT_EQ(String(u"  -42abc").parseInt(), -42);
    EXPECT_EQ(String(u"12345678901").parseUInt(), 1234567890u);
    EXPECT_EQ(String(u"-9000000000").parseLLong(), -9000000000LL);
    EXPECT_EQ(String(u"18446744073709551615").parseULLong(), 18446744073709551615ULL);
    EXPECT_DOUBLE_EQ(String(u"2.5e3").parseDouble(), 2500.0);
    EXPECT_EQ(String().parseInt(), 0);
    EXPECT_EQ(String(u"x1").parseUInt(), 0u);
}

TEST(StringICU, AppendGrowsWithSlack) {
    String s(u"a");
    EXPECT_EQ(s.getCapacity(), 2);  // exact fit
    s += u'b';                      // L = 2: room L + 1 + 16
    EXPECT_EQ(s.getCapacity(), 19);
    EXPECT_EQ(U(s), u"ab");
    for (int i = 0; i < 17; ++i) s += u'c';
    EXPECT_EQ(s.length(), 19);
    EXPECT_EQ(s.getCapacity(), 19 + 1 + 19 / 4);
    s.append("\xC3\xA9", -1).append(u"xyz", 2).append(static_cast<const char16_t*>(nullptr), 5);
    EXPECT_EQ(s.charAt(19), u'\u00e9');
    EXPECT_EQ(U(s.right(2)), u"xy");
}

TEST(StringICU, MidLeftRight) {
    String s(u"abc");
    EXPECT_TRUE(s.mid(3, 5).isEmpty());
    EXPECT_TRUE(s.mid(10, 1).isEmpty());
    EXPECT_EQ(U(s.mid(1, -1)), u"bc");
    EXPECT_EQ(U(s.mid(1, 100)), u"bc");
    EXPECT_EQ(U(s.mid(-2, 2)), u"ab");
    EXPECT_EQ(U(s.left(100)), u"abc");
    EXPECT_EQ(U(s.left(-1)), u"");
    EXPECT_EQ(U(s.right(1)), u"c");
    EXPECT_EQ(U(String().mid(0, 1)), u"");
}

TEST(StringICU, InsertRemoveReplace) {
    String s(u"hello");
    s.insert(0, String(u">"));
    s.insert(100, String(u"<"));
    EXPECT_EQ(U(s), u">hello<");
    s.remove(1, 2);
    EXPECT_EQ(U(s), u">llo<");
    s.remove(3, -1);
    EXPECT_EQ(U(s), u">ll");
    s.replace(1, 1, String(u"EE"));
    EXPECT_EQ(U(s), u">EEl");
    s.replace(-5, 1, String(u"<"));
    EXPECT_EQ(U(s), u"<EEl");
    s.remove(0, -1);
    EXPECT_TRUE(s.isEmpty());
    EXPECT_NE(s.c_str(), nullptr);
    String t(u"abc");
    const i32 cap = t.getCapacity();
    t.clear();
    EXPECT_EQ(t.length(), 0);
    EXPECT_EQ(t.getCapacity(), cap);
    EXPECT_EQ(t.c_str()[0], 0);
}

TEST(StringICU, ReverseKeepsSupplementaryCharacters) {
    String s(u"\U0001F600x");
    s.reverse();
    EXPECT_EQ(U(s), u"x\U0001F600");
    String t(u"ab\U0001F600c\U00010437");
    t.reverse();
    EXPECT_EQ(U(t), u"\U00010437c\U0001F600ba");
}

TEST(StringICU, Truncate) {
    String s(u"abcdef");
    EXPECT_TRUE(s.truncate(2));
    EXPECT_EQ(U(s), u"ab");
    EXPECT_FALSE(s.truncate(2));
    EXPECT_FALSE(s.truncate(5));
    EXPECT_TRUE(s.truncate(-3));
    EXPECT_EQ(U(s), u"");
}

TEST(StringICU, Trim) {
    String spaces(u" \t \t ");
    spaces.trim();
    EXPECT_TRUE(spaces.isEmpty());
    String s(u"\u2003 x y\n\u3000");
    s.trim();
    EXPECT_EQ(U(s), u"x y");
    String nbsp(u"\u00a0x");  // no-break space is not white space for ICU
    nbsp.trim();
    EXPECT_EQ(U(nbsp), u"\u00a0x");
}

TEST(StringICU, CaseMapping) {
    String street(u"stra\u00dfe");
    street.toUpper();
    EXPECT_EQ(U(street), u"STRASSE");
    EXPECT_EQ(street.length(), 7);
    street.toLower();
    EXPECT_EQ(U(street), u"strasse");
    String i(u"i");
    i.toUpper();  // default locale en_US: no dotted capital I
    EXPECT_EQ(U(i), u"I");
    String none;
    none.toUpper();
    EXPECT_EQ(none.c_str(), nullptr);
}

TEST(StringICU, Searching) {
    String s(u"abcabc");
    EXPECT_EQ(s.find(u"bc", 0), 1);
    EXPECT_EQ(s.find(u"bc", 2), 4);
    EXPECT_EQ(s.find(u"bc", -5), 1);
    EXPECT_EQ(s.find(u"bc", 100), -1);
    EXPECT_EQ(s.find(u"", 0), -1);
    EXPECT_EQ(s.find(static_cast<const char16_t*>(nullptr), 0), -1);
    EXPECT_EQ(s.find(u'c', 0), 2);
    EXPECT_EQ(s.find(u'c', 3), 5);
    EXPECT_EQ(s.find(u'c', -1), 2);
    EXPECT_EQ(s.find(u'z', 0), -1);
    EXPECT_EQ(s.reverseFind(u'a'), 3);
    EXPECT_EQ(s.reverseFind(u'z'), -1);
    EXPECT_EQ(s.indexOf(String(u"ca")), 2);
    EXPECT_EQ(s.indexOf(String()), -1);
    EXPECT_EQ(String().find(u'a', 0), -1);
    EXPECT_EQ(String().indexOf(String(u"a")), -1);
}

TEST(StringICU, FindOneOfSearchesFromTheStart) {
    String s(u"a-b+c");
    EXPECT_EQ(s.findOneOf(u"+-", 0), 1);
    EXPECT_EQ(s.findOneOf(u"+-", 2), 3);
    EXPECT_EQ(s.findOneOf("+-", 2), 3);
    EXPECT_EQ(s.findOneOf(u"xyz", 0), -1);
    EXPECT_EQ(s.findOneOf(u"+", 6), -1);
    EXPECT_EQ(s.findOneOf(static_cast<const char16_t*>(nullptr), 0), -1);
    String supp(u"ab\U0001F600");
    EXPECT_EQ(supp.findOneOf(u"\U0001F600", 0), 2);
}

TEST(StringICU, SingleUnits) {
    String s(u"abc");
    EXPECT_EQ(s.charAt(-1), char16_t(0xFFFF));
    EXPECT_EQ(s.charAt(3), char16_t(0xFFFF));
    EXPECT_EQ(s[1], u'b');
    s.setCharAt(10, u'x');
    EXPECT_EQ(U(s), u"abx");
    s.setCharAt(-4, u'y');
    EXPECT_EQ(U(s), u"ybx");
    s.setCharAt(1, 'Q');
    EXPECT_EQ(U(s), u"yQx");
    String e;
    e.setCharAt(0, u'x');
    EXPECT_TRUE(e.isEmpty());
}

TEST(StringICU, XmlEncodingInPlace) {
    String s(u"a<b");
    s.addXmlEncoding();
    EXPECT_EQ(U(s), u"a&lt;b");
    s.removeXmlEncoding();
    EXPECT_EQ(U(s), u"a<b");
    String plain(u"it's fine");
    const char16_t* before = plain.c_str();
    plain.addXmlEncoding();
    EXPECT_EQ(plain.c_str(), before);  // nothing to escape: untouched
    String ctl(u"\u0085");
    ctl.addXmlEncoding();
    EXPECT_EQ(U(ctl), u"&#x85;");
}

TEST(StringICU, JsonEncoding) {
    struct Case {
        std::u16string in, out;
    };
    const Case cases[] = {
        {u"\n", u"\\u000a"},
        {u"/", u"\\/"},
        {u"a\"b\\c", u"a\\\"b\\\\c"},
        {u"\x1f\t", u"\\u001f\\u0009"},
        {u"\u00e9", u"\u00e9"},
    };
    for (const auto& c : cases) {
        String s(c.in.data(), static_cast<int>(c.in.size()));
        s.addJsonEncoding();
        EXPECT_EQ(U(s), c.out);
    }
}

TEST(StringICU, Escape) {
    String s(u"a'b''");
    s.escape(u'\'');
    EXPECT_EQ(U(s), u"a\\'b\\'\\'");
    String t(u"none");
    t.escape(u'x');
    EXPECT_EQ(U(t), u"none");
}

TEST(StringICU, SetToForms) {
    String s(u"long text here");
    const i32 cap = s.getCapacity();
    s.setTo(u"short", -1);
    EXPECT_EQ(U(s), u"short");
    EXPECT_EQ(s.getCapacity(), cap);  // fits: copied in place
    s.setTo("\xC3\xA9", -1);
    EXPECT_EQ(U(s), u"\u00e9");
    s.setTo(u"ignored", 0);
    EXPECT_TRUE(s.isEmpty());
    s.setTo(String(u"abcdefghijklmnopqrstuvwxyz"));
    EXPECT_EQ(s.getCapacity(), 27);
    s.setTo(s.c_str() + 20, -1);  // overlapping source
    EXPECT_EQ(U(s), u"uvwxyz");
    s = "narrow";
    EXPECT_EQ(U(s), u"narrow");
}

TEST(StringICU, CopyIsExactFit) {
    String s(u"abc");
    s += u"defghijklmnop";
    String c(s);
    EXPECT_EQ(c.getCapacity(), c.length() + 1);
    EXPECT_TRUE(c == s);
}

TEST(StringICU, PinnedIcuDefaults) {
    String s(u"\u00e9");
    EXPECT_STREQ(s.getBufferA(nullptr), "\xC3\xA9");  // the system I/O encoding is UTF-8
}


// Guards the I/O encoding of this thread's system localizable for one test.
class IoEncodingScope {
  public:
    explicit IoEncodingScope(const char* encoding) : mSys(GetLocalizableSys_Exclusive()) {
        mSaved = mSys->get_IOEncoding();
        mSys->put_IOEncoding(encoding);
    }
    ~IoEncodingScope() { mSys->put_IOEncoding(mSaved); }

  private:
    smart_ptr<I_Localizable> mSys;
    String mSaved;
};

TEST(StringICUSystemEncoding, FollowsTheThreadsSystemLocalizable) {
    {
        IoEncodingScope latin1("ISO-8859-1");
        String s("\xE9t\xE9");
        EXPECT_EQ(U(s), u"\u00e9t\u00e9");
        EXPECT_STREQ(s.getBufferA(nullptr), "\xE9t\xE9");
        EXPECT_EQ(s.compare("\xE9t\xE9", -1), 0);
        EXPECT_STREQ(s.getBufferUtf8(), "\xC3\xA9t\xC3\xA9");  // a named encoding is not affected
    }
    String back("\xC3\xA9");
    EXPECT_EQ(U(back), u"\u00e9");
}

}  // namespace
}  // namespace brik
