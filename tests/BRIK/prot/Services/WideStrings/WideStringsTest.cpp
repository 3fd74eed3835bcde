#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CollatorKit.h"
#include "Services/WideStrings/WideStrings.h"

namespace brik {
namespace {

using testkit::CollatorAt;
using testkit::kPrimary;
using testkit::kTertiary;

i32 Size(const std::u16string& s) { return static_cast<i32>(s.size()); }

TEST(zu_strCase, MapsInPlaceAndNeverGrowsTheText) {
    std::unique_ptr<I_Locale> english(CreateLocale("en_US"));
    std::unique_ptr<I_Locale> turkish(CreateLocale("tr_TR"));
    struct Case {
        bool upper;
        I_Locale* locale;
        std::u16string text;
        std::u16string mapped;  // the buffer afterwards
        i32 answer;
    };
    const Case cases[] = {
        {false, english.get(), u"ABC def", u"abc def", 7},
        {true, english.get(), u"abc DEF", u"ABC DEF", 7},
        {true, turkish.get(), u"i", u"\u0130", 1},          // the locale's mapping, not the default one
        {true, english.get(), u"stra\u00DFe", u"STRASS", 6},  // "STRASSE" cut to the buffer
        {true, english.get(), u"a\u00DFb", u"ASS", 3},         // the cut keeps the mapping's prefix
        {false, english.get(), u"\u0130x", u"i\u0307", 2},   // lengthening lower case
        {false, nullptr, u"XY", u"xy", 2},                    // the thread's system locale
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        std::u16string buffer = c.text + u"#";  // a unit past the text that must survive
        const i32 n = c.upper ? zu_strupr(buffer.data(), Size(c.text), c.locale)
                              : zu_strlwr(buffer.data(), Size(c.text), c.locale);
        EXPECT_EQ(n, c.answer) << "case " << i;
        EXPECT_EQ(buffer, c.mapped + u"#") << "case " << i;
    }
}

TEST(zu_strCase, MeasuredAndEmptyTexts) {
    char16_t text[] = u"MiXeD";
    EXPECT_EQ(zu_strlwr(text, -1, nullptr), 5);
    EXPECT_EQ(std::u16string(text), u"mixed");
    EXPECT_EQ(zu_strupr(nullptr, -1, nullptr), 0);
    char16_t empty[] = u"";
    EXPECT_EQ(zu_strupr(empty, -1, nullptr), 0);
}

TEST(zu_strStartsEndsWith, CollatorDecidesWithinTheLength) {
    std::unique_ptr<I_Collator> primary = CollatorAt(kPrimary);
    std::unique_ptr<I_Collator> tertiary = CollatorAt(kTertiary);
    struct Case {
        std::u16string text;
        std::u16string part;
        bool startsPrimary, startsTertiary, endsPrimary;
    };
    const Case cases[] = {
        {u"ABcdef", u"abc", true, false, false},
        {u"xyzDEF", u"def", false, false, true},
        {u"abcabc", u"ABC", true, false, true},
        // Longer than the text: false although the collator calls the two equal at primary strength.
        {u"abc", u"abc\u0301", false, false, false},
        {u"\u00E9t\u00E9", u"ete", true, false, true},
        {u"abc", u"", true, true, true},
        {u"", u"", true, true, true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(zu_strStartsWith(c.text.data(), Size(c.text), c.part.data(), Size(c.part), primary.get()),
                  c.startsPrimary)
            << "case " << i;
        EXPECT_EQ(zu_strStartsWith(c.text.data(), Size(c.text), c.part.data(), Size(c.part), tertiary.get()),
                  c.startsTertiary)
            << "case " << i;
        EXPECT_EQ(zu_strEndsWith(c.text.data(), Size(c.text), c.part.data(), Size(c.part), primary.get()),
                  c.endsPrimary)
            << "case " << i;
    }
    // Lengths -1 are measured; a null text is empty; a null collator is the system one (tertiary).
    EXPECT_TRUE(zu_strStartsWith(u"hello", -1, u"he", -1, nullptr));
    EXPECT_FALSE(zu_strStartsWith(u"hello", -1, u"HE", -1, nullptr));
    EXPECT_TRUE(zu_strEndsWith(u"hello", -1, u"llo", -1, nullptr));
    EXPECT_FALSE(zu_strStartsWith(nullptr, -1, u"a", -1, primary.get()));
    EXPECT_TRUE(zu_strEndsWith(nullptr, -1, u"", -1, primary.get()));
}

TEST(zu_strContains, BinaryWhateverTheCollator) {
    std::unique_ptr<I_Collator> primary = CollatorAt(kPrimary);
    const std::u16string abc = u"abc";
    EXPECT_EQ(zu_strContains(abc.data(), 3, u"B", 1, primary.get()), nullptr);
    EXPECT_EQ(zu_strContains(abc.data(), 3, u"bc", 2, primary.get()), abc.data() + 1);
    EXPECT_EQ(zu_strContains(abc.data(), -1, u"c", -1, nullptr), abc.data() + 2);
    EXPECT_EQ(zu_strContains(abc.data(), 2, u"c", 1, nullptr), nullptr);  // past the given length
    EXPECT_EQ(zu_strContains(nullptr, 0, u"c", 1, nullptr), nullptr);
    // Code point boundaries: half of a surrogate pair is not found inside the pair.
    const std::u16string pair = u"x\U0001F600";
    EXPECT_EQ(zu_strContains(pair.data(), Size(pair), u"\xDE00", 1, nullptr), nullptr);
    EXPECT_EQ(zu_strContains(pair.data(), Size(pair), u"\U0001F600", 2, nullptr), pair.data() + 1);
}

TEST(CaseStartWith, DefaultCaseFoldingOnTheDecodedPrefix) {
    struct Case {
        const char16_t* text;
        const char* prefix;
        bool answer;
    };
    const Case cases[] = {
        {u"ABCdef", "abc", true},
        {u"ABCdef", "abcdefg", false},
        {u"ABCdef", "abd", false},
        {u"ABCdef", "", true},
        {u"\u00C4rger", "\xC3\xA4R", true},  // UTF-8, the system I/O encoding
        {u"", "a", false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(CaseStartWith(String(cases[i].text), cases[i].prefix, -1), cases[i].answer) << "case " << i;
    // Only the given bytes of the prefix count.
    EXPECT_TRUE(CaseStartWith(String(u"SELECT"), "selxyz", 3));
    EXPECT_TRUE(CaseStartWith(String(u"SELECT"), nullptr, -1));
}

TEST(GetDeterminismName, NamesTheFourLevels) {
    EXPECT_EQ(GetDeterminismName(0), nullptr);
    EXPECT_STREQ(GetDeterminismName(1), "Volatile");
    EXPECT_STREQ(GetDeterminismName(2), "Stable");
    EXPECT_STREQ(GetDeterminismName(3), "Immutable");
    EXPECT_STREQ(GetDeterminismName(4), "Const");
    EXPECT_EQ(GetDeterminismName(5), nullptr);
    EXPECT_EQ(GetDeterminismName(-1), nullptr);
}

}  // namespace
}  // namespace brik
