// Deleting records of tables joined by a real 1:M binary link: the table's delete paths ask the link
// and let it act, and the link deletes the owner's partners through the tables' own delete.
#include <gtest/gtest.h>

#include "Structure/Links/BinaryLink/Binary_Link_Imp.h"
#include "TableWritesKit.h"

namespace brik::test::writes {

namespace {

// The link's indexes draw their file numbers from the database.
class LinkDatabase : public NamingDatabase {
  public:
    u32 GetNextFileID(bool) override { return mNext++; }
    u32 mNext = 1;
};

// Parent "p" (the One side and the owner) with records 1 to 3, child "c" with records 1 to 4;
// pairs (1,1), (1,2), (2,3); parent 3 and child 4 have no partner.
class BinaryLinkDeletes : public ::testing::Test {
  protected:
    void SetUp() override {
        db = smart_ptr<LinkDatabase>(new LinkDatabase());
        parent = MakeTableWithRecords("p", 1, 3);
        child = MakeTableWithRecords("c", 2, 4);
    }
    void TearDown() override {
        if (link) link->ThrowOut();
        link = nullptr;
        parent = nullptr;
        child = nullptr;
    }

    smart_ptr<Table> MakeTableWithRecords(const char* name, u32 id, i32 count) {
        smart_ptr<Table> t = MakeMemoryTable(db.get(), name, id);
        db->tables.push_back(t.get());
        smart_ptr<I_Field> f = t->CreateField(String("a"), 8, 0, nullptr);
        for (i32 i = 1; i <= count; ++i) {
            t->SetBlank(kForAdd);
            FieldImp(f)->get_Value(kForAdd)->put_Long(i);
            t->AddRecord();
        }
        return t;
    }

    void MakeLink(EOnDeletion onDelete) {
        link = smart_ptr<Binary_Link_Imp>(new Binary_Link_1M(smart_ptr<I_Database>(db.get()), 1, String("L"),
                                                             parent.get(), child.get(), onDelete, kStorage_RAM,
                                                             false, kLinkStorage_Ordinary));
        link->Create();
        link->LinkRecords({1, 1});
        link->LinkRecords({1, 2});
        link->LinkRecords({2, 3});
    }

    std::vector<REC_ID> Live(Table& t) {
        std::vector<REC_ID> ids;
        I_TableStorage* storage = t.get_TableStorage();
        for (REC_ID r = storage->FirstRecID(); r != 0; r = storage->NextRecID()) ids.push_back(r);
        return ids;
    }

    // The kernel start installs the tables' side of the links.
    CrashKernel kernel;
    smart_ptr<LinkDatabase> db;
    smart_ptr<Table> parent;
    smart_ptr<Table> child;
    smart_ptr<Binary_Link_Imp> link;
};

u32 ErrorCodeOf(const std::function<void()>& f) {
    try {
        f();
    } catch (xException& e) {
        return e.get_ErrorCode();
    }
    return 0;
}

}  // namespace

TEST_F(BinaryLinkDeletes, TheLinkJoinsBothTablesListsAndFollowsARename) {
    MakeLink(kOnDelete_Cascade);
    EXPECT_EQ(parent->get_LinkCount(), 1u);
    EXPECT_EQ(child->get_LinkCount(), 1u);
    link->ChangeName(String("Owns"));
    EXPECT_EQ(parent->get_Link(String("owns")).get(), static_cast<I_Link*>(link.get()));
    EXPECT_EQ(child->get_Link(String("L")), nullptr);
    link->ThrowOut();
    EXPECT_EQ(parent->get_LinkCount(), 0u);
    EXPECT_EQ(child->get_LinkCount(), 0u);
    link = nullptr;
}

struct DeleteCase {
    EOnDeletion onDelete;
    bool fromParent;  // the deleted record: parent 1 or child 1
    u32 code;
    std::vector<REC_ID> parents;
    std::vector<REC_ID> children;
    u32 pairs;
};

class BinaryLinkDeleteCases : public BinaryLinkDeletes, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(BinaryLinkDeleteCases, DeleteRecordAsksTheLinkAndLetsItAct) {
    const DeleteCase& c = GetParam();
    MakeLink(c.onDelete);
    Table& t = c.fromParent ? *parent : *child;
    EXPECT_EQ(ErrorCodeOf([&] { t.DeleteRecord(1); }), c.code);
    EXPECT_EQ(Live(*parent), c.parents);
    EXPECT_EQ(Live(*child), c.children);
    EXPECT_EQ(link->get_Count(), c.pairs);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, BinaryLinkDeleteCases,
    ::testing::Values(
        // Cascade from the owner takes the partners with it; from the child only the pair goes.
        DeleteCase{kOnDelete_Cascade, true, 0, {2, 3}, {3, 4}, 1u},
        DeleteCase{kOnDelete_Cascade, false, 0, {1, 2, 3}, {2, 3, 4}, 2u},
        // Restrict refuses an owner record with partners before anything changes.
        DeleteCase{kOnDelete_Restrict, true, 0x81521u, {1, 2, 3}, {1, 2, 3, 4}, 3u},
        DeleteCase{kOnDelete_Restrict, false, 0, {1, 2, 3}, {2, 3, 4}, 2u},
        DeleteCase{kOnDelete_SetNull, true, 0, {2, 3}, {1, 2, 3, 4}, 1u}));

TEST_F(BinaryLinkDeletes, RestrictLetsAnOwnerRecordWithoutPartnersGo) {
    MakeLink(kOnDelete_Restrict);
    parent->DeleteRecord(3);
    EXPECT_EQ(Live(*parent), (std::vector<REC_ID>{1, 2}));
    EXPECT_EQ(link->get_Count(), 3u);
}

TEST_F(BinaryLinkDeletes, DeleteAllOfTheOwnerCascadesOrIsRefusedWhole) {
    MakeLink(kOnDelete_Restrict);
    EXPECT_EQ(ErrorCodeOf([&] { parent->DeleteAllRecords(nullptr); }), 0x81521u);
    EXPECT_EQ(Live(*parent), (std::vector<REC_ID>{1, 2, 3}));
    EXPECT_EQ(link->get_Count(), 3u);

    link->put_OnDelete(kOnDelete_Cascade);
    parent->DeleteAllRecords(nullptr);
    EXPECT_TRUE(Live(*parent).empty());
    EXPECT_EQ(Live(*child), (std::vector<REC_ID>{4}));
    EXPECT_EQ(link->get_Count(), 0u);
    // The emptied link is still in both lists, once.
    EXPECT_EQ(parent->get_LinkCount(), 1u);
    EXPECT_EQ(child->get_LinkCount(), 1u);
}

}  // namespace brik::test::writes
