// The referential actions of links on values through the tables' own add, update and delete:
// one table of cases over the action, the one-field and the compound link, and the operation.
#include "ValueLinkKit.h"

namespace brik::test::valuelinks {

namespace {

enum class Op { kDeleteKey, kNewKey, kSameKey, kNullKey, kOtherField, kOrphanChild, kNullChild };

const char* OpName(Op op) {
    switch (op) {
        case Op::kDeleteKey: return "delete key";
        case Op::kNewKey: return "key 10 -> 11";
        case Op::kSameKey: return "key 10 put again";
        case Op::kNullKey: return "key 10 -> NULL";
        case Op::kOtherField: return "other field";
        case Op::kOrphanChild: return "child naming no key";
        case Op::kNullChild: return "child with NULL pointer";
    }
    return "";
}

const char* ActionName(u32 a) {
    const char* names[] = {"", "SetNull", "Cascade", "Restrict", "Default"};
    return a <= 4 ? names[a] : "?";
}

struct Case {
    bool compound;
    u32 action;  // both OnDelete and OnUpdate
    Op op;
    u32 code;
    // pid of the live children after the operation (children 1 and 2 point to key 10, 3 to 20).
    std::vector<Opt> pointers;
};

const Opt N = std::nullopt;

}  // namespace

class ReferentialActionsTest : public ValueLinkTest {
  protected:
    ResolverInstalled resolver;
};

TEST_F(ReferentialActionsTest, TheTablesOperationsFollowTheLinksActions) {
    using P = std::vector<Opt>;
    const Case cases[] = {
        // delete a key record with children
        {false, 1, Op::kDeleteKey, 0, P{N, N, 20}},
        {false, 2, Op::kDeleteKey, 0, P{20}},
        {false, 3, Op::kDeleteKey, 0x81521, P{10, 10, 20}},
        {false, 4, Op::kDeleteKey, 0, P{10, 10, 20}},
        {true, 1, Op::kDeleteKey, 0, P{N, N, 20}},
        {true, 2, Op::kDeleteKey, 0, P{20}},
        {true, 3, Op::kDeleteKey, 0x81521, P{10, 10, 20}},
        {true, 4, Op::kDeleteKey, 0, P{99, 99, 20}},  // each pointer takes its default
        // a new key
        {false, 1, Op::kNewKey, 0, P{N, N, 20}},
        {false, 2, Op::kNewKey, 0, P{11, 11, 20}},
        {false, 3, Op::kNewKey, 0x81521, P{10, 10, 20}},
        {false, 4, Op::kNewKey, 0, P{99, 99, 20}},
        {true, 1, Op::kNewKey, 0, P{N, N, 20}},
        {true, 2, Op::kNewKey, 0, P{11, 11, 20}},
        {true, 3, Op::kNewKey, 0x81521, P{10, 10, 20}},
        {true, 4, Op::kNewKey, 0, P{99, 99, 20}},
        // the key put with its own value: Restrict still refuses
        {false, 3, Op::kSameKey, 0x81521, P{10, 10, 20}},
        {false, 2, Op::kSameKey, 0, P{10, 10, 20}},
        {true, 3, Op::kSameKey, 0x81521, P{10, 10, 20}},
        // a key changed to NULL: Cascade leaves no child pointing at the old key
        {false, 2, Op::kNullKey, 0, P{N, N, 20}},
        {true, 2, Op::kNullKey, 0, P{N, N, 20}},
        {false, 3, Op::kNullKey, 0x23506, P{10, 10, 20}},
        {true, 3, Op::kNullKey, 0x81521, P{10, 10, 20}},
        {false, 1, Op::kNullKey, 0, P{N, N, 20}},
        // another field of a key record
        {false, 3, Op::kOtherField, 0, P{10, 10, 20}},
        {true, 2, Op::kOtherField, 0, P{10, 10, 20}},
        // new children
        {false, 1, Op::kOrphanChild, 0x81521, P{10, 10, 20}},
        {true, 2, Op::kOrphanChild, 0x81521, P{10, 10, 20}},
        {false, 3, Op::kNullChild, 0, P{10, 10, 20, N}},
        {true, 3, Op::kNullChild, 0, P{10, 10, 20, N}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.compound ? "compound " : "one field ") + ActionName(c.action) + ", " + OpName(c.op));
        TearDown();
        SetUp();
        smart_ptr<I_Value> fallback = Ptr().get_Value()->Clone(false);
        fallback->put_Long(99);
        Ptr().put_DefaultValue(fallback);
        smart_ptr<I_Value> fallback2 = Ptr2().get_Value()->Clone(false);
        fallback2->put_Long(99);
        Ptr2().put_DefaultValue(fallback2);
        const auto onDelete = static_cast<EOnDeletion>(c.action);
        const auto onUpdate = static_cast<EOnUpdate>(c.action);
        if (c.compound) MakeLinkN(onDelete, onUpdate);
        else MakeLink(onDelete, onUpdate);
        const REC_ID p1 = AddParent(10, 1);
        AddParent(20, 2);
        AddChild(10, 1), AddChild(10, 1), AddChild(20, 2);

        const u32 code = CodeOf([&] {
            switch (c.op) {
                case Op::kDeleteKey: parent->DeleteRecord(p1); break;
                case Op::kNewKey: Update(*parent, p1, Key(), 11); break;
                case Op::kSameKey: Update(*parent, p1, Key(), 10); break;
                case Op::kNullKey: Update(*parent, p1, Key(), std::nullopt); break;
                case Op::kOtherField: Update(*parent, p1, Note(), 5); break;
                case Op::kOrphanChild: AddChild(30, 3); break;
                case Op::kNullChild: AddChild(std::nullopt, std::nullopt); break;
            }
        });
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(Pointers(), c.pointers);
        EXPECT_TRUE(IndexAgrees(*child, Ptr()));
        EXPECT_TRUE(IndexAgrees(*child, Ptr2()));
    }
}

