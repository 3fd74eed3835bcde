// BETWEEN and IN: each bound and item is compared as the comparison it stands for would be, in
// three-valued logic.
#include "PredicateTestKit.h"

#include "Nodes/Expressions/Predicates/ENode_Pred_Between.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_In.h"
#include "Streams/Streams.h"
#include "Values/DateTime/DateTimeHelpers.h"

namespace brik::predtest::ranges {

constexpr i32 T = kTruth_True;
constexpr i32 F = kTruth_False;
constexpr i32 U = kTruth_Unknown;

smart_ptr<I_ENode> Date(int year, u16 month, u16 day) {
    return IntOperand({DateEncoded(year, month, day).encoded}, kExpr_DATE);
}
smart_ptr<I_ENode> NullInt() { return IntOperand({std::nullopt}); }

smart_ptr<I_ENode> Between(smart_ptr<I_ENode> x, smart_ptr<I_ENode> low, smart_ptr<I_ENode> high, bool isNot) {
    return smart_ptr<I_ENode>(new ENode_Pred_Between(std::move(x), std::move(low), std::move(high), isNot));
}
smart_ptr<I_ENode> In(smart_ptr<I_ENode> x, std::initializer_list<smart_ptr<I_ENode>> items, bool isNot) {
    return smart_ptr<I_ENode>(new ENode_Pred_In(std::move(x), Args(items), isNot));
}

TEST(PredBetween, ThreeValuedTable) {
    struct Case {
        const char* what;
        smart_ptr<I_ENode> x, low, high;
        i32 between, notBetween;
    };
    const Case cases[] = {
        {"5 in [1, 5]", Int(5), Int(1), Int(5), T, F},
        {"1 in [1, 5]", Int(1), Int(1), Int(5), T, F},
        {"6 in [1, 5]", Int(6), Int(1), Int(5), F, T},
        {"bounds not swapped", Int(3), Int(5), Int(1), F, T},
        {"NULL x", NullInt(), Int(1), Int(2), U, U},
        {"NULL literal x", Null(), Int(1), Int(2), U, U},
        {"NULL low, x under high", Int(1), Null(), Int(2), U, U},
        {"x under low, NULL high", Int(0), Int(1), Null(), F, T},
        {"x over low, NULL high", Int(5), Int(1), NullInt(), U, U},
        {"x over high, NULL low", Int(5), NullInt(), Int(2), F, T},
        {"INT against a DOUBLE bound", Int(1), Dbl(1.2), Int(2), F, T},
        {"DOUBLE x", Dbl(1.5), Int(1), Int(2), T, F},
        {"texts", Str("b"), Str("a"), Str("c"), T, F},
        {"dates", Date(2024, 2, 29), Date(2024, 1, 1), Date(2024, 12, 31), T, F},
        {"date after the range", Date(2025, 1, 1), Date(2024, 1, 1), Date(2024, 12, 31), F, T},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        smart_ptr<I_ENode> between = Prepared(Between(c.x, c.low, c.high, false));
        smart_ptr<I_ENode> notBetween = Prepared(Between(c.x, c.low, c.high, true));
        EXPECT_STREQ(TruthName(Truth(*between)), TruthName(c.between));
        EXPECT_STREQ(TruthName(Truth(*notBetween)), TruthName(c.notBetween));
    }
}

TEST(PredBetween, HighBoundUnreadWhenLowDecides) {
    OperandPtr high = IntOperand({10});
    smart_ptr<I_ENode> between = Prepared(Between(Int(0), Int(1), high, false));
    EXPECT_EQ(Truth(*between), F);
    EXPECT_EQ(high->mReads, 0u);
}

TEST(PredBetween, PerRecordAndThroughACopy) {
    OperandPtr x = IntOperand({std::nullopt, 0, 3, 9});
    smart_ptr<I_ENode> between = Prepared(Between(x, Int(1), Int(5), false));
    const i32 expected[4] = {U, F, T, F};
    for (REC_ID r = 0; r < 4; ++r) EXPECT_EQ(Truth(*between, r), expected[r]) << r;
    smart_ptr<I_ENode> copy = between->Clone();
    for (REC_ID r = 0; r < 4; ++r) EXPECT_EQ(Truth(*copy, r), expected[r]) << "copy " << r;
}

TEST(PredBetween, DescriptionLevelAndNames) {
    OperandPtr high = IntOperand({10});
    high->mName = "high";
    smart_ptr<I_ENode> between = Between(Int(0), Int(1), high, true);
    auto* node = dynamic_cast<ENode_Pred_Between*>(between.get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->get_Level(), kImmutable);
    EXPECT_EQ(Narrow(node->get_Description(kConst)), "high");
    EXPECT_EQ(Narrow(node->get_Name()), "BETWEEN");
    EXPECT_STREQ(node->get_DisplayName(), "NOT BETWEEN");
    EXPECT_EQ(node->get_PredKind(), kPred_Between);
    // A fourth operand passes the count check and is ignored.
    node->AddChild(IntOperand({1}));
    smart_ptr<I_ENode> prepared = Prepared(between);
    EXPECT_EQ(prepared->get_Level(), kImmutable);
    EXPECT_EQ(Truth(*prepared), T);
}

TEST(PredIn, ThreeValuedTable) {
    struct Case {
        const char* what;
        smart_ptr<I_ENode> x;
        std::initializer_list<smart_ptr<I_ENode>> items;
        i32 in, notIn;
    };
    const Case cases[] = {
        {"2 in (1, 2, 3)", Int(2), {Int(1), Int(2), Int(3)}, T, F},
        {"4 in (1, 2, 3)", Int(4), {Int(1), Int(2), Int(3)}, F, T},
        {"NULL x", NullInt(), {Int(1), Int(2)}, U, U},
        {"NULL item, no match", Int(3), {Int(1), Null()}, U, U},
        {"NULL item, then a match", Int(1), {Null(), Int(1)}, T, F},
        {"NULL operand item", Int(3), {Int(1), NullInt()}, U, U},
        {"2.5 against integers", Dbl(2.5), {Int(1), Int(2)}, F, T},
        {"2 against a DOUBLE item", Int(2), {Dbl(1.5), Dbl(2.0)}, T, F},
        {"dates", Date(2024, 1, 1), {Date(2024, 1, 1)}, T, F},
        {"other date", Date(2024, 1, 2), {Date(2024, 1, 1)}, F, T},
        {"texts", Str("b"), {Str("a"), Str("b")}, T, F},
        {"text against numbers", Str("10"), {Int(9), Int(10)}, T, F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        smart_ptr<I_ENode> in = Prepared(In(c.x, c.items, false));
        smart_ptr<I_ENode> notIn = Prepared(In(c.x, c.items, true));
        EXPECT_STREQ(TruthName(Truth(*in)), TruthName(c.in));
        EXPECT_STREQ(TruthName(Truth(*notIn)), TruthName(c.notIn));
    }
}

TEST(PredIn, StopsAtTheFirstMatch) {
    OperandPtr last = IntOperand({7});
    smart_ptr<I_ENode> in = Prepared(In(Int(2), {Int(2), last}, false));
    EXPECT_EQ(Truth(*in), T);
    EXPECT_EQ(last->mReads, 0u);
}

TEST(PredIn, TestedValueReadOncePerRecord) {
    // A volatile x must be one value against every item and bound.
    OperandPtr x = IntOperand({4, 2});
    smart_ptr<I_ENode> in = Prepared(In(x, {Int(1), Int(2), Int(3)}, false));
    EXPECT_EQ(Truth(*in, 0), F);
    EXPECT_EQ(x->mReads, 1u);
    EXPECT_EQ(Truth(*in, 1), T);
    EXPECT_EQ(x->mReads, 2u);
    OperandPtr y = IntOperand({4});
    smart_ptr<I_ENode> between = Prepared(Between(y, Int(1), Int(5), false));
    EXPECT_EQ(Truth(*between), T);
    EXPECT_EQ(y->mReads, 1u);
}

TEST(PredIn, EmptyListRefusedAtPreparation) {
    smart_ptr<I_ENode> in(new ENode_Pred_In(Int(1), Args({}), false));
    EXPECT_EQ(MethodErrorCode([&] { Prepared(in); }), 0x9050Cu);
}

TEST(PredIn, TestedValueIsAMemberThatFieldQueriesSee) {
    OperandPtr x = IntOperand({1, 5});
    x->mTable = 2;
    OperandPtr item = IntOperand({5});
    item->mTable = 3;
    smart_ptr<I_ENode> constantItems = In(x, {Int(1), Int(2)}, false);
    EXPECT_EQ(constantItems->get_ChildCount(), 2u);
    EXPECT_TRUE(constantItems->get_UsesFields());
    EXPECT_EQ(constantItems->get_JoinIndex(), (JoinIndex{JoinIndex::Kind::SingleTable, 2}));
    EXPECT_EQ(constantItems->get_Level(), kImmutable);
    const REC_ID records[1] = {4};
    constantItems->put_CurrentRecords(records);
    EXPECT_EQ(x->mRecords, records);
    EXPECT_EQ(Narrow(constantItems->get_Description(kConst)), "col");

    smart_ptr<I_ENode> fieldItem = In(Int(5), {item}, false);
    EXPECT_TRUE(fieldItem->get_UsesFields()) << "an item read from a table";
    EXPECT_EQ(fieldItem->get_JoinIndex(), (JoinIndex{JoinIndex::Kind::SingleTable, 3}));
    EXPECT_EQ(fieldItem->get_Level(), kImmutable);
}

TEST(PredIn, CopiedTestedValueAndRebinding) {
    OperandPtr x = IntOperand({1, 5});
    smart_ptr<I_ENode> in = Prepared(In(x, {Int(5)}, true));
    smart_ptr<I_ENode> copy = in->Clone();
    auto* copied = dynamic_cast<ENode_Pred_In*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied->get_Left(), static_cast<I_ENode*>(x.get()));
    EXPECT_EQ(Truth(*copy, 0), T);
    EXPECT_EQ(Truth(*copy, 1), F);
    // x is neither a field node nor a function: nothing to rebind, x stays.
    I_ENode* left = copied->get_Left();
    EXPECT_NO_THROW(copied->RebindToTable(nullptr));
    EXPECT_EQ(copied->get_Left(), left);
    smart_ptr<I_ENode> constantIn = In(Int(1), {Int(1)}, false);
    EXPECT_NO_THROW(dynamic_cast<ENode_Pred_In&>(*constantIn).RebindToTable(nullptr));
}

TEST(PredIn, DumpShowsTheTestedValue) {
    String text;
    String_Stream stream(&text);
    smart_ptr<I_ENode> in = In(Int(42), {Int(1)}, true);
    dynamic_cast<ENode_Pred_In&>(*in).Dump(stream);
    const std::string dump = Narrow(text);
    EXPECT_NE(dump.find("IN {"), std::string::npos) << dump;
    EXPECT_NE(dump.find("mIsNot"), std::string::npos) << dump;
    EXPECT_NE(dump.find("[Left Expression]"), std::string::npos) << dump;
    EXPECT_NE(dump.find("42"), std::string::npos) << dump;
}

}  // namespace brik::predtest::ranges
