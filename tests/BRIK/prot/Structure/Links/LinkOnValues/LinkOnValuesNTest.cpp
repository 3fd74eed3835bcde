// The compound link on values: every check before the first write, unlinking whatever OnUpdate,
// the NULL rule of its match predicate and its searches through the plan layer.
#include "ValueLinkKit.h"

namespace brik::test::valuelinks {

class LinkOnValuesNTest : public ValueLinkTest {
  protected:
    ResolverInstalled resolver;
};

TEST_F(LinkOnValuesNTest, LinkingChecksEveryKeyPartAndBothRecordsBeforeAnyWrite) {
    smart_ptr<Link_On_Values_N> link = MakeLinkN(kOnDelete_SetNull, kOnUpdate_SetNull);
    AddTriggers(*link);
    const REC_ID p1 = AddParent(10, 1), half = AddParent(20, std::nullopt);
    const REC_ID c1 = AddChild(std::nullopt, 7);

    // A NULL in the second key part: nothing written, not even the first part.
    EXPECT_EQ(TextOf([&] { link->LinkRecords({half, c1}); }),
              "The link \"LN\". kMany-table's record \"1\" can't be linked to \"2\" kOne-table's record. Key can not "
              "be NULL.");
    // A missing right record is refused before the first write too.
    EXPECT_EQ(TextOf([&] { link->LinkRecords({p1, 9}); }), "Record \"9\" does not exist in table \"child\".");
    EXPECT_EQ(TextOf([&] { link->LinkRecords({9, c1}); }), "Record \"9\" does not exist in table \"parent\".");
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(Stored(Ptr(), c1), Opt());
    EXPECT_EQ(Stored(Ptr2(), c1), Opt(7));

    link->LinkRecords({p1, c1});
    EXPECT_EQ(Stored(Ptr(), c1), Opt(10));
    EXPECT_EQ(Stored(Ptr2(), c1), Opt(1));
    EXPECT_TRUE(link->get_IsLinked({p1, c1}));
    EXPECT_EQ(log, (std::vector<std::string>{"before link 1-1", "after link 1-1"}));
    EXPECT_TRUE(IndexAgrees(*child, Ptr()));
    EXPECT_TRUE(IndexAgrees(*child, Ptr2()));
}

TEST_F(LinkOnValuesNTest, UnlinkingWritesNullWhateverOnUpdate) {
    for (EOnUpdate onUpdate : {kOnUpdate_SetNull, kOnUpdate_Cascade, kOnUpdate_Restrict, kOnUpdate_Default}) {
        SCOPED_TRACE(onUpdate);
        for (auto& l : linksN) l->ThrowOut();
        linksN.clear();
        smart_ptr<Link_On_Values_N> link = MakeLinkN(kOnDelete_SetNull, onUpdate, false);
        const REC_ID p = AddParent(100 + static_cast<i32>(onUpdate), 1);
        const REC_ID c = AddChild(100 + static_cast<i32>(onUpdate), 1);
        link->UnlinkRecords(LinkedPair{p, c});
        EXPECT_EQ(Stored(Ptr(), c), Opt());
        EXPECT_EQ(Stored(Ptr2(), c), Opt());
        EXPECT_FALSE(link->get_IsLinked({p, c}));
    }
    EXPECT_TRUE(IndexAgrees(*child, Ptr()));
    EXPECT_TRUE(IndexAgrees(*child, Ptr2()));
}

TEST_F(LinkOnValuesNTest, APointerFieldRefusingNullFailsBeforeAnyWrite) {
    smart_ptr<Table> kids = MakeMemoryTable(db.get(), "kids", 3);
    Field_Imp& a = *FieldImp(kids->CreateField(String("a"), kTypeLong, kFldNullable, nullptr));
    Field_Imp& b = *FieldImp(kids->CreateField(String("b"), kTypeLong, 0, nullptr));
    smart_ptr<Link_On_Values_N> link(new Link_On_Values_N(smart_ptr<I_Database>(db.get()), 9, String("K"),
                                                          {&Key(), &Key2()}, {&a, &b}, kOnDelete_SetNull,
                                                          kOnUpdate_Cascade, false, false));
    const REC_ID p = AddParent(10, 1);
    kids->SetBlank(kForAdd);
    a.get_Value(kForAdd)->put_Long(10);
    b.get_Value(kForAdd)->put_Long(1);
    const REC_ID c = kids->AddRecord();
    EXPECT_EQ(TextOf([&] { link->UnlinkRecords(LinkedPair{p, c}); }),
              "The column \"b\" in table \"kids\" does not allow null values.");
    EXPECT_EQ(CodeOf([&] { link->UnlinkRecords(p, parent.get()); }), ERR_CONSTRAINT_NOT_NULL_VIOLATION);
    EXPECT_EQ(Stored(a, c), Opt(10));
    EXPECT_EQ(Stored(b, c), Opt(1));
}

TEST_F(LinkOnValuesNTest, AKeyWithAFirstNullPartAndASecondValueLinksNothing) {
    smart_ptr<Link_On_Values_N> link = MakeLinkN(kOnDelete_SetNull, kOnUpdate_Cascade, false);
    const REC_ID mixed = AddParent(std::nullopt, 1), full = AddParent(10, 1);
    AddChild(std::nullopt, 1), AddChild(10, 1), AddChild(10, 2);
    EXPECT_EQ(link->FindLinked(mixed, parent.get(), child.get()), nullptr);
    EXPECT_EQ(link->CountLinked(mixed, parent.get(), child.get()), 0u);
    EXPECT_EQ(Ids(link->FindLinked(full, parent.get(), child.get())), (std::vector<REC_ID>{2}));
    EXPECT_EQ(Ids(link->FindLinked(2, child.get(), parent.get())), (std::vector<REC_ID>{full}));
    EXPECT_EQ(Ids(link->FindAllLinked(child.get(), parent.get())), (std::vector<REC_ID>{2, 3}));
    EXPECT_EQ(Ids(link->FindAllLinked(parent.get(), child.get())), (std::vector<REC_ID>{full}));
    EXPECT_EQ(link->FindLinked(full, nullptr, nullptr), nullptr);
}

TEST_F(LinkOnValuesNTest, ARightRecordNeedsAKeyRecordEvenWhenThePlanGivesAnEmptySet) {
    smart_ptr<Link_On_Values_N> link = MakeLinkN(kOnDelete_SetNull, kOnUpdate_Cascade, false);
    AddParent(10, 1);
    // The plan layer may answer an AND of comparisons with an empty set.
    SetSearchConditionResolver([](I_Table* t, I_ENode*, smart_ptr<I_Set>) {
        return smart_ptr<I_Set>(new BitSet(t->get_TableStorage()->get_PhysicalRecordCount()));
    });
    child->SetBlank(kForAdd);
    Ptr().get_Value(kForAdd)->put_Long(10);
    Ptr2().get_Value(kForAdd)->put_Long(1);
    EXPECT_FALSE(link->IsUpdateAllowedFor(child.get(), 0, false));
    SetSearchConditionResolver(&ScanResolver);
    EXPECT_TRUE(link->IsUpdateAllowedFor(child.get(), 0, false));
    Ptr2().get_Value(kForAdd)->put_Long(2);
    EXPECT_FALSE(link->IsUpdateAllowedFor(child.get(), 0, false));
    // A NULL part names no key and is let through.
    Ptr2().put_IsNull(true, kForAdd);
    EXPECT_TRUE(link->IsUpdateAllowedFor(child.get(), 0, false));
}

TEST_F(LinkOnValuesNTest, WithoutThePlanLayerTheSearchesAreNotAvailable) {
    smart_ptr<Link_On_Values_N> link = MakeLinkN(kOnDelete_SetNull, kOnUpdate_Cascade, false);
    const REC_ID p = AddParent(10, 1);
    SetSearchConditionResolver(nullptr);
    EXPECT_EQ(CodeOf([&] { link->CountLinked(p, parent.get(), child.get()); }), ERR_FEATURE_NOT_SUPPORTED);
}

}  // namespace brik::test::valuelinks