TEST_F(ReferentialActionsTest, CascadesThatEmptyTheChildTableEnd) {
    for (bool compound : {false, true}) {
        SCOPED_TRACE(compound ? "compound" : "one field");
        TearDown();
        SetUp();
        if (compound) MakeLinkN(kOnDelete_Cascade, kOnUpdate_Cascade);
        else MakeLink(kOnDelete_Cascade, kOnUpdate_Cascade);
        const REC_ID p1 = AddParent(10, 1);
        AddParent(20, 2);
        AddChild(10, 1), AddChild(10, 1);
        // Every child belongs to the key that goes.
        parent->DeleteRecord(p1);
        EXPECT_TRUE(Live(*child).empty());
        AddChild(20, 2), AddChild(std::nullopt, std::nullopt);
        // The child table emptied whole, then the key table.
        child->DeleteAllRecords(nullptr);
        EXPECT_TRUE(Live(*child).empty());
        AddChild(20, 2);
        parent->DeleteAllRecords(nullptr);
        EXPECT_TRUE(Live(*parent).empty());
        EXPECT_TRUE(Live(*child).empty());
    }
}

TEST_F(ReferentialActionsTest, ASelfLinkedRecordWhoseOnlyChildIsItselfMayGo) {
    // One table: "id" unique, "pid" pointing into it.
    Field_Imp& self = *FieldImp(parent->CreateField(String("pid"), kTypeLong, kFldNullable, nullptr));
    self.SetIndexedFlag(true);
    smart_ptr<Link_On_Values> link = MakeLink(kOnDelete_Restrict, kOnUpdate_Restrict, true, &Key(), &self);
    auto add = [&](i32 id, Opt pid) {
        parent->SetBlank(kForAdd);
        Key().get_Value(kForAdd)->put_Long(id);
        Put(self, pid, kForAdd);
        return parent->AddRecord();
    };
    // A record may point to its own new key while it is added.
    const REC_ID own = add(1, 1);
    const REC_ID root = add(2, std::nullopt);
    const REC_ID leaf = add(3, 2);
    EXPECT_EQ(CodeOf([&] { parent->DeleteRecord(root); }), 0x81521u);
    EXPECT_EQ(CodeOf([&] { parent->DeleteRecord(own); }), 0u);
    EXPECT_EQ(Live(*parent), (std::vector<REC_ID>{root, leaf}));
}

