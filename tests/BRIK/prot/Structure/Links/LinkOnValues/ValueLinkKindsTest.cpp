// The fixed answers of every kind of value link, the temporary kinds a statement makes, and the
// makers: from fields, from the database's link properties and from a stored item.
#include "Nodes/Expressions/Base/ENode.h"
#include "MemorySchema.h"
#include "Properties/Properties.h"
#include "Services/Seams/ValueLinkChecks.h"
#include "Structure/Links/LinkOnValues/LinkOnValuesMaker.h"
#include "Structure/Links/LinkOnValues/Link_On_Temporary.h"
#include "ValueLinkKit.h"

namespace brik::test::valuelinks {

namespace {

// "left.field = right.field" over the pair it is handed: UNKNOWN when either side is NULL.
class PairEquals : public ENode {
  public:
    PairEquals(Field_Imp& left, Field_Imp& right) : mLeft(left), mRight(right) {}
    void put_CurrentRecords(const REC_ID* records) override { mPair[0] = records[0], mPair[1] = records[1]; }
    i32 get_Long(REC_ID) override {
        Opt a = StoredValue(mLeft, mPair[0]), b = StoredValue(mRight, mPair[1]);
        mNull = !a || !b;
        return !mNull && *a == *b ? 1 : 0;
    }
    bool get_IsNull() override { return mNull; }

