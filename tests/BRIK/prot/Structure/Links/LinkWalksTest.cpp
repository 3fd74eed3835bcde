// Walks over a link of a table with itself: a tree, a many-to-many hierarchy and a cycle.
#include <gtest/gtest.h>

#include "LinkTestKit.h"

namespace brik::linktest {

namespace {

constexpr u32 kAll = 0xFFFFFFFFu;

u32 WalkCode(const std::function<void()>& f) {
    try {
        f();
    } catch (xException& e) {
        return e.get_ErrorCode();
    }
    return 0;
}

}  // namespace

// Tree: 1 -> 2, 3; 2 -> 4, 5; 3 -> 6; 4 -> 7.
// Many-to-many: 10's parents are 11 and 12, 11's parent is 12.
// Diamond: 30 -> 31, 32; 31 -> 32; 32 -> 33.  Cycle: 20 -> 21 -> 22 -> 20.
struct Hierarchy : ::testing::Test {
    smart_ptr<TestTable> t{new TestTable("T", 1, 40)};
    smart_ptr<TestLink> link{new TestLink(nullptr, "L", t.get(), t.get())};
    void SetUp() override {
        const std::pair<REC_ID, REC_ID> pairs[] = {{1, 2},   {1, 3},   {2, 4},   {2, 5},   {3, 6},   {4, 7},
                                                   {11, 10}, {12, 10}, {12, 11}, {30, 31}, {30, 32}, {31, 32},
                                                   {32, 33}, {20, 21}, {21, 22}, {22, 20}};
        for (const auto& p : pairs) link->Add(p.first, p.second);
    }
};

enum class Walk { Ancestors, Descendants, Brothers };

TEST_F(Hierarchy, RecordWalksOverLevelExactLevelAndRoot) {
    using V = std::vector<REC_ID>;
    struct Case {
        Walk walk;
        REC_ID r;
        u32 level;
        bool exact, withRoot;
        V want;  // sorted
    } cases[] = {
        {Walk::Descendants, 1, 0, false, false, {}},
        {Walk::Descendants, 1, 0, false, true, {1}},
        {Walk::Descendants, 1, 1, false, true, {1, 2, 3}},
        {Walk::Descendants, 1, 2, false, false, {2, 3, 4, 5, 6}},
        {Walk::Descendants, 1, 2, true, false, {4, 5, 6}},
        {Walk::Descendants, 1, kAll, false, false, {2, 3, 4, 5, 6, 7}},
        {Walk::Descendants, 1, kAll, true, false, {7}},
        {Walk::Descendants, 2, 5, true, false, {}},
        {Walk::Descendants, 30, kAll, true, false, {33}},
        {Walk::Ancestors, 1, 3, false, false, {}},
        {Walk::Ancestors, 4, 3, true, false, {}},
        {Walk::Ancestors, 4, kAll, true, false, {1}},
        {Walk::Ancestors, 7, 2, true, true, {2, 7}},
        {Walk::Brothers, 1, 1, false, false, {}},
        {Walk::Brothers, 1, 1, false, true, {1}},
        {Walk::Brothers, 4, 0, false, true, {4}},
        {Walk::Brothers, 4, 1, false, false, {5}},
        {Walk::Brothers, 4, 1, false, true, {4, 5}},
        {Walk::Brothers, 4, 2, true, false, {6}},
        {Walk::Brothers, 4, 2, false, false, {5, 6}},
        {Walk::Brothers, 4, kAll, true, false, {6}},
        {Walk::Brothers, 7, 2, true, false, {}},
    };
    for (const Case& c : cases) {
        RowSetPtr got;
        switch (c.walk) {
            case Walk::Ancestors: got = link->FindAncestors(c.r, c.level, c.exact, c.withRoot); break;
            case Walk::Descendants: got = link->FindDescendants(c.r, c.level, c.exact, c.withRoot); break;
            case Walk::Brothers: got = link->FindBrothers(c.r, c.level, c.exact, c.withRoot); break;
        }
        EXPECT_EQ(Sorted(Ids(got)), c.want) << static_cast<int>(c.walk) << " r" << c.r << " level " << c.level
                                             << " exact " << c.exact << " root " << c.withRoot;
        if (c.want.empty()) {
            EXPECT_FALSE(got);
        }
    }
}

TEST_F(Hierarchy, AncestorsListARecordOfTwoGenerationsTwice) {
    EXPECT_EQ(Ids(link->FindAncestors(10, 2, false, false)), (std::vector<REC_ID>{11, 12, 12}));
    EXPECT_EQ(Ids(link->FindAncestors(7, 2, false, false)), (std::vector<REC_ID>{4, 2}));
    // Descendants merge by union: each once.
    EXPECT_EQ(Sorted(Ids(link->FindDescendants(30, 2, false, false))), (std::vector<REC_ID>{31, 32, 33}));
}

TEST_F(Hierarchy, SetFormsUniteTheRecordForms) {
    EXPECT_FALSE(link->FindDescendants(RowSetPtr(), 1, false, false));
    EXPECT_FALSE(link->FindAncestors(SetOf({}), 1, false, false));
    EXPECT_EQ(Sorted(Ids(link->FindDescendants(SetOf({2, 3}), 1, false, false))), (std::vector<REC_ID>{4, 5, 6}));
    EXPECT_EQ(Sorted(Ids(link->FindBrothers(SetOf({4, 6}), 1, false, true))), (std::vector<REC_ID>{4, 5, 6}));
}

TEST_F(Hierarchy, PairWalksCarryGenerations) {
    RowSetPtr pairs;
    smart_ptr<ArraySet> levels(new ArraySet(8));
    link->FindDescendantPairs(pairs, 1, 2, false, true, levels);
    EXPECT_EQ(Ids(pairs), (std::vector<REC_ID>{1, 2, 1, 3, 1, 4, 1, 5, 1, 6, 1, 1}));
    EXPECT_EQ(Ids(MakeNewRowSet(smart_ptr<I_Set>(levels))), (std::vector<REC_ID>{1, 1, 2, 2, 2}));  // 0 is no id
    EXPECT_EQ(levels->get_Count(), 6u);

    RowSetPtr diamond;
    smart_ptr<ArraySet> dl(new ArraySet(8));
    link->FindDescendantPairs(diamond, 30, kAll, false, false, dl);
    EXPECT_EQ(Ids(diamond), (std::vector<REC_ID>{30, 31, 30, 32, 30, 32, 30, 33, 30, 33}));
    EXPECT_EQ(Ids(MakeNewRowSet(smart_ptr<I_Set>(dl))), (std::vector<REC_ID>{1, 1, 2, 2, 3}));

    RowSetPtr top;
    link->FindAncestorPairs(top, 7, kAll, true, false, nullptr);
    EXPECT_EQ(Ids(top), (std::vector<REC_ID>{7, 1}));
    RowSetPtr none;
    link->FindAncestorPairs(none, 7, 5, true, false, nullptr);
    EXPECT_FALSE(none);
    link->FindAncestorPairs(none, 7, 0, false, true, nullptr);
    EXPECT_EQ(Ids(none), (std::vector<REC_ID>{7, 7}));
}

TEST_F(Hierarchy, BrotherPairsPerGeneration) {
    RowSetPtr pairs;
    smart_ptr<ArraySet> levels(new ArraySet(4));
    link->FindBrotherPairs(pairs, 4, kAll, false, false, levels);
    EXPECT_EQ(Ids(pairs), (std::vector<REC_ID>{4, 5, 4, 6}));
    EXPECT_EQ(Ids(MakeNewRowSet(smart_ptr<I_Set>(levels))), (std::vector<REC_ID>{1, 2}));
    RowSetPtr cousins;
    link->FindBrotherPairs(cousins, 4, 2, true, false, nullptr);
    EXPECT_EQ(Ids(cousins), (std::vector<REC_ID>{4, 6}));
    RowSetPtr siblings;
    link->FindBrotherPairs(siblings, 4, 1, true, true, nullptr);
    EXPECT_EQ(Ids(siblings), (std::vector<REC_ID>{4, 5, 4, 4}));
}

TEST_F(Hierarchy, OnlyARecursiveLinkWalks) {
    smart_ptr<TestTable> other(new TestTable("U", 2, 3));
    smart_ptr<TestLink> two(new TestLink(nullptr, "L2", t.get(), other.get()));
    two->Add(1, 1);
    const u32 calls = two->mPrimitiveCalls;
    const std::function<void()> calls_[] = {
        [&] { two->FindDescendants(1, 1, false, false); },
        [&] { two->FindAncestors(SetOf({1}), 1, false, false); },
        [&] { two->FindBrothers(1, 1, false, false); },
        [&] { link->FindDescendants(1, other.get(), 1, false, false); },
        [&] { link->FindAncestors(SetOf({1}), nullptr, 1, false, false); },
    };
    for (const auto& f : calls_) EXPECT_EQ(WalkCode(f), ERR_LINK_MUST_BE_RECURSIVE);
    EXPECT_EQ(two->mPrimitiveCalls, calls);
    try {
        two->FindDescendants(1, 1, false, false);
    } catch (xException& e) {
        EXPECT_EQ(std::u16string(e.get_ErrorString().c_str()), u"The link \"L2\" must be  recursive.");
    }
    EXPECT_EQ(Sorted(Ids(link->FindDescendants(1, t.get(), 1, false, false))), (std::vector<REC_ID>{2, 3}));
}

// A cycle ends every unbounded walk; bounded walks go round it as often as asked.
TEST_F(Hierarchy, WalksOverACycleEnd) {
    EXPECT_EQ(Ids(link->FindDescendants(20, kAll, false, false)), (std::vector<REC_ID>{21, 22, 20}));
    EXPECT_EQ(Ids(link->FindAncestors(20, kAll, true, false)), std::vector<REC_ID>{20});
    EXPECT_EQ(Ids(link->FindAncestors(20, kAll, false, false)), (std::vector<REC_ID>{22, 21, 20}));
    EXPECT_EQ(Ids(link->FindDescendants(20, kAll, true, false)), std::vector<REC_ID>{20});
    EXPECT_EQ(Ids(link->FindDescendants(20, 5, true, false)), std::vector<REC_ID>{22});
    EXPECT_FALSE(link->FindBrothers(20, kAll, false, false));
    EXPECT_FALSE(link->FindBrothers(20, kAll, true, false));
    RowSetPtr pairs;
    link->FindDescendantPairs(pairs, 20, kAll, false, false, nullptr);
    EXPECT_EQ(Ids(pairs), (std::vector<REC_ID>{20, 21, 20, 22, 20, 20}));
    // Ids far apart are tracked the same way.
    link->Add(100000000, 3000000000u);
    link->Add(3000000000u, 100000000);
    link->Add(3000000000u, 5);
    EXPECT_EQ(Sorted(Ids(link->FindDescendants(100000000, kAll, false, false))),
              (std::vector<REC_ID>{5, 100000000, 3000000000u}));
    RowSetPtr brothers;
    link->FindBrotherPairs(brothers, 20, kAll, false, false, nullptr);
    link->FindBrotherPairs(brothers, 20, kAll, true, false, nullptr);
    EXPECT_FALSE(brothers);
}

}  // namespace brik::linktest
