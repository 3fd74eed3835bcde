// The object-pointer field as an object: its making, its link's name and registration, the stored
// link item, the on-delete rule, the target and its switch, the pointer of the current record.
#include "ObjectPtrKit.h"

namespace brik::test {
namespace {

using ObjectPtrField = ObjectPtrTables;

TEST_F(ObjectPtrField, FactoryMakesTheFieldAndItsLinkWithADefaultName) {
    ZObjectPtr* ptr = MakePointer(*owner, "ref", target.get());
    ASSERT_NE(ptr, nullptr);
    EXPECT_EQ(ptr->get_Type(), 30u);
    EXPECT_TRUE(ptr->get_Indexed());
    EXPECT_EQ(Utf8(ptr->get_LinkName()), "Link_1");
    EXPECT_EQ(ptr->Link_Imp::get_ID(), 1u);
    auto* link = QueryInterfaceAs<I_Link>(static_cast<I_Field*>(ptr), iid::I_Link);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->get_Kind(), kObjectPtr);
    EXPECT_EQ(link->get_BranchCount(), 2u);
    EXPECT_EQ(link->get_Table(1).get(), static_cast<I_Table*>(target.get()));
    EXPECT_EQ(link->get_Table(2).get(), static_cast<I_Table*>(owner.get()));
    EXPECT_EQ(link->get_Table(3).get(), nullptr);
    EXPECT_EQ(ptr->get_Owner().get(), static_cast<I_Table*>(target.get()));
    EXPECT_EQ(target->get_LinkCount(), 1);
    EXPECT_EQ(owner->get_LinkCount(), 1);
    EXPECT_EQ(db->get_Link(String("Link_1")).get(), link);
    // Id 1 answers the field part; the schema face is the field's.
    EXPECT_EQ(static_cast<I_Field*>(ptr)->QueryInterface(1), static_cast<void*>(static_cast<I_Field*>(ptr)));
    EXPECT_EQ(QueryInterfaceAs<I_SchemaStorable>(static_cast<I_Field*>(ptr), iid::I_SchemaStorable)->get_ItemKind(),
              ptr->FieldStorable().get_ItemKind());
    EXPECT_NE(ptr->FieldStorable().get_ItemKind(), ptr->LinkStorable().get_ItemKind());
    // A second field draws the next id; a given name is kept.
    ZObjectPtr* named = MakePointer(*owner, "ref2", target.get(), kOnDelete_SetNull, 0, "Owns");
    EXPECT_EQ(Utf8(named->get_LinkName()), "Owns");
    EXPECT_EQ(named->Link_Imp::get_ID(), 2u);
}

TEST_F(ObjectPtrField, StoresRecordIdsAsULongValues) {
    AddRecords(*target, 3);
    ZObjectPtr* ptr = MakePointer(*owner, "ref", target.get(), kOnDelete_SetNull, kFldNullable);
    AddRecord(*owner, ptr, 2);
    AddRecord(*owner, ptr, 3);
    AddRecord(*owner, ptr, 0, true);
    EXPECT_EQ(Pointers(ptr, *owner), (std::vector<i64>{2, 3, -1}));
    EXPECT_EQ(ptr->CountLinkedFrom1ToMany(3), 1u);
    owner->GoToRecordEx(1, nullptr);
    EXPECT_EQ(ptr->get_TargetValue(), 2u);
}

TEST_F(ObjectPtrField, RegisteredOnAnOpenDatabaseTheLinkIsStoredUnlessTemporary) {
    ZObjectPtr* ptr = MakePointer(*owner, "ref", target.get(), kOnDelete_Cascade);
    EXPECT_FALSE(ptr->Link_Imp::get_IsStatic());
    EXPECT_TRUE(ptr->LinkStorable().get_IsPersistent());
    const u32 item = ptr->LinkStorable().get_ItemID();
    ASSERT_NE(item, 0u);
    I_SchemaStorable* link = &ptr->LinkStorable();
    EXPECT_EQ(schema->GetIntProperty(link, link_prop::kLinkType, nullptr), 0u);
    EXPECT_EQ(schema->GetIntProperty(link, link_prop::kLinkID, nullptr), 1u);
    EXPECT_EQ(Utf8(schema->GetStringProperty(link, link_prop::kName, nullptr)), "Link_1");
    EXPECT_EQ(schema->GetIntProperty(link, link_prop::kDeletionControl, nullptr), 2u);
    // Left is the owner in the stored form, Right the target.
    EXPECT_EQ(schema->GetIntProperty(link, link_prop::kLeftTable, nullptr), 4u);
    EXPECT_EQ(schema->GetIntProperty(link, link_prop::kRightTable, nullptr), 3u);
    EXPECT_EQ(schema->GetIntProperty(link, 104, nullptr), ptr->get_ID());

    // A temporary field points into temporary tables only.
    EXPECT_EQ(CodeOf([&] { MakePointer(*owner, "tmp", target.get(), kOnDelete_SetNull, 0x0100); }), 0x81536u);
    smart_ptr<Table> tmp(new Table(db.get(), String("tmp"), 0xFFFFFFF0u, kTblTemporary, kTableStorage_RAM,
                                   kStorageSeparate));
    tmp->get_TableStorage()->Create();
    db->AddTable(tmp);
    ZObjectPtr* temporary = MakePointer(*owner, "tmp", tmp.get(), kOnDelete_SetNull, 0x0100);
    ASSERT_NE(temporary, nullptr);
    EXPECT_EQ(temporary->Link_Imp::get_ID(), 0xFFFFFFFFu);
    EXPECT_FALSE(temporary->Link_Imp::get_IsStatic());
    EXPECT_FALSE(temporary->LinkStorable().get_IsPersistent());
    EXPECT_EQ(temporary->LinkStorable().get_ItemID(), 0u);
}

TEST_F(ObjectPtrField, OnAClosedDatabaseTheLinkIsStaticAndNotStored) {
    db->mOpen = false;
    ZObjectPtr* ptr = MakePointer(*owner, "ref", target.get());
    EXPECT_TRUE(ptr->Link_Imp::get_IsStatic());
    EXPECT_TRUE(ptr->FieldStorable().get_InheritedState());
    EXPECT_EQ(ptr->LinkStorable().get_ItemID(), 0u);
    db->mOpen = true;
}

TEST_F(ObjectPtrField, InheritedStateOfEitherStorableIsBoth) {
    ZObjectPtr* ptr = MakePointer(*owner, "ref", target.get());
    for (bool state : {true, false, true}) {
        static_cast<I_SchemaStorable&>(ptr->LinkStorable()).put_InheritedState(state);
        EXPECT_EQ(ptr->FieldStorable().get_InheritedState(), state);
        static_cast<I_SchemaStorable&>(ptr->FieldStorable()).put_InheritedState(!state);
        EXPECT_EQ(ptr->LinkStorable().get_InheritedState(), !state);
    }
}

TEST_F(ObjectPtrField, OnDeleteMapsDefaultToSetNullAndRefusesOthers) {
    ZObjectPtr* ptr = MakePointer(*owner, "ref", target.get(), kOnDelete_Restrict);
    struct Case {
        u32 asked;
        u32 code;
        u32 after;
    };
    // Each row starts from the previous row's state.
    const Case cases[] = {{2, 0, 2}, {4, 0, 1}, {5, 0x81522, 1}, {0, 0x81522, 1}, {3, 0, 3}, {0xFFFFFFFFu, 0x81522, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(CodeOf([&] { ptr->put_OnDelete(static_cast<EOnDeletion>(c.asked)); }), c.code) << c.asked;
        EXPECT_EQ(static_cast<u32>(ptr->get_OnDelete()), c.after) << c.asked;
        EXPECT_EQ(schema->GetIntProperty(&ptr->LinkStorable(), link_prop::kDeletionControl, nullptr), c.after);
    }
}

TEST_F(ObjectPtrField, CreationOnDeletionIsMappedLikePutOnDelete) {
    AddRecords(*target, 2);
    ZObjectPtr* ptr = MakePointer(*owner, "ref", target.get(), kOnDelete_Default, kFldNullable);
    EXPECT_EQ(ptr->get_OnDelete(), kOnDelete_SetNull);
    // Deleting a target record leaves no pointer to it behind.
    AddRecord(*owner, ptr, 2);
    target->DeleteRecord(2);
    EXPECT_EQ(Pointers(ptr, *owner), std::vector<i64>{-1});
    const u16 fields = owner->get_FieldCount();
    EXPECT_EQ(CodeOf([&] { MakePointer(*owner, "bad", target.get(), static_cast<EOnDeletion>(7)); }), 0x81522u);
    EXPECT_EQ(owner->get_FieldCount(), fields);
    EXPECT_EQ(target->get_LinkCount(), 1);
}

TEST_F(ObjectPtrField, PropertiesEndWithTheLinkRules) {
    ZObjectPtr* ptr = MakePointer(*owner, "ref", target.get(), kOnDelete_Cascade);
    smart_ptr<I_PropertyContainer> properties = ptr->get_Properties();
    ASSERT_TRUE(properties->get_Property(u"OnDeletion"));
    EXPECT_EQ(properties->get_Property(u"OnDeletion")->get_Long(), 2);
    ASSERT_TRUE(properties->get_Property(u"OnUpdate"));
    EXPECT_EQ(properties->get_Property(u"OnUpdate")->get_Long(), 1);
}

TEST_F(ObjectPtrField, BadTakenAndMismatchedLinksLeaveNoFieldBehind) {
    smart_ptr<Table> sys(new Table(db.get(), String("systab"), 8, kTblSystem, kTableStorage_RAM, kStorageSeparate));
    sys->get_TableStorage()->Create();
    db->AddTable(sys);
    MakePointer(*owner, "first", target.get(), kOnDelete_SetNull, 0, "Taken");
    struct Case {
        const char* linkName;
        Table* into;
        u32 code;
    };
    const Case cases[] = {
        {"-bad", target.get(), 0x81507},  {"target", target.get(), 0x81501}, {"TAKEN", target.get(), 0x81501},
        {"", sys.get(), 0x81536},
    };
    for (const Case& c : cases) {
        const u16 fields = owner->get_FieldCount();
        const u16 targetLinks = c.into->get_LinkCount();
        const u32 links = db->get_LinkCount();
        EXPECT_EQ(CodeOf([&] { MakePointer(*owner, "p", c.into, kOnDelete_SetNull, 0, c.linkName); }), c.code)
            << c.linkName;
        EXPECT_EQ(owner->get_FieldCount(), fields) << c.linkName;
        EXPECT_EQ(c.into->get_LinkCount(), targetLinks) << c.linkName;
        EXPECT_EQ(db->get_LinkCount(), links) << c.linkName;
    }
    EXPECT_EQ(Utf8(MessageOf([&] { MakePointer(*owner, "p", target.get(), kOnDelete_SetNull, 0, "-bad"); })),
              "Error in link name \"-bad\".");
}

TEST_F(ObjectPtrField, RightTypeFollowsUnique) {
    ZObjectPtr* ptr = MakePointer(*owner, "ref", target.get());
    EXPECT_EQ(ptr->get_LeftType(), kLinkSide_One);
    EXPECT_EQ(ptr->get_RightType(), kLinkSide_Many);
    ptr->SetUniqueFlag(true);
    EXPECT_EQ(ptr->get_RightType(), kLinkSide_One);
    ptr->SetUniqueFlag(false);
    EXPECT_EQ(ptr->get_RightType(), kLinkSide_Many);
}

TEST_F(ObjectPtrField, PutOwnerAcceptsOnlyTheTarget) {
    ZObjectPtr* ptr = MakePointer(*owner, "ref", target.get());
    EXPECT_EQ(CodeOf([&] { ptr->put_Owner(smart_ptr<I_Table>(target.get())); }), 0u);
    EXPECT_EQ(CodeOf([&] { ptr->put_Owner(smart_ptr<I_Table>(owner.get())); }), 0x81506u);
    EXPECT_EQ(ptr->get_Owner().get(), static_cast<I_Table*>(target.get()));
}

class ObjectPtrTarget : public ObjectPtrTables, public ::testing::WithParamInterface<bool> {};

// owner records 1..5 point to 1, 2, 3, 4, NULL of the target; the new target has records 1..2 only.
TEST_P(ObjectPtrTarget, ANewTargetNullsPointersByTheSwitch) {
    const bool zeroed = GetParam();
    AddRecords(*target, 4);
    smart_ptr<Table> other = AddTable("other", 5);
    AddRecords(*other, 2);
    ZObjectPtr* ptr = MakePointer(*owner, "ref", target.get(), kOnDelete_SetNull, kFldNullable);
    for (u32 p : {1u, 2u, 3u, 4u}) AddRecord(*owner, ptr, p);
    AddRecord(*owner, ptr, 0, true);
    const bool saved = gOnChangeTypeZeroedObjectPtr;
    gOnChangeTypeZeroedObjectPtr = zeroed;
    ptr->put_Target(smart_ptr<I_Table>(other.get()));
    gOnChangeTypeZeroedObjectPtr = saved;
    EXPECT_EQ(ptr->get_Target().get(), static_cast<I_Table*>(other.get()));
    EXPECT_EQ(target->get_LinkCount(), 0);
    EXPECT_EQ(other->get_LinkCount(), 1);
    EXPECT_EQ(schema->GetIntProperty(&ptr->LinkStorable(), link_prop::kRightTable, nullptr), 5u);
    const std::vector<i64> expected = zeroed ? std::vector<i64>{-1, -1, -1, -1, -1} : std::vector<i64>{1, 2, -1, -1, -1};
    EXPECT_EQ(Pointers(ptr, *owner), expected);
    // The index answers as one made afresh from the values.
    std::vector<u32> before, after;
    for (u32 p = 0; p <= 4; ++p) before.push_back(ptr->CountLinkedFrom1ToMany(p));
    u32 nullsBefore = 0;
    if (RowSetPtr nulls = ptr->FindNulls(nullptr, 0)) nullsBefore = nulls->get_Count();
    ptr->Reindex();
    for (u32 p = 0; p <= 4; ++p) after.push_back(ptr->CountLinkedFrom1ToMany(p));
    EXPECT_EQ(before, after);
    EXPECT_EQ(ptr->FindNulls(nullptr, 0)->get_Count(), nullsBefore);
    EXPECT_EQ(ptr->get_Count(), zeroed ? 0u : 2u);
    other->UnRegisterAllLinks();
    other = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Switch, ObjectPtrTarget, ::testing::Bool());

TEST_F(ObjectPtrField, ATemporaryTargetForAPersistentFieldChangesNothing) {
    AddRecords(*target, 2);
    smart_ptr<Table> tmp(new Table(db.get(), String("tmp"), 0xFFFFFFF0u, kTblTemporary, kTableStorage_RAM,
                                   kStorageSeparate));
    tmp->get_TableStorage()->Create();
    ZObjectPtr* ptr = MakePointer(*owner, "ref", target.get());
    AddRecord(*owner, ptr, 2);
    WarningsCapture warnings;
    EXPECT_EQ(CodeOf([&] { ptr->put_Target(smart_ptr<I_Table>(tmp.get())); }), 0u);
    EXPECT_EQ(ptr->get_Target().get(), static_cast<I_Table*>(target.get()));
    EXPECT_EQ(Pointers(ptr, *owner), std::vector<i64>{2});
    EXPECT_EQ(tmp->get_LinkCount(), 0);
    ASSERT_EQ(warnings.Lines().size(), 1u);
    EXPECT_NE(warnings.Lines()[0].find("ObjectPtr target was not changed"), std::string::npos);
}

TEST_F(ObjectPtrField, TheSameTargetAgainKeepsThePointers) {
    AddRecords(*target, 2);
    ZObjectPtr* ptr = MakePointer(*owner, "ref", target.get(), kOnDelete_SetNull, kFldNullable);
    AddRecord(*owner, ptr, 2);
    ptr->put_Target(smart_ptr<I_Table>(target.get()));
    EXPECT_EQ(Pointers(ptr, *owner), std::vector<i64>{2});
    EXPECT_EQ(target->get_LinkCount(), 1);
}

TEST_F(ObjectPtrField, AReadOnlySchemaRefusesTargetAndRuleChanges) {
    AddRecords(*target, 1);
    smart_ptr<Table> other = AddTable("other", 5);
    ZObjectPtr* ptr = MakePointer(*owner, "ref", target.get(), kOnDelete_Cascade);
    AddRecord(*owner, ptr, 1);
    schema->put_IsReadOnly(true);
    EXPECT_EQ(CodeOf([&] { ptr->put_OnDelete(kOnDelete_Restrict); }), 0x51503u);
    ptr->put_Target(smart_ptr<I_Table>(other.get()));
    schema->put_IsReadOnly(false);
    EXPECT_EQ(ptr->get_OnDelete(), kOnDelete_Cascade);
    EXPECT_EQ(ptr->get_Target().get(), static_cast<I_Table*>(target.get()));
    EXPECT_EQ(Pointers(ptr, *owner), std::vector<i64>{1});
}

TEST_F(ObjectPtrField, RemovingTheTargetTableClearsTheTarget) {
    AddRecords(*target, 2);
    ZObjectPtr* ptr = MakePointer(*owner, "ref", target.get(), kOnDelete_SetNull, kFldNullable);
    AddRecord(*owner, ptr, 2);
    AddRecord(*owner, ptr, 1);
    target->UnRegisterAllLinks();
    EXPECT_EQ(ptr->get_Target().get(), nullptr);
    EXPECT_EQ(target->get_LinkCount(), 0);
    EXPECT_EQ(owner->get_LinkCount(), 1);
    EXPECT_EQ(Pointers(ptr, *owner), (std::vector<i64>{-1, -1}));
    EXPECT_EQ(schema->GetIntProperty(&ptr->LinkStorable(), link_prop::kRightTable, nullptr), 0u);
}

TEST_F(ObjectPtrField, ADroppedFieldLeavesTheLinksOfItsTables) {
    AddRecords(*target, 2);
    ZObjectPtr* ptr = MakePointer(*owner, "ref", target.get(), kOnDelete_Restrict);
    AddRecord(*owner, ptr, 2);
    owner->DropField(smart_ptr<I_Field>(static_cast<I_Field*>(ptr)));
    EXPECT_EQ(target->get_LinkCount(), 0);
    EXPECT_EQ(owner->get_LinkCount(), 0);
    EXPECT_EQ(db->get_LinkCount(), 0u);
    // Nothing holds the target record any more.
    target->DeleteRecord(2);
    EXPECT_FALSE(target->get_TableStorage()->get_RecordExists(2));
}

TEST_F(ObjectPtrField, TargetValueNeedsARecordOfTheTarget) {
    AddRecords(*target, 2);
    ZObjectPtr* ptr = MakePointer(*owner, "ref", target.get());
    AddRecord(*owner, ptr, 1);
    owner->GoToRecordEx(1, nullptr);
    ptr->put_TargetValue(2);
    EXPECT_EQ(ptr->get_TargetValue(), 2u);
    EXPECT_EQ(CodeOf([&] { ptr->put_TargetValue(3); }), 0x81521u);
    EXPECT_EQ(ptr->get_TargetValue(), 2u);
    ptr->put_Target(nullptr);
    owner->GoToRecordEx(1, nullptr);
    EXPECT_EQ(CodeOf([&] { ptr->put_TargetValue(1); }), 0x81521u);
}

TEST_F(ObjectPtrField, ChangeIdMovesTheStoredLeftField) {
    ZObjectPtr* ptr = MakePointer(*owner, "ref", target.get());
    ptr->ChangeID(40);
    EXPECT_EQ(schema->GetIntProperty(&ptr->LinkStorable(), 104, nullptr), 40u);
}

// The stored link item read back: a field made in code must match it; one made from the schema
// takes its target and rule from it.
TEST_F(ObjectPtrField, LoadingTheLinkItemChecksOrTakesTheStoredDescription) {
    smart_ptr<Table> other = AddTable("other", 5);
    ZObjectPtr* ptr = MakePointer(*owner, "ref", target.get(), kOnDelete_SetNull);
    I_SchemaStorable* link = &ptr->LinkStorable();
    db->put_IsLoading(true);
    ptr->put_InheritedState(true);
    schema->PutIntProperty(link, link_prop::kRightTable, 5, false);
    EXPECT_EQ(Utf8(MessageOf([&] { ptr->LoadFromSchema(); })),
              "The table \"target\" is not used in link \"Link_1 (owner.ref )\".");
    schema->PutIntProperty(link, link_prop::kRightTable, 3, false);
    schema->PutIntProperty(link, link_prop::kDeletionControl, 3, false);
    EXPECT_EQ(Utf8(MessageOf([&] { ptr->LoadFromSchema(); })), "Link \"Link_1 (owner.ref )\" - wrong OnDelete behavior.");
    EXPECT_EQ(ptr->get_Target().get(), static_cast<I_Table*>(target.get()));

    ptr->put_InheritedState(false);
    schema->PutIntProperty(link, link_prop::kRightTable, 5, false);
    schema->PutIntProperty(link, link_prop::kDeletionControl, 2, false);
    ptr->LoadFromSchema();
    db->put_IsLoading(false);
    EXPECT_EQ(ptr->get_Target().get(), static_cast<I_Table*>(other.get()));
    EXPECT_EQ(ptr->get_OnDelete(), kOnDelete_Cascade);
    EXPECT_EQ(target->get_LinkCount(), 0);
    EXPECT_EQ(other->get_LinkCount(), 1);
    other->UnRegisterAllLinks();
}

}  // namespace
}  // namespace brik::test
