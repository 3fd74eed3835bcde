#include <gtest/gtest.h>

#include <unicode/uregex.h>

#include <string>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Indexes/Predicates/Predicate_Field_Text.h"
#include "Localization/I_Collator.h"
#include "Services/Localizable/Localizable_Imp.h"
#include "Values/Value_Numeric.h"
#include "Values/Value_string.h"

namespace brik {
namespace {

// A localizable of its own locale, whose collation strength a test may lower.
class TestLocale : public Localizable_Imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(TestLocale)
    BRIK_INTERFACE(I_Localizable, iid::I_Localizable)
    BRIK_INTERFACE_TABLE_END()

  public:
    explicit TestLocale(bool primary) : Localizable_Imp(true, false, false) {
        put_LocaleName("en_US");
        if (primary) put_CollationAttribute(kStrength, 0);
    }
    bool get_NeedSwap() const override { return false; }
    void OnLocaleChanged() override {}
    void OnStorageEncodingChanged() override {}
};

smart_ptr<I_Localizable> Locale(bool primary) { return smart_ptr<I_Localizable>(new TestLocale(primary)); }

// A value keeps only a raw pointer to its localizable: the caller keeps the localizable alive.
smart_ptr<I_Value> Text(const std::u16string& s, I_Localizable* locale = nullptr) {
    smart_ptr<I_Value> v(new Value_string(64, smart_ptr<I_Localizable>(locale)));
    v->put_String(s.c_str(), s.c_str() + s.size());
    return v;
}

smart_ptr<I_Value> NullText() {
    smart_ptr<I_Value> v(new Value_string_null(64, nullptr));
    v->put_IsNull(true);
    return v;
}

// The stored form a raw scan hands over: the value's binary representation.
std::vector<char> Stored(const I_Value& v) {
    std::vector<char> bytes(v.get_BinaryRepresentationByteLength());
    v.ToBinaryRepresentation(bytes.data());
    return bytes;
}

// ---------------------------------------------------------------- LIKE

struct LikeCase {
    std::u16string pattern;
    std::u16string text;
    bool collated;  // primary strength
    bool match;
};

class LikePredicates : public ::testing::TestWithParam<LikeCase> {};

TEST_P(LikePredicates, BothFormsAgreeOnValuesAndStoredBytes) {
    const LikeCase c = GetParam();
    smart_ptr<I_Localizable> primary = Locale(true);
    I_Collator* collator = c.collated ? primary->get_Collator() : nullptr;
    smart_ptr<I_Value> pattern = Text(c.pattern);
    Predicate_Field_Like_Value byText(Text(u""), *pattern, u'\\', collator);
    Predicate_Field_Like_Value_String byUnits(Text(u""), *pattern, u'\\', collator);
    smart_ptr<I_Value> x = Text(c.text);
    EXPECT_EQ(byText.Match(*x), c.match);
    EXPECT_EQ(byUnits.Match(*x), c.match);
    const std::vector<char> raw = Stored(*x);
    EXPECT_EQ(byText.MatchRaw(raw.data()), c.match);
    EXPECT_EQ(byUnits.MatchRaw(raw.data()), c.match);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LikePredicates,
    ::testing::Values(LikeCase{u"a%c", u"abc", false, true}, LikeCase{u"a_c", u"abc", false, true},
                      LikeCase{u"ab", u"abc", false, false}, LikeCase{u"%x", u"abc", false, false},
                      LikeCase{u"10\\%", u"10%", false, true}, LikeCase{u"10\\%", u"100", false, false},
                      LikeCase{u"%", u"", false, true}, LikeCase{u"", u"", false, true},
                      LikeCase{u"", u"a", false, false},
                      // The collated matcher only when a collator is given.
                      LikeCase{u"%_x", u"ABX", true, true}, LikeCase{u"a%X", u"ABX", true, true},
                      LikeCase{u"a%X", u"ABX", false, false}));

TEST(LikePredicate, OtherTypesMatchTheirTextAndNullNever) {
    Predicate_Field_Like_Value p(smart_ptr<I_Value>(new Value_long(0)), *Text(u"12%"), u'\\');
    EXPECT_TRUE(p.Match(Value_long(123)));
    EXPECT_FALSE(p.Match(Value_long(213)));
    const i32 raw = 1299;
    EXPECT_TRUE(p.MatchRaw(&raw));
    smart_ptr<I_Value> null(new Value_long_null());
    null->put_IsNull(true);
    Predicate_Field_Like_Value any(nullptr, *Text(u"%"), u'\\');
    EXPECT_FALSE(any.Match(*null));
    EXPECT_FALSE(any.MatchRaw(&raw));  // no scratch value to load bytes into
    EXPECT_TRUE(any.get_ExcludesNulls());
    EXPECT_FALSE(any.get_IsThreadSafe());
}

// ---------------------------------------------------------------- regular expression

URegularExpression* Compile(const std::u16string& pattern) {
    UErrorCode status = U_ZERO_ERROR;
    URegularExpression* re =
        uregex_open(pattern.data(), static_cast<int32_t>(pattern.size()), 0, nullptr, &status);
    EXPECT_TRUE(U_SUCCESS(status));
    return re;
}

TEST(RegExPredicate, FindsTheExpressionAnywhere) {
    Predicate_Field_RegEx_Value p(Text(u""), Compile(u"b+c"));
    EXPECT_TRUE(p.Match(*Text(u"aabbcc")));
    EXPECT_FALSE(p.Match(*Text(u"aabb")));
    EXPECT_FALSE(p.Match(*Text(u"")));
    EXPECT_FALSE(p.Match(*NullText()));
    EXPECT_TRUE(p.MatchRaw(Stored(*Text(u"xbc")).data()));
    // Each text is searched from its start, whatever the previous search left.
    EXPECT_TRUE(p.Match(*Text(u"bc")));
    EXPECT_TRUE(p.get_ExcludesNulls());
    EXPECT_FALSE(p.get_IsThreadSafe());

    Predicate_Field_RegEx_Value anchored(Text(u""), Compile(u"^b"));
    EXPECT_FALSE(anchored.Match(*Text(u"abc")));
    EXPECT_TRUE(anchored.Match(*Text(u"bca")));

    // A pattern that did not compile matches nothing.
    Predicate_Field_RegEx_Value none(Text(u""), nullptr);
    EXPECT_FALSE(none.Match(*Text(u"abc")));
}

// ---------------------------------------------------------------- prefix, suffix, contains

enum class Kind { StartsWith, EndsWith, Contains };

struct TextCase {
    Kind kind;
    bool primary;  // the pattern value's collation strength
    std::u16string pattern;
    std::u16string text;
    bool match;
};

smart_ptr<Predicate_Field> Make(Kind kind, const I_Value& pattern) {
    switch (kind) {
        case Kind::StartsWith: return smart_ptr<Predicate_Field>(new Predicate_Field_StartsWith_Value(pattern));
        case Kind::EndsWith: return smart_ptr<Predicate_Field>(new Predicate_Field_EndsWith_Value(pattern));
        case Kind::Contains: break;
    }
    return smart_ptr<Predicate_Field>(new Predicate_Field_Contains_Value(pattern));
}

class CollatedTextPredicates : public ::testing::TestWithParam<TextCase> {};

TEST_P(CollatedTextPredicates, MatchByThePatternsCollatorAndNeverOnBytes) {
    const TextCase c = GetParam();
    smart_ptr<I_Localizable> locale = Locale(c.primary);
    smart_ptr<Predicate_Field> p = Make(c.kind, *Text(c.pattern, locale.get()));
    smart_ptr<I_Value> x = Text(c.text);
    EXPECT_EQ(p->Match(*x), c.match);
    EXPECT_FALSE(p->MatchRaw(Stored(*x).data()));
    EXPECT_FALSE(p->Match(*NullText()));
    EXPECT_TRUE(p->get_ExcludesNulls());
    EXPECT_EQ(p->get_IsThreadSafe(), c.kind != Kind::Contains);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CollatedTextPredicates,
    ::testing::Values(TextCase{Kind::StartsWith, true, u"abc", u"ABCdef", true},
                      TextCase{Kind::StartsWith, false, u"abc", u"ABCdef", false},
                      TextCase{Kind::StartsWith, true, u"abcd", u"abc", false},
                      TextCase{Kind::StartsWith, true, u"def", u"abcdef", false},
                      TextCase{Kind::EndsWith, true, u"DEF", u"abcdef", true},
                      TextCase{Kind::EndsWith, false, u"DEF", u"abcdef", false},
                      TextCase{Kind::EndsWith, true, u"abc", u"abcdef", false},
                      TextCase{Kind::Contains, true, u"CD", u"abcdef", true},
                      TextCase{Kind::Contains, false, u"CD", u"abcdef", false},
                      TextCase{Kind::Contains, false, u"cd", u"abcdef", true},
                      TextCase{Kind::Contains, true, u"x", u"abcdef", false},
                      // An empty text never contains anything, not even the empty pattern.
                      TextCase{Kind::Contains, true, u"a", u"", false},
                      TextCase{Kind::Contains, true, u"", u"", false},
                      TextCase{Kind::Contains, true, u"", u"abc", true}));

TEST(ContainsPredicate, OneSearchServesManyTexts) {
    smart_ptr<I_Localizable> locale = Locale(true);
    Predicate_Field_Contains_Value p(*Text(u"ab", locale.get()));
    const std::vector<std::pair<std::u16string, bool>> texts{
        {u"xxAB", true}, {u"", false}, {u"a", false}, {u"bab", true}, {u"ba", false}};
    for (const auto& [text, match] : texts) EXPECT_EQ(p.Match(*Text(text)), match);
}

}  // namespace
}  // namespace brik