  private:
    Field_Imp& mLeft;
    Field_Imp& mRight;
    REC_ID mPair[2] = {0, 0};
    bool mNull = false;
};

std::vector<std::string> gChecked;

void RecordCheck(I_Field* key, I_Field* ptr, EOnDeletion, EOnUpdate, bool) {
    gChecked.push_back(Utf8(key->get_Name()) + "/" + Utf8(ptr->get_Name()));
    if (Utf8(ptr->get_Name()) == "note") throw xLinkError(0x81513, "note");
}

}  // namespace

class ValueLinkKindsTest : public ValueLinkTest {};

TEST_F(ValueLinkKindsTest, EveryKindGivesItsFixedAnswers) {
    smart_ptr<Link_On_Values> one = MakeLink(kOnDelete_SetNull, kOnUpdate_Cascade);
    smart_ptr<Link_On_Values_N> many = MakeLinkN(kOnDelete_SetNull, kOnUpdate_Cascade);
    smart_ptr<Link_On_Values_2> two(new Link_On_Values_2(smart_ptr<I_Database>(db.get()), 9, String("L"), parent.get(),
                                                         child.get(), {&Key()}, {&Ptr()}));
    smart_ptr<Link_On_Predicate> pred(new Link_On_Predicate(smart_ptr<I_Database>(db.get()), 10, String("L"),
                                                            parent.get(), child.get(), nullptr));
    struct Row {
        const char* name;
        Link_Imp* link;
        ELinkKind kind;
        I_Table* owner;
        std::string description;
    } rows[] = {
        {"one field", one.get(), kRdbLink, parent.get(), "RDB link 'L'"},
        {"n fields", many.get(), kRdbLink, parent.get(), "RDB_N link 'LN'"},
        {"values 2", two.get(), kPredicateLink, nullptr, "RDB link 'L'"},
        {"predicate", pred.get(), kPredicateLink, nullptr, "link on predicate 'L'"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.link->get_Kind(), r.kind);
        EXPECT_EQ(r.link->get_BranchCount(), 2u);
        EXPECT_TRUE(r.link->get_Exists() && r.link->get_IsOpen());
        EXPECT_EQ(r.link->get_Table(1).get(), parent.get());
        EXPECT_EQ(r.link->get_Table(2).get(), child.get());
        EXPECT_EQ(r.link->get_Table(3).get(), nullptr);
        EXPECT_EQ(r.link->get_Owner().get(), r.owner);
        auto* consumer = QueryInterfaceAs<I_Consumer>(static_cast<I_Link*>(r.link), iid::I_Consumer);
        ASSERT_NE(consumer, nullptr);
        EXPECT_EQ(Utf8(dynamic_cast<Consumer_Imp*>(consumer)->get_Description()), r.description);
        EXPECT_NE(QueryInterfaceAs<I_SchemaStorable>(static_cast<I_Link*>(r.link), iid::I_SchemaStorable), nullptr);
        const bool valueLink = r.kind == kRdbLink;
        EXPECT_EQ(QueryInterfaceAs<I_LinkOnValues>(static_cast<I_Link*>(r.link), iid::I_LinkOnValues) != nullptr,
                  valueLink);
    }
    EXPECT_EQ(one->get_LeftType(), kLinkSide_One);
    EXPECT_EQ(one->get_RightType(), kLinkSide_Many);
    EXPECT_EQ(one->get_LastLinkedLeftRecID(), 0xFFFFFFFFu);
    EXPECT_EQ(one->get_LastLinkedRightRecID(), 0xFFFFFFFFu);
    EXPECT_EQ(two->get_LeftType(), kLinkSide_Many);
    EXPECT_EQ(pred->get_RightType(), kLinkSide_Many);
    EXPECT_EQ(pred->get_LastLinkedLeftRecID(), 0xFFFFFFFFu);
    EXPECT_FALSE(pred->IsDeletionAllowedFor(parent.get(), 1, false));
    EXPECT_EQ(many->get_FieldCount(), 2u);
    EXPECT_EQ(many->get_ForeignKeyField(2).get(), static_cast<I_Field*>(&Ptr2()));
    EXPECT_EQ(one->get_PrimaryKeyField(7).get(), static_cast<I_Field*>(&Key()));
    // The key side always owns a value link.
    EXPECT_EQ(TextOf([&] { one->put_Owner(smart_ptr<I_Table>(child.get())); }),
              "The table \"child\" is can  not be owner of the link \"L\".");
    EXPECT_EQ(CodeOf([&] { many->put_Owner(smart_ptr<I_Table>(child.get())); }), ERR_LINK_WRONG_OWNER);
    one->put_Owner(smart_ptr<I_Table>(parent.get()));

    // A unique pointer field makes a one-to-one link.
    Ptr().SetUniqueFlag(true);
    EXPECT_EQ(one->get_RightType(), kLinkSide_One);
}

TEST_F(ValueLinkKindsTest, LinkOnValues2MatchesThroughItsCompoundIndexes) {
    smart_ptr<Link_On_Values_2> empty(new Link_On_Values_2(smart_ptr<I_Database>(db.get()), 9, String("M"),
                                                           parent.get(), child.get(), {}, {}));
    EXPECT_EQ(TextOf([&] { empty->Create(); }),
              "The link_on_values_n \"M\". Fields count is not corresponded or zero.");
    smart_ptr<Link_On_Values_2> crossed(new Link_On_Values_2(smart_ptr<I_Database>(db.get()), 9, String("M"),
                                                             parent.get(), child.get(), {&Ptr()}, {&Key()}));
    EXPECT_EQ(CodeOf([&] { crossed->Create(); }), ERR_LINK_FIELDS_FROM_DIFFERENT_TABLES);
    EXPECT_EQ(parent->get_IndexCount(), 0u);

    const REC_ID p1 = AddParent(10, 1), p2 = AddParent(20, 2);
    const REC_ID c1 = AddChild(10, 1), c2 = AddChild(20, 2), c3 = AddChild(10, 1), c4 = AddChild(10, 2);
    smart_ptr<Link_On_Values_2> link(new Link_On_Values_2(smart_ptr<I_Database>(db.get()), 9, String("M"),
                                                          parent.get(), child.get(), {&Key(), &Key2()},
                                                          {&Ptr(), &Ptr2()}));
    link->Create();
    EXPECT_EQ(parent->get_IndexCount(), 1u);
    EXPECT_EQ(child->get_IndexCount(), 1u);
    EXPECT_EQ(Ids(link->FindLinked(p1, parent, child, kFromParentToChild)), (std::vector<REC_ID>{c1, c3}));
    EXPECT_EQ(Ids(link->FindLinked(c2, child, parent, kFromParentToChild)), (std::vector<REC_ID>{p2}));
    EXPECT_EQ(link->FindLinked(c4, child, parent, kFromParentToChild), nullptr);
    EXPECT_EQ(link->CountLinked(p1, parent, child, kFromParentToChild), 0u);
    // Read-only: linking does nothing.
    link->LinkRecords({p2, c1});
    EXPECT_EQ(Stored(Ptr2(), c1), Opt(1));
    link->Close();
    EXPECT_EQ(parent->get_IndexCount(), 0u);
    EXPECT_EQ(child->get_IndexCount(), 0u);
}

TEST_F(ValueLinkKindsTest, APredicateLinksOnlyWhereItIsTrue) {
    const REC_ID p1 = AddParent(10), pNull = AddParent(std::nullopt);
    const REC_ID c1 = AddChild(10), c2 = AddChild(std::nullopt), c3 = AddChild(10);
    smart_ptr<Link_On_Predicate> link(new Link_On_Predicate(smart_ptr<I_Database>(db.get()), 10, String("P"),
                                                            parent.get(), child.get(),
                                                            smart_ptr<I_ENode>(new PairEquals(Key(), Ptr()))));
    EXPECT_EQ(Ids(link->FindLinked(p1, parent, child, kFromParentToChild)), (std::vector<REC_ID>{c1, c3}));
    EXPECT_EQ(Ids(link->FindLinked(c3, child, parent, kFromParentToChild)), (std::vector<REC_ID>{p1}));
    // A NULL comparison is unknown and links nothing.
    EXPECT_EQ(link->FindLinked(pNull, parent, child, kFromParentToChild), nullptr);
    EXPECT_EQ(link->FindLinked(c2, child, parent, kFromParentToChild), nullptr);
    EXPECT_EQ(link->FindLinkedFrom1ToMany(0), nullptr);
    EXPECT_EQ(link->CountLinked(p1, parent, child, kFromParentToChild), 0u);
    // An empty other table gives no set.
    smart_ptr<Table> none = MakeMemoryTable(db.get(), "none", 4);
    smart_ptr<Link_On_Predicate> toNone(new Link_On_Predicate(smart_ptr<I_Database>(db.get()), 11, String("Q"),
                                                              parent.get(), none.get(),
                                                              smart_ptr<I_ENode>(new PairEquals(Key(), Key()))));
    EXPECT_EQ(toNone->FindLinkedFrom1ToMany(p1), nullptr);
}

TEST_F(ValueLinkKindsTest, TheLinkMakerBuildsTheKindThePropertiesAskFor) {
    gChecked.clear();
    SetValueLinkFieldCheck(&RecordCheck);
    struct Reset {
        ~Reset() { SetValueLinkFieldCheck(nullptr); }
    } reset;
    auto arrayOf = [](std::vector<I_Field*> fields) {
        smart_ptr<FieldArray> a(new FieldArray(static_cast<u32>(fields.size())));
        for (I_Field* f : fields) a->AddItem(f);
        return a;
    };
    auto make = [&](const char* name, smart_ptr<I_PropertyContainer> properties) {
        return MakeValueLinkFromProperties(db.get(), 21, String(name), properties.get(), true, false);
    };
    smart_ptr<I_Link> single = make("A", Create_Link_On_Value_Properties(&Key(), &Ptr(), kOnDelete_Cascade,
                                                                         kOnUpdate_SetNull));
    auto* one = dynamic_cast<Link_On_Values*>(single.get());
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->get_OnDelete(), kOnDelete_Cascade);
    EXPECT_EQ(one->get_OnUpdate(), kOnUpdate_SetNull);
    one->ThrowOut();
    // One field per array is the one-field kind; two are the compound kind.
    smart_ptr<I_Link> fromArrays = make("B", Create_Link_On_Values_N_Properties(arrayOf({&Key()}), arrayOf({&Ptr()}),
                                                                               kOnDelete_SetNull, kOnUpdate_SetNull));
    EXPECT_NE(dynamic_cast<Link_On_Values*>(fromArrays.get()), nullptr);
    dynamic_cast<Link_On_Values*>(fromArrays.get())->ThrowOut();
    smart_ptr<I_Link> compound = make("C", Create_Link_On_Values_N_Properties(arrayOf({&Key(), &Key2()}),
                                                                             arrayOf({&Ptr(), &Ptr2()}),
                                                                             kOnDelete_SetNull, kOnUpdate_SetNull));
    ASSERT_NE(dynamic_cast<Link_On_Values_N*>(compound.get()), nullptr);
    dynamic_cast<Link_On_Values_N*>(compound.get())->ThrowOut();
    EXPECT_EQ(gChecked, (std::vector<std::string>{"id/pid", "id/pid", "id/pid", "id2/qid"}));

