// The comparison factory, its type table, the deferred comparison and the typed evaluation.
#include <cmath>
#include <limits>
#include <string_view>

#include "PredicateTestKit.h"

#include "Localization/I_Collator.h"
#include "Nodes/Expressions/Constants/ENode_Array.h"
#include "Nodes/Expressions/Predicates/ComparisonFactory.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_Comparison.h"
#include "Sets/Range.h"
#include "Values/DateTime/DateTimeHelpers.h"

namespace brik::predtest {
namespace cmptest {

constexpr i32 T = kTruth_True;
constexpr i32 F = kTruth_False;
constexpr i32 U = kTruth_Unknown;

// A text operand that also answers the buffer reading and a length per record, as fields do.
class TextColumn : public TestOperand {
  public:
    explicit TextColumn(std::vector<Cell> cells, i32 type = kExpr_STRING) : TestOperand(type, std::move(cells)) {}
    TextColumn(const TextColumn& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new TextColumn(*this)); }
    using TestOperand::get_String;
    i32 get_LengthClass() override { return kLength_Variable; }
    u32 CalcStringLength(REC_ID record) override {
        const String text = get_String(record, -1);
        return static_cast<u32>(text.length());
    }
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override {
        const String text = get_String(record, -1);
        if (mIsNull) return nullptr;
        const u32 n = std::min(static_cast<u32>(text.length()), maxChars);
        for (u32 i = 0; i < n; ++i) buffer[i] = text.c_str()[i];
        buffer[n] = 0;
        return buffer + n;
    }
};

smart_ptr<I_ENode> Text(std::optional<std::string> value) {
    return smart_ptr<I_ENode>(new TextColumn({TextCell(std::move(value))}));
}

smart_ptr<ENode_Pred> Cmp(smart_ptr<I_ENode> left, u32 op, smart_ptr<I_ENode> right, bool nullIfUntyped = false) {
    return CreateComparisonPredicate(std::move(left), std::move(right), op, nullIfUntyped);
}

std::string NameOf(const smart_ptr<ENode_Pred>& node) { return node ? Narrow(node->get_Name()) : "(null)"; }

smart_ptr<I_ENode> Array(std::initializer_list<smart_ptr<I_ENode>> items) {
    smart_ptr<ENodeItems> list(new ENodeItems(static_cast<u32>(items.size()) + 1));
    for (const smart_ptr<I_ENode>& item : items) list->AddItem(item.get());
    return smart_ptr<I_ENode>(new ENode_Array(list));
}

smart_ptr<I_ENode> Typed(i32 type) { return smart_ptr<I_ENode>(IntOperand({1}, type)); }

smart_ptr<TestOperand> EnumOperand(std::optional<i64> ordinal, smart_ptr<I_Unknown> type) {
    smart_ptr<TestOperand> operand(new TextColumn({IntCell(ordinal)}, kExpr_ENUM));
    operand->mBound = std::move(type);
    return operand;
}

// An operand whose type is known only after preparation, when it becomes the resolved node.
class Unresolved : public ENode {
  public:
    explicit Unresolved(smart_ptr<I_ENode> resolved) : ENode(kNode_General), mResolved(std::move(resolved)) {
        mType = kExpr_NULL;
    }
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new Unresolved(*this)); }
    smart_ptr<I_ENode> Preprocess_alg(Environment&) override { return mResolved; }

  private:
    smart_ptr<I_ENode> mResolved;
};

// Orders texts backwards: shows which collator a comparison used.
class BackwardCollator : public I_Collator {
  public:
    i32 get_Attribute(i32, i32&) const override { return 0; }
    void put_Attribute(i32, i32, i32&) override {}
    i32 Compare(const char16_t* a, i32 aLength, const char16_t* b, i32 bLength, i32&) const override {
        return -std::u16string_view(a, static_cast<size_t>(aLength)).compare(std::u16string_view(b, static_cast<size_t>(bLength)));
    }
    const char16_t* Find(const char16_t*, i32, const char16_t*, i32, i32&) const override { return nullptr; }
    bool IsEqual(const I_Collator* other) const override { return other == this; }
    void* get_Handle() const override { return nullptr; }
};

