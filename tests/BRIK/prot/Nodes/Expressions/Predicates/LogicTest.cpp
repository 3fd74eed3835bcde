// NOT, AND, OR, Pred_Expr, the truth literals and the IS tests.
#include "PredicateTestKit.h"

#include "Nodes/Expressions/Constants/ENode_Numeric.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_Logic.h"
#include "Strings/String.h"

namespace brik::predtest::logic {

[[maybe_unused]] ::testing::Environment* const gKernel = ::testing::AddGlobalTestEnvironment(new KernelRunning);

constexpr i32 T = kTruth_True;
constexpr i32 F = kTruth_False;
constexpr i32 U = kTruth_Unknown;

smart_ptr<ENode_Pred> And(std::initializer_list<smart_ptr<I_ENode>> children) {
    return smart_ptr<ENode_Pred>(new ENode_Pred_And(Args(children)));
}
smart_ptr<ENode_Pred> Or(std::initializer_list<smart_ptr<I_ENode>> children) {
    return smart_ptr<ENode_Pred>(new ENode_Pred_Or(Args(children)));
}
smart_ptr<ENode_Pred> Literal(i32 truth) { return smart_ptr<ENode_Pred>(new ENode_Truth_Value(truth)); }

TEST(PredLogic, KleeneTableOfAndOrNot) {
    struct Row {
        i32 a, b, andTruth, orTruth;
    };
    const Row rows[] = {
        {T, T, T, T}, {T, F, F, T}, {T, U, U, T},  //
        {F, T, F, T}, {F, F, F, F}, {F, U, F, U},  //
        {U, T, U, T}, {U, F, F, U}, {U, U, U, U},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(TruthName(row.a)) + " " + TruthName(row.b));
        smart_ptr<ENode_Pred> conj = And({Truths({row.a}), Truths({row.b})});
        smart_ptr<ENode_Pred> disj = Or({Truths({row.a}), Truths({row.b})});
        EXPECT_STREQ(TruthName(Truth(*conj)), TruthName(row.andTruth));
        EXPECT_STREQ(TruthName(Truth(*disj)), TruthName(row.orTruth));
    }
    const i32 negations[3][2] = {{T, F}, {F, T}, {U, U}};
    for (const auto& pair : negations) {
        ENode_Pred_Not negation(Truths({pair[0]}));
        EXPECT_STREQ(TruthName(Truth(negation)), TruthName(pair[1])) << TruthName(pair[0]);
    }
}

TEST(PredLogic, AndStopsAtFirstFalseAndOrAtFirstTrue) {
    // Operands before the deciding one are read, the one after is not.
    struct Case {
        bool isAnd;
        i32 first, second, result;
        u32 thirdReads;
    };
    const Case cases[] = {
        {true, U, F, F, 0},  // UNKNOWN does not stop AND: the FALSE after it decides
        {true, F, T, F, 0},  //
        {true, T, T, T, 1},  // nothing decided: every operand read
        {false, U, T, T, 0},
        {false, T, F, T, 0},
        {false, F, F, F, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.isAnd ? "AND " : "OR ") + TruthName(c.first) + " " + TruthName(c.second));
        TruthPtr third = Truths({c.isAnd ? T : F});
        smart_ptr<ENode_Pred> node = c.isAnd ? And({Truths({c.first}), Truths({c.second}), third})
                                             : Or({Truths({c.first}), Truths({c.second}), third});
        EXPECT_STREQ(TruthName(Truth(*node)), TruthName(c.result));
        EXPECT_EQ(third->mReads, c.thirdReads);
    }
}

TEST(PredLogic, ResultsDoNotCarryOverBetweenRecords) {
    // Record 0 leaves each node UNKNOWN; record 1 must clear the flag again.
    smart_ptr<ENode_Pred> conj = And({Truths({U, T}), Truths({T, T})});
    smart_ptr<ENode_Pred> disj = Or({Truths({U, F}), Truths({F, F})});
    ENode_Pred_Not negation(Truths({U, F}));
    EXPECT_EQ(Truth(*conj, 0), U);
    EXPECT_EQ(Truth(*conj, 1), T);
    EXPECT_EQ(Truth(*disj, 0), U);
    EXPECT_EQ(Truth(*disj, 1), F);
    EXPECT_EQ(Truth(negation, 0), U);
    EXPECT_EQ(Truth(negation, 1), T);
}

TEST(PredLogic, TruthLiteralsAsWholeConditions) {
    for (const i32 value : {T, F, U}) {
        smart_ptr<I_ENode> prepared = Prepared(smart_ptr<I_ENode>(new ENode_Pred_TruthValue(Literal(value))));
        EXPECT_EQ(Truth(*prepared, 0), value) << "the first record too";
        EXPECT_EQ(Truth(*prepared, 7), value);
        EXPECT_EQ(prepared->get_Level(), kConst);
    }
}

