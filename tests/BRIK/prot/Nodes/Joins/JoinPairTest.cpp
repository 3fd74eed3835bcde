// One pair: explain texts, every join type over a binary link with full, partial and null sets,
// the swap of the smaller set to the driving side, the outer-rows marks, own conditions and the
// strategy chosen.
#include "JoinTestKit.h"

#include "Nodes/Expressions/Constants/ENode_Numeric.h"

namespace brik::jointest {
namespace {

struct PersonPhone : PersonPhoneLinked {
    void SetUp() override {
        PersonPhoneLinked::SetUp();
        p = AliasOf(person.get());
        f = AliasOf(phone.get());
    }
    JoinPair Pair(RowSetPtr persons, RowSetPtr phones, EJoinType type) {
        return PairOf(p, std::move(persons), f, std::move(phones), link.get(), type);
    }
    smart_ptr<TableOrAlias> p, f;
};

TEST_F(PersonPhone, ExplainTextOfAPair) {
    EXPECT_EQ(test::Utf8(Pair(Records(1, 4), Records(1, 5), kInnerJoin).BuildExplainString()),
              "[Person] INNER JOIN [Phone] ON [L7]");
    smart_ptr<TableOrAlias> a = AliasOf(person.get(), "A"), b = AliasOf(phone.get(), "B");
    EXPECT_EQ(test::Utf8(PairOf(a, nullptr, b, nullptr, nullptr, kCrossJoin).BuildExplainString()), "[A] CROSS JOIN [B] ");
    EXPECT_EQ(test::Utf8(PairOf(a, nullptr, b, nullptr, link.get(), EJoinType(9)).BuildExplainString()),
              "[A]  [B] ON [L7]");
    EXPECT_EQ(test::Utf8(PairOf(a, nullptr, f, nullptr, link.get(), kFullOuterJoin).BuildExplainString()),
              "[A] FULL OUTER JOIN [Phone] ON [L7]");
}

TEST_F(PersonPhone, EveryJoinTypeOverFullSets) {
    const Rows inner = {{1, 1}, {1, 2}, {2, 3}, {4, 4}};
    struct Case {
        EJoinType type;
        Rows extra;
    } cases[] = {
        {kInnerJoin, {}},
        {kLeftOuterJoin, {{3, 0}}},
        {kRightOuterJoin, {{0, 5}}},
        {kFullOuterJoin, {{3, 0}, {0, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(JoinTypeText(c.type));
        Rows expected = inner;
        expected.insert(expected.end(), c.extra.begin(), c.extra.end());
        const Rows rows = JoinedRows(Pair(Records(1, 4), Records(1, 5), c.type));
        EXPECT_EQ(SortedRows(rows), SortedRows(expected));
        if (c.type == kRightOuterJoin) {
            EXPECT_EQ(rows.back(), (Row{0, 5}));  // after the joined rows
        }
    }
    Rows cross;
    for (REC_ID l = 1; l <= 4; ++l)
        for (REC_ID r = 1; r <= 5; ++r) cross.push_back({l, r});
    EXPECT_EQ(JoinedRows(PairOf(p, Records(1, 4), f, Records(1, 5), nullptr, kCrossJoin)), cross);
}

TEST_F(PersonPhone, ASmallerRightSetDrivesButRowsKeepTheirOrientation) {
    // Phones {3, 4, 5} against all persons: the phones drive, the rows still read (Person, Phone).
    smart_ptr<Node_Explain> root(new Node_Explain());
    const Rows rows = JoinedRows(Pair(Records(1, 4), SetOf({3, 4, 5}), kLeftOuterJoin), root.get());
    EXPECT_EQ(SortedRows(rows), (Rows{{1, 0}, {2, 3}, {3, 0}, {4, 4}}));
    ASSERT_EQ(root->mSteps.size(), 1u);
    // The text names the operands in execution order, the type turned with them.
    EXPECT_EQ(test::Utf8(root->mSteps[0]->mAction), "[Phone] RIGHT OUTER JOIN [Person] ON [L7](Nested Loops)");
    EXPECT_EQ(root->mSteps[0]->mRows, 4u);
}

TEST_F(PersonPhone, NullSetsAndTheOuterMarks) {
    struct Case {
        EJoinType type;
        bool leftNull, rightNull;
        Rows expected;
    } cases[] = {
        {kLeftOuterJoin, false, true, {{1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        {kInnerJoin, false, true, {}},
        {kInnerJoin, true, false, {}},
        {kRightOuterJoin, true, false, {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}}},
        {kFullOuterJoin, true, true, {}},
        {kCrossJoin, false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(JoinTypeText(c.type));
        const Rows rows = JoinedRows(Pair(c.leftNull ? nullptr : Records(1, 4), c.rightNull ? nullptr : Records(1, 5), c.type));
        EXPECT_EQ(SortedRows(rows), c.expected);
        const bool outer = c.type <= kFullOuterJoin;
        EXPECT_EQ(p->get_OuterRowsAdded(), outer);
        EXPECT_EQ(f->get_OuterRowsAdded(), outer);
    }
}

TEST_F(PersonPhone, LinkedRecordsOutsideTheRightSet) {
    // Person 1's phones are both outside the set: one null row in a left join, none in an inner.
    EXPECT_EQ(SortedRows(JoinedRows(Pair(Records(1, 4), SetOf({3, 4, 5}), kInnerJoin))), (Rows{{2, 3}, {4, 4}}));
    EXPECT_EQ(SortedRows(JoinedRows(Pair(SetOf({1, 2}), SetOf({2, 3, 4, 5}), kLeftOuterJoin))), (Rows{{1, 2}, {2, 3}}));
    EXPECT_EQ(SortedRows(JoinedRows(Pair(SetOf({1, 2}), SetOf({3, 4, 5}), kLeftOuterJoin))), (Rows{{1, 0}, {2, 3}}));
    // A full join gives such a record a null row only under an own condition of the right alias.
    EXPECT_EQ(SortedRows(JoinedRows(Pair(SetOf({1, 2}), SetOf({3, 4, 5}), kFullOuterJoin))),
              (Rows{{0, 4}, {0, 5}, {2, 3}}));
    f->put_OwnCondition(smart_ptr<I_ENode>(new ENode_Int(1)));
    EXPECT_EQ(SortedRows(JoinedRows(Pair(SetOf({1, 2}), SetOf({3, 4, 5}), kFullOuterJoin))),
              (Rows{{0, 1}, {0, 2}, {0, 4}, {0, 5}, {1, 0}, {2, 3}}));
}

TEST_F(PersonPhone, AnOwnConditionOnThePreservedSideAddsItsOtherRecords) {
    p->put_OwnCondition(smart_ptr<I_ENode>(new ENode_Int(1)));
    // Persons 1 and 2 satisfy the condition; 3 and 4 come with a null partner after the joined rows.
    const Rows rows = JoinedRows(Pair(SetOf({1, 2}), Records(1, 5), kLeftOuterJoin));
    EXPECT_EQ(rows, (Rows{{1, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 0}}));
}

TEST_F(PersonPhone, AFilterPairAloneMakesNoRows) {
    JoinPairs pairs;
    pairs.push_back(Pair(Records(1, 4), Records(1, 5), kFilterJoin));
    JoinContext context(std::move(pairs), nullptr, nullptr);
    context.JoinRows();
    ASSERT_TRUE(context.mStorage);
    EXPECT_EQ(context.mStorage->get_RecordCount(), 0u);
    EXPECT_EQ(context.mStorage->get_TableCount(), 2u);
    EXPECT_EQ(ColumnOf(*context.mStorage, p.get()), 1u);
    EXPECT_EQ(ColumnOf(*context.mStorage, f.get()), 2u);
}

// The strategy shows in the step text: nested loops for a table with itself, a left outer join over a
// binary link, or a left set smaller than the left index's pages; sort merge otherwise.
TEST_F(PersonPhone, StrategyChoice) {
    auto suffixOf = [&](JoinPair pair) {
        smart_ptr<Node_Explain> root(new Node_Explain());
        JoinedRows(std::move(pair), root.get());
        const std::string text = root->mSteps.empty() ? "" : test::Utf8(root->mSteps.back()->mAction);
        return text.substr(text.find(']', text.rfind('[')) + 1);
    };
    // Persons are reached by record id: sort merge.
    EXPECT_EQ(suffixOf(Pair(Records(1, 4), Records(1, 5), kInnerJoin)), "(Sort Merge)");
    EXPECT_EQ(suffixOf(Pair(Records(1, 4), Records(1, 5), kLeftOuterJoin)), "(Nested Loops)");
    // Phones drive over the persons' index: one record is fewer than the index's pages.
    EXPECT_EQ(suffixOf(Pair(Records(1, 4), SetOf({3}), kInnerJoin)), "(Nested Loops)");
    smart_ptr<Binary_Link_Imp> self = MakeLink(Kind::k1M, db.get(), 8, person.get(), person.get());
    self->Create();
    self->LinkRecords({1, 2});
    smart_ptr<TableOrAlias> boss = AliasOf(person.get(), "boss");
    EXPECT_EQ(suffixOf(PairOf(boss, Records(1, 4), p, Records(1, 4), self.get(), kInnerJoin)), "(Nested Loops)");
    EXPECT_EQ(JoinedRows(PairOf(boss, Records(1, 4), p, Records(1, 4), self.get(), kInnerJoin)), (Rows{{1, 2}}));
}

}  // namespace
}  // namespace brik::jointest
