// Several pairs: the start rule and the pair ordering, the extension steps of every type, the filter
// of a cycle, pair lists that do not connect, and the columns put back into the caller's order.
#include "JoinTestKit.h"

namespace brik::jointest {
namespace {

struct ChainOfFour : ::testing::Test {
    void SetUp() override {
        db = smart_ptr<JoinDatabase>(new JoinDatabase());
        const char* names[] = {"A", "B", "C", "D"};
        for (u32 i = 0; i < 4; ++i) {
            tables[i] = MakeTable(db.get(), names[i], i + 1, 4);
            alias[i] = AliasOf(tables[i].get());
        }
        for (u32 i = 0; i < 3; ++i) {
            links[i] = MakeLink(Kind::kMM, db.get(), 10 + i, tables[i].get(), tables[i + 1].get());
            links[i]->Create();
        }
        // A1-B1 A1-B2 A2-B3, B1-C2 B2-C1 B3-C3, C1-D1 C2-D2 C2-D3
        for (auto [l, r] : {std::pair<REC_ID, REC_ID>{1, 1}, {1, 2}, {2, 3}}) links[0]->LinkRecords({l, r});
        for (auto [l, r] : {std::pair<REC_ID, REC_ID>{1, 2}, {2, 1}, {3, 3}}) links[1]->LinkRecords({l, r});
        for (auto [l, r] : {std::pair<REC_ID, REC_ID>{1, 1}, {2, 2}, {2, 3}}) links[2]->LinkRecords({l, r});
    }
    JoinPair Pair(u32 a, u32 b, EJoinType type, RowSetPtr bRows = Records(1, 4), I_Link* link = nullptr) {
        return PairOf(alias[a], Records(1, 4), alias[b], std::move(bRows),
                      link ? link : links[std::min(a, b)].get(), type);
    }
    HooksInstalled hooks;
    smart_ptr<JoinDatabase> db;
    smart_ptr<Table> tables[4];
    smart_ptr<TableOrAlias> alias[4];
    smart_ptr<Binary_Link_Imp> links[3];
};

TEST_F(ChainOfFour, TheSmallestSetStartsAndEachPairMeetsTheJoinedOnes) {
    JoinPairs pairs;
    pairs.push_back(Pair(0, 1, kInnerJoin));
    pairs.push_back(Pair(1, 2, kInnerJoin, SetOf({1, 2, 3})));
    pairs.push_back(Pair(2, 3, kInnerJoin));
    ApplyStartRule(pairs);
    JoinPairs ordered = OrderPairs(pairs);
    ASSERT_EQ(ordered.size(), 3u);
    auto names = [](const JoinPair& p) {
        return test::Utf8(AliasText(p.mLeft.mAlias.get())) + "-" + test::Utf8(AliasText(p.mRight.mAlias.get()));
    };
    EXPECT_EQ(names(ordered[0]), "B-C");
    EXPECT_EQ(names(ordered[1]), "B-A");
    EXPECT_EQ(names(ordered[2]), "C-D");

    // The rows come back in the columns A, B, C, D whatever the order of execution.
    JoinPairs again;
    again.push_back(Pair(0, 1, kInnerJoin));
    again.push_back(Pair(1, 2, kInnerJoin, SetOf({1, 2, 3})));
    again.push_back(Pair(2, 3, kInnerJoin));
    smart_ptr<Node_Explain> root(new Node_Explain());
    EXPECT_EQ(SortedRows(JoinedRows(std::move(again), root.get())), (Rows{{1, 1, 2, 2}, {1, 1, 2, 3}, {1, 2, 1, 1}}));
    // Each extension step shows the rows it received.
    ASSERT_EQ(root->mSteps.size(), 3u);
    EXPECT_EQ(root->mSteps[1]->mRows, root->mSteps[0]->mRows);
    EXPECT_EQ(test::Utf8(root->mSteps[1]->mAction), "[B] INNER JOIN [A] ON [L10](Nested Loops)");
}

TEST_F(ChainOfFour, ATurnedOuterPairTurnsItsType) {
    JoinPairs pairs;
    pairs.push_back(Pair(0, 1, kInnerJoin));
    // C LEFT OUTER JOIN B: B is joined, so the step runs B RIGHT OUTER JOIN C.
    pairs.push_back(PairOf(alias[2], Records(1, 4), alias[1], Records(1, 4), links[1].get(), kLeftOuterJoin,
                           kFromChildToParent));
    JoinPairs ordered = OrderPairs(pairs);
    ASSERT_EQ(ordered.size(), 2u);
    EXPECT_EQ(ordered[1].mJoinType, u32(kRightOuterJoin));
    EXPECT_EQ(ordered[1].mLeft.mAlias.get(), alias[1].get());
    // The right outer step drops rows without partners and adds C4, reached by no row, with nulls.
    JoinPairs again;
    again.push_back(Pair(0, 1, kInnerJoin));
    again.push_back(PairOf(alias[2], Records(1, 4), alias[1], Records(1, 4), links[1].get(), kLeftOuterJoin,
                           kFromChildToParent));
    EXPECT_EQ(SortedRows(JoinedRows(std::move(again))), (Rows{{0, 0, 4}, {1, 1, 2}, {1, 2, 1}, {2, 3, 3}}));
}

TEST_F(ChainOfFour, ATurnedPairOverALinkOfATableWithItselfWalksTheOtherWay) {
    // B1 is the parent of B2. "Boss" (parent side) joins B (child side); B is joined first, so the step
    // runs from B to Boss and must find B's parents, not its children.
    smart_ptr<Binary_Link_Imp> self = MakeLink(Kind::k1M, db.get(), 30, tables[1].get(), tables[1].get());
    self->Create();
    self->LinkRecords({1, 2});
    smart_ptr<TableOrAlias> boss = AliasOf(tables[1].get(), "Boss");
    JoinPairs pairs;
    pairs.push_back(Pair(0, 1, kInnerJoin));
    pairs.push_back(PairOf(boss, Records(1, 4), alias[1], Records(1, 4), self.get(), kInnerJoin, kFromParentToChild));
    EXPECT_EQ(JoinedRows(std::move(pairs)), (Rows{{1, 2, 1}}));
}

TEST_F(ChainOfFour, ACycleBecomesAFilterThatTestsEveryRow) {
    // A-C linked: A1-C1 and A1-C2. Rows of A1 reach C2 before C1 (through B1, then B2).
    smart_ptr<Binary_Link_Imp> ac = MakeLink(Kind::kMM, db.get(), 20, tables[0].get(), tables[2].get());
    ac->Create();
    ac->LinkRecords({1, 1});
    ac->LinkRecords({1, 2});
    JoinPairs pairs;
    pairs.push_back(Pair(0, 1, kInnerJoin));
    pairs.push_back(Pair(1, 2, kInnerJoin));
    pairs.push_back(PairOf(alias[0], Records(1, 4), alias[2], Records(1, 4), ac.get(), kInnerJoin));
    JoinContext context(std::move(pairs), nullptr, nullptr);
    context.JoinRows();
    // Each alias is one column; A2-B3-C3 goes, A2 and C3 being unlinked.
    EXPECT_EQ(context.mTables->get_Count(), 3u);
    EXPECT_EQ(RowsOf(context.mStorage.get()), (Rows{{1, 1, 2}, {1, 2, 1}}));
}

TEST_F(ChainOfFour, PairsThatMeetNoneOfTheOthersAreRefused) {
    JoinPairs pairs;
    pairs.push_back(Pair(0, 1, kInnerJoin));
    pairs.push_back(Pair(2, 3, kInnerJoin));
    JoinContext context(std::move(pairs), nullptr, nullptr);
    EXPECT_EQ(CodeOf([&] { context.JoinRows(); }), ERR_INTERNAL_INVALID_PARAMETER);
}

TEST_F(ChainOfFour, TheCallersListOrdersTheColumnsAndMustNameEveryJoinedAlias) {
    smart_ptr<ArrayOfTableOrAlias> list(new ArrayOfTableOrAlias());
    list->AddItem(alias[1].get());
    list->AddItem(alias[0].get());
    EXPECT_EQ(JoinedRows(
                  [&] {
                      JoinPairs p;
                      p.push_back(Pair(0, 1, kInnerJoin));
                      return p;
                  }(),
                  nullptr, list),
              (Rows{{1, 1}, {2, 1}, {3, 2}}));
    smart_ptr<ArrayOfTableOrAlias> wrong(new ArrayOfTableOrAlias());
    wrong->AddItem(alias[0].get());
    wrong->AddItem(alias[2].get());
    JoinPairs pairs;
    pairs.push_back(Pair(0, 1, kInnerJoin));
    JoinContext context(std::move(pairs), wrong, nullptr);
    EXPECT_EQ(CodeOf([&] { context.JoinRows(); }), ERR_INTERNAL_INVALID_PARAMETER);
}

TEST_F(ChainOfFour, ASelfJoinKeepsTheGivenOrder) {
    smart_ptr<TableOrAlias> a2 = AliasOf(tables[0].get(), "A2");
    JoinPairs pairs;
    pairs.push_back(Pair(0, 1, kInnerJoin));
    pairs.push_back(PairOf(alias[1], Records(1, 4), a2, SetOf({2}), nullptr, kCrossJoin));
    ApplyStartRule(pairs);
    EXPECT_EQ(pairs[0].mLeft.mAlias.get(), alias[0].get());
}

TEST_F(ChainOfFour, ExtensionsOverNullsAndNullSets) {
    // A LEFT JOIN B over B1 only gives (1,1) (2,0) (3,0) (4,0); B LEFT JOIN C extends the nulls by nulls.
    smart_ptr<linktest::TestLink> counted(new linktest::TestLink(db.get(), "bc", tables[1].get(), tables[2].get()));
    counted->Add(1, 2);
    JoinPairs pairs;
    pairs.push_back(Pair(0, 1, kLeftOuterJoin, SetOf({1})));
    pairs.push_back(PairOf(alias[1], Records(1, 4), alias[2], Records(1, 4), counted.get(), kLeftOuterJoin));
    EXPECT_EQ(SortedRows(JoinedRows(std::move(pairs))), (Rows{{1, 1, 2}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}));
    EXPECT_EQ(counted->mPrimitiveCalls, 1u);  // only B1 was asked

    struct Case {
        EJoinType type;
        size_t rows;
    } cases[] = {{kInnerJoin, 0}, {kCrossJoin, 0}, {kLeftOuterJoin, 3}, {kFullOuterJoin, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(JoinTypeText(c.type));
        JoinPairs chain;
        chain.push_back(Pair(0, 1, kInnerJoin));
        chain.push_back(PairOf(alias[1], Records(1, 4), alias[2], nullptr, links[1].get(), c.type));
        const Rows rows = JoinedRows(std::move(chain));
        EXPECT_EQ(rows.size(), c.rows);
        for (const Row& row : rows) EXPECT_EQ(row[2], 0u);
    }
}

}  // namespace
}  // namespace brik::jointest