TEST(PredComparisonFactory, TypeTableIsSymmetricAndNamesTheMixedPairs) {
    for (i32 a = 0; a < 12; ++a)
        for (i32 b = 0; b < 12; ++b) EXPECT_EQ(GetComparisonType(a, b), GetComparisonType(b, a)) << a << "," << b;
    EXPECT_EQ(GetComparisonType(kExpr_INT, kExpr_STRING), kExpr_DOUBLE);
    EXPECT_EQ(GetComparisonType(kExpr_DATE, kExpr_DOUBLE), kExpr_INT);
    EXPECT_EQ(GetComparisonType(kExpr_TIME, kExpr_STRING), kExpr_DATETIME);
    EXPECT_EQ(GetComparisonType(kExpr_ENUM, kExpr_DATE), kExpr_NULL);
    EXPECT_EQ(GetComparisonType(kExpr_MONEY, kExpr_ENUM), kExpr_MONEY);
    EXPECT_EQ(GetComparisonType(kExpr_ARRAY, kExpr_ARRAY), kExpr_ARRAY);
    EXPECT_EQ(GetComparisonType(-1, kExpr_INT), kExpr_NULL);
    EXPECT_EQ(GetComparisonType(kExpr_INT, 12), kExpr_NULL);
}

TEST(PredComparisonFactory, BuildsTheClassOfTheComparisonType) {
    struct Case {
        i32 left, right;
        u32 op;
        const char* name;
    };
    const Case cases[] = {
        {kExpr_INT, kExpr_STRING, kPred_Equal, "Equal_Double"},
        {kExpr_DATE, kExpr_DATE, kPred_Less, "Less_Int"},
        {kExpr_DATETIME, kExpr_DATE, kPred_GreaterEqual, "GreaterEqual_DateTime"},
        {kExpr_ENUM, kExpr_ENUM, kPred_NotEqual, "NotEqual_Int"},
        {kExpr_ENUM, kExpr_STRING, kPred_Greater, "Greater_Enum"},
        {kExpr_STRING, kExpr_STRING, kPred_LessEqual, "LessEqual_Str"},
        {kExpr_MONEY, kExpr_INT, kPred_Equal, "Equal_Double"},
        {kExpr_ARRAY, kExpr_ARRAY, kPred_Less, "Less_Array"},
        {kExpr_INT, kExpr_INT, kPred_StarEqual, "*="},
        {kExpr_STRING, kExpr_STRING, kPred_EqualStar, "=*"},
        {kExpr_INT, kExpr_INT, kPred_StarEqualStar, "*=*"},
        {kExpr_NULL, kExpr_INT, kPred_Equal, "CmpOp_Desc"},
        {kExpr_POINTER, kExpr_INT, kPred_Less, "CmpOp_Desc"},
        {kExpr_VARIANT, kExpr_INT, kPred_Less, "CmpOp_Desc"},
        {kExpr_ARRAY, kExpr_INT, kPred_Equal, "CmpOp_Desc"},
        {kExpr_NULL, kExpr_INT, kPred_StarEqual, "CmpOp_Desc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        smart_ptr<I_ENode> left = Typed(c.left);
        smart_ptr<I_ENode> right = Typed(c.right);
        smart_ptr<ENode_Pred> node = Cmp(left, c.op, right);
        ASSERT_TRUE(node);
        EXPECT_EQ(NameOf(node), c.name);
        EXPECT_EQ(node->get_PredKind(), static_cast<i32>(c.op));
        ASSERT_EQ(node->get_ChildCount(), 2u);
        EXPECT_EQ(node->get_Child(1), left.get()) << "operands are shared, in the caller's order";
        EXPECT_EQ(node->get_Child(2), right.get());
        EXPECT_EQ(node->get_Type(), kExpr_INT);
        const bool deferred = std::string(c.name) == "CmpOp_Desc";
        EXPECT_EQ(Cmp(left, c.op, right, true).get() == nullptr, deferred) << "nullIfUntyped";
        if (deferred) {
            EXPECT_EQ(Truth(*node, 1), U);
        } else if (c.op >= kPred_StarEqual) {
            EXPECT_EQ(Truth(*node, 1), F) << "outer-join markers are never true";
        }
    }
}

TEST(PredComparisonFactory, EnumTypeComesFromTheLeftOperandFirst) {
    smart_ptr<I_Unknown> leftType(new TestEnumType);
    smart_ptr<I_Unknown> rightType(new TestEnumType);
    auto enumTypeOf = [](smart_ptr<ENode_Pred> node) {
        auto* typed = dynamic_cast<ENode_Pred_Equal_Enum*>(node.get());
        return typed ? static_cast<I_Unknown*>(typed->get_EnumType().get()) : nullptr;
    };
    EXPECT_EQ(enumTypeOf(Cmp(EnumOperand(1, leftType), kPred_Equal, EnumOperand(1, rightType), true)), nullptr)
        << "two enumerations compare as integers";
    smart_ptr<TestOperand> text = TextOperand({"red"});
    text->mBound = rightType;
    EXPECT_EQ(enumTypeOf(Cmp(EnumOperand(1, leftType), kPred_Equal, text)), leftType.get());
    EXPECT_EQ(enumTypeOf(Cmp(EnumOperand(1, nullptr), kPred_Equal, text)), rightType.get());
    smart_ptr<ENode_Pred> node = Cmp(EnumOperand(1, leftType), kPred_Equal, text);
    smart_ptr<I_ENode> copy = node->I_ENode::Clone();
    EXPECT_EQ(enumTypeOf(smart_ptr<ENode_Pred>(AsPredicate(copy.get()))), leftType.get()) << "a copy shares the type";
    EXPECT_EQ(Truth(*copy), T) << "red = 'red'";
}

TEST(PredComparisonFactory, UnknownOperatorIsAlwaysUnknown) {
    for (u32 op : {0u, 10u}) {
        smart_ptr<ENode_Pred> node = Cmp(Int(1), op, Int(1));
        ASSERT_TRUE(node);
        EXPECT_EQ(node->get_ChildCount(), 0u);
        EXPECT_EQ(Truth(*node), U);
    }
}

TEST(PredComparisonFactory, PreparationWarnsOfComparisonsWithTheNullLiteral) {
    auto prepareCode = [](smart_ptr<ENode_Pred> node) {
        try {
            Prepared(node);
        } catch (const xWarning& e) {
            return e.get_ErrorCode();
        }
        return 0u;
    };
    EXPECT_EQ(prepareCode(Cmp(IntOperand({1}), kPred_Equal, Null())), 0x1501u) << "field = NULL";
    EXPECT_EQ(prepareCode(Cmp(Null(), kPred_Less, IntOperand({1}))), 0x1501u) << "NULL < x";
    EXPECT_EQ(prepareCode(Cmp(IntOperand({1}), kPred_Less, Null())), 0x1501u) << "x < NULL";
    smart_ptr<ENode_Pred> both = Cmp(Null(), kPred_Equal, Null());
    EXPECT_EQ(prepareCode(both), 0u) << "NULL = NULL";
    smart_ptr<I_ENode> stillDeferred = Prepared(both);
    EXPECT_EQ(Narrow(dynamic_cast<ENode_Func*>(stillDeferred.get())->get_Name()), "CmpOp_Desc");
    EXPECT_EQ(Truth(*stillDeferred), U);
}

TEST(PredComparisonFactory, PreparedDeferredComparisonBecomesTyped) {
    smart_ptr<ENode_Pred> node = Cmp(smart_ptr<I_ENode>(new Unresolved(IntOperand({4}))), kPred_Greater, Int(3));
    ASSERT_EQ(NameOf(node), "CmpOp_Desc");
    EXPECT_EQ(Truth(*node), U) << "unprepared: no comparison type yet";
    smart_ptr<I_ENode> prepared = Prepared(node);
    auto* typed = dynamic_cast<ENode_Pred_Greater_Int*>(prepared.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->get_Child(2), node->get_Child(2));
    EXPECT_EQ(typed->get_Child(1), node->get_Child(1)) << "the prepared operand replaced the descriptor in both";
    EXPECT_EQ(Truth(*typed), T) << "4 > 3";
}

TEST(PredComparisonFactory, PreparedTextComparisonTakesTheEnvironmentCollator) {
    BackwardCollator backward;
    for (bool withCollator : {false, true}) {
        smart_ptr<ENode_Pred> node = Cmp(smart_ptr<I_ENode>(new Unresolved(Text("a"))), kPred_Less, Str("b"));
        Environment env(nullptr, nullptr, nullptr);
        env.mCollator = withCollator ? &backward : nullptr;
        smart_ptr<I_ENode> prepared = node->Preprocess(env);
        ASSERT_NE(dynamic_cast<ENode_Pred_Less_Str*>(prepared.get()), nullptr);
        EXPECT_EQ(Truth(*prepared), withCollator ? F : T) << "'a' < 'b' under " << (withCollator ? "backward" : "system");
    }
}

TEST(PredComparisonFactory, RangesDescribeTheLeftOperand) {
    struct Case {
        u32 op;
        std::vector<std::string> ranges;
    };
    const Case cases[] = {
        {kPred_NotEqual, {"(-inf, 5)", "(5, +inf)"}}, {kPred_LessEqual, {"(-inf, 5]"}},
        {kPred_Less, {"(-inf, 5)"}},                  {kPred_Greater, {"(5, +inf)"}},
        {kPred_GreaterEqual, {"[5, +inf)"}},          {kPred_Equal, {"[5, 5]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        smart_ptr<RangeArray> ranges = Cmp(IntOperand({1}), c.op, Int(5))->get_Ranges();
        ASSERT_TRUE(ranges);
        std::vector<std::string> texts;
        for (u32 i = 0; i < ranges->get_Count(); ++i) texts.push_back(Narrow((*ranges)[i]->get_String()));
        EXPECT_EQ(texts, c.ranges);
    }
    EXPECT_FALSE(Cmp(IntOperand({1}), kPred_StarEqual, Int(5))->get_Ranges());
    EXPECT_FALSE(Cmp(Null(), kPred_Less, Int(5))->get_Ranges());
}

TEST(PredComparisonFactory, EqualityValueAndTextForm) {
    smart_ptr<I_Value> eight = Cmp(Int(7), kPred_Equal, Int(8))->get_Value();
    ASSERT_TRUE(eight);
    EXPECT_EQ(eight->get_LLong(), 8) << "the right operand's value, though the left is a constant too";

    smart_ptr<ENode_Pred> holds = Cmp(Int(1), kPred_Less, Int(2));
    EXPECT_EQ(Narrow(holds->get_String(0, -1)), "1");
    EXPECT_EQ(Narrow(holds->get_String(0, 0)), "");
    EXPECT_EQ(holds->get_Double(0), 1.0);
}

TEST(PredComparisons, ScalarTable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const i64 leapDay = DateEncoded(2024, 2, 29).encoded;
    const i64 leapMidnight = DateTimeEncoded(DateEncoded(2024, 2, 29), TimeEncoded(0)).encoded;
    const i64 ten = TimeEncoded::Pack(10, 0, 0, 0);
    const i64 newYear = DateTimeEncoded(DateEncoded(2024, 1, 1), TimeEncoded(0)).encoded;
    smart_ptr<I_Unknown> colours(new TestEnumType);
    struct Case {
        const char* what;
        smart_ptr<I_ENode> left;
        u32 op;
        smart_ptr<I_ENode> right;
        i32 truth;
    };
    const Case cases[] = {
        {"3 = 3.0", Int(3), kPred_Equal, Dbl(3.0), T},
        {"NaN = NaN", Dbl(nan), kPred_Equal, Dbl(nan), F},
        {"NaN <> NaN", Dbl(nan), kPred_NotEqual, Dbl(nan), T},
        {"NaN < 1", Dbl(nan), kPred_Less, Int(1), F},
        {"NaN >= 1", Dbl(nan), kPred_GreaterEqual, Int(1), F},
        {"10 < '9' as numbers", Int(10), kPred_Less, Str("9"), F},
        {"2 < '10' as numbers", Int(2), kPred_Less, Str("10"), T},
        {"'10' < '9' as texts", Text("10"), kPred_Less, Text("9"), T},
        {"'abc' = 'abc'", Text("abc"), kPred_Equal, Str("abc"), T},
        {"-1 < 1 signed", Int(-1), kPred_Less, Int(1), T},
        {"INT 2^40 > 2^40 - 1", Int(i64{1} << 40), kPred_Greater, Int((i64{1} << 40) - 1), T},
        {"DATE = DATETIME at midnight", IntOperand({leapDay}, kExpr_DATE), kPred_Equal,
         IntOperand({leapMidnight}, kExpr_DATETIME), T},
        {"TIME < DATETIME", IntOperand({ten}, kExpr_TIME), kPred_Less, IntOperand({newYear}, kExpr_DATETIME), T},
        {"enum(blue) = 'blue'", EnumOperand(3, colours), kPred_Equal, Str("blue"), T},
        {"enum(red) < 'blue'", EnumOperand(1, colours), kPred_Less, Str("blue"), T},
        {"'green' >= enum(blue)", Str("green"), kPred_GreaterEqual, EnumOperand(3, colours), F},
        {"enum without type compares texts", EnumOperand(3, nullptr), kPred_Equal, Str("3"), T},
        {"enum without type, NULL", EnumOperand(std::nullopt, nullptr), kPred_Equal, Str("3"), U},
        {"NULL text right", Str("a"), kPred_Less, Text(std::nullopt), U},
        {"NULL double right", Dbl(1), kPred_NotEqual, DoubleOperand({std::nullopt}), U},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        smart_ptr<ENode_Pred> node = Cmp(c.left, c.op, c.right);
        EXPECT_NE(NameOf(node), "CmpOp_Desc");
        EXPECT_EQ(TruthName(Truth(*node)), std::string(TruthName(c.truth)));
        ENode_Pred_Not negation(smart_ptr<I_ENode>(node.get()));
        const i32 negated = c.truth == U ? U : (c.truth == T ? F : T);
        EXPECT_EQ(TruthName(Truth(negation)), std::string(TruthName(negated))) << "NOT over it";
    }
}

TEST(PredComparisons, NullLeftOperandStopsBeforeTheRight) {
    for (u32 op : {kPred_Less, kPred_Equal, kPred_NotEqual}) {
        smart_ptr<TestOperand> left = IntOperand({std::nullopt});
        smart_ptr<TestOperand> right = IntOperand({1});
        smart_ptr<ENode_Pred> node = Cmp(left, op, right);
        EXPECT_EQ(Truth(*node), U);
        EXPECT_EQ(right->mReads, 0u) << "the right operand is not read";
        smart_ptr<TestOperand> textRight = TextOperand({"x"});
        EXPECT_EQ(Truth(*Cmp(Text(std::nullopt), op, textRight)), U);
        EXPECT_EQ(textRight->mReads, 0u) << "strings too";
    }
    // The flag follows each evaluation: present operands clear it again.
    smart_ptr<ENode_Pred> node = Cmp(IntOperand({std::nullopt, 1}), kPred_Less, Int(2));
    EXPECT_EQ(Truth(*node, 0), U);
    EXPECT_EQ(Truth(*node, 1), T);
}

TEST(PredComparisons, LongTextsUseTheHeapAreaAndStillCompare) {
    const std::string inlineText(255, 'x');
    const std::string heapText(256, 'x');
    struct Case {
        std::string left, right;
        bool heap;
        i32 truth;
    };
    const Case cases[] = {
        {inlineText, inlineText, false, T},
        {heapText, heapText, true, T},
        {heapText, heapText.substr(0, 255) + "y", true, F},
        {std::string(600, 'a'), std::string(600, 'a'), true, T},
    };
    smart_ptr<ENode_Pred> reused;
    for (const Case& c : cases) {
        smart_ptr<ENode_Pred> node = Cmp(Text(c.left), kPred_Equal, Text(c.right));
        EXPECT_EQ(Truth(*node), c.truth);
        auto* typed = dynamic_cast<ENode_Pred_Equal_Str*>(node.get());
        ASSERT_NE(typed, nullptr);
        EXPECT_EQ(typed->get_Policy().mLeft.get_UsesHeap(), c.heap) << c.left.size();
        // A copy starts with empty buffers and compares the same.
        smart_ptr<I_ENode> copy = node->I_ENode::Clone();
        EXPECT_EQ(dynamic_cast<ENode_Pred_Equal_Str*>(copy.get())->get_Policy().mLeft.mHeapCapacity, 0u);
        EXPECT_EQ(Truth(*copy), c.truth);
    }
    // One node over rows of growing and shrinking length.
    smart_ptr<TextColumn> rows(new TextColumn({TextCell(std::string(300, 'b')), TextCell("b"),
                                               TextCell(std::string(1000, 'b')), TextCell(std::string(300, 'b'))}));
    smart_ptr<ENode_Pred> node = Cmp(rows, kPred_Equal, Text(std::string(300, 'b')));
    EXPECT_EQ(Truth(*node, 0), T);
    EXPECT_EQ(Truth(*node, 1), F);
    EXPECT_EQ(Truth(*node, 2), F);
    EXPECT_EQ(Truth(*node, 3), T);
}

TEST(PredComparisons, ArrayTable) {
    const i64 day = DateEncoded(2024, 1, 1).encoded;
    struct Case {
        const char* what;
        smart_ptr<I_ENode> left, right;
        // <, <=, <>, >=, >, =
        std::string truths;
    };
    const Case cases[] = {
        {"[1,2] vs [1,2,3]", Array({Int(1), Int(2)}), Array({Int(1), Int(2), Int(3)}), "TTTFFF"},
        {"[1,2,3] vs [1,2]", Array({Int(1), Int(2), Int(3)}), Array({Int(1), Int(2)}), "FFTTTF"},
        {"[] vs []", Array({}), Array({}), "FTFTFT"},
        {"[] vs [1]", Array({}), Array({Int(1)}), "TTTFFF"},
        {"[1,NULL] vs [1,5]", Array({Int(1), Null()}), Array({Int(1), Int(5)}), "FFTTTF"},
        {"[NULL] vs [NULL]", Array({Null()}), Array({Null()}), "FTFTFT"},
        {"[1] vs [1.5]", Array({Int(1)}), Array({Dbl(1.5)}), "TTTFFF"},
        {"[2] vs [1.5]", Array({Int(2)}), Array({Dbl(1.5)}), "FFTTTF"},
        {"['b'] vs ['a']", Array({Str("b")}), Array({Str("a")}), "FFTTTF"},
        {"[DATE] vs [DATE]", Array({IntOperand({day}, kExpr_DATE)}), Array({IntOperand({day}, kExpr_DATE)}), "UUUUUU"},
        {"[1] vs [[]] no pair type", Array({Int(1)}), Array({Array({})}), "UUUUUU"},
        {"[1,DATE] vs [2,DATE] decided first", Array({Int(1), IntOperand({day}, kExpr_DATE)}),
         Array({Int(2), IntOperand({day}, kExpr_DATE)}), "TTTFFF"},
        {"[DATE] vs [DATE, 1] lengths decide = and <>", Array({IntOperand({day}, kExpr_DATE)}),
         Array({IntOperand({day}, kExpr_DATE), Int(1)}), "UUTUUF"},
    };
    const u32 ops[] = {kPred_Less, kPred_LessEqual, kPred_NotEqual, kPred_GreaterEqual, kPred_Greater, kPred_Equal};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string truths;
        for (u32 op : ops) {
            smart_ptr<ENode_Pred> node = Cmp(c.left, op, c.right);
            EXPECT_EQ(NameOf(node).substr(NameOf(node).size() - 6), "_Array");
            truths += TruthName(Truth(*node));
        }
        EXPECT_EQ(truths, c.truths) << "<, <=, <>, >=, >, =";
    }
    EXPECT_EQ(Truth(*Cmp(Array({Int(1)}), kPred_Equal, smart_ptr<I_ENode>(new TestOperand(kExpr_ARRAY, {})))), U)
        << "a NULL array";
}

TEST(PredComparisons, DeferredComparisonAnswersEveryReadingThroughATypedOne) {
    // A VARIANT-typed operand that reads as 5: deferred, and still without a comparison type.
    smart_ptr<ENode_Pred> node = Cmp(IntOperand({5}, kExpr_VARIANT), kPred_Less, Int(7));
    EXPECT_EQ(node->get_LLong(0), 0);
    EXPECT_TRUE(node->get_IsNull());
    EXPECT_EQ(node->get_Double(0), 0.0);
    EXPECT_TRUE(node->get_IsNull());
    char16_t buffer[4] = {u'x', 0, 0, 0};
    EXPECT_EQ(node->get_String(0, buffer, 3), nullptr);
    EXPECT_TRUE(node->get_IsNull());
    // Cloned, it keeps its operator.
    smart_ptr<I_ENode> copy = node->I_ENode::Clone();
    EXPECT_EQ(dynamic_cast<ENode_Pred_CmpOp_Desc*>(copy.get())->get_Operator(), static_cast<u32>(kPred_Less));
    EXPECT_EQ(AsPredicate(copy.get())->get_PredKind(), kPred_Less);
}

}  // namespace cmptest
}  // namespace brik::predtest
