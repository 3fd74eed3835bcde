// Binary links in memory: linking, unlinking and their refusals over every kind, a failing second
// write, the delete rules, the ordered kinds and the self-check.
#include <gtest/gtest.h>

#include "BinaryLinkKit.h"
#include "MemorySchema.h"
#include "Streams/Streams.h"
#include "Structure/Database/Database.h"

namespace brik::binlinktest {
namespace {

constexpr Kind kAllKinds[] = {Kind::k11, Kind::k1M, Kind::kM1, Kind::kMM,
                              Kind::k1M_Ordered, Kind::kM1_Ordered, Kind::kMM_Ordered};

struct BinaryLinkFixture : ::testing::Test {
    void SetUp() override {
        db = smart_ptr<DiskDatabase>(new DiskDatabase());
        left = smart_ptr<TestTable>(new TestTable("Left", 1, 10));
        right = smart_ptr<TestTable>(new TestTable("Right", 2, 10));
    }
    smart_ptr<Binary_Link_Imp> Made(Kind kind, EOnDeletion onDelete = kOnDelete_SetNull, I_Table* l = nullptr,
                                    I_Table* r = nullptr) {
        smart_ptr<Binary_Link_Imp> link =
            MakeLink(kind, db.get(), ++nextID, l ? l : left.get(), r ? r : right.get(), onDelete);
        link->Create();
        return link;
    }
    HooksInstalled hooks;
    smart_ptr<DiskDatabase> db;
    smart_ptr<TestTable> left, right;
    u32 nextID = 0;
};

TEST_F(BinaryLinkFixture, RefusalsOfLinkingAndUnlinkingOverEveryKind) {
    for (Kind kind : kAllKinds) {
        SCOPED_TRACE(KindName(kind));
        smart_ptr<Binary_Link_Imp> link = Made(kind);
        link->LinkRecords({3, 7});
        EXPECT_TRUE(link->get_IsLinked({3, 7}));
        EXPECT_FALSE(link->get_IsLinked({7, 3}));
        EXPECT_FALSE(link->get_IsLinked({3, 0}));
        EXPECT_EQ(link->get_Count(), 1u);
        link->LinkRecords({2, 1});
        EXPECT_EQ(link->get_LastLinkedLeftRecID(), 3u);
        EXPECT_EQ(link->get_LastLinkedRightRecID(), 7u);
        link->UnlinkRecords(LinkedPair{2, 1});
        EXPECT_EQ(CodeOf([&] { link->LinkRecords({3, 7}); }), ERR_LINKED_RECORDS_ALREADY_LINKED);
        EXPECT_EQ(CodeOf([&] { link->UnlinkRecords(LinkedPair{4, 0}); }), ERR_LINKED_RECORDS_NOT_LINKED);
        EXPECT_EQ(CodeOf([&] { link->LinkRecords({11, 1}); }), ERR_TABLE_RECORD_NOT_FOUND);
        EXPECT_EQ(CodeOf([&] { link->LinkRecords({1, 11}); }), ERR_TABLE_RECORD_NOT_FOUND);
        EXPECT_EQ(link->FindLinkedFrom1ToMany(4), nullptr);
        // A record without partners: nothing for the Many kinds, a refusal for One-One.
        const u32 expected = kind == Kind::k11 ? ERR_LINKED_RECORDS_NOT_LINKED : 0u;
        EXPECT_EQ(CodeOf([&] { link->UnlinkRecords(4, left.get()); }), expected);
        EXPECT_EQ(CodeOf([&] { link->UnlinkRecords(4, right.get()); }), expected);
        left->Storage().put_IsReadOnly(true);
        EXPECT_EQ(CodeOf([&] { link->LinkRecords({1, 1}); }), ERR_DB_READ_ONLY);
        EXPECT_EQ(CodeOf([&] { link->UnlinkRecords(LinkedPair{3, 7}); }), ERR_DB_READ_ONLY);
        left->Storage().put_IsReadOnly(false);
        link->UnlinkRecords(3, left.get());
        EXPECT_FALSE(link->get_IsLinked({3, 7}));
        EXPECT_EQ(link->get_Count(), 0u);
        EXPECT_EQ(link->FindLinkedFromManyTo1(7), nullptr);
        EXPECT_EQ(link->get_LastLinkedLeftRecID(), 0u);
        EXPECT_EQ(link->get_LastLinkedRightRecID(), 0u);
        EXPECT_TRUE(link->Diagnose(nullptr, kVerbose_None));
    }
}

TEST_F(BinaryLinkFixture, RecordsOfASetGoThroughTheTablesDeleteSequence) {
    smart_ptr<Binary_Link_Imp> link = Made(Kind::k1M, kOnDelete_Restrict);
    link->LinkRecords({1, 5});
    Link2Ex_Imp::DeleteRecordsOfSet(SetOf({5, 6}), right.get());
    EXPECT_FALSE(right->Storage().get_RecordExists(5));
    EXPECT_FALSE(right->Storage().get_RecordExists(6));
    EXPECT_EQ(link->get_Count(), 0u);
    link->LinkRecords({2, 7});
    EXPECT_EQ(CodeOf([&] { Link2Ex_Imp::DeleteRecordsOfSet(SetOf({2}), left.get()); }), ERR_LINK_RESTRICT_VIOLATION);
    EXPECT_TRUE(left->Storage().get_RecordExists(2));
    // Without the tables' deletion the seam says so.
    SetLinkTableHooks(LinkTableHooks{});
    EXPECT_EQ(CodeOf([&] { Link2Ex_Imp::DeleteRecordsOfSet(SetOf({3}), left.get()); }), ERR_FEATURE_NOT_SUPPORTED);
}

TEST_F(BinaryLinkFixture, PowerOfTheSidesAndTheRecordNamed) {
    smart_ptr<Binary_Link_Imp> oneMany = Made(Kind::k1M);
    oneMany->LinkRecords({1, 5});
    EXPECT_EQ(MessageOf([&] { oneMany->LinkRecords({2, 5}); }),
              u"The link \"L1\". kMany-table's record \"5\" is already linked to some kOne-table's record.");
    oneMany->LinkRecords({1, 6});
    EXPECT_EQ(oneMany->CountLinkedFrom1ToMany(1), 2u);
    EXPECT_EQ(Ids(oneMany->FindLinkedFromManyTo1(6)), std::vector<REC_ID>{1});

    smart_ptr<Binary_Link_Imp> manyOne = Made(Kind::kM1);
    manyOne->LinkRecords({5, 1});
    EXPECT_EQ(MessageOf([&] { manyOne->LinkRecords({5, 2}); }),
              u"The link \"L2\". kMany-table's record \"5\" is already linked to some kOne-table's record.");
    manyOne->LinkRecords({6, 1});
    EXPECT_EQ(Sorted(Ids(manyOne->FindLinkedFromManyTo1(1))), (std::vector<REC_ID>{5, 6}));

    smart_ptr<Binary_Link_Imp> oneOne = Made(Kind::k11);
    oneOne->LinkRecords({3, 7});
    EXPECT_EQ(CodeOf([&] { oneOne->LinkRecords({3, 8}); }), ERR_LINK_POWER_VIOLATION);
    EXPECT_EQ(CodeOf([&] { oneOne->LinkRecords({4, 7}); }), ERR_LINK_POWER_VIOLATION);
    EXPECT_EQ(oneOne->ColumnEntry(Binary_Link_Imp::kLeft, 4), 0u);
    EXPECT_EQ(oneOne->ColumnEntry(Binary_Link_Imp::kRight, 8), 0u);

    smart_ptr<Binary_Link_Imp> manyMany = Made(Kind::kMM);
    manyMany->LinkRecords({1, 2});
    EXPECT_EQ(CodeOf([&] { manyMany->LinkRecords({1, 2}); }), ERR_LINKED_RECORDS_ALREADY_LINKED);
    EXPECT_EQ(manyMany->get_Index(Binary_Link_Imp::kLeft)->get_RecordCount(), 1u);
    EXPECT_EQ(manyMany->get_Index(Binary_Link_Imp::kRight)->get_RecordCount(), 1u);
}

// A kind whose right half fails once, as a full disk would.
template <class K>
class FailingRightHalf : public K {
  public:
    using K::K;
    void StoreHalf(Binary_Link_Imp::Side side, REC_ID record, REC_ID partner) override {
        if (side == Binary_Link_Imp::kRight && fail) {
            fail = false;
            throw xOSFileError(0x59000, "disk full");
        }
        K::StoreHalf(side, record, partner);
    }
    bool fail = false;
};

template <class K>
void ExpectSecondWriteFailureLeavesNothing(I_Database* db, I_Table* l, I_Table* r, u32 id) {
    auto* raw = new FailingRightHalf<K>(smart_ptr<I_Database>(db), id, String("F"), l, r, kOnDelete_SetNull, 0u,
                                        false, 0u);
    smart_ptr<Binary_Link_Imp> link(raw);
    link->Create();
    raw->fail = true;
    EXPECT_EQ(CodeOf([&] { link->LinkRecords({2, 3}); }), 0x59000u);
    EXPECT_EQ(link->FindLinkedFrom1ToMany(2), nullptr);
    EXPECT_EQ(link->FindLinkedFromManyTo1(3), nullptr);
    EXPECT_EQ(link->get_Count(), 0u);
    EXPECT_TRUE(link->Diagnose(nullptr, kVerbose_None));
    link->LinkRecords({2, 3});
    EXPECT_TRUE(link->get_IsLinked({2, 3}));
}

TEST_F(BinaryLinkFixture, AFailedSecondWriteTakesTheFirstBack) {
    ExpectSecondWriteFailureLeavesNothing<Binary_Link_11>(db.get(), left.get(), right.get(), 21);
    ExpectSecondWriteFailureLeavesNothing<Binary_Link_1M>(db.get(), left.get(), right.get(), 22);
    ExpectSecondWriteFailureLeavesNothing<Binary_Link_M1>(db.get(), left.get(), right.get(), 23);
    ExpectSecondWriteFailureLeavesNothing<Binary_Link_MM>(db.get(), left.get(), right.get(), 24);
}

TEST_F(BinaryLinkFixture, ExclusivelyLinkedOfManyToMany) {
    smart_ptr<Binary_Link_Imp> link = Made(Kind::kMM);
    link->LinkRecords({1, 2});
    link->LinkRecords({1, 3});
    link->LinkRecords({4, 3});
    EXPECT_EQ(Ids(link->FindExclusivelyLinked(1, left, right, kFromParentToChild)), std::vector<REC_ID>{2});
    EXPECT_EQ(Ids(link->FindExclusivelyLinked(3, right, left, kFromParentToChild)), std::vector<REC_ID>{4});
    EXPECT_EQ(CodeOf([&] { link->LinkRecords_SetToRec(SetOf({5, 6}), 7); }), ERR_FEATURE_NOT_SUPPORTED);
    EXPECT_EQ(link->FindLinkedFromManyTo1(7), nullptr);
    link->LinkRecords_RecToSet(5, SetOf({6, 7}));
    EXPECT_EQ(Ids(link->FindLinkedFrom1ToMany(5)), (std::vector<REC_ID>{6, 7}));
    smart_ptr<Binary_Link_Imp> recursive = Made(Kind::kMM, kOnDelete_SetNull, left.get(), left.get());
    EXPECT_EQ(CodeOf([&] { recursive->FindExclusivelyLinked(1, left, left, kFromParentToChild); }),
              ERR_LINK_WRONG_TABLE);
}

TEST_F(BinaryLinkFixture, DefinitionRowsAndOwnerThroughTheSchema) {
    db->mTables = {{1, left.get()}, {2, right.get()}};
    smart_ptr<test::MemorySchema> schema(new test::MemorySchema());
    schema->Open();
    smart_ptr<Binary_Link_Imp> link = Made(Kind::kM1, kOnDelete_Restrict);
    link->put_Schema(schema);
    link->Store(false, false);
    auto row = [&](i32 p) { return schema->GetIntProperty(link.get(), p, nullptr); };
    const std::vector<std::pair<i32, u32>> rows = {{103, 2}, {106, 1}, {107, 2}, {108, 0}, {109, 1},
                                                   {110, 0}, {111, 1}, {112, 3}, {113, 1}, {114, 0}};
    for (const auto& [p, v] : rows) EXPECT_EQ(row(p), v) << p;
    link->put_Owner(right);
    EXPECT_EQ(row(111), 2u);
    link->LinkRecords({4, 2});
    link->put_Owner(left);
    // Loading takes the owner from its row and opens the storages as they are.
    schema->PutIntProperty(link.get(), 111, 2, true);
    link->LoadFromSchema();
    EXPECT_EQ(link->get_Owner().get(), static_cast<I_Table*>(right.get()));
    EXPECT_TRUE(link->get_IsLinked({4, 2}));
    schema->PutIntProperty(link.get(), 107, 1, true);
    EXPECT_EQ(CodeOf([&] { link->LoadFromSchema(); }), ERR_LINK_WRONG_TABLE);
}

TEST_F(BinaryLinkFixture, CopyingThePairsOfAnotherLink) {
    smart_ptr<Binary_Link_Imp> source = Made(Kind::k1M);
    source->LinkRecords({1, 2});
    source->LinkRecords({1, 3});
    source->LinkRecords({4, 5});
    smart_ptr<Binary_Link_Imp> target = Made(Kind::kMM);
    target->CopyLinksFrom(source.get());
    EXPECT_EQ(PairsOf(*target, 10), PairsOf(*source, 10));
    EXPECT_EQ(target->get_Count(), 3u);
    smart_ptr<Binary_Link_Imp> manySource = Made(Kind::kMM);
    smart_ptr<Binary_Link_Imp> elsewhere = Made(Kind::k1M, kOnDelete_SetNull, right.get(), left.get());
    smart_ptr<Binary_Link_Imp> empty = Made(Kind::kMM);
    EXPECT_EQ(CodeOf([&] { empty->CopyLinksFrom(empty.get()); }), ERR_LINK_CONVERT);
    EXPECT_EQ(CodeOf([&] { empty->CopyLinksFrom(manySource.get()); }), ERR_LINK_CONVERT_SOURCE_LINK_TYPE);
    EXPECT_EQ(CodeOf([&] { empty->CopyLinksFrom(elsewhere.get()); }), ERR_LINK_CONVERT_DIFFERENT_TABLES);
    EXPECT_EQ(CodeOf([&] { target->CopyLinksFrom(source.get()); }), ERR_LINK_CONVERT_TARGET_LINK_NOT_EMPTY);
    EXPECT_EQ(empty->get_Count(), 0u);
}

// ---------------------------------------------------------------- delete rules

TEST_F(BinaryLinkFixture, RestrictWithOwnerAndWithout) {
    smart_ptr<Binary_Link_Imp> link = Made(Kind::k1M, kOnDelete_Restrict);
    link->LinkRecords({1, 5});
    EXPECT_FALSE(link->IsDeletionAllowedFor(left.get(), 1, kFromParentToChild));
    EXPECT_EQ(CodeOf([&] { link->DeleteLinkedRecords(1, left.get()); }), ERR_LINK_RESTRICT_VIOLATION);
    EXPECT_TRUE(link->get_IsLinked({1, 5}));
    EXPECT_TRUE(link->IsDeletionAllowedFor(right.get(), 5, kFromParentToChild));
    link->LinkRecords({2, 6});
    link->DeleteLinkedRecords(6, right.get());
    EXPECT_FALSE(link->get_IsLinked({2, 6}));
    // No owner: every deletion refused, and the answer says so before the deletion is tried.
    link->put_Owner(nullptr);
    for (REC_ID r : {1u, 3u}) {
        EXPECT_FALSE(link->IsDeletionAllowedFor(left.get(), r, kFromParentToChild)) << r;
        EXPECT_EQ(CodeOf([&] { link->DeleteLinkedRecords(r, left.get()); }), ERR_LINK_RESTRICT_VIOLATION) << r;
    }
    EXPECT_EQ(CodeOf([&] { link->put_Owner(smart_ptr<I_Table>(new TestTable("X", 9, 1))); }), ERR_LINK_WRONG_OWNER);
    // The table's delete path: refused before any link acts.
    smart_ptr<Binary_Link_Imp> other = Made(Kind::k1M, kOnDelete_SetNull);
    other->LinkRecords({3, 4});
    EXPECT_EQ(CodeOf([&] { TableLinks::Delete(left.get(), 3); }), ERR_LINK_RESTRICT_VIOLATION);
    EXPECT_TRUE(other->get_IsLinked({3, 4}));
    EXPECT_TRUE(left->Storage().get_RecordExists(3));
}

TEST_F(BinaryLinkFixture, CascadeDeletesOwnedPartnersAndTheirOwnLinksAct) {
    smart_ptr<TestTable> third(new TestTable("Third", 3, 10));
    smart_ptr<Binary_Link_Imp> ab = Made(Kind::k1M, kOnDelete_Cascade);
    smart_ptr<Binary_Link_Imp> bc = Made(Kind::k1M, kOnDelete_Cascade, right.get(), third.get());
    ab->LinkRecords({1, 2});
    ab->LinkRecords({1, 3});
    ab->LinkRecords({4, 5});
    bc->LinkRecords({2, 7});
    bc->LinkRecords({5, 8});
    TableLinks::Delete(left.get(), 1);
    EXPECT_FALSE(right->Storage().get_RecordExists(2));
    EXPECT_FALSE(right->Storage().get_RecordExists(3));
    EXPECT_FALSE(third->Storage().get_RecordExists(7));
    EXPECT_TRUE(third->Storage().get_RecordExists(8));
    EXPECT_EQ(ab->get_Count(), 1u);
    EXPECT_EQ(bc->get_Count(), 1u);
    // A record of the Many side only loses its pair.
    TableLinks::Delete(right.get(), 5);
    EXPECT_TRUE(left->Storage().get_RecordExists(4));
    EXPECT_FALSE(third->Storage().get_RecordExists(8));
    EXPECT_EQ(ab->get_Count(), 0u);
    ab->put_Owner(nullptr);
    ab->LinkRecords({6, 6});
    EXPECT_EQ(CodeOf([&] { ab->DeleteLinkedRecords(6, left.get()); }), ERR_LINK_WRONG_OWNER);
}

TEST_F(BinaryLinkFixture, OnDeleteOfManyToManyRefusesCascadeAndIgnoresUnknownValues) {
    smart_ptr<Binary_Link_Imp> link = Made(Kind::kMM, kOnDelete_Restrict);
    EXPECT_EQ(CodeOf([&] { link->put_OnDelete(kOnDelete_Cascade); }), ERR_LINK_WRONG_ON_DELETE_FLAG);
    EXPECT_EQ(link->get_OnDelete(), kOnDelete_Restrict);
    EXPECT_EQ(CodeOf([&] { link->put_OnDelete(static_cast<EOnDeletion>(7)); }), 0u);
    EXPECT_EQ(link->get_OnDelete(), kOnDelete_Restrict);
    link->put_OnDelete(kOnDelete_SetNull);
    EXPECT_EQ(link->get_OnDelete(), kOnDelete_SetNull);
    EXPECT_EQ(CodeOf([&] { MakeLink(Kind::kMM, db.get(), 40, left.get(), right.get(), kOnDelete_Cascade); }),
              ERR_LINK_WRONG_ON_DELETE_FLAG);
}

TEST_F(BinaryLinkFixture, DeleteAllCascadesOnlyFromTheOwner) {
    struct Case {
        const char* what;
        EOnDeletion action;
        bool emptyLeft;  // else the right table is emptied
        u32 error;
        bool rightRecordsKept;
    } cases[] = {
        {"cascade, owner emptied", kOnDelete_Cascade, true, 0, false},
        {"cascade, child emptied", kOnDelete_Cascade, false, 0, true},
        {"restrict, owner emptied", kOnDelete_Restrict, true, ERR_LINK_RESTRICT_VIOLATION, true},
        {"restrict, child emptied", kOnDelete_Restrict, false, 0, true},
        {"set null, owner emptied", kOnDelete_SetNull, true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TableLinks::Lists().clear();
        SetUp();
        smart_ptr<Binary_Link_Imp> link = Made(Kind::k1M, c.action);
        link->LinkRecords({1, 2});
        link->LinkRecords({1, 3});
        link->LinkRecords({4, 5});
        I_Table* emptied = c.emptyLeft ? static_cast<I_Table*>(left.get()) : right.get();
        EXPECT_EQ(CodeOf([&] { TableLinks::DeleteAll(emptied); }), c.error);
        if (c.error) {
            EXPECT_EQ(link->get_Count(), 3u);
            continue;
        }
        EXPECT_EQ(link->get_Count(), 0u);
        EXPECT_EQ(link->FindLinkedFrom1ToMany(1), nullptr);
        if (!c.emptyLeft) {
            EXPECT_EQ(left->Storage().get_RecordCount(), 10u);
        } else {
            EXPECT_EQ(right->Storage().get_RecordExists(2), c.rightRecordsKept);
        }
        // Registered again with its tables and usable.
        EXPECT_EQ(TableLinks::Lists()[left.get()].size(), 1u);
        EXPECT_TRUE(link->Diagnose(nullptr, kVerbose_None));
    }
}

TEST_F(BinaryLinkFixture, RecursiveLinksDeleteByTheirOneSide) {
    smart_ptr<Binary_Link_Imp> tree = Made(Kind::k1M, kOnDelete_SetNull, left.get(), left.get());
    tree->LinkRecords({1, 2});
    tree->LinkRecords({1, 3});
    tree->LinkRecords({5, 1});
    tree->DeleteLinkedRecords(1, left.get());
    // Only its children are let go; its own parent pair stays.
    EXPECT_EQ(tree->FindLinkedFrom1ToMany(1), nullptr);
    EXPECT_TRUE(tree->get_IsLinked({5, 1}));

    smart_ptr<Binary_Link_Imp> graph = Made(Kind::kMM, kOnDelete_SetNull, left.get(), left.get());
    graph->LinkRecords({1, 2});
    graph->LinkRecords({3, 1});
    graph->DeleteLinkedRecords(1, left.get());
    EXPECT_EQ(graph->get_Count(), 0u);

    smart_ptr<Binary_Link_Imp> restricted = Made(Kind::kM1, kOnDelete_Restrict, left.get(), left.get());
    restricted->LinkRecords({2, 1});
    // The answer and the deletion consult the same side.
    EXPECT_FALSE(restricted->IsDeletionAllowedFor(left.get(), 1, kFromParentToChild));
    EXPECT_EQ(CodeOf([&] { restricted->DeleteLinkedRecords(1, left.get()); }), ERR_LINK_RESTRICT_VIOLATION);
}

TEST_F(BinaryLinkFixture, MissingAndForeignTables) {
    smart_ptr<Binary_Link_Imp> link = Made(Kind::k1M);
    TestTable stranger("Stranger", 9, 3);
    EXPECT_EQ(CodeOf([&] { link->DeleteLinkedRecords(1, nullptr); }), ERR_INTERNAL_INVALID_PARAMETER);
    EXPECT_EQ(CodeOf([&] { link->IsDeletionAllowedFor(nullptr, 1, kFromParentToChild); }),
              ERR_INTERNAL_INVALID_PARAMETER);
    EXPECT_EQ(CodeOf([&] { link->DeleteAllLinkedRecords(nullptr); }), ERR_INTERNAL_INVALID_PARAMETER);
    EXPECT_EQ(CodeOf([&] { link->UpdateLinkedRecords(nullptr); }), ERR_INTERNAL_INVALID_PARAMETER);
    EXPECT_EQ(CodeOf([&] { link->UnlinkRecords(1, nullptr); }), ERR_INTERNAL_INVALID_PARAMETER);
    EXPECT_EQ(CodeOf([&] { link->DeleteLinkedRecords(1, &stranger); }), ERR_LINK_WRONG_TABLE);
    EXPECT_EQ(CodeOf([&] { link->UnlinkRecords(1, &stranger); }), ERR_LINK_WRONG_TABLE);
    EXPECT_TRUE(link->IsDeletionAllowedFor(&stranger, 1, kFromParentToChild));
    EXPECT_TRUE(link->IsUpdateAllowedFor(&stranger));
}

// ---------------------------------------------------------------- ordered kinds

TEST_F(BinaryLinkFixture, OrderedPartnersComeBackInTheirOrder) {
    smart_ptr<Binary_Link_Imp> link = Made(Kind::k1M_Ordered);
    Ordered(link.get())->LinkRecordsInOrder(1, ArrayOf({9, 4, 7}));
    EXPECT_EQ(Ids(link->FindLinkedFrom1ToMany(1)), (std::vector<REC_ID>{9, 4, 7}));
    EXPECT_EQ(link->CountLinkedFromManyTo1(4), 1u);
    // A new list: the dropped partner is free again, a doubled one linked once at its first place.
    Ordered(link.get())->LinkRecordsInOrder(1, ArrayOf({7, 2, 7, 9}));
    EXPECT_EQ(Ids(link->FindLinkedFrom1ToMany(1)), (std::vector<REC_ID>{7, 2, 9}));
    EXPECT_EQ(link->CountLinkedFromManyTo1(4), 0u);
    EXPECT_TRUE(link->Diagnose(nullptr, kVerbose_None));
    link->LinkRecords({2, 4});
    EXPECT_EQ(MessageOf([&] { Ordered(link.get())->LinkRecordsInOrder(1, ArrayOf({3, 4})); }),
              u"The link \"L1\". kMany-table's record \"4\" is already linked to some kOne-table's record.");
    EXPECT_EQ(link->CountLinkedFromManyTo1(3), 0u);
    EXPECT_EQ(Ids(link->FindLinkedFrom1ToMany(1)), (std::vector<REC_ID>{7, 2, 9}));
    left->Storage().put_IsReadOnly(true);
    EXPECT_EQ(CodeOf([&] { Ordered(link.get())->LinkRecordsInOrder(1, ArrayOf({5})); }), ERR_DB_READ_ONLY);
    left->Storage().put_IsReadOnly(false);

    smart_ptr<Binary_Link_Imp> mirror = Made(Kind::kM1_Ordered);
    Ordered(mirror.get())->LinkRecordsInOrder(2, ArrayOf({8, 1, 5}));
    EXPECT_EQ(Ids(mirror->FindLinkedFromManyTo1(2)), (std::vector<REC_ID>{8, 1, 5}));
    EXPECT_EQ(Ids(mirror->FindLinkedFrom1ToMany(1)), std::vector<REC_ID>{2});
    EXPECT_TRUE(mirror->Diagnose(nullptr, kVerbose_None));
}

TEST_F(BinaryLinkFixture, AnOrderedListLongerThanAnIndexPage) {
    smart_ptr<TestTable> many(new TestTable("Many", 5, 5000));
    smart_ptr<Binary_Link_Imp> link = Made(Kind::k1M_Ordered, kOnDelete_SetNull, left.get(), many.get());
    std::vector<REC_ID> order;
    for (REC_ID r = 1; r <= 4000; ++r) order.push_back((r * 2654435761u) % 4999 + 1);
    std::sort(order.begin(), order.end());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    std::reverse(order.begin(), order.begin() + static_cast<long>(order.size() / 2));
    smart_ptr<ArraySet> list(new ArraySet(static_cast<u32>(order.size())));
    for (REC_ID r : order) list->Append(r);
    Ordered(link.get())->LinkRecordsInOrder(1, list);
    EXPECT_EQ(Ids(link->FindLinkedFrom1ToMany(1)), order);
    EXPECT_TRUE(link->Diagnose(nullptr, kVerbose_None));
    // Single unlinks on every page of the run leave its pages part-full; the rest keeps its order.
    ASSERT_GT(order.size(), 3100u);
    for (size_t k : {3u, 500u, 1100u, 1900u, 3100u}) {
        link->UnlinkRecords(LinkedPair{1, order[k]});
        order.erase(order.begin() + static_cast<long>(k));
        ASSERT_EQ(Ids(link->FindLinkedFrom1ToMany(1)), order) << k;
    }
    // Single links go where the index's search puts them; the list around them keeps its order.
    std::vector<REC_ID> added;
    for (REC_ID r = 1; r <= 5000 && added.size() < 4; ++r)
        if (std::find(order.begin(), order.end(), r) == order.end()) added.push_back(r);
    for (REC_ID r : added) link->LinkRecords({1, r});
    std::vector<REC_ID> found = Ids(link->FindLinkedFrom1ToMany(1));
    ASSERT_EQ(found.size(), order.size() + added.size());
    for (REC_ID r : added) EXPECT_EQ(std::count(found.begin(), found.end(), r), 1) << r;
    std::erase_if(found, [&](REC_ID r) { return std::find(added.begin(), added.end(), r) != added.end(); });
    EXPECT_EQ(found, order);
    EXPECT_TRUE(link->Diagnose(nullptr, kVerbose_None));
}

TEST_F(BinaryLinkFixture, OrderedManyToManyKeepsBothIndexesAgreeing) {
    smart_ptr<Binary_Link_Imp> link = Made(Kind::kMM_Ordered);
    Ordered(link.get())->LinkRecordsInOrder(1, ArrayOf({3, 5, 8}));
    Ordered(link.get())->LinkRecordsInOrder(1, ArrayOf({8, 2, 3}));
    EXPECT_EQ(Ids(link->FindLinkedFrom1ToMany(1)), (std::vector<REC_ID>{8, 2, 3}));
    for (REC_ID r : {8u, 2u, 3u}) EXPECT_EQ(Ids(link->FindLinkedFromManyTo1(r)), std::vector<REC_ID>{1}) << r;
    EXPECT_EQ(link->FindLinkedFromManyTo1(5), nullptr);
    EXPECT_TRUE(link->Diagnose(nullptr, kVerbose_None));
    Ordered(link.get())->LinkRecordsInOrder(1, ArrayOf({}));
    EXPECT_EQ(link->get_Count(), 0u);
    EXPECT_EQ(link->get_Index(Binary_Link_Imp::kRight)->get_RecordCount(), 0u);
    EXPECT_EQ(Ordered(Made(Kind::kMM).get()), nullptr);
}

// ---------------------------------------------------------------- self-check

std::string Report(Binary_Link_Imp& link, bool* result) {
    String text;
    smart_ptr<I_OStream> stream(static_cast<I_OStream*>(new String_Stream(&text)));
    *result = link.Diagnose(stream.get(), kVerbose_Low);
    stream = nullptr;
    const char* utf8 = text.isEmpty() ? "" : text.getBufferUtf8();
    return utf8 ? utf8 : "";
}

TEST_F(BinaryLinkFixture, OneToOneSelfCheckNamesEveryDisagreement) {
    smart_ptr<TestTable> small(new TestTable("Small", 3, 4));
    smart_ptr<Binary_Link_Imp> link = Made(Kind::k11, kOnDelete_SetNull, small.get(), right.get());
    link->LinkRecords({1, 2});
    link->LinkRecords({3, 1});
    bool ok = false;
    Report(*link, &ok);
    EXPECT_TRUE(ok);
    link->get_Column(Binary_Link_Imp::kRight)->Write_ulong(4, 5);
    const std::string report = Report(*link, &ok);
    EXPECT_FALSE(ok);
    for (const char* text : {"Etalon column key 5 bigger then checked column length 12.\n",
                             "Etalon [key,value] [1,2] differs from checked [key, value] [2,5].\n",
                             "No RecID 5 in table Small for [1,5] column pair.\n", "BinaryLink: L1",
                             "ColumnCorrespondsToColumn"})
        EXPECT_NE(report.find(text), std::string::npos) << text << "\n" << report;
    EXPECT_FALSE(link->Diagnose(nullptr, kVerbose_None));
    // A column of 10 bytes: reported, and its two whole entries still checked.
    link->get_Column(Binary_Link_Imp::kRight)->Write_ulong(4, 1);
    link->get_Column(Binary_Link_Imp::kLeft)->put_Length(10);
    const std::string cut = Report(*link, &ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(cut.find("Column length 10 not multiple of RecID size.\n"), std::string::npos) << cut;
}

TEST_F(BinaryLinkFixture, IndexSidesSelfCheck) {
    smart_ptr<Binary_Link_Imp> manyMany = Made(Kind::kMM);
    manyMany->LinkRecords({1, 2});
    manyMany->LinkRecords({3, 2});
    smart_ptr<I_Value> key(new Value_ulong(2u));
    manyMany->get_Index(Binary_Link_Imp::kRight)->RemoveValue(key.get(), 3);
    bool ok = true;
    std::string report = Report(*manyMany, &ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(report.find("Etalon [key,value] [2,3] is not found in checked index.\n"), std::string::npos) << report;

    smart_ptr<Binary_Link_Imp> oneMany = Made(Kind::k1M);
    oneMany->LinkRecords({1, 2});
    oneMany->get_Column(Binary_Link_Imp::kRight)->Write_ulong(8, 4);  // right record 3 claims left record 4
    report = Report(*oneMany, &ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(report.find("Column [key,value] [3,4] is not found in Index.\n"), std::string::npos) << report;
    smart_ptr<I_Value> one(new Value_ulong(1u));
    oneMany->get_Index(Binary_Link_Imp::kLeft)->RemoveValue(one.get(), 2);
    report = Report(*oneMany, &ok);
    EXPECT_NE(report.find("Index is empty, but column contains [key, value] [2,1].\n"), std::string::npos) << report;
}

}  // namespace
}  // namespace brik::binlinktest
