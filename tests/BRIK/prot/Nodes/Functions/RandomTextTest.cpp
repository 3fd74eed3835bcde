#include <set>

#include "EncodingTestKit.h"
#include "Nodes/Functions/ENode_Func_RandRegExp.h"
#include "Nodes/Functions/ENode_Func_RandText.h"

namespace brik {
// Named, so that its helpers never meet a neighbour's inside one unity source.
namespace random_text_cases {

using namespace enctest;
using fntest::Int;
using fntest::Narrow;
using fntest::Null;
using strtest::Show;
using strtest::Str;

const std::nullopt_t NUL = std::nullopt;

TEST(RandomText, LengthsLimitsAndNull) {
    const struct {
        const char* function;
        smart_ptr<I_ENode> length;
        i32 limit;
        std::optional<size_t> size;
    } cases[] = {
        {"rand_string", Int(0), -1, 0},     {"rand_string", Int(-1), -1, std::nullopt},
        {"rand_string", Null(), -1, std::nullopt}, {"rand_string", Int(10), 4, 4},
        {"rand_string", Int(10), 0, 10},    {"rand_binary", Int(0), -1, 0},
        {"rand_binary", Int(3), -1, 3},     {"next_string_rand", Int(5), -1, 5},
    };
    for (const auto& c : cases) {
        smart_ptr<ENode_Func> node = Call(c.function, {c.length});
        const String text = node->get_String(0, c.limit);
        const std::optional<size_t> size = node->get_IsNull() ? std::nullopt : std::optional<size_t>(text.length());
        EXPECT_EQ(size, c.size) << c.function << " case " << (&c - cases);
        EXPECT_EQ(node->get_Level(), kVolatile);
    }
    EXPECT_EQ(Call("rand_string", {Int(7)})->get_StringLength(0), 7u);
    EXPECT_EQ(Call("rand_string", {Int(-3)})->get_StringLength(0), 0u);
    // A length read per record.
    smart_ptr<ENode_Func> perRecord = Call("rand_string", {Typed(kExpr_INT, {2.0, std::nullopt, 5.0})});
    EXPECT_EQ(perRecord->get_String(1, -1).length(), 2);
    perRecord->get_String(2, -1);
    EXPECT_TRUE(perRecord->get_IsNull());
    EXPECT_EQ(perRecord->get_String(3, -1).length(), 5);
}

TEST(RandomText, LettersAreUniformOverATillZ) {
    // RS1 and RS2: one generator for the node, so characters of one reading do not repeat by clock tick.
    smart_ptr<ENode_Func> node = Call("rand_string", {Int(10000)});
    const String text = node->get_String(0, -1);
    ASSERT_EQ(text.length(), 10000);
    std::map<char16_t, int> counts;
    for (i32 i = 0; i < text.length(); ++i) ++counts[text.charAt(i)];
    EXPECT_EQ(counts.size(), 26u);
    for (char16_t letter = u'a'; letter <= u'z'; ++letter) {
        // About 385 each; far from 0 and from twice that.
        EXPECT_GT(counts[letter], 250) << static_cast<char>(letter);
        EXPECT_LT(counts[letter], 550) << static_cast<char>(letter);
    }
    EXPECT_NE(Narrow(node->get_String(0, -1)), Narrow(text));
}

TEST(RandomText, BinaryBytesAreOneCharacterEach) {
    // RB1: each byte one character U+0000..U+00FF, bytes from 0x80 too.
    const String text = Call("rand_binary", {Int(300)})->get_String(0, -1);
    ASSERT_EQ(text.length(), 300);
    int high = 0;
    for (i32 i = 0; i < text.length(); ++i) {
        EXPECT_LE(text.charAt(i), 0xFF);
        if (text.charAt(i) >= 0x80) ++high;
    }
    EXPECT_GT(high, 60);
}

TEST(RandomRegExp, PatternsAndChoices) {
    const struct {
        std::u16string pattern;
        std::optional<i64> value;
        Text expected;
    } cases[] = {
        {u"abc", std::nullopt, u"abc"},
        {u"a.c*", 7, u"a.c*"},
        {u"(x|y|z)", 4, u"y"},
        {u"x|y|z", 2, u"z"},
        {u"[abc]{3}", 1, u"bbb"},
        {u"[abc]{3}", 5, u"ccc"},
        {u"ab{3}", 0, u"ababab"},
        {u"ab{0}", 0, u""},
        {u"a{2,4}", 7, u"aaa"},
        {u"a{2,4}", 9, u"aa"},
        {u"a{2,4}", -1, u"a"},
        {u"[a-c]", 2, u"c"},
        {u"[c-a]", 2, u"c"},
        {u"[aab]", 1, u"a"},
        {u"\\(x\\)", 0, u"(x)"},
        {u"[\\]]", 5, u"]"},
        {u"(a|b)(c|d)", 1, u"bd"},
        {u"(a|b)(c|d)", 0, u"ac"},
        {u"((a|b){2}|c)", 4, u"aa"},
        {u"x{1,2,3}", 1, u"xx"},
        {u"(){2000000000}", 3, u""},
        {u"\u00E9", 0, u"\u00E9"},
    };
    for (const auto& c : cases) {
        std::vector<smart_ptr<I_ENode>> args{Str(c.pattern)};
        if (c.value) args.push_back(Int(*c.value));
        smart_ptr<ENode_Func> node = Call("rand_regexp", args);
        EXPECT_EQ(Show(strtest::ReadText(*node, 0, -1)), Show(c.expected)) << Show(c.pattern);
    }
    EXPECT_EQ(Show(strtest::ReadText(*Call("rand_regexp", {Str(u"abcdef")}), 0, 2)), "ab");
    EXPECT_EQ(Show(strtest::ReadText(*Call("rand_regexp", {Null()}), 0, -1)), "NULL");
    EXPECT_EQ(Call("rand_regexp", {Str(u"ab[xy]{3}(cd|efg)")})->get_StringLength(0), 8u);
    EXPECT_EQ(Call("rand_regexp", {Str(u"x{1000}")})->get_String(0, -1).length(), 1000);
}

TEST(RandomRegExp, MalformedPatternsRaise) {
    // RX2: nothing is read before the parser's lists; no division by a zero span; no huge output.
    for (const std::u16string pattern :
         {u"(ab", u"[ab", u"a{1,0}", u"a{1,}", u")", u"ab)", u"a{2000000000}", u"{3}", u"a|{2}", u"ab\\", u"[a\\",
          u"a{2", u"(a{3}", u"x{99999999999}", u"(x{100000}){10000}"}) {
        SCOPED_TRACE(Show(pattern));
        ExpectError([&] { Call("rand_regexp", {Str(pattern), Int(1)}); }, 0x9050B, "rand_regexp");
    }
    // Read per record, the error comes with the reading.
    smart_ptr<ENode_Func> node = Call("rand_regexp", {strtest::Column({u"a|b", u"(a"}), Int(1)});
    EXPECT_EQ(Show(strtest::ReadText(*node, 1, -1)), "b");
    fntest::ExpectMethodError([&] { node->get_String(2, -1); }, 0x9050B, "rand_regexp", "1");
    fntest::ExpectMethodError([] { ParseGeneratorPattern(std::string("a\xFF"), "RAND_REGEXP"); }, 0x9050B,
                              "RAND_REGEXP", "1");
}

}  // namespace random_text_cases
}  // namespace brik