TEST(PredLogic, IsTestsFollowTheirTable) {
    // Columns: IS TRUE, IS FALSE, IS UNKNOWN, IS NOT TRUE, IS NOT FALSE, IS NOT UNKNOWN.
    const i32 table[3][6] = {
        /* TRUE    */ {1, 0, 0, 0, 1, 1},
        /* FALSE   */ {0, 1, 0, 1, 0, 1},
        /* UNKNOWN */ {0, 0, 1, 1, 1, 0},
    };
    const i32 tested[3] = {T, F, U};
    const i32 sides[3] = {T, F, U};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 6; ++column) {
            SCOPED_TRACE(std::string(TruthName(tested[row])) + " column " + std::to_string(column));
            smart_ptr<ENode_Pred> truth = Literal(sides[column % 3]);
            if (column >= 3) truth = smart_ptr<ENode_Pred>(new ENode_Pred_Not(truth));
            smart_ptr<I_ENode> test = Prepared(smart_ptr<I_ENode>(new ENode_Pred_Test(Truths({tested[row]}), truth)));
            EXPECT_EQ(Truth(*test), table[row][column]);
        }
    }
}

TEST(PredLogic, IsTestWithVaryingTruthSideReadsItPerRecord) {
    // x IS y where y changes per record: nothing is cached across records.
    smart_ptr<I_ENode> test = Prepared(smart_ptr<I_ENode>(new ENode_Pred_Test(Truths({T, T, U}), Truths({T, F, U}))));
    EXPECT_EQ(Truth(*test, 0), T);
    EXPECT_EQ(Truth(*test, 1), F);
    EXPECT_EQ(Truth(*test, 2), T);
}

TEST(PredLogic, IsTestAnswersFieldQueriesFromItsOperands) {
    OperandPtr column = IntOperand({std::nullopt, 4});
    column->mTable = 2;
    smart_ptr<ENode_Pred> isNull(new ENode_Pred_IsNull(column, false));
    ENode_Pred_Test test(isNull, Literal(T));
    EXPECT_TRUE(test.get_UsesFields());
    EXPECT_EQ(test.get_JoinIndex(), (JoinIndex{JoinIndex::Kind::SingleTable, 2}));
    EXPECT_EQ(test.get_Level(), kImmutable);
    const REC_ID records[2] = {5, 6};
    test.put_CurrentRecords(records);
    EXPECT_EQ(column->mRecords, records);
    EXPECT_EQ(Narrow(test.get_Description(kConst)), "IS NULL::col");
    EXPECT_EQ(test.get_ChildCount(), 0u) << "the operands are members, not children";
}

// A truth that stands for an aggregate: it records the grouping calls it gets.
class GroupedTruth : public TestTruth {
  public:
    GroupedTruth() : TestTruth({T}) {}
    bool get_HasAggregate() override { return true; }
    void EvaluateGroup(u32 first, u32 second) override { mGroup = {first, second}; }
    std::pair<u32, u32> mGroup{0, 0};
};

TEST(PredLogic, IsTestPassesGroupingToItsOperands) {
    smart_ptr<GroupedTruth> grouped(new GroupedTruth);
    ENode_Pred_Test test(grouped, Literal(T));
    EXPECT_TRUE(test.get_HasAggregate());
    test.EvaluateGroup(3, 9);
    EXPECT_EQ(grouped->mGroup, (std::pair<u32, u32>{3, 9}));
}

TEST(PredLogic, CloneOfIsTestKeepsASharedOperandShared) {
    TruthPtr shared = Truths({T});
    smart_ptr<ENode_Pred> test(new ENode_Pred_Test(shared, Literal(T)));
    smart_ptr<ENode_Pred> tree = And({shared, test});
    smart_ptr<I_ENode> copy = static_cast<I_ENode&>(*tree).Clone();
    auto* copiedTest = dynamic_cast<ENode_Pred_Test*>(copy->get_Child(2));
    ASSERT_NE(copiedTest, nullptr);
    EXPECT_NE(copy->get_Child(1), shared.get());
    EXPECT_EQ(static_cast<I_ENode*>(copiedTest->get_Predicate()), copy->get_Child(1));
    smart_ptr<I_ENode> prepared = Prepared(copy);
    EXPECT_EQ(Truth(*prepared), T);
}

