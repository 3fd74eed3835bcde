#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "CollatorKit.h"
#include "Services/WideStrings/MatchLike.h"

namespace brik {
namespace {

constexpr char16_t kBackslash = u'\\';

i32 Like(const std::u16string& text, const std::u16string& pattern, char16_t escape = kBackslash) {
    return MatchLike(text.data(), static_cast<i32>(text.size()), pattern.data(), static_cast<i32>(pattern.size()),
                     escape);
}

i32 LikeCollated(const std::u16string& text, const std::u16string& pattern, I_Collator* collator,
                 char16_t escape = kBackslash) {
    return MatchLikeCollated(text.data(), static_cast<i32>(text.size()), pattern.data(),
                             static_cast<i32>(pattern.size()), escape, collator);
}

using testkit::CollatorAt;
using testkit::kPrimary;
using testkit::kTertiary;

// The matcher written as the recursive algorithm it implements, step by step: the oracle for the
// matchers' single-resume-point loop.
struct Oracle {
    const I_Collator* collator = nullptr;  // null: binary
    char16_t escape = kBackslash;

    bool Same(char16_t p, char16_t t) const {
        if (!collator) return p == t;
        i32 error = 0;
        return collator->Compare(&t, 1, &p, 1, error) == 0;
    }
    // Lower-case mapping of the Latin-1 letters the random cases use.
    static char16_t Lower(char16_t c) {
        const bool upper = (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
        return upper ? static_cast<char16_t>(c + 0x20) : c;
    }
    bool SameEscaped(char16_t p, char16_t t) const { return collator ? Lower(p) == Lower(t) : p == t; }

    i32 Match(const char16_t* t, std::size_t tn, const char16_t* p, std::size_t pn) const {
        if (pn == 1 && p[0] == u'%') return 1;
        std::size_t ti = 0;
        std::size_t pi = 0;
        for (; ti < tn; ++ti) {
            if (pi == pn) return 0;
            if (p[pi] == escape) {
                if (pi + 1 == pn) return 0;
                if (!SameEscaped(p[pi + 1], t[ti])) return 0;
                pi += 2;
            } else if (p[pi] == u'%') {
                while (pi < pn && p[pi] == u'%') ++pi;
                if (pi == pn) return 1;
                for (std::size_t k = ti; k < tn; ++k) {
                    if (p[pi] == escape || p[pi] == u'_' || Same(p[pi], t[k])) {
                        const i32 r = Match(t + k, tn - k, p + pi, pn - pi);
                        if (r != 0) return r;
                    }
                }
                return -1;
            } else {
                if (p[pi] != u'_' && !Same(p[pi], t[ti])) return 0;
                ++pi;
            }
        }
        while (pi < pn && p[pi] == u'%') ++pi;
        return pi == pn ? 1 : -1;
    }
    i32 Match(const std::u16string& t, const std::u16string& p) const {
        return Match(t.data(), t.size(), p.data(), p.size());
    }
};

std::u16string RandomText(std::mt19937& rng, const std::u16string& alphabet, std::size_t maxLength) {
    std::uniform_int_distribution<std::size_t> length(0, maxLength);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::u16string s(length(rng), u' ');
    for (char16_t& c : s) c = alphabet[pick(rng)];
    return s;
}

TEST(MatchLike, AnswersOfTheTable) {
    struct Case {
        const char16_t* text;
        const char16_t* pattern;
        i32 answer;
    };
    const Case cases[] = {
             Case{u"abc", u"a%c", 1},  Case{u"abc", u"a_c", 1},  Case{u"abc", u"ab", 0},
             Case{u"abc", u"%x", -1},  Case{u"10%", u"10\\%", 1}, Case{u"100", u"10\\%", 0},
             Case{u"", u"%", 1},       Case{u"", u"", 1},         Case{u"a", u"", 0},
             Case{u"", u"_", -1},      Case{u"", u"%%", 1},       Case{u"abc", u"%%%", 1},
             Case{u"abc", u"abc", 1},  Case{u"abc", u"ABC", 0},   Case{u"abc", u"abc%", 1},
             Case{u"abc", u"abcd", -1}, Case{u"ab", u"ab\\", -1}, Case{u"abc", u"ab\\", 0},
             Case{u"a_c", u"a\\_c", 1}, Case{u"abc", u"a\\_c", 0}, Case{u"abcbc", u"%b_", 1},
             Case{u"abcabd", u"%ab_", 1}, Case{u"xaby", u"%a%b", -1}, Case{u"ab", u"%a%b%", 1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(Like(cases[i].text, cases[i].pattern), cases[i].answer) << "case " << i;
        EXPECT_EQ(Oracle{}.Match(cases[i].text, cases[i].pattern), cases[i].answer) << "case " << i;
    }
}

TEST(MatchLike, EscapeUnitIsTheCallersChoice) {
    // With '!' as escape, the reverse solidus is an ordinary unit and "!%" a literal percent sign.
    EXPECT_EQ(Like(u"a\\b", u"a\\b", u'!'), 1);
    EXPECT_EQ(Like(u"50%", u"50!%", u'!'), 1);
    EXPECT_EQ(Like(u"500", u"50!%", u'!'), 0);
    // An escape unit that is itself a wildcard is taken as escape first.
    EXPECT_EQ(Like(u"a%", u"a%%", u'%'), 1);
    EXPECT_EQ(Like(u"ab", u"a%%", u'%'), 0);
}

TEST(MatchLike, NullAndMeasuredTexts) {
    EXPECT_EQ(MatchLike(nullptr, 0, u"%", 1, kBackslash), 1);
    EXPECT_EQ(MatchLike(nullptr, 5, nullptr, 3, kBackslash), 1);  // both empty
    EXPECT_EQ(MatchLike(u"abc", -1, u"a%", -1, kBackslash), 1);
    EXPECT_EQ(MatchLike(u"abc", -1, u"b%", -1, kBackslash), 0);
}

TEST(MatchLike, AgreesWithTheRecursiveAlgorithm) {
    std::mt19937 rng(2026);
    const Oracle oracle;
    int matches = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::u16string text = RandomText(rng, u"ab%_\\", 9);
        const std::u16string pattern = RandomText(rng, u"ab%%__\\", 7);
        const i32 expected = oracle.Match(text, pattern);
        matches += expected == 1;
        ASSERT_EQ(Like(text, pattern), expected) << "case " << i;
    }
    EXPECT_GT(matches, 1000);  // the random cases reach every answer, not only failures
}

TEST(MatchLike, ManyPercentSignsNeitherRecurseDeeplyNorBlowUp) {
    // 50,000 percent signs: one stack frame each in the recursive form.
    std::u16string pattern;
    for (int i = 0; i < 50000; ++i) pattern += u"%a";
    EXPECT_EQ(Like(std::u16string(60000, u'a'), pattern), 1);
    EXPECT_EQ(Like(std::u16string(60000, u'a'), pattern + u"b"), -1);
    EXPECT_EQ(Like(std::u16string(40000, u'a'), pattern), -1);
    // Backtracking over every start: a classic exponential case for naive matchers.
    EXPECT_EQ(Like(std::u16string(5000, u'a'), u"%a%a%a%a%a%a%a%a%a%b"), -1);
}

TEST(MatchLikeCollated, PrimaryStrengthIgnoresCaseAndAccents) {
    std::unique_ptr<I_Collator> primary = CollatorAt(kPrimary);
    std::unique_ptr<I_Collator> tertiary = CollatorAt(kTertiary);
    struct Case {
        const char16_t* text;
        const char16_t* pattern;
        i32 primary;
        i32 tertiary;
    };
    const Case cases[] = {
             Case{u"ABX", u"%_x", 1, -1},
             Case{u"ABX", u"a%X", 1, 0},
             Case{u"\u00C9t\u00E9", u"ete", 1, 0},
             Case{u"xyz", u"%Y%", 1, -1},
             // An escaped unit compares by lower-case mapping, not by the collator.
             Case{u"A%", u"a\\%", 1, 0},
             Case{u"\u00C9", u"\\e", 0, 0},
             Case{u"\u00C9", u"\\\u00E9", 1, 1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(LikeCollated(cases[i].text, cases[i].pattern, primary.get()), cases[i].primary) << "case " << i;
        EXPECT_EQ(LikeCollated(cases[i].text, cases[i].pattern, tertiary.get()), cases[i].tertiary) << "case " << i;
    }
}

TEST(MatchLikeCollated, AgreesWithTheRecursiveAlgorithm) {
    std::unique_ptr<I_Collator> primary = CollatorAt(kPrimary);
    std::mt19937 rng(7);
    const Oracle oracle{primary.get(), kBackslash};
    int matches = 0;
    for (int i = 0; i < 5000; ++i) {
        const std::u16string text = RandomText(rng, u"aAb\u00E1%", 8);
        const std::u16string pattern = RandomText(rng, u"aBb\u00C1%%_\\", 6);
        const i32 expected = oracle.Match(text, pattern);
        matches += expected == 1;
        ASSERT_EQ(LikeCollated(text, pattern, primary.get()), expected) << "case " << i;
    }
    EXPECT_GT(matches, 250);
}

TEST(MatchLikeCollated, NullCollatorIsTheSystemOne) {
    // The system collator (en_US, tertiary) tells case apart.
    EXPECT_EQ(MatchLikeCollated(u"abc", 3, u"a_c", 3, kBackslash, nullptr), 1);
    EXPECT_EQ(MatchLikeCollated(u"abc", 3, u"A_c", 3, kBackslash, nullptr), 0);
}

}  // namespace
}  // namespace brik
