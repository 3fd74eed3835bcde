#include "StringTestKit.h"

namespace brik {
// Named, so that its helpers never meet a neighbour's inside one unity source.
namespace character_cases {

using namespace fntest;
using strtest::Text;

struct TextCase {
    const char* function;
    std::vector<Text> args;  // constants; nullopt is the NULL literal
    i32 limit;
    Text expected;
};

smart_ptr<ENode_Func> CallOfConstants(const char* function, const std::vector<Text>& texts) {
    smart_ptr<FuncArgs> args(new FuncArgs());
    for (const Text& text : texts) {
        smart_ptr<I_ENode> node = text ? strtest::Str(*text) : Null();
        args->AddItem(node.get());
    }
    smart_ptr<ENode_Func> node = MakeFunction(function, args);
    Prepare(*node);
    return node;
}

void RunTextCases(const std::vector<TextCase>& cases) {
    for (const TextCase& c : cases) {
        smart_ptr<ENode_Func> node = CallOfConstants(c.function, c.args);
        const Text got = strtest::ReadText(*node, 0, c.limit);
        EXPECT_EQ(strtest::Show(got), strtest::Show(c.expected))
            << c.function << " case " << (&c - cases.data()) << " limit " << c.limit;
    }
}

const std::nullopt_t NUL = std::nullopt;

TEST(CharacterFunctions, ConstantCases) {
    RunTextCases({
        {"concat", {u"a", NUL, u"b"}, -1, NUL},
        {"concat", {u"ab", u"12"}, -1, u"ab12"},
        {"concat", {u"ab", u"cd", u"ef"}, 3, u"abc"},
        {"greatest", {u"9", u"10"}, -1, u"9"},
        {"greatest", {u"b", u"B"}, -1, u"b"},
        {"greatest", {u"a", NUL, u"b"}, -1, NUL},
        {"greatest", {u"abc", u"abd"}, 2, u"ab"},
        {"chr", {u"65"}, -1, u"A"},
        {"chr", {u"321"}, -1, u"A"},
        {"chr", {u"200"}, -1, u"\u00C8"},
        {"chr", {NUL}, -1, NUL},
        {"space", {u"3"}, -1, u"   "},
        {"space", {u"-3"}, -1, u""},
        {"space", {u"5"}, 2, u"  "},
        {"space", {NUL}, -1, NUL},
        {"repeat", {u"ab", u"3"}, -1, u"ababab"},
        {"repeat", {u"ab", u"3"}, 3, u"aba"},
        {"repeat", {u"ab", u"0"}, -1, u""},
        {"repeat", {u"ab", u"-1"}, -1, u""},
        {"repeat", {NUL, u"-1"}, -1, NUL},
        {"repeat", {u"ab", NUL}, -1, NUL},
        {"lpad", {u"hi", u"5", u"xy"}, -1, u"xyxhi"},
        {"rpad", {u"hi", u"5", u"xy"}, -1, u"hixyx"},
        {"lpad", {u"hello", u"3", u"x"}, -1, u"hel"},
        {"rpad", {u"hello", u"3", u"x"}, -1, u"hel"},
        {"lpad", {u"hi", u"0", u"x"}, -1, u""},
        {"lpad", {u"hi", u"5", u""}, -1, u"hi"},
        {"lpad", {u"hi", NUL, u"x"}, -1, NUL},
        {"lpad", {u"hello", u"3", NUL}, -1, NUL},
        {"lpad", {u"hi", u"5", u"xy"}, 4, u"xyhi"},
        {"btrim", {u"  ab  "}, -1, u"ab"},
        {"btrim", {u"xxabxx", u"x"}, -1, u"ab"},
        {"btrim", {u"x ab x", u"x"}, -1, u"ab"},
        {"btrim", {u"  ab  ", NUL}, -1, u"ab"},
        {"btrim", {u"abcab", u"ab"}, -1, u"c"},
        {"btrim", {u"   "}, -1, u""},
        {"ltrim", {u"  ab  "}, -1, u"ab  "},
        {"ltrim", {u"   abc"}, 2, u"ab"},
        {"rtrim", {u"  ab  "}, -1, u"  ab"},
        {"rtrim", {u"xyx", u"xy"}, -1, u""},
        {"btrim", {u"\U0001F600a\U0001F600", u"\U0001F600"}, -1, u"a"},
        {"upper", {u"stra\u00DFe"}, -1, u"STRASSE"},
        {"upper", {u"stra\u00DFe"}, 5, u"STRAS"},
        {"lower", {u"ABC"}, -1, u"abc"},
        {"initcap", {u"hello wORLD"}, -1, u"Hello World"},
        {"reverse", {u"abc"}, -1, u"cba"},
        {"reverse", {u"a\U0001F600b"}, -1, u"b\U0001F600a"},
        {"reverse", {NUL}, -1, NUL},
    });
}

TEST(CharacterFunctions, CutsNeverSplitAPair) {
    RunTextCases({
        {"repeat", {u"\U0001F600", u"3"}, 3, u"\U0001F600"},
        {"lpad", {u"x", u"3", u"\U0001F600"}, -1, u"\U0001F600x"},
        {"concat", {u"a", u"\U0001F600"}, 2, u"a"},
        {"upper", {u"a\U0001F600"}, 2, u"A"},
    });
}

TEST(CharacterFunctions, BuiltTextsAreBoundedAfterTheCallersLimit) {
    struct Huge {
        const char* function;
        std::vector<Text> args;
        const char* argument;
    };
    for (const Huge& c : std::vector<Huge>{{"repeat", {u"x", u"2147483647"}, "2"},
                                           {"space", {u"2147483647"}, "1"},
                                           {"lpad", {u"a", u"2147483647", u"xy"}, "2"}}) {
        smart_ptr<ENode_Func> node = CallOfConstants(c.function, c.args);
        ExpectMethodError([&] { node->get_String(0, -1); }, 0x9050B, c.function, c.argument);
        // A small limit still answers, and builds only that much.
        EXPECT_EQ(strtest::ReadText(*node, 0, 5).value_or(u"NULL").size(), 5u) << c.function;
    }
    EXPECT_EQ(strtest::ReadText(*CallOfConstants("repeat", {u"x", u"2147483647"}), 0, 5), Text(u"xxxxx"));
}

TEST(CharacterFunctions, FieldLocaleIsTakenFromTheOneLocalizedArgumentAndCaseMappingStillGrows) {
    smart_ptr<strtest::LocalizedField> field(new strtest::LocalizedField());
    smart_ptr<ENode_Func> upper = MakeFunction("upper", Args({strtest::Column({u"stra\u00DFe"}, field.get())}));
    Prepare(*upper);
    ASSERT_NE(static_cast<ENode_Func_String&>(*upper).get_Locale(), nullptr);
    EXPECT_EQ(strtest::ReadText(*upper, 1, -1), Text(u"STRASSE"));
    EXPECT_EQ(strtest::ReadText(*upper, 1, 4), Text(u"STRA"));

    smart_ptr<ENode_Func> two =
        MakeFunction("concat", Args({strtest::Column({u"a"}, field.get()), strtest::Column({u"b"}, field.get())}));
    Prepare(*two);
    EXPECT_EQ(static_cast<ENode_Func_String&>(*two).get_Locale(), nullptr);
}

TEST(CharacterFunctions, TextsReadAsNumbersAndPerRecordNullsStayInTheirRecord) {
    smart_ptr<ENode_Func> concat = MakeFunction("concat", Args({strtest::Column({u"1", NUL, u"-4"}), Int(2)}));
    Prepare(*concat);
    EXPECT_EQ(concat->get_Long(1), 12);
    EXPECT_EQ(concat->get_LLong(3), -42);
    EXPECT_DOUBLE_EQ(concat->get_Double(3), -42.0);
    concat->get_Long(2);
    EXPECT_TRUE(concat->get_IsNull());
    EXPECT_EQ(concat->get_Long(1), 12);
    EXPECT_FALSE(concat->get_IsNull());
}

TEST(CharacterFunctions, LengthClassesAndMaximumLengths) {
    struct LengthCase {
        smart_ptr<ENode_Func> node;
        i32 lengthClass;
        u32 maxLength;
    };
    const smart_ptr<I_ENode> text = strtest::Column({u"abcd"});
    auto call = [](const char* name, std::initializer_list<smart_ptr<I_ENode>> args) {
        smart_ptr<ENode_Func> node = MakeFunction(name, Args(args));
        Prepare(*node);
        return node;
    };
    const std::vector<LengthCase> cases = {
        {call("upper", {text}), kLength_Variable, 8},
        {call("concat", {strtest::ShortText(u"ab"), strtest::ShortText(u"cde")}), kLength_Fixed, 5},
        {call("greatest", {strtest::ShortText(u"ab"), strtest::ShortText(u"cde")}), kLength_Fixed, 3},
        {call("repeat", {strtest::ShortText(u"ab"), Int(3)}), kLength_Fixed, 6},
        {call("repeat", {strtest::ShortText(u"ab"), smart_ptr<I_ENode>(new TestColumn({3.0}))}), kLength_Variable, 0},
        {call("space", {Int(4)}), kLength_Fixed, 4},
        {call("lpad", {strtest::ShortText(u"ab"), Int(7), strtest::ShortText(u"x")}), kLength_Fixed, 7},
        {call("chr", {Int(65)}), kLength_Variable, 2},
        {call("value_type_str", {Int(1)}), kLength_Fixed, 20},
    };
    for (const LengthCase& c : cases) {
        EXPECT_EQ(c.node->get_LengthClass(), c.lengthClass) << c.node->get_DisplayName();
        EXPECT_EQ(c.node->get_StringLength(1), c.maxLength) << c.node->get_DisplayName();
    }
}

TEST(CharacterFunctions, ValueTypeStrNamesTheTypeOfTheFieldRead) {
    smart_ptr<TestField> longField(new TestField(kTypeLong, nullptr));
    smart_ptr<ENode_Func> named = MakeFunction("value_type_str", Args({strtest::Column({u"1"}, longField.get())}));
    Prepare(*named);
    EXPECT_EQ(strtest::ReadText(*named, 1, -1), Text(u"Long"));
    EXPECT_EQ(strtest::ReadText(*named, 1, 2), Text(u"Lo"));
    EXPECT_EQ(strtest::ReadText(*CallOfConstants("value_type_str", {u"a"}), 0, -1), std::nullopt);
    EXPECT_STREQ(ValueTypeName(38), "Variant");
    EXPECT_STREQ(ValueTypeName(100), "UserDefined");
    EXPECT_STREQ(ValueTypeName(42), "");
}

TEST(CharacterFunctions, ClonesReadTheSameAndBindAgain) {
    smart_ptr<ENode_Func> trim =
        MakeFunction("btrim", Args({strtest::Column({u"xxaxx", u"yay"}), strtest::Str(u"xy")}));
    Prepare(*trim);
    smart_ptr<I_ENode> copy = static_cast<I_ENode*>(trim.get())->Clone();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), static_cast<I_ENode*>(trim.get()));
    Prepare(*copy);
    for (REC_ID record : {1u, 2u}) EXPECT_EQ(strtest::ReadText(*copy, record, -1), Text(u"a"));
}

}  // namespace character_cases
}  // namespace brik
