// Link conversion, concatenation and splitting over binary links of tables in memory: the refusals
// (targets left as they were) and the pairs each operation makes.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "../Links/BinaryLinkKit.h"
#include "Structure/Factories/KeyValueFactory.h"
#include "Structure/Factories/LinkConversion.h"
#include "Structure/KeyValues/KeyValue_OnIndex.h"

namespace brik::binlinktest {
namespace {

using Pairs = std::set<std::pair<REC_ID, REC_ID>>;

class LinkConversionTest : public ::testing::Test {
  protected:
    void SetUp() override { db = smart_ptr<DiskDatabase>(new DiskDatabase()); }
    void TearDown() override {
        for (auto& link : links) link->Close();
        links.clear();
        db = nullptr;
    }
    smart_ptr<linktest::TestTable> Table(const char* name, u32 records) {
        smart_ptr<linktest::TestTable> t(new linktest::TestTable(name, ++nextTable, records));
        db->mTables[nextTable] = t.get();
        tables.push_back(t);
        return t;
    }
    Binary_Link_Imp* Link(Kind kind, I_Table* left, I_Table* right) {
        smart_ptr<Binary_Link_Imp> link = MakeLink(kind, db.get(), ++nextLink, left, right, kOnDelete_SetNull, kStorage_RAM);
        link->Create();
        links.push_back(link);
        return link.get();
    }
    static Pairs PairsOf(Binary_Link_Imp* link, u32 leftRecords) {
        Pairs pairs;
        for (REC_ID l = 1; l <= leftRecords; ++l)
            for (REC_ID r : Ids(link->FindLinked(l, link->get_Table(1), link->get_Table(2), kFromParentToChild)))
                pairs.emplace(l, r);
        return pairs;
    }