TEST(PredLogic, ExpressionAsPredicate) {
    struct Case {
        smart_ptr<I_ENode> operand;
        i32 truth;
    };
    const Case cases[] = {
        {IntOperand({0}), F},
        {IntOperand({5}), T},
        {IntOperand({i64{1} << 32}), T},  // past 32 bits is still non-zero
        {IntOperand({std::nullopt}), U},
        {DoubleOperand({0.5}), T},
        {DoubleOperand({0.0}), F},
        {DoubleOperand({0.25}, kExpr_MONEY), T},
        {DoubleOperand({std::nullopt}), U},
    };
    for (const Case& c : cases) {
        ENode_Pred_Expr predicate(c.operand);
        EXPECT_EQ(Truth(predicate), c.truth) << Narrow(c.operand->get_String(0, -1));
    }
}

TEST(PredLogic, NamesKindsAndLimits) {
    struct Case {
        smart_ptr<ENode_Pred> node;
        const char* name;
        i32 kind;
        u16 least, greatest;
    };
    const Case cases[] = {
        {smart_ptr<ENode_Pred>(new ENode_Pred()), "PREDICATE", kPred_Generic, 0, 0xFFFF},
        {smart_ptr<ENode_Pred>(new ENode_Pred_Not(Literal(T))), "NOT", kPred_Not, 1, 1},
        {And({Literal(T), Literal(T)}), "AND", kPred_And, 2, 0xFFFF},
        {Or({Literal(T), Literal(T)}), "Or", kPred_Or, 2, 0xFFFF},
        {smart_ptr<ENode_Pred>(new ENode_Pred_Expr(Int(1))), "Pred_Expr", kPred_Generic, 1, 1},
        {smart_ptr<ENode_Pred>(new ENode_Pred_TruthValue(Literal(T))), "TruthValue", kPred_TruthValue, 1, 1},
        {Literal(T), "truth_value", kPred_Generic, 0, 0},
        {smart_ptr<ENode_Pred>(new ENode_Pred_Test(Literal(T), Literal(T))), "IS", kPred_Generic, 0, 0},
        {smart_ptr<ENode_Pred>(new ENode_Pred_IsNull(Int(1), false)), "IS NULL", kPred_IsNull, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Narrow(c.node->get_Name()), c.name);
        EXPECT_EQ(c.node->get_PredKind(), c.kind);
        EXPECT_EQ(c.node->get_MinArgs(), c.least);
        EXPECT_EQ(c.node->get_MaxArgs(), c.greatest);
        EXPECT_EQ(c.node->get_Category(), static_cast<u32>(kFuncCat_Predicates));
        EXPECT_EQ(c.node->get_Type(), kExpr_INT);
    }
}

TEST(PredLogic, StringAndDoubleFormsOfATruth) {
    ENode_Pred_Not negation(Truths({F, T}));
    EXPECT_EQ(Narrow(negation.get_String(0, -1)), "1");
    EXPECT_EQ(Narrow(negation.get_String(1, -1)), "0");
    EXPECT_EQ(negation.get_Double(0), 1.0);
    EXPECT_EQ(negation.get_LLong(0), 1);
}

TEST(PredLogic, TooFewOperandsRefusedAtPreparation) {
    smart_ptr<I_ENode> conj = And({Literal(T)});
    EXPECT_EQ(MethodErrorCode([&] { Prepared(conj); }), 0x9050Cu);
    smart_ptr<I_ENode> disj = Or({Literal(T)});
    EXPECT_EQ(MethodErrorCode([&] { Prepared(disj); }), 0x9050Cu);
}

// A comparison kind without the comparison family: IsNullComparison reads only the kind.
class EqualKind : public ENode_Pred_CmpOp {
  public:
    using ENode_Pred_CmpOp::ENode_Pred_CmpOp;
    i32 get_PredKind() override { return kPred_Equal; }
};

TEST(PredLogic, NullComparisonByKind) {
    EXPECT_TRUE(EqualKind(Null(), Int(1)).IsNullComparison());
    EXPECT_TRUE(EqualKind(Int(1), Null()).IsNullComparison());
    EXPECT_FALSE(EqualKind(Null(), Null()).IsNullComparison()) << "NULL = NULL is not flagged";
    EXPECT_FALSE(EqualKind(Int(1), Int(2)).IsNullComparison());
    EXPECT_TRUE(ENode_Pred(Int(1), Int(2), Null()).IsNullComparison());
    EXPECT_TRUE(ENode_Pred_CmpOp(Null(), Null()).IsNullComparison());
    EXPECT_FALSE(ENode_Pred_CmpOp(Int(1), Int(2)).IsNullComparison());
}

TEST(PredLogic, PlanHooksAreSeams) {
    ENode_Pred_Primary predicate;
    predicate.PrepareForPlan();
    EXPECT_EQ(predicate.MakePlanNode(nullptr, Int(1)).get(), nullptr);
    EXPECT_EQ(predicate.Simplify().get(), nullptr);
}

}  // namespace brik::predtest::logic