    // Refusals: fields of two tables, a bad name, the field check.
    EXPECT_EQ(CodeOf([&] {
                  make("D", Create_Link_On_Values_N_Properties(arrayOf({&Key(), &Ptr()}), arrayOf({&Ptr(), &Ptr2()}),
                                                               kOnDelete_SetNull, kOnUpdate_SetNull));
              }),
              ERR_LINK_FIELDS_FROM_DIFFERENT_TABLES);
    EXPECT_EQ(CodeOf([&] { make("-x", Create_Link_On_Value_Properties(&Key(), &Ptr(), kOnDelete_SetNull, kOnUpdate_SetNull)); }),
              ERR_LINK_BAD_NAME);
    EXPECT_EQ(CodeOf([&] { make("E", Create_Link_On_Value_Properties(&Key(), &Note(), kOnDelete_SetNull, kOnUpdate_SetNull)); }),
              0x81513u);
    EXPECT_EQ(make("F", Create_Link_On_Values_N_Properties(arrayOf({&Key(), &Key2()}), arrayOf({&Ptr()}),
                                                           kOnDelete_SetNull, kOnUpdate_SetNull)),
              nullptr);
}

TEST_F(ValueLinkKindsTest, AStoredItemGivesBackTheLinkWithItsActions) {
    u32 itemId = 0;
    smart_ptr<LinkTestDatabase> items(new LinkTestDatabase());
    smart_ptr<Table> keys = MakeMemoryTable(items.get(), "keys", 5);
    smart_ptr<Table> refs = MakeMemoryTable(items.get(), "refs", 6);
    items->tables = {keys.get(), refs.get()};
    Field_Imp& id = *FieldImp(keys->CreateField(String("id"), kTypeLong, kFldNullable, nullptr));
    refs->CreateField(String("other"), kTypeLong, kFldNullable, nullptr);
    Field_Imp& ref = *FieldImp(refs->CreateField(String("ref"), kTypeLong, kFldNullable, nullptr));
    // The link stores its rows; the item read back from them makes the same link again.
    smart_ptr<test::MemorySchema> schema(new test::MemorySchema());
    schema->Open();
    {
        smart_ptr<Link_On_Values> stored(new Link_On_Values(smart_ptr<I_Database>(items.get()), 4, String("FK"), &id,
                                                            &ref, kOnDelete_Cascade, kOnUpdate_SetNull, false, false));
        stored->put_Schema(schema);
        stored->Store(false, false);
        EXPECT_EQ(schema->GetIntProperty(stored.get(), link_prop::kLeftField, nullptr), id.get_ID());
        EXPECT_EQ(schema->GetIntProperty(stored.get(), link_prop::kRightField, nullptr), ref.get_ID());
        EXPECT_EQ(schema->GetIntProperty(stored.get(), link_prop::kLinkType, nullptr), 3u);
        EXPECT_NE(stored->get_ItemID(), 0u);
        itemId = stored->get_ItemID();
    }
    ValueLinkItem item = ReadValueLinkItem(schema.get(), itemId);
    EXPECT_EQ(item.leftTableID, 5u);
    EXPECT_EQ(item.rightTableID, 6u);
    smart_ptr<Link_On_Values> link = MakeValueLinkFromItem(items.get(), item);
    ASSERT_TRUE(link);
    EXPECT_EQ(Utf8(link->get_LinkName()), "FK");
    EXPECT_EQ(link->get_ID(), 4u);
    EXPECT_EQ(link->get_OnDelete(), kOnDelete_Cascade);
    EXPECT_EQ(link->get_OnUpdate(), kOnUpdate_SetNull);
    EXPECT_EQ(link->get_PrimaryKeyField(1).get(), static_cast<I_Field*>(&id));
    EXPECT_EQ(keys->get_LinkCount(), 1u);
    EXPECT_EQ(refs->get_LinkCount(), 1u);
    link->ThrowOut();
    item.ptrFieldID = 77;
    EXPECT_EQ(MakeValueLinkFromItem(items.get(), item), nullptr);
}

}  // namespace brik::test::valuelinks