    HooksInstalled hooks;
    smart_ptr<DiskDatabase> db;
    std::vector<smart_ptr<linktest::TestTable>> tables;
    std::vector<smart_ptr<Binary_Link_Imp>> links;
    u32 nextTable = 0;
    u32 nextLink = 0;
};

TEST_F(LinkConversionTest, RefusedConversionsLeaveTheTargetAsItWas) {
    auto a = Table("A", 4);
    auto b = Table("B", 4);
    Binary_Link_Imp* source = Link(Kind::k1M, a.get(), b.get());
    source->LinkRecords({1, 2});
    Binary_Link_Imp* manyToOne = Link(Kind::kM1, a.get(), b.get());
    Binary_Link_Imp* reversed = Link(Kind::kMM, b.get(), a.get());
    Binary_Link_Imp* full = Link(Kind::kMM, a.get(), b.get());
    full->LinkRecords({3, 3});
    Binary_Link_Imp* empty = Link(Kind::kMM, a.get(), b.get());
    struct Case {
        Binary_Link_Imp* from;
        Binary_Link_Imp* to;
        u32 code;
    };
    for (const Case& c : std::vector<Case>{{source, source, 0x81525},
                                           {manyToOne, source, 0x81525 + 2},
                                           {source, reversed, 0x81528},
                                           {source, full, 0x81529}}) {
        EXPECT_EQ(CodeOf([&] { CheckLinkConversion(c.from, c.to); }), c.code);
        EXPECT_EQ(CodeOf([&] { c.to->CopyLinksFrom(c.from); }), c.code);
    }
    // Into itself is refused before the other checks (a many-to-one link too).
    EXPECT_EQ(CodeOf([&] { CheckLinkConversion(manyToOne, manyToOne); }), 0x81525u);
    EXPECT_EQ(PairsOf(full, 4), (Pairs{{3, 3}}));
    CheckLinkConversion(source, empty);
    CopyLinksToBinaryLink(source, empty);
    EXPECT_EQ(PairsOf(empty, 4), (Pairs{{1, 2}}));
}

TEST_F(LinkConversionTest, ConcatenationPairsTheOneRecordsOfEachMiddleRecord) {
    auto a = Table("A", 2);
    auto b = Table("B", 3);
    auto m = Table("M", 2);
    Binary_Link_Imp* l1 = Link(Kind::k1M, a.get(), m.get());
    Binary_Link_Imp* l2 = Link(Kind::k1M, b.get(), m.get());
    Binary_Link_Imp* t = Link(Kind::kMM, a.get(), b.get());
    // Each middle record has one partner on a one-to-many link: a1 reaches b1 and b2 through m1, m2.
    l1->LinkRecords({1, 1});
    l1->LinkRecords({1, 2});
    l2->LinkRecords({1, 1});
    l2->LinkRecords({2, 2});
    t->CopyLinksFrom(l1, l2);
    EXPECT_EQ(PairsOf(t, 2), (Pairs{{1, 1}, {1, 2}}));

    Binary_Link_Imp* oneToMany = Link(Kind::k1M, a.get(), b.get());
    EXPECT_EQ(CodeOf([&] { oneToMany->CopyLinksFrom(l1, l2); }), 0x81532u);
    EXPECT_EQ(CodeOf([&] { CheckLinkConcat(l1, l1, Link(Kind::kMM, a.get(), b.get())); }), 0x81525u);
    Binary_Link_Imp* other = Link(Kind::k1M, b.get(), a.get());
    EXPECT_EQ(CodeOf([&] { CheckLinkConcat(l1, other, Link(Kind::kMM, a.get(), b.get())); }), 0x81535u);
    EXPECT_EQ(CodeOf([&] { CheckLinkConcat(l1, l2, Link(Kind::kMM, a.get(), m.get())); }), 0x81528u);
    EXPECT_EQ(CodeOf([&] { CheckLinkConcat(l1, l2, t); }), 0x81529u);
}

TEST_F(LinkConversionTest, SplittingMakesOneMiddleRecordPerPair) {
    auto a = Table("A", 3);
    auto b = Table("B", 3);
    auto m = Table("M", 0);
    Binary_Link_Imp* s = Link(Kind::kMM, a.get(), b.get());
    s->LinkRecords({1, 1});
    s->LinkRecords({1, 2});
    s->LinkRecords({3, 2});
    Binary_Link_Imp* t1 = Link(Kind::k1M, a.get(), m.get());
    Binary_Link_Imp* t2 = Link(Kind::k1M, b.get(), m.get());
    CheckLinkSplit(s, t1, t2);
    SplitLink(s, t1, t2);
    EXPECT_EQ(m->get_TableStorage()->get_RecordCount(), 3u);
    EXPECT_EQ(PairsOf(t1, 3), (Pairs{{1, 1}, {1, 2}, {3, 3}}));
    EXPECT_EQ(PairsOf(t2, 3), (Pairs{{1, 1}, {2, 2}, {2, 3}}));
    EXPECT_EQ(CodeOf([&] { CheckLinkSplit(s, t1, t2); }), 0x81529u);
    EXPECT_EQ(CodeOf([&] { CheckLinkSplit(s, t1, t1); }), 0x81525u);
    auto n = Table("N", 0);
    EXPECT_EQ(CodeOf([&] { CheckLinkSplit(s, t1, Link(Kind::k1M, b.get(), n.get())); }), 0x81534u);
}

TEST_F(LinkConversionTest, LinkStoresKeepTheirOwnerKindAndKey) {
    auto a = Table("A", 2);
    auto b = Table("B", 2);
    smart_ptr<I_KeyValue> kv = CreateKeyValueForLink(Link(Kind::kMM, a.get(), b.get()), 3, String("kv"), true);
    auto* store = dynamic_cast<KeyValue_OnIndex_imp*>(kv.get());
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->get_StorageKind(), 20u);
    ASSERT_EQ(store->get_KeyStructure()->get_Count(), 3u);
    EXPECT_EQ((*store->get_KeyStructure())[0], u32(kTypeULong));
    EXPECT_EQ((*store->get_KeyStructure())[1], u32(kTypeULong));
    EXPECT_EQ((*store->get_KeyStructure())[2], u32(kTypeVarChar));
    EXPECT_EQ(CodeOf([&] { CreateKeyValueForLink(Link(Kind::k1M_Ordered, a.get(), b.get()), 4, String("o"), true); }),
              0xA000u);
}

}  // namespace
}  // namespace brik::binlinktest
