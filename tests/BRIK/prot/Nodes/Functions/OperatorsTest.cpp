#include <cmath>
#include <limits>
#include <typeinfo>

#include "Nodes/Expressions/Constants/ENode_Numeric.h"
#include "StringTestKit.h"

namespace brik {
// Named, so that its helpers never meet a neighbour's inside one unity source.
namespace operator_cases {

using namespace fntest;

constexpr i64 kMin64 = std::numeric_limits<i64>::min();
constexpr i64 kMax64 = std::numeric_limits<i64>::max();
constexpr i64 kMin32 = std::numeric_limits<i32>::min();
constexpr i64 kMax32 = std::numeric_limits<i32>::max();

smart_ptr<ENode_Func> Binary(u32 code, smart_ptr<I_ENode> a, smart_ptr<I_ENode> b) {
    return smart_ptr<ENode_Func>(CreateBinaryOperation(code, std::move(a), std::move(b)));
}

smart_ptr<I_ENode> AsNode(const smart_ptr<ENode_Func>& node) { return smart_ptr<I_ENode>(node.get()); }

// A reading: NULL or a value.
template <class V>
std::optional<V> Reading(I_ENode& node, V value) {
    return node.get_IsNull() ? std::nullopt : std::optional<V>(value);
}

TEST(Operators, ReadsTypesAndNulls) {
    struct Case {
        u32 code;
        smart_ptr<I_ENode> a, b;
        i32 type;
        std::optional<i32> narrow;
        std::optional<i64> wide;
        std::optional<double> number;
    };
    const std::nullopt_t none = std::nullopt;
    const std::vector<Case> cases = {
        {kOper_Plus, Int(2), Int(3), kExpr_INT, 5, 5, 5.0},
        {kOper_Plus, Int(2), Dbl(3.5), kExpr_DOUBLE, 5, 5, 5.5},
        {kOper_Div, Int(7), Int(2), kExpr_DOUBLE, 3, 3, 3.5},
        {kOper_Div, Int(0), Int(5), kExpr_DOUBLE, 0, 0, 0.0},
        {kOper_Mod, Int(7), Int(3), kExpr_INT, 1, 1, 1.0},
        {kOper_Mod, Int(-7), Int(3), kExpr_INT, -1, -1, -1.0},
        {kOper_Mod, Dbl(7.5), Int(2), kExpr_DOUBLE, 1, 1, 1.5},
        {kOper_Div, Int(5), Int(0), kExpr_DOUBLE, none, none, none},
        {kOper_Div, Int(5), Dbl(0.0), kExpr_DOUBLE, none, none, none},
        {kOper_Mod, Int(5), Int(0), kExpr_INT, none, none, none},
        {kOper_Mod, Dbl(5.0), Dbl(0.0), kExpr_DOUBLE, none, none, none},
        {kOper_Plus, Int(1), Null(), kExpr_INT, none, none, none},
        {kOper_Mult, Null(), Int(0), kExpr_INT, none, none, none},
        {kOper_Minus, Int(5), Null(), kExpr_INT, none, none, none},
        {kOper_Minus, Int(-7), Int(2), kExpr_INT, -9, -9, -9.0},
        {kOper_Div, Int(-7), Int(2), kExpr_DOUBLE, -3, -3, -3.5},
        // 64-bit overflow is NULL; 32-bit reads wrap.
        {kOper_Plus, Int(kMax64), Int(1), kExpr_INT, 0, none, 9223372036854775808.0},
        {kOper_Minus, Int(kMin64), Int(1), kExpr_INT, -1, none, -9223372036854775808.0},
        {kOper_Mult, Int(kMax64), Int(2), kExpr_INT, -2, none, 18446744073709551614.0},
        {kOper_Plus, Int(kMax32), Int(1), kExpr_INT, static_cast<i32>(kMin32), kMax32 + 1, 2147483648.0},
        // The most negative value divided by -1 is NULL, its remainder 0, in both widths.
        {kOper_Div, Int(kMin64), Int(-1), kExpr_DOUBLE, 0, none, 9223372036854775808.0},
        {kOper_Mod, Int(kMin64), Int(-1), kExpr_INT, 0, 0, -0.0},
        {kOper_Div, Int(kMin32), Int(-1), kExpr_DOUBLE, none, -kMin32, 2147483648.0},
        {kOper_Mod, Int(kMin32), Int(-1), kExpr_INT, 0, 0, -0.0},
        {kOper_Plus, strtest::Str(u"1"), Int(2), kExpr_STRING, 3, 3, 3.0},
        // Integer reads multiply the operands' integer readings.
        {kOper_Mult, Dbl(2.0), smart_ptr<I_ENode>(new ENode_Money(1.5)), kExpr_MONEY, 2, 2, 3.0},
        {kOper_Div, Int(3), smart_ptr<I_ENode>(new ENode_Money(2.0)), kExpr_MONEY, 1, 1, 1.5},
    };
    for (const Case& c : cases) {
        smart_ptr<ENode_Func> node = Binary(c.code, c.a, c.b);
        const std::string where = std::string(node->get_DisplayName()) + " case " + std::to_string(&c - cases.data());
        EXPECT_EQ(node->get_Type(), c.type) << where;
        const i32 narrow = node->get_Long(0);
        EXPECT_EQ(Reading(*node, narrow), c.narrow) << where;
        const i64 wide = node->get_LLong(0);
        EXPECT_EQ(Reading(*node, wide), c.wide) << where;
        const double number = node->get_Double(0);
        EXPECT_EQ(Reading(*node, number), c.number) << where;
    }
}

TEST(Operators, TextOfAStringTypedSumIsTheDoubleText) {
    smart_ptr<ENode_Func> sum = Binary(kOper_Plus, strtest::Str(u"1"), Int(2));
    EXPECT_EQ(strtest::ReadText(*sum, 0, -1), strtest::Text(u"3"));
    EXPECT_EQ(strtest::ReadText(*Binary(kOper_Plus, Int(20), Int(3)), 0, 1), strtest::Text(u"2"));
}

TEST(Operators, UnaryMinus) {
    auto neg = [](smart_ptr<I_ENode> x) { return smart_ptr<ENode_Func>(CreateUnaryOperation(kOper_Neg, x)); };
    EXPECT_EQ(neg(Int(-5))->get_LLong(0), 5);
    smart_ptr<ENode_Func> twice = neg(AsNode(neg(Int(-5))));
    EXPECT_EQ(twice->get_LLong(0), -5);
    EXPECT_EQ(twice->get_Type(), kExpr_INT);
    const double zero = neg(Dbl(-0.0))->get_Double(0);
    EXPECT_EQ(zero, 0.0);
    EXPECT_FALSE(std::signbit(zero));
    EXPECT_TRUE(std::signbit(neg(Dbl(0.0))->get_Double(0)) == false);
    smart_ptr<ENode_Func> most = neg(Int(kMin64));
    most->get_LLong(0);
    EXPECT_TRUE(most->get_IsNull());
    EXPECT_EQ(neg(Int(kMin32))->get_Long(0), static_cast<i32>(kMin32));
    smart_ptr<ENode_Func> null = neg(Null());
    null->get_Double(0);
    EXPECT_TRUE(null->get_IsNull());
    EXPECT_STREQ(neg(Int(1))->get_DisplayName(), "UNARY MINUS");
    EXPECT_EQ(neg(Int(1))->get_Category(), kFuncCat_Numeric);
}

TEST(Operators, FoldingFlattensAndEvaluatesConstantChains) {
    // (10 - 5) - 2 opens into one node, then folds to 3.
    smart_ptr<ENode_Func> chain = Binary(kOper_Minus, AsNode(Binary(kOper_Minus, Int(10), Int(5))), Int(2));
    chain->Flatten();
    ASSERT_EQ(chain->get_ChildCount(), 3u);
    for (u32 i = 1; i <= 3; ++i) EXPECT_EQ(chain->get_Child(i)->get_LLong(0), std::vector<i64>({10, 5, 2})[i - 1]);
    smart_ptr<I_ENode> folded = chain->Simplify();
    ASSERT_TRUE(folded);
    EXPECT_EQ(folded->get_Kind(), kNode_IntConst);
    EXPECT_EQ(folded->get_LLong(0), 3);

    // 10 - (5 - 2) keeps its nested node and is 7, before and after folding.
    smart_ptr<ENode_Func> nested = Binary(kOper_Minus, Int(10), AsNode(Binary(kOper_Minus, Int(5), Int(2))));
    EXPECT_EQ(nested->get_LLong(0), 7);
    nested->Flatten();
    EXPECT_EQ(nested->get_ChildCount(), 2u);
    EXPECT_EQ(nested->Simplify()->get_LLong(0), 7);

    // 1 + NULL folds to a NULL constant.
    smart_ptr<I_ENode> null = Binary(kOper_Plus, Int(1), Null())->Simplify();
    ASSERT_TRUE(null);
    null->get_LLong(0);
    EXPECT_TRUE(null->get_IsNull());

    // x + 1 + 2 keeps x and gathers the constants; x - 1 keeps its operands in order.
    smart_ptr<I_ENode> x(new TestColumn({4.0, std::nullopt}));
    smart_ptr<ENode_Func> sum = Binary(kOper_Plus, AsNode(Binary(kOper_Plus, x, Int(1))), Int(2));
    EXPECT_FALSE(sum->Simplify());
    ASSERT_EQ(sum->get_ChildCount(), 2u);
    EXPECT_EQ(sum->get_Child(1), x.get());
    EXPECT_EQ(sum->get_Child(2)->get_LLong(0), 3);
    EXPECT_EQ(sum->get_LLong(1), 7);
    sum->get_LLong(2);
    EXPECT_TRUE(sum->get_IsNull());
    smart_ptr<ENode_Func> minus = Binary(kOper_Minus, x, Int(1));
    EXPECT_FALSE(minus->Simplify());
    EXPECT_EQ(minus->get_Child(1), x.get());
    EXPECT_EQ(minus->get_LLong(1), 3);

    // A STRING-typed sum folds its constants into a text constant.
    smart_ptr<ENode_Func> text = Binary(kOper_Plus, AsNode(Binary(kOper_Plus, strtest::Str(u"1"), x)), Int(2));
    text->Flatten();
    text->FoldArguments();
    ASSERT_EQ(text->get_ChildCount(), 2u);
    EXPECT_EQ(text->get_Child(2)->get_Kind(), kNode_StringConst);
    EXPECT_EQ(strtest::Units(text->get_Child(2)->get_String(0, -1)), u"3");
    EXPECT_DOUBLE_EQ(text->get_Double(1), 7.0);
    smart_ptr<ENode_Func> nullText = Binary(kOper_Plus, AsNode(Binary(kOper_Plus, strtest::Str(u"1"), x)), Null());
    nullText->Flatten();
    nullText->FoldArguments();
    ASSERT_EQ(nullText->get_ChildCount(), 2u);
    EXPECT_EQ(nullText->get_Child(2)->get_Kind(), kNode_StringConst);
    nullText->get_Child(2)->get_String(0, -1);
    EXPECT_TRUE(nullText->get_Child(2)->get_IsNull());
}

TEST(Operators, ModFunctionAndItsCounts) {
    smart_ptr<ENode_Func> mod = MakeFunction("mod", Args({Int(17), Int(5), Int(3)}));
    Prepare(*mod);
    EXPECT_EQ(mod->get_LLong(0), 2);
    EXPECT_EQ(mod->get_Category(), kFuncCat_Service);
    ExpectMethodError([] { MakeFunction("mod", Args({Int(1)})); }, 0x9050C, "mod", "2");
}

TEST(Operators, FactoriesBuildTheirNodesAndReleaseArgumentsOfUnknownCodes) {
    struct Built {
        u32 code;
        bool unary;
        const std::type_info& type;
        const char* displayName;
    };
    const std::vector<Built> built = {
        {kOper_ShiftLeft, false, typeid(ENode_Func_ShiftLeft), "ShiftLeft"},
        {kOper_ShiftRight, false, typeid(ENode_Func_ShiftRight), "ShiftRight"},
        {kOper_Plus, false, typeid(ENode_Func_Plus), "+"},
        {kOper_Minus, false, typeid(ENode_Func_Minus), "-"},
        {kOper_Concat, false, typeid(ENode_Func_Concat), "CONCAT"},
        {kOper_Mult, false, typeid(ENode_Func_Mult), "*"},
        {kOper_Div, false, typeid(ENode_Func_Div), "/"},
        {kOper_Mod, false, typeid(ENode_Func_Mod), "%"},
        {kOper_Position, false, typeid(ENode_Func_Locate), "Locate"},
        {kOper_TrimBoth, false, typeid(ENode_Func_Trim), "TRIM"},
        {kOper_TrimLeading, false, typeid(ENode_Func_LTrim), "LTRIM"},
        {kOper_TrimTrailing, false, typeid(ENode_Func_RTrim), "RTRIM"},
        {kOper_Neg, true, typeid(ENode_Func_Neg), "UNARY MINUS"},
        {kOper_CharLength, true, typeid(ENode_Func_Length), "Char_Length"},
        {kOper_OctetLength, true, typeid(ENode_Func_OctetLength), "Octet_Length"},
        {kOper_BitLength, true, typeid(ENode_Func_BitLength), "Bit_Length"},
        {kOper_Upper, true, typeid(ENode_Func_Upper), "UPPER"},
        {kOper_Lower, true, typeid(ENode_Func_Lower), "LOWER"},
    };
    for (const Built& b : built) {
        smart_ptr<I_ENode> a = Int(1), c = Int(2);
        ENode_Func* raw = b.unary ? CreateUnaryOperation(b.code, a) : CreateBinaryOperation(b.code, a, c);
        ASSERT_NE(raw, nullptr) << b.code;
        EXPECT_EQ(raw->get_RefsCount(), 0u) << b.code;
        smart_ptr<ENode_Func> node(raw);
        EXPECT_EQ(typeid(*node), b.type) << b.code;
        EXPECT_STREQ(node->get_DisplayName(), b.displayName) << b.code;
        EXPECT_EQ(node->get_ChildCount(), b.unary ? 1u : 2u) << b.code;
        EXPECT_EQ(node->get_Child(1), a.get()) << b.code;
        Prepare(*node);
    }
    for (u32 code : {0u, 14u, 20u, 9u}) {
        smart_ptr<I_ENode> a = Int(1), c = Int(2);
        EXPECT_EQ(CreateBinaryOperation(code, a, c), nullptr) << code;
        EXPECT_EQ(a->get_RefsCount(), 1u);
        EXPECT_EQ(c->get_RefsCount(), 1u);
    }
    for (u32 code : {0u, 14u, 20u, 3u}) {
        smart_ptr<I_ENode> a = Int(1);
        EXPECT_EQ(CreateUnaryOperation(code, a), nullptr) << code;
        EXPECT_EQ(a->get_RefsCount(), 1u);
    }
}

TEST(TextExpressions, EndToEndThroughTheOperatorFactories) {
    // UPPER(SUBSTR(s, 1, 3)) || '-' || LENGTH(s) over a constant s, bound, folded and read.
    const smart_ptr<I_ENode> s = strtest::Str(u"zelora");
    smart_ptr<I_ENode> substr = AsNode(MakeFunction("substr", Args({s, Int(1), Int(3)})));
    smart_ptr<I_ENode> upper = AsNode(smart_ptr<ENode_Func>(CreateUnaryOperation(kOper_Upper, substr)));
    smart_ptr<I_ENode> dash = AsNode(Binary(kOper_Concat, upper, strtest::Str(u"-")));
    smart_ptr<I_ENode> length = AsNode(smart_ptr<ENode_Func>(CreateUnaryOperation(kOper_CharLength, s)));
    smart_ptr<I_ENode> plusZero = AsNode(Binary(kOper_Plus, length, Int(0)));
    smart_ptr<I_ENode> whole = AsNode(Binary(kOper_Concat, dash, plusZero));
    Prepare(*whole);
    EXPECT_EQ(whole->get_Level(), kConst);
    // The arithmetic part folds into one constant.
    smart_ptr<I_ENode> folded = plusZero->Simplify();
    ASSERT_TRUE(folded);
    EXPECT_EQ(folded->get_LLong(0), 6);
    whole->put_Child(2, folded);
    EXPECT_EQ(strtest::ReadText(*whole, 0, -1), strtest::Text(u"ZEL-6"));
    EXPECT_EQ(strtest::ReadText(*whole, 0, 4), strtest::Text(u"ZEL-"));
    EXPECT_EQ(strtest::ReadText(*MakeFunction("value_type_str", Args({strtest::Str(u"a")})), 0, -1), std::nullopt);
}

}  // namespace operator_cases
}  // namespace brik
