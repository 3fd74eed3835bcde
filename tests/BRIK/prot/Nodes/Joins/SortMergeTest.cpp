// The index walks of a pair over a link on values whose key indexes the test gives: empty indexes,
// repeated keys, keys of other types converted before seeking, key pairs whose orders differ, NULL keys.
#include "JoinTestKit.h"

#include "Indexes/Iterators/IndexIterator_RecID.h"

namespace brik::jointest {
namespace {

using Keys = std::vector<std::optional<i64>>;

struct KeyedTables : ::testing::Test {
    void SetUp() override { db = smart_ptr<JoinDatabase>(new JoinDatabase()); }
    // Each side gets 40 more records of keys that meet nothing, so that the sets outnumber the pages of
    // the indexes and the cost rule walks them.
    smart_ptr<KeyLink> Link(u32 leftType, u32 rightType, Keys l, Keys r, bool pad = true) {
        for (i64 i = 0; pad && i < 40; ++i) {
            l.push_back(100000 + i);
            r.push_back(200000 + i);
        }
        // The test database keeps the indexes of every table it saw: earlier tables stay alive.
        if (left) kept.push_back(left);
        if (right) kept.push_back(right);
        left = MakeKeyTable(db.get(), "L", 1, leftType, l);
        right = MakeKeyTable(db.get(), "R", 2, rightType, r);
        smart_ptr<KeyLink> link(new KeyLink(db.get(), left.get(), right.get()));
        link->SetKeys(std::move(l), std::move(r));
        return link;
    }
    // The rows and the strategy the step names.
    std::pair<Rows, std::string> Run(KeyLink* link, EJoinType type, RowSetPtr l, RowSetPtr r) {
        smart_ptr<Node_Explain> root(new Node_Explain());
        Rows rows = JoinedRows(PairOf(AliasOf(left.get()), std::move(l), AliasOf(right.get()), std::move(r), link, type),
                               root.get());
        const std::string text = root->mSteps.empty() ? "" : test::Utf8(root->mSteps[0]->mAction);
        return {rows, text.substr(text.rfind('(') == std::string::npos ? text.size() : text.rfind('('))};
    }
    static constexpr u32 Long = kTypeLong, ULong = kTypeULong, LLong = kTypeLLong;

