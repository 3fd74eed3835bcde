// Two-table operations: direction, counts and finds from either side, set links and conversion.
#include <gtest/gtest.h>

#include "LinkTestKit.h"
#include "Structure/Database/CreateDatabase.h"

namespace brik::linktest {

namespace {

u32 OpCode(const std::function<void()>& f) {
    try {
        f();
    } catch (xException& e) {
        return e.get_ErrorCode();
    }
    return 0;
}

}  // namespace

// A (3 records) and B (3 records) joined many-to-many by {1,1}, {1,2}, {2,2}; T joined with itself.
struct TwoTables : ::testing::Test {
    // Linking asks the read-only state, which needs the link's database.
    smart_ptr<I_Database> db = CreateDatabase(kStorage_RAM, false);
    smart_ptr<TestTable> a{new TestTable("A", 1, 3)}, b{new TestTable("B", 2, 3)}, c{new TestTable("C", 3, 3)};
    smart_ptr<TestTable> t{new TestTable("T", 4, 3)};
    smart_ptr<TestLink> ab{new TestLink(db.get(), "AB", a.get(), b.get())};
    smart_ptr<TestLink> tt{new TestLink(nullptr, "TT", t.get(), t.get())};
    void SetUp() override {
        ab->Add(1, 1);
        ab->Add(1, 2);
        ab->Add(2, 2);
        tt->Add(1, 2);
        tt->Add(1, 3);
    }
};

TEST_F(TwoTables, DirectionOfEveryTablePair) {
    struct Case {
        TestLink* link;
        I_Table *x, *y;
        ELinkDirection want;
    } cases[] = {
        {ab.get(), a.get(), b.get(), kLinkDir_1ToMany}, {ab.get(), b.get(), a.get(), kLinkDir_ManyTo1},
        {ab.get(), a.get(), a.get(), kLinkDir_None},    {ab.get(), b.get(), b.get(), kLinkDir_None},
        {ab.get(), c.get(), b.get(), kLinkDir_None},    {tt.get(), t.get(), t.get(), kLinkDir_Recursive},
        {tt.get(), c.get(), t.get(), kLinkDir_Recursive}, {tt.get(), t.get(), c.get(), kLinkDir_None},
    };
    for (const Case& k : cases) EXPECT_EQ(k.link->GetLinkDirection(k.x, k.y), k.want) << k.x->get_ID() << k.y->get_ID();
    EXPECT_TRUE(ab->get_IsBetween(b, a));
    EXPECT_FALSE(ab->get_IsBetween(a, c));
    EXPECT_FALSE(ab->get_IsRecursive());
    EXPECT_TRUE(tt->get_IsRecursive());
    EXPECT_EQ(ab->get_OppositeTable(a.get()).get(), b.get());
    EXPECT_EQ(tt->get_OppositeTable(t.get()).get(), t.get());
    EXPECT_EQ(ab->get_OppositeTable(c.get()).get(), nullptr);
}

TEST_F(TwoTables, CountsAndFindsFollowTheDirection) {
    EXPECT_EQ(ab->CountLinked(1, a, b, kFromParentToChild), 2u);
    EXPECT_EQ(ab->CountLinked(2, b, a, kFromParentToChild), 2u);
    EXPECT_EQ(Sorted(Ids(ab->FindLinked(2, b, a, kFromParentToChild))), (std::vector<REC_ID>{1, 2}));
    // Recursive: parent to child gives children, any other value parents.
    EXPECT_EQ(Sorted(Ids(tt->FindLinked(1, t, t, kFromParentToChild))), (std::vector<REC_ID>{2, 3}));
    EXPECT_EQ(Ids(tt->FindLinked(3, t, t, static_cast<ERecursionDirection>(7))), std::vector<REC_ID>{1});
    EXPECT_EQ(tt->CountLinked(3, c, t, kFromChildToParent), 1u);
    EXPECT_EQ(Ids(ab->FindAllLinked(b, a, kFromParentToChild)), (std::vector<REC_ID>{1, 2}));
    EXPECT_EQ(Ids(ab->FindAllLinked(a, b, kFromParentToChild)), (std::vector<REC_ID>{1, 2}));
}

TEST_F(TwoTables, StatisticsCountTheGenericCalls) {
    EXPECT_EQ(ab->CountLinked(1, a, c, kFromParentToChild), 0u);
    EXPECT_EQ(ab->get_Statistics().Get(linkstat::kCountNotJoined), 1);
    ab->CountLinked(1, a, b, kFromParentToChild);
    EXPECT_EQ(ab->get_Statistics().Get(linkstat::kCountNotJoined), 1);
    EXPECT_FALSE(ab->FindLinked(3, a, b, kFromParentToChild));
    EXPECT_FALSE(ab->FindLinked(1, a, c, kFromParentToChild));
    EXPECT_TRUE(ab->FindLinked(1, a, b, kFromParentToChild));
    EXPECT_EQ(ab->get_Statistics().Get(linkstat::kFindLinked), 3);
    ab->FindExclusivelyLinked(1, a, b, kFromParentToChild);
    EXPECT_EQ(ab->get_Statistics().Get(linkstat::kFindExclusivelyLinked), 1);
    EXPECT_EQ(ab->get_Statistics().Get(linkstat::kFindLinked), 4);
    ab->FindAllLinked(a, c, kFromParentToChild);
    EXPECT_EQ(ab->get_Statistics().Get(linkstat::kFindAllLinked), 1);
    EXPECT_EQ(ab->get_Statistics().GetKind(), 3u);
    EXPECT_EQ(ab->get_Statistics().get_Count(), 9u);
}

TEST_F(TwoTables, NullTableIsAnInternalErrorNamingTheOperation) {
    struct Case {
        std::function<void()> call;
        const char16_t* name;
    } cases[] = {
        {[&] { ab->CountLinked(1, nullptr, b, kFromParentToChild); }, u"Link2Ex_Imp::CountLinked"},
        {[&] { ab->FindLinked(1, a, nullptr, kFromParentToChild); }, u"Link2Ex_Imp::FindLinked"},
        {[&] { ab->FindAllLinked(nullptr, nullptr, kFromParentToChild); }, u"Link2Ex_Imp::FindAllLinked"},
    };
    for (const Case& k : cases) {
        try {
            k.call();
            ADD_FAILURE() << "no error";
        } catch (xException& e) {
            EXPECT_EQ(e.get_ErrorCode(), ERR_INTERNAL_INVALID_PARAMETER);
            EXPECT_NE(std::u16string(e.get_ErrorString().c_str()).find(k.name), std::u16string::npos);
        }
    }
}

TEST_F(TwoTables, LinkedAsBitSetGivesEachPartnerOnce) {
    EXPECT_FALSE(ab->FindLinkedAsBitSet(nullptr, a, b, kFromParentToChild));
    EXPECT_FALSE(ab->FindLinkedAsBitSet(SetOf({}), a, b, kFromParentToChild));
    EXPECT_FALSE(ab->FindLinkedAsBitSet(SetOf({3}), a, b, kFromParentToChild));
    RowSetPtr both = ab->FindLinkedAsBitSet(SetOf({1, 2}), a, b, kFromParentToChild);
    EXPECT_EQ(Ids(both), (std::vector<REC_ID>{1, 2}));
    EXPECT_EQ(Ids(ab->FindLinkedAsBitSet(SetOf({1, 2}), b, a, kFromParentToChild)), (std::vector<REC_ID>{1, 2}));
}

TEST_F(TwoTables, RecordToSetChecksTheLeftRecordOnceAndLinksInOrder) {
    const size_t before = ab->mPairs.size();
    EXPECT_EQ(OpCode([&] { ab->LinkRecords_RecToSet(9, SetOf({3})); }), ERR_TABLE_RECORD_NOT_FOUND);
    EXPECT_EQ(ab->mPairs.size(), before);
    ab->LinkRecords_RecToSet(3, SetOf({3, 1}));
    EXPECT_EQ(ab->mPairs.back(), std::make_pair(REC_ID{3}, REC_ID{1}));
    EXPECT_EQ(ab->mPairs.size(), before + 2);
    // An empty set checks nothing but read-only access.
    const u32 calls = ab->mPrimitiveCalls;
    ab->LinkRecords_RecToSet(9, SetOf({}));
    ab->LinkRecords_RecToSet(9, nullptr);
    EXPECT_EQ(ab->mPairs.size(), before + 2);
    EXPECT_EQ(ab->mPrimitiveCalls, calls);
    // An error stops the loop; the pairs linked before it stay (no statement rollback here).
    EXPECT_EQ(OpCode([&] { ab->LinkRecords_RecToSet(2, SetOf({3, 9, 1})); }), ERR_TABLE_RECORD_NOT_FOUND);
    EXPECT_EQ(ab->mPairs.back(), std::make_pair(REC_ID{2}, REC_ID{3}));
    EXPECT_EQ(ab->mPairs.size(), before + 3);
    a->Storage().put_IsReadOnly(true);
    EXPECT_EQ(OpCode([&] { ab->LinkRecords_RecToSet(9, SetOf({})); }), 0x51503u);
    EXPECT_EQ(OpCode([&] { ab->LinkRecords2(1, 3); }), 0x51503u);
    EXPECT_EQ(ab->mPairs.size(), before + 3);
}

TEST_F(TwoTables, SetToRecordAndPairForms) {
    ab->LinkRecords_SetToRec(SetOf({3, 2}), 3);
    ab->LinkRecords2(3, 1);
    ab->UnlinkRecords2(1, 1);
    EXPECT_EQ(ab->mPairs, (std::vector<std::pair<REC_ID, REC_ID>>{{1, 2}, {2, 2}, {3, 3}, {2, 3}, {3, 1}}));
    EXPECT_EQ(OpCode([&] { ab->LinkRecords2(1, 9); }), ERR_TABLE_RECORD_NOT_FOUND);
}

// This link (A-B) turned into A-M and B-M over the middle table M.
struct Conversion : TwoTables {
    smart_ptr<TestTable> m{new TestTable("M", 5, 0)}, n{new TestTable("N", 6, 0)};
    smart_ptr<TestLink> am{new TestLink(nullptr, "AM", a.get(), m.get())};
    smart_ptr<TestLink> bm{new TestLink(nullptr, "BM", b.get(), m.get())};
    smart_ptr<TestLink> bn{new TestLink(nullptr, "BN", b.get(), n.get())};
    smart_ptr<TestLink> cm{new TestLink(nullptr, "CM", c.get(), m.get())};
};

TEST_F(Conversion, UnsuitableLinksAreRefusedBeforeAnyCopy) {
    smart_ptr<TestLink> full(new TestLink(nullptr, "Full", b.get(), m.get()));
    full->Add(1, 1);
    struct Case {
        TestLink *x, *y;
        u32 code;
    } cases[] = {
        {ab.get(), bm.get(), 0x81525}, {am.get(), am.get(), 0x81525}, {am.get(), bn.get(), 0x81534},
        {cm.get(), bm.get(), 0x81528}, {am.get(), full.get(), 0x81529},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(OpCode([&] { ab->CopyLinksTo(k.x, k.y); }), k.code) << k.code;
        EXPECT_EQ(m->Storage().get_RecordCount(), 0u);
        EXPECT_TRUE(am->mPairs.empty());
    }
}

TEST_F(Conversion, EveryPairGetsItsOwnMiddleRecord) {
    ab->CopyLinksTo(am.get(), bm.get());
    EXPECT_EQ(m->Storage().get_RecordCount(), 3u);
    using P = std::vector<std::pair<REC_ID, REC_ID>>;
    EXPECT_EQ(am->mPairs, (P{{1, 1}, {1, 2}, {2, 3}}));
    EXPECT_EQ(bm->mPairs, (P{{1, 1}, {2, 2}, {2, 3}}));
    // With the targets named the other way round each still joins its own table.
    smart_ptr<TestTable> m2(new TestTable("M2", 7, 0));
    smart_ptr<TestLink> bm2(new TestLink(nullptr, "BM2", b.get(), m2.get()));
    smart_ptr<TestLink> am2(new TestLink(nullptr, "AM2", a.get(), m2.get()));
    ab->CopyLinksTo(bm2.get(), am2.get());
    EXPECT_EQ(am2->mPairs, (P{{1, 1}, {1, 2}, {2, 3}}));
    EXPECT_EQ(bm2->mPairs, (P{{1, 1}, {2, 2}, {2, 3}}));
    // Concatenation runs its checks: these sources are not one-to-many.
    EXPECT_EQ(OpCode([&] { ab->CopyLinksFrom(am.get(), bm.get()); }), 0x81527u);
}

}  // namespace brik::linktest