TEST_F(ReferentialActionsTest, ACascadeRoundACycleOfRecordsEnds) {
    Field_Imp& self = *FieldImp(parent->CreateField(String("pid"), kTypeLong, kFldNullable, nullptr));
    self.SetIndexedFlag(true);
    smart_ptr<Link_On_Values> link = MakeLink(kOnDelete_Cascade, kOnUpdate_Cascade, true, &Key(), &self);
    auto add = [&](i32 id, Opt pid) {
        parent->SetBlank(kForAdd);
        Key().get_Value(kForAdd)->put_Long(id);
        Put(self, pid, kForAdd);
        return parent->AddRecord();
    };
    const REC_ID a = add(1, std::nullopt);
    const REC_ID b = add(2, 1);
    const REC_ID c = add(3, std::nullopt);
    Update(*parent, a, self, 2);  // a and b point at each other
    parent->DeleteRecord(a);
    EXPECT_EQ(Live(*parent), (std::vector<REC_ID>{c}));
    (void)b;
}

TEST_F(ReferentialActionsTest, WithTheIntegrityFlagOffEveryCheckAnswersTrue) {
    smart_ptr<Link_On_Values> link = MakeLink(kOnDelete_Restrict, kOnUpdate_Restrict);
    const REC_ID p1 = AddParent(10);
    const REC_ID c1 = AddChild(10);
    link->put_Integrity(false);
    EXPECT_TRUE(link->IsDeletionAllowedFor(parent.get(), p1, false));
    ASSERT_TRUE(parent->put_RecID(p1));
    Key().get_Value(kForUpdate)->put_Long(11);
    EXPECT_TRUE(link->IsUpdateAllowedFor(parent.get(), p1, false));
    child->SetBlank(kForAdd);
    Ptr().get_Value(kForAdd)->put_Long(77);
    EXPECT_TRUE(link->IsUpdateAllowedFor(child.get(), 0, false));
    link->put_Integrity(true);
    EXPECT_FALSE(link->IsDeletionAllowedFor(parent.get(), p1, false));
    EXPECT_FALSE(link->IsUpdateAllowedFor(child.get(), 0, false));
    (void)c1;
}

TEST_F(ReferentialActionsTest, DirectCallsFollowTheSidesOfTheLink) {
    smart_ptr<Link_On_Values> link = MakeLink(kOnDelete_Cascade, kOnUpdate_Cascade);
    const REC_ID p1 = AddParent(10);
    const REC_ID c1 = AddChild(10), c2 = AddChild(10);
    // A child deleted by its table: nothing for the link to do; asked directly, the link deletes it.
    link->DeleteLinkedRecords(c1, child.get(), true);
    EXPECT_EQ(Live(*child), (std::vector<REC_ID>{c1, c2}));
    link->DeleteLinkedRecords(c1, child.get(), false);
    EXPECT_EQ(Live(*child), (std::vector<REC_ID>{c2}));
    EXPECT_FALSE(link->IsDeletionAllowedFor(parent.get(), 0, false));
    EXPECT_EQ(CodeOf([&] { link->IsUpdateAllowedFor(nullptr, p1, false); }), ERR_INTERNAL_INVALID_PARAMETER);
    // Deleting every key record under Restrict fails while the pointer table holds any record.
    smart_ptr<Link_On_Values> strict = MakeLink(kOnDelete_Restrict, kOnUpdate_Restrict, false);
    Update(*child, c2, Ptr(), std::nullopt);
    EXPECT_EQ(CodeOf([&] { strict->DeleteAllLinkedRecords(parent.get(), false); }), 0x81521u);
}

TEST_F(ReferentialActionsTest, ACompoundRestrictRefusesAnyUpdateOfAKeyWithChildren) {
    smart_ptr<Link_On_Values_N> link = MakeLinkN(kOnDelete_Restrict, kOnUpdate_Restrict);
    const REC_ID p1 = AddParent(10, 1), p2 = AddParent(20, 2);
    const REC_ID c1 = AddChild(10, 1);
    ASSERT_TRUE(parent->put_RecID(p1));
    Note().get_Value(kForUpdate)->put_Long(5);
    EXPECT_FALSE(link->IsUpdateAllowedFor(parent.get(), p1, false));
    EXPECT_TRUE(link->IsUpdateAllowedFor(parent.get(), p2, false));
    EXPECT_FALSE(link->IsDeletionAllowedFor(parent.get(), p1, false));
    EXPECT_TRUE(link->IsDeletionAllowedFor(child.get(), c1, false));
    EXPECT_FALSE(link->IsDeletionAllowedFor(nullptr, c1, false));
}

}  // namespace brik::test::valuelinks
