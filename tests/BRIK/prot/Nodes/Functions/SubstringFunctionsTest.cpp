#include <memory>

#include "Nodes/Expressions/Predicates/ENode_Pred_Logic.h"
#include "Values/I_ValueVariant.h"
#include "Values/Value_Registry.h"
#include "StringTestKit.h"

namespace brik {
// Named, so that its helpers never meet a neighbour's inside one unity source.
namespace substring_cases {

using namespace fntest;
using strtest::Text;

const std::nullopt_t NIL = std::nullopt;

// An argument of a case: a text, an integer or NULL.
struct Arg {
    enum { T, I, N } kind;
    std::u16string text;
    i64 number = 0;
};
Arg T(std::u16string text) { return {Arg::T, std::move(text), 0}; }
Arg I(i64 number) { return {Arg::I, {}, number}; }
const Arg NA{Arg::N, {}, 0};

smart_ptr<ENode_Func> Call(const char* function, const std::vector<Arg>& values) {
    smart_ptr<FuncArgs> args(new FuncArgs());
    for (const Arg& value : values) {
        smart_ptr<I_ENode> node = value.kind == Arg::T   ? strtest::Str(value.text)
                                  : value.kind == Arg::I ? Int(value.number)
                                                         : Null();
        args->AddItem(node.get());
    }
    smart_ptr<ENode_Func> node = MakeFunction(function, args);
    Prepare(*node);
    return node;
}

TEST(SubstringFunctions, TextCases) {
    struct Case {
        const char* function;
        std::vector<Arg> args;
        i32 limit;
        Text expected;
    };
    const std::vector<Case> cases = {
        {"substr", {T(u"abcdef"), I(3)}, -1, u"cdef"},
        {"substr", {T(u"abcdef"), I(3), I(2)}, -1, u"cd"},
        {"substr", {T(u"abcdef"), I(3), I(0)}, -1, u"cdef"},
        {"substr", {T(u"abcdef"), I(3), I(-1)}, -1, u""},
        {"substr", {T(u"abcdef"), I(0)}, -1, u""},
        {"substr", {T(u"abcdef"), I(7)}, -1, u""},
        {"substr", {T(u"abcdef"), I(2)}, 2, u"bc"},
        {"substr", {NA, I(1)}, -1, NIL},
        {"substr", {T(u"abc"), NA}, -1, NIL},
        {"substr", {T(u"\U0001F600x"), I(2)}, -1, u"x"},
        {"left", {T(u"abc"), I(5)}, -1, u"abc"},
        {"left", {T(u"abc"), I(-1)}, -1, u""},
        {"left", {T(u"\U0001F600x"), I(1)}, -1, u""},
        {"right", {T(u"abcdef"), I(2)}, -1, u"ef"},
        {"right", {T(u"abcdef"), I(4)}, 2, u"ef"},
        {"right", {T(u"x\U0001F600"), I(1)}, -1, u""},
        {"insert", {T(u"Quadratic"), I(3), I(4), T(u"What")}, -1, u"QuWhattic"},
        {"insert", {T(u"abc"), I(2), I(1), T(u"XYZ")}, -1, u"aXYZc"},
        {"insert", {T(u"abc"), I(2), I(10), T(u"X")}, -1, u"aX"},
        {"insert", {T(u"abc"), I(0), I(1), T(u"X")}, -1, u"abc"},
        {"insert", {T(u"abc"), I(4), I(1), T(u"X")}, -1, u"abc"},
        {"insert", {T(u"abc"), I(4), NA, T(u"X")}, -1, u"abc"},
        {"insert", {T(u"abc"), I(2), NA, T(u"X")}, -1, NIL},
        {"insert", {T(u"abc"), I(2), I(1), T(u"XYZ")}, 3, u"aXY"},
        {"insert", {T(u"a\U0001F600"), I(3), I(1), T(u"X")}, -1, u"aX"},
        {"head", {T(u"aabbc"), T(u"ab")}, -1, u"aabb"},
        {"head", {T(u"xyz"), T(u"ab")}, -1, u""},
        {"tail", {T(u"aabbc"), T(u"ab")}, -1, u"c"},
        {"tail", {T(u"xyz"), T(u"ab")}, -1, u"xyz"},
        {"replace", {T(u"aaa"), T(u"aa"), T(u"b")}, -1, u"ba"},
        {"replace", {T(u"abc"), T(u""), T(u"x")}, -1, u"abc"},
        {"replace", {T(u"abc"), T(u"z"), NA}, -1, u"abc"},
        {"replace", {T(u"abc"), T(u"b"), NA}, -1, NIL},
        {"replace", {T(u"abc"), T(u"B"), T(u"x")}, -1, u"abc"},
        {"replace", {T(u"abab"), T(u"b"), T(u"xyz")}, 4, u"axyz"},
        {"regex_replace", {T(u"a1b22"), T(u"[0-9]+"), T(u"#")}, -1, u"a#b#"},
        {"regex_replace", {T(u"abc"), T(u"(b)"), T(u"[$1]")}, -1, u"a[b]c"},
        {"regex_replace", {T(u"abc"), T(u"("), T(u"x")}, -1, NIL},
        {"regex_replace", {T(u""), T(u"^$"), T(u"x")}, -1, u""},
        {"regex_replace", {T(u"aaaa"), T(u"a"), T(u"bb")}, -1, u"bbbbbbbb"},
        {"regex_replace", {T(u"aaaa"), T(u"a"), T(u"bb")}, 3, u"bbb"},
        {"regex_replace", {T(u"abc"), NA, T(u"x")}, -1, NIL},
    };
    for (const Case& c : cases) {
        smart_ptr<ENode_Func> node = Call(c.function, c.args);
        EXPECT_EQ(strtest::Show(strtest::ReadText(*node, 0, c.limit)), strtest::Show(c.expected))
            << c.function << " case " << (&c - cases.data());
    }
}

TEST(SubstringFunctions, IntegerCases) {
    struct Case {
        const char* function;
        std::vector<Arg> args;
        std::optional<i64> expected;
    };
    const std::vector<Case> cases = {
        {"locate", {T(u"b"), T(u"abcb")}, 2},
        {"locate", {T(u"b"), T(u"abcb"), I(3)}, 4},
        {"locate", {T(u"z"), T(u"abc")}, 0},
        {"locate", {T(u"b"), T(u"abc"), I(-1)}, 0},
        {"locate", {T(u"b"), T(u"abc"), NA}, std::nullopt},
        {"locate", {T(u"abcd"), T(u"abc")}, 0},
        {"locate", {T(u"ABC"), T(u"xxabc")}, 0},
        {"strspn", {T(u"aabbc"), T(u"ab")}, 4},
        {"strcspn", {T(u"aabbc"), T(u"c")}, 4},
        {"strspn", {T(u""), T(u"a")}, 0},
        {"strspn", {NA, T(u"a")}, std::nullopt},
        {"length", {T(u"abc")}, 3},
        {"length", {T(u"")}, 0},
        {"length", {NA}, std::nullopt},
        {"length", {T(u"\U0001F600")}, 2},
        {"length", {I(12345)}, 5},
        {"value_size", {I(5)}, std::nullopt},
    };
    for (const Case& c : cases) {
        smart_ptr<ENode_Func> node = Call(c.function, c.args);
        const i64 wide = node->get_LLong(0);
        const bool isNull = node->get_IsNull();
        EXPECT_EQ(isNull ? std::nullopt : std::optional<i64>(wide), c.expected)
            << c.function << " case " << (&c - cases.data());
        EXPECT_EQ(node->get_Long(0), static_cast<i32>(wide)) << c.function;
        EXPECT_EQ(node->get_Type(), kExpr_INT) << c.function;
    }
}

TEST(SubstringFunctions, OctetAndBitLengthsCountTheUtf8Bytes) {
    struct Case {
        u32 code;
        std::u16string text;
        i64 expected;
    };
    for (const Case& c : std::vector<Case>{{kOper_OctetLength, u"\u00E9", 2},
                                           {kOper_BitLength, u"\u00E9", 16},
                                           {kOper_OctetLength, u"a\U0001F600", 5},
                                           {kOper_OctetLength, u"", 0}}) {
        smart_ptr<ENode_Func> node(CreateUnaryOperation(c.code, strtest::Str(c.text)));
        EXPECT_EQ(node->get_LLong(0), c.expected);
        EXPECT_FALSE(node->get_IsNull());
    }
    smart_ptr<ENode_Func> none(CreateUnaryOperation(kOper_BitLength, Null()));
    none->get_LLong(0);
    EXPECT_TRUE(none->get_IsNull());
}

TEST(SubstringFunctions, ANullInOneRecordIsNullForThatRecordOnly) {
    smart_ptr<ENode_Func> substr =
        MakeFunction("substr", Args({strtest::Column({u"abcdef", NIL, u"xyz"}), Int(1), Int(3)}));
    Prepare(*substr);
    EXPECT_EQ(strtest::ReadText(*substr, 1, -1), Text(u"abc"));
    EXPECT_EQ(strtest::ReadText(*substr, 2, -1), std::nullopt);
    EXPECT_EQ(strtest::ReadText(*substr, 3, -1), Text(u"xyz"));

    smart_ptr<ENode_Func> regex =
        MakeFunction("regex_replace", Args({strtest::Str(u"a1b2"), strtest::Column({u"[0-9]", NIL, u"("}),
                                            strtest::Str(u"#")}));
    Prepare(*regex);
    EXPECT_EQ(strtest::ReadText(*regex, 1, -1), Text(u"a#b#"));
    EXPECT_EQ(strtest::ReadText(*regex, 2, -1), std::nullopt);
    EXPECT_EQ(strtest::ReadText(*regex, 3, -1), std::nullopt);
    EXPECT_EQ(strtest::ReadText(*regex, 1, -1), Text(u"a#b#"));
}

TEST(SubstringFunctions, NotCharSetStandsForTheOtherCharacters) {
    smart_ptr<I_ENode> negated(new ENode_Pred_Not(strtest::Str(u"c")));
    smart_ptr<ENode_Func> head = MakeFunction("head", Args({strtest::Str(u"aabbc"), negated}));
    Prepare(*head);
    EXPECT_TRUE(static_cast<ENode_Func_HeadTail&>(*head).get_Complement());
    EXPECT_EQ(strtest::ReadText(*head, 0, -1), Text(u"aabb"));
    smart_ptr<I_ENode> copy = static_cast<I_ENode*>(head.get())->Clone();
    EXPECT_TRUE(dynamic_cast<ENode_Func_HeadTail&>(*copy).get_Complement());
    EXPECT_EQ(strtest::ReadText(*copy, 0, -1), Text(u"aabb"));
}

TEST(SubstringFunctions, LocateFollowsTheCollatorAndCountsFromTheStartOfStr) {
    std::unique_ptr<I_Locale> locale(CreateLocale("en"));
    std::unique_ptr<I_Collator> collator(locale->CreateCollator());
    ASSERT_TRUE(collator);
    i32 error = 0;
    collator->put_Attribute(kStrength, 1, error);  // secondary: case is ignored
    ASSERT_LE(error, 0);
    struct Case {
        std::vector<Arg> args;
        i64 withCollator;
        i64 without;
    };
    for (const Case& c : std::vector<Case>{{{T(u"ABC"), T(u"xxabc")}, 3, 0},
                                           {{T(u"b"), T(u"abcb"), I(3)}, 4, 4},
                                           {{T(u"b"), T(u"abcb")}, 2, 2},
                                           {{T(u"b"), T(u"abcb"), I(0)}, 2, 2},
                                           {{T(u"z"), T(u"abc")}, 0, 0}}) {
        smart_ptr<ENode_Func> node = Call("locate", c.args);
        EXPECT_EQ(node->get_LLong(0), c.without);
        Environment env(nullptr, nullptr, nullptr);
        env.mCollator = collator.get();
        smart_ptr<ENode_Func> collated = Call("locate", c.args);
        collated->Preprocess(env);
        EXPECT_EQ(collated->get_LLong(0), c.withCollator);
    }
}

TEST(SubstringFunctions, RunawayPatternsStopWithAnError) {
    std::u16string subject(40, u'a');
    subject += u'b';
    smart_ptr<ENode_Func> node = Call("regex_replace", {T(subject), T(u"(a+)+$"), T(u"x")});
    ExpectMethodError([&] { node->get_String(0, -1); }, 0x9050B, "regex_replace", "2");
}

TEST(SubstringFunctions, ValueSizeAndTypeNameReadTheFieldsValue) {
    smart_ptr<I_Value> holder(internal::CreateValue(kTypeVariant, 1));
    smart_ptr<I_Field> variantField(new TestField(kTypeVariant, holder));
    smart_ptr<I_ENode> variantColumn(new TestColumn({1.0}, 1, kExpr_VARIANT, variantField.get()));
    smart_ptr<ENode_Func> size = MakeFunction("value_size", Args({variantColumn}));
    smart_ptr<ENode_Func> name = MakeFunction("value_type_str", Args({variantColumn}));
    Prepare(*size);
    Prepare(*name);
    holder->put_IsNull(true);
    EXPECT_EQ(size->get_LLong(0), 0);
    EXPECT_FALSE(size->get_IsNull());
    EXPECT_EQ(strtest::ReadText(*name, 0, -1), Text(u"Variant"));
    smart_ptr<I_Value> inner(internal::CreateValue(kTypeDouble, 1));
    inner->put_Double(2.5);
    inner->put_IsNull(false);
    auto variant = QueryInterfacePtr<I_ValueVariant>(holder, iid::I_ValueVariant);
    variant->put_VariantValue(smart_ptr<const I_Value>(inner.get()));
    holder->put_IsNull(false);
    EXPECT_EQ(size->get_LLong(0), 8);
    EXPECT_EQ(strtest::ReadText(*name, 0, -1), Text(u"Double"));

    smart_ptr<I_Value> number(internal::CreateValue(kTypeLong, 1));
    number->put_IsNull(false);
    smart_ptr<I_Field> longField(new TestField(kTypeLong, number));
    smart_ptr<ENode_Func> longSize =
        MakeFunction("value_size", Args({smart_ptr<I_ENode>(new TestColumn({1.0}, 1, kExpr_INT, longField.get()))}));
    Prepare(*longSize);
    EXPECT_EQ(longSize->get_LLong(0), 4);
}

TEST(SubstringFunctions, FunctionKindsForThePlanner) {
    EXPECT_EQ(Call("left", {T(u"a"), I(1)})->get_SpecialTag(), kTag_Left);
    EXPECT_EQ(Call("right", {T(u"a"), I(1)})->get_SpecialTag(), kTag_Right);
    EXPECT_EQ(Call("locate", {T(u"a"), T(u"a")})->get_SpecialTag(), kTag_Locate);
    EXPECT_EQ(Call("substr", {T(u"a"), I(1)})->get_SpecialTag(), kTag_None);
}

TEST(SubstringFunctions, MaximumLengths) {
    struct Case {
        const char* function;
        std::vector<Arg> args;
        u32 maxLength;
    };
    for (const Case& c : std::vector<Case>{{"substr", {T(u"abcdef"), I(3)}, 4},
                                           {"substr", {T(u"abcdef"), I(3), I(2)}, 2},
                                           {"substr", {T(u"abcdef"), I(9)}, 0},
                                           {"left", {T(u"abcdef"), I(2)}, 2},
                                           {"left", {T(u"abc"), I(9)}, 3},
                                           {"replace", {T(u"abcdef"), T(u"ab"), T(u"xyz")}, 9},
                                           {"regex_replace", {T(u"aaaa"), T(u"a"), T(u"bb")}, 8}}) {
        EXPECT_EQ(Call(c.function, c.args)->get_StringLength(0), c.maxLength) << c.function;
    }
}

}  // namespace substring_cases
}  // namespace brik