    KeyIndexesInstalled indexes;
    smart_ptr<JoinDatabase> db;
    std::vector<smart_ptr<Table>> kept;
    smart_ptr<Table> left, right;
};

TEST_F(KeyedTables, AnEmptyIndexOnOneSide) {
    Keys many;
    for (i64 i = 1; i <= 40; ++i) many.push_back(i);
    smart_ptr<KeyLink> noRight = Link(Long, Long, many, {}, false);
    EXPECT_EQ(Run(noRight.get(), kInnerJoin, Records(1, 40), Records(1, 40)), (std::pair<Rows, std::string>{{}, "(Sort Merge)"}));
    const auto [rows, strategy] = Run(noRight.get(), kLeftOuterJoin, Records(1, 40), Records(1, 40));
    EXPECT_EQ(strategy, "(Sort Merge)");
    EXPECT_EQ(rows.size(), 40u);
    for (const Row& row : rows) EXPECT_EQ(row[1], 0u);
    smart_ptr<KeyLink> noLeft = Link(Long, Long, {}, many, false);
    EXPECT_EQ(Run(noLeft.get(), kRightOuterJoin, Records(1, 40), Records(1, 40)).first.size(), 40u);
}

TEST_F(KeyedTables, RepeatedKeysOnBothSidesGiveEachPairOnceInIndexOrder) {
    smart_ptr<KeyLink> link = Link(Long, Long, {7, 5, 5}, {5, 8, 5, 5});
    const auto [rows, strategy] = Run(link.get(), kInnerJoin, Records(1, 43), Records(1, 44));
    EXPECT_EQ(strategy, "(Sort Merge)");
    EXPECT_EQ(rows, (Rows{{2, 1}, {2, 3}, {2, 4}, {3, 1}, {3, 3}, {3, 4}}));
    // A left record whose partners all lie outside the right set gets one null row.
    EXPECT_EQ(SortedRows(Run(link.get(), kLeftOuterJoin, Records(1, 3), SetOf({2, 3, 4})).first),
              (Rows{{1, 0}, {2, 3}, {2, 4}, {3, 3}, {3, 4}}));
}

TEST_F(KeyedTables, KeysOfOtherTypes) {
    const Keys l = {-5, 1, 2, 3, std::nullopt};
    struct Case {
        const char* name;
        u32 rightKey;
        Keys r;
        const char* strategy;
    } cases[] = {
        // A Long key converts into an LLong one before every seek.
        {"Long-LLong", LLong, {-5, 3, 3, 4000000000LL, std::nullopt}, "(Sort Merge)"},
        // A negative Long would become a large ULong: seeking forward would pass matches.
        {"Long-ULong", ULong, {1, 2, 3, 4294967291LL, std::nullopt}, "(Nested Loops)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        smart_ptr<KeyLink> link = Link(Long, c.rightKey, l, c.r);
        for (EJoinType type : {kInnerJoin, kLeftOuterJoin, kRightOuterJoin}) {
            SCOPED_TRACE(JoinTypeText(type));
            const auto [rows, strategy] = Run(link.get(), type, Records(1, 45), Records(1, 45));
            EXPECT_EQ(strategy, c.strategy);
            EXPECT_EQ(SortedRows(rows), ReferenceRows(*link, left.get(), right.get(), Records(1, 45), Records(1, 45), type));
        }
    }
    EXPECT_TRUE(KeyConversionKeepsOrder(kTypeLong, kTypeLLong));
    EXPECT_FALSE(KeyConversionKeepsOrder(kTypeLLong, kTypeLong));
    EXPECT_FALSE(KeyConversionKeepsOrder(kTypeLong, kTypeULong));
    EXPECT_TRUE(KeyConversionKeepsOrder(kTypeULong, kTypeLLong));
    EXPECT_FALSE(KeyConversionKeepsOrder(kTypeLong, kTypeString));
}

TEST_F(KeyedTables, NullKeysLinkToNothing) {
    smart_ptr<KeyLink> link = Link(Long, Long, {std::nullopt, 1, 4}, {std::nullopt, 1, 2});
    EXPECT_EQ(Run(link.get(), kInnerJoin, Records(1, 3), Records(1, 3)).first, (Rows{{2, 2}}));
    EXPECT_EQ(SortedRows(Run(link.get(), kLeftOuterJoin, Records(1, 3), Records(1, 3)).first),
              (Rows{{1, 0}, {2, 2}, {3, 0}}));
}

TEST_F(KeyedTables, LeftRecordsBeyondTheLastRightKeyGetNullPartners) {
    smart_ptr<KeyLink> link = Link(Long, Long, {1, 2, 9, 10}, {1, 2});
    EXPECT_EQ(Run(link.get(), kLeftOuterJoin, Records(1, 4), Records(1, 2)).first,
              (Rows{{1, 1}, {2, 2}, {3, 0}, {4, 0}}));
}

TEST_F(KeyedTables, WithoutKeyIndexesTheLinkIsAskedPerRecord) {
    smart_ptr<KeyLink> link = Link(Long, Long, {1, 2}, {2, 1});
    link->mOffersIndexes = false;
    const auto [rows, strategy] = Run(link.get(), kInnerJoin, Records(1, 2), Records(1, 2));
    EXPECT_EQ(strategy, "(Nested Loops)");
    EXPECT_EQ(SortedRows(rows), (Rows{{1, 2}, {2, 1}}));
}

}  // namespace
}  // namespace brik::jointest

namespace brik::jointest {
namespace {

// An object-pointer link whose sides are walked by record id: the right side has no index, so no
// pages to divide by levels.
class PointerLink : public linktest::TestLink {
  public:
    using TestLink::TestLink;
    ELinkKind get_Kind() const override { return kObjectPtr; }
    smart_ptr<I_IndexIterator> get_IndexIterator(I_Table*, u16) override {
        smart_ptr<BitSet> all(new BitSet(8));
        for (REC_ID r = 1; r <= 4; ++r) all->Append(r);
        return smart_ptr<I_IndexIterator>(new IndexIterator_RecID(smart_ptr<I_Set>(all.get())));
    }
};

TEST(PointerLinks, ARightIndexWithoutPagesAsksTheLinkPerRecord) {
    smart_ptr<JoinDatabase> db(new JoinDatabase());
    smart_ptr<linktest::TestTable> l(new linktest::TestTable("L", 1, 4)), r(new linktest::TestTable("R", 2, 4));
    smart_ptr<PointerLink> link(new PointerLink(db.get(), "ptr", l.get(), r.get()));
    link->Add(1, 1);
    link->Add(2, 2);
    smart_ptr<Node_Explain> root(new Node_Explain());
    EXPECT_EQ(JoinedRows(PairOf(AliasOf(l.get()), Records(1, 4), AliasOf(r.get()), Records(1, 4), link.get(), kInnerJoin),
                         root.get()),
              (Rows{{1, 1}, {2, 2}}));
    ASSERT_EQ(root->mSteps.size(), 1u);
    EXPECT_EQ(test::Utf8(root->mSteps[0]->mAction), "[L] INNER JOIN [R] ON [ptr](Nested Loops)");
}

}  // namespace
}  // namespace brik::jointest
