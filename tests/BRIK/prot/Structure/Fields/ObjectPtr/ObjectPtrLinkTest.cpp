// The link operations of an object-pointer field: linking and unlinking pairs, the referential
// actions of the tables' delete paths, counts and finds, and copying pairs from another link.
#include "ObjectPtrKit.h"

#include <algorithm>
#include <set>

#include "Sets/ArraySet.h"
#include "Streams/Streams.h"

namespace brik::test {
namespace {

using ObjectPtrLink = ObjectPtrTables;

std::vector<REC_ID> IdsOf(const RowSetPtr& set) {
    std::vector<REC_ID> out;
    smart_ptr<I_SetIterator> it = set ? set->MakeNewIterator() : nullptr;
    for (REC_ID r = it ? it->FirstItem() : 0; r != 0; r = it->NextItem()) out.push_back(r);
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(ObjectPtrLink, LinkingRepointsAndRefusesTheSamePairTwice) {
    AddRecords(*target, 3);
    ZObjectPtr* ptr = MakePointer(*owner, "ref", target.get(), kOnDelete_SetNull, kFldNullable);
    AddRecord(*owner, ptr, 1);
    AddRecord(*owner, ptr, 0, true);
    ptr->LinkRecords({2, 1});
    ptr->LinkRecords({3, 2});
    EXPECT_EQ(Pointers(ptr, *owner), (std::vector<i64>{2, 3}));
    EXPECT_TRUE(ptr->get_IsLinked({2, 1}));
    EXPECT_FALSE(ptr->get_IsLinked({1, 1}));
    EXPECT_EQ(IdsOf(ptr->FindLinkedFrom1ToMany(1)), std::vector<REC_ID>{});
    EXPECT_EQ(IdsOf(ptr->FindLinkedFrom1ToMany(2)), std::vector<REC_ID>{1});
    EXPECT_EQ(CodeOf([&] { ptr->LinkRecords({2, 1}); }), 0x81518u);
    EXPECT_EQ(Utf8(MessageOf([&] { ptr->LinkRecords({2, 1}); })),
              "The link \"Link_1\". Left-table record \"2\" is already linked to the right-table record \"1\".");
    // Missing records on either side.
    EXPECT_EQ(CodeOf([&] { ptr->LinkRecords({9, 1}); }), 0x70504u);
    EXPECT_EQ(CodeOf([&] { ptr->LinkRecords({1, 9}); }), 0x70504u);
    EXPECT_EQ(Pointers(ptr, *owner), (std::vector<i64>{2, 3}));
}

TEST_F(ObjectPtrLink, UnlinkingWritesNullAndRefusesAPairNotLinked) {
    AddRecords(*target, 2);
    ZObjectPtr* ptr = MakePointer(*owner, "ref", target.get(), kOnDelete_SetNull, kFldNullable);
    AddRecord(*owner, ptr, 2);
    AddRecord(*owner, ptr, 2);
    ptr->UnlinkRecords(LinkedPair{2, 1});
    EXPECT_EQ(Pointers(ptr, *owner), (std::vector<i64>{-1, 2}));
    EXPECT_EQ(ptr->CountLinkedFrom1ToMany(2), 1u);
    EXPECT_EQ(CodeOf([&] { ptr->UnlinkRecords(LinkedPair{2, 1}); }), 0x81517u);
    EXPECT_EQ(Utf8(MessageOf([&] { ptr->UnlinkRecords(LinkedPair{1, 2}); })),
              "The link \"Link_1\". Left-table record \"1\" is not linked to the right-table record \"2\".");
    // Every owner record of one target record at once; another table's records are not this link's.
    AddRecord(*owner, ptr, 2);
    ptr->UnlinkRecords(1, owner.get());
    EXPECT_EQ(Pointers(ptr, *owner), (std::vector<i64>{-1, 2, 2}));
    ptr->UnlinkRecords(2, target.get());
    EXPECT_EQ(Pointers(ptr, *owner), (std::vector<i64>{-1, -1, -1}));
    EXPECT_EQ(ptr->get_Count(), 0u);
    EXPECT_EQ(CodeOf([&] { ptr->UnlinkRecords(2, nullptr); }), 0x99513u);
}

TEST_F(ObjectPtrLink, WithoutATargetLinkingIsRefused) {
    AddRecords(*target, 1);
    ZObjectPtr* ptr = MakePointer(*owner, "ref", target.get());
    AddRecord(*owner, ptr, 1);
    ptr->put_Target(nullptr);
    EXPECT_EQ(Utf8(MessageOf([&] { ptr->LinkRecords({1, 1}); })),
              "The table \"NULL\" is can  not be owner of the link \"Link_1\".");
    EXPECT_EQ(CodeOf([&] { ptr->UnlinkRecords(LinkedPair{1, 1}); }), 0x81506u);
    EXPECT_EQ(ptr->FindAllLinkedIn1Table().get(), nullptr);
    EXPECT_EQ(ptr->FindLinkedFrom1ToMany(1).get(), nullptr);
    // Owner records still go: a field without a target holds none back.
    owner->DeleteRecord(1);
    EXPECT_EQ(owner->get_TableStorage()->get_RecordCount(), 0u);
}

TEST_F(ObjectPtrLink, PairsWithAZeroSideAreNeverLinked) {
    AddRecords(*target, 1);
    ZObjectPtr* ptr = MakePointer(*owner, "ref", target.get());
    AddRecord(*owner, ptr, 0);
    AddRecord(*owner, ptr, 1);
    EXPECT_FALSE(ptr->get_IsLinked({0, 1}));
    EXPECT_FALSE(ptr->get_IsLinked({1, 0}));
    EXPECT_FALSE(ptr->get_IsLinked({1, 5}));
    EXPECT_TRUE(ptr->get_IsLinked({1, 2}));
    EXPECT_EQ(ptr->FindLinkedFromManyTo1(1).get(), nullptr);
    EXPECT_EQ(IdsOf(ptr->FindLinkedFromManyTo1(2)), std::vector<REC_ID>{1});
    EXPECT_EQ(ptr->CountLinkedFromManyTo1(1), 0u);
    EXPECT_EQ(ptr->CountLinkedFromManyTo1(2), 1u);
}

// Deleting one target record under SetNull: NULL where the field takes NULL, 0 where it does not.
TEST_F(ObjectPtrLink, SetNullWritesNullOrZeroByTheField) {
    AddRecords(*target, 2);
    ZObjectPtr* nullable = MakePointer(*owner, "n", target.get(), kOnDelete_SetNull, kFldNullable);
    ZObjectPtr* plain = MakePointer(*owner, "p", target.get(), kOnDelete_SetNull, 0);
    for (u32 p : {1u, 2u, 1u}) {
        owner->SetBlank(kForAdd);
        nullable->put_Value(smart_ptr<I_Value>(new Value_objectptr(p)));
        plain->put_Value(smart_ptr<I_Value>(new Value_objectptr(p)));
        owner->AddRecord();
    }
    target->DeleteRecord(1);
    EXPECT_EQ(Pointers(nullable, *owner), (std::vector<i64>{-1, 2, -1}));
    EXPECT_EQ(Pointers(plain, *owner), (std::vector<i64>{0, 2, 0}));
    EXPECT_EQ(nullable->get_Count(), 1u);
    EXPECT_EQ(plain->get_Count(), 1u);
    EXPECT_EQ(plain->CountLinkedFrom1ToMany(0), 2u);
    // Every target record at once: 0 in both.
    target->DeleteAllRecords(nullptr);
    EXPECT_EQ(Pointers(nullable, *owner), (std::vector<i64>{-1, 0, -1}));
    EXPECT_EQ(Pointers(plain, *owner), (std::vector<i64>{0, 0, 0}));
    EXPECT_EQ(nullable->get_Count(), 0u);
}

TEST_F(ObjectPtrLink, RestrictRefusesTheTargetRecordWhileItIsPointedTo) {
    AddRecords(*target, 2);
    ZObjectPtr* ptr = MakePointer(*owner, "ref", target.get(), kOnDelete_Restrict, 0, "L");
    AddRecord(*owner, ptr, 2);
    EXPECT_EQ(Utf8(MessageOf([&] { target->DeleteRecord(2); })), "The link \"L\" refuses operation.");
    EXPECT_TRUE(target->get_TableStorage()->get_RecordExists(2));
    EXPECT_FALSE(ptr->IsDeletionAllowedFor(target.get(), 2, false));
    EXPECT_TRUE(ptr->IsDeletionAllowedFor(target.get(), 1, false));
    EXPECT_FALSE(ptr->IsDeletionAllowedFor(target.get(), 0, false));
    smart_ptr<Table> stranger = AddTable("stranger", 9);
    EXPECT_FALSE(ptr->IsDeletionAllowedFor(stranger.get(), 1, false));
    target->DeleteRecord(1);
    EXPECT_EQ(Pointers(ptr, *owner), std::vector<i64>{2});
    EXPECT_EQ(CodeOf([&] { target->DeleteAllRecords(nullptr); }), 0x81521u);
    EXPECT_EQ(CodeOf([&] { ptr->IsDeletionAllowedFor(nullptr, 1, false); }), 0x99513u);
}

TEST_F(ObjectPtrLink, CascadeDeletesTheOwnerRecords) {
    AddRecords(*target, 2);
    ZObjectPtr* ptr = MakePointer(*owner, "ref", target.get(), kOnDelete_Cascade);
    for (u32 p : {1u, 2u, 1u, 0u}) AddRecord(*owner, ptr, p);
    target->DeleteRecord(1);
    EXPECT_EQ(Pointers(ptr, *owner), (std::vector<i64>{2, 0}));
    EXPECT_TRUE(owner->get_TableStorage()->get_RecordExists(2));
    EXPECT_FALSE(owner->get_TableStorage()->get_RecordExists(1));
    target->DeleteAllRecords(nullptr);
    EXPECT_EQ(Pointers(ptr, *owner), std::vector<i64>{0});
}

// Records of a table pointing into itself in a cycle: each delete writes 0 into the pointers it
// follows first, so the cascade comes back to none of them and ends.
TEST_F(ObjectPtrLink, CascadeOnATableLinkedToItselfEndsOnACycle) {
    ZObjectPtr* parent = MakePointer(*owner, "parent", owner.get(), kOnDelete_Cascade);
    EXPECT_EQ(owner->get_LinkCount(), 1);
    for (int i = 0; i < 5; ++i) AddRecord(*owner, parent, 0);
    // 2 -> 3 -> 2 is a cycle, 4 -> 3, 5 -> 1.
    for (auto [l, r] : {std::pair<REC_ID, REC_ID>{3, 2}, {2, 3}, {3, 4}, {1, 5}}) parent->LinkRecords({l, r});
    EXPECT_EQ(Pointers(parent, *owner), (std::vector<i64>{0, 3, 2, 3, 1}));
    // A table linked to itself is a recursive link, as for every link kind.
    EXPECT_TRUE(parent->get_IsRecursive());
    owner->DeleteRecord(2);
    EXPECT_EQ(Pointers(parent, *owner), (std::vector<i64>{0, 1}));
    EXPECT_TRUE(owner->get_TableStorage()->get_RecordExists(1));
    EXPECT_TRUE(owner->get_TableStorage()->get_RecordExists(5));
    EXPECT_EQ(owner->get_TableStorage()->get_RecordCount(), 2u);
    owner->DeleteAllRecords(nullptr);
    EXPECT_EQ(owner->get_TableStorage()->get_RecordCount(), 0u);
}

TEST_F(ObjectPtrLink, AUniqueFieldTakesEachTargetRecordOnce) {
    AddRecords(*target, 2);
    ZObjectPtr* ptr = MakePointer(*owner, "ref", target.get(), kOnDelete_SetNull, kFldNullable | 0x0004);
    ASSERT_TRUE(ptr->get_Unique());
    AddRecord(*owner, ptr, 1);
    AddRecord(*owner, ptr, 0, true);
    EXPECT_EQ(CodeOf([&] { ptr->LinkRecords({1, 2}); }), 0x23503u);
    EXPECT_EQ(Pointers(ptr, *owner), (std::vector<i64>{1, -1}));
    ptr->LinkRecords({2, 2});
    EXPECT_EQ(Pointers(ptr, *owner), (std::vector<i64>{1, 2}));
}

// The count is of pointers neither 0 nor NULL, whether the index is there or made again.
TEST_F(ObjectPtrLink, CountSkipsZeroAndNull) {
    AddRecords(*target, 3);
    ZObjectPtr* ptr = MakePointer(*owner, "ref", target.get(), kOnDelete_SetNull, kFldNullable);
    for (u32 p : {1u, 0u, 3u, 3u}) AddRecord(*owner, ptr, p);
    AddRecord(*owner, ptr, 0, true);
    EXPECT_EQ(ptr->get_Count(), 3u);
    ptr->get_FldStorage()->DropIndex();
    EXPECT_EQ(ptr->get_Count(), 3u);
    EXPECT_EQ(IdsOf(ptr->FindAllLinkedInManyTable()), (std::vector<REC_ID>{1, 3, 4}));
    EXPECT_EQ(IdsOf(ptr->FindAllLinkedIn1Table()), (std::vector<REC_ID>{1, 3}));
    EXPECT_EQ(ptr->get_LastLeftRecID(), 3u);
    EXPECT_EQ(ptr->get_LastRightRecID(), 4u);
}

TEST_F(ObjectPtrLink, AnOwnerRecordPointingNowhereIsRefusedOnWrite) {
    AddRecords(*target, 1);
    ZObjectPtr* ptr = MakePointer(*owner, "ref", target.get());
    AddRecord(*owner, ptr, 1);
    EXPECT_EQ(CodeOf([&] { AddRecord(*owner, ptr, 7); }), 0x81521u);
    EXPECT_EQ(owner->get_TableStorage()->get_RecordCount(), 1u);
    EXPECT_EQ(CodeOf([&] { AddRecord(*owner, ptr, 0); }), 0u);
}

TEST_F(ObjectPtrLink, IndexIteratorsOfBothSides) {
    AddRecords(*target, 3);
    ZObjectPtr* ptr = MakePointer(*owner, "ref", target.get());
    for (u32 p : {2u, 1u}) AddRecord(*owner, ptr, p);
    smart_ptr<I_IndexIterator> targetSide = ptr->get_IndexIterator(target.get(), 1);
    ASSERT_TRUE(targetSide);
    std::vector<REC_ID> ids;
    for (REC_ID r = targetSide->First(); r != 0; r = targetSide->Next(nullptr)) ids.push_back(r);
    EXPECT_EQ(ids, (std::vector<REC_ID>{1, 2, 3}));
    smart_ptr<I_IndexIterator> ownerSide = ptr->get_IndexIterator(owner.get(), 2);
    ASSERT_TRUE(ownerSide);
    ids.clear();
    for (REC_ID r = ownerSide->First(); r != 0; r = ownerSide->Next(nullptr)) ids.push_back(r);
    // In key order: owner 2 points to 1, owner 1 to 2.
    EXPECT_EQ(ids, (std::vector<REC_ID>{2, 1}));
    ptr->put_Target(nullptr);
    EXPECT_EQ(CodeOf([&] { ptr->get_IndexIterator(target.get(), 1); }), 0u);
    EXPECT_EQ(CodeOf([&] { ptr->get_IndexIterator(nullptr, 1); }), 0x99000u);
}

// An in-memory link of the two tables to copy from: pairs {target record, owner record}.
class SourceLink : public Link2Ex_Imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(SourceLink)
    BRIK_INTERFACE(I_Link, iid::I_Link)
    BRIK_INTERFACE_TABLE_END()

  public:
    SourceLink(I_Table* left, I_Table* right, u16 leftType)
        : Link2Ex_Imp(nullptr, 77, String("source"), kOnDelete_SetNull, kOnUpdate_SetNull, false, true),
          mLeft(left), mRight(right), mLeftType(leftType) {}
    ELinkKind get_Kind() const override { return kBinaryLink; }
    smart_ptr<I_Table> get_Table(u32 i) const override { return smart_ptr<I_Table>(i == 1 ? mLeft : i == 2 ? mRight : nullptr); }
    smart_ptr<I_Table> get_Owner() const override { return nullptr; }
    void put_Owner(smart_ptr<I_Table>) override {}
    void LinkRecords(const LinkedPair& pair) override { mPairs.insert({pair.left, pair.right}); }
    void UnlinkRecords(const LinkedPair&) override {}
    void OnTriggerAdded(I_Trigger*) override {}
    void OnTriggerRemoved(I_Trigger*) override {}
    u16 get_LeftType() const override { return mLeftType; }
    u16 get_RightType() const override { return kLinkSide_Many; }
    u32 CountLinkedFrom1ToMany(REC_ID) const override { return 0; }
    u32 CountLinkedFromManyTo1(REC_ID) const override { return 0; }
    RowSetPtr FindLinkedFrom1ToMany(REC_ID r) const override {
        smart_ptr<ArraySet> set(new ArraySet(4));
        for (const auto& [left, right] : mPairs)
            if (left == r) set->Append(right);
        return set->get_IsEmpty() ? nullptr : MakeNewRowSet(smart_ptr<I_Set>(set.get()));
    }
    RowSetPtr FindLinkedFromManyTo1(REC_ID) const override { return nullptr; }
    RowSetPtr FindAllLinkedInManyTable() const override { return nullptr; }
    RowSetPtr FindAllLinkedIn1Table() const override { return nullptr; }
    void LinkRecords_Checked(const LinkedPair& pair, const bool*, bool) override { LinkRecords(pair); }

    I_Table* mLeft;
    I_Table* mRight;
    u16 mLeftType;
    std::set<std::pair<REC_ID, REC_ID>> mPairs;
};

TEST_F(ObjectPtrLink, CopyLinksFromTakesAOneToManyLinkOfTheSameTables) {
    AddRecords(*target, 3);
    ZObjectPtr* ptr = MakePointer(*owner, "ref", target.get(), kOnDelete_SetNull, kFldNullable);
    for (int i = 0; i < 4; ++i) AddRecord(*owner, ptr, 0, true);
    smart_ptr<SourceLink> good(new SourceLink(target.get(), owner.get(), kLinkSide_One));
    for (auto [l, r] : {std::pair<REC_ID, REC_ID>{3, 1}, {1, 2}, {3, 4}}) good->LinkRecords({l, r});
    smart_ptr<SourceLink> many(new SourceLink(target.get(), owner.get(), kLinkSide_Many));
    smart_ptr<SourceLink> reversed(new SourceLink(owner.get(), target.get(), kLinkSide_One));
    struct Case {
        Link2Ex_Imp* source;
        u32 code;
    };
    const Case refusals[] = {{ptr, 0x81525}, {many.get(), 0x81527}, {reversed.get(), 0x81528}};
    for (const Case& c : refusals) EXPECT_EQ(CodeOf([&] { ptr->CopyLinksFrom(c.source); }), c.code);
    EXPECT_EQ(ptr->get_Count(), 0u);
    ptr->CopyLinksFrom(good.get());
    EXPECT_EQ(Pointers(ptr, *owner), (std::vector<i64>{3, 1, -1, 3}));
    EXPECT_EQ(CodeOf([&] { ptr->CopyLinksFrom(good.get()); }), 0x81529u);
}

TEST_F(ObjectPtrLink, ConvertFromValuesPointsWhereTheValuesMatch) {
    AddRecords(*target, 0);
    smart_ptr<I_Field> key = target->CreateField(String("code"), kTypeULong, 0, nullptr);
    smart_ptr<I_Field> ref = owner->CreateField(String("code_ref"), kTypeULong, 0, nullptr);
    for (u32 code : {10u, 20u, 30u}) {
        target->SetBlank(kForAdd);
        key->put_Value(smart_ptr<I_Value>(new Value_ulong(code)));
        target->AddRecord();
    }
    ZObjectPtr* ptr = MakePointer(*owner, "ref", target.get(), kOnDelete_SetNull, kFldNullable);
    for (u32 code : {30u, 0u, 10u, 30u, 99u}) {
        owner->SetBlank(kForAdd);
        ref->put_Value(smart_ptr<I_Value>(new Value_ulong(code)));
        ptr->put_IsNull(true, kForAdd);
        owner->AddRecord();
    }
    ptr->ConvertFromRDB(key, ref);
    EXPECT_EQ(Pointers(ptr, *owner), (std::vector<i64>{3, 0, 1, 3, -1}));
    EXPECT_EQ(ptr->CountLinkedFrom1ToMany(3), 2u);
}

// The link's self-check: a pointer naming a record the target no longer holds is a problem, listed
// at High; without a target there is nothing to check.
TEST_F(ObjectPtrLink, DiagnoseFindsPointersToMissingTargetRecords) {
    AddRecords(*target, 3);
    ZObjectPtr* ptr = MakePointer(*owner, "ref", target.get(), kOnDelete_SetNull, kFldNullable);
    AddRecord(*owner, ptr, 1);
    AddRecord(*owner, ptr, 0, true);
    AddRecord(*owner, ptr, 3);
    EXPECT_TRUE(ptr->Diagnose(static_cast<I_OStream*>(nullptr), kVerbose_High));
    // Behind the link's back: the target record goes without the referential action.
    target->get_TableStorage()->RemoveRecord(3);
    String report;
    smart_ptr<String_Stream> stream(new String_Stream(&report));
    EXPECT_FALSE(ptr->Diagnose(stream.get(), kVerbose_High));
    EXPECT_NE(Utf8(report).find("3 - Target table RecID: 3 - does not exist"), std::string::npos) << Utf8(report);
    EXPECT_FALSE(ptr->Diagnose(static_cast<I_OStream*>(nullptr), kVerbose_None));
}

}  // namespace
}  // namespace brik::test
