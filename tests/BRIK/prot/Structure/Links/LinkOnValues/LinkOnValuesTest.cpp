// The one-field link on values: linking, unlinking, counts and finds over real tables.
#include "Services/Seams/TableWriteRules.h"
#include "ValueLinkKit.h"

namespace brik::test::valuelinks {

namespace {

// Write rules that log each formula task and leave the writes to the caller.
class FormulaLog : public TableWriteRules {
  public:
    FormulaLog() { SetTableWriteRules(this); }
    ~FormulaLog() override { SetTableWriteRules(nullptr); }
    FormulaLog(const FormulaLog&) = delete;
    FormulaLog& operator=(const FormulaLog&) = delete;
    bool ApplyFormula(I_Field* field, smart_ptr<I_Value> value, I_Set* records) override {
        tasks.push_back(Utf8(field->get_Name()) + (value->get_IsNull() ? " NULL" : " value") + " x" +
                        std::to_string(records->get_Count()));
        return false;
    }
    std::vector<std::string> tasks;
};

}  // namespace

class LinkOnValuesTest : public ValueLinkTest {};

TEST_F(LinkOnValuesTest, LinkingWritesTheKeyAndKeepsThePointerIndexInStep) {
    smart_ptr<Link_On_Values> link = MakeLink(kOnDelete_SetNull, kOnUpdate_Cascade);
    AddTriggers(*link);
    const REC_ID p1 = AddParent(10), p2 = AddParent(20), pNull = AddParent(std::nullopt);
    const REC_ID c1 = AddChild(std::nullopt), c2 = AddChild(std::nullopt);

    link->LinkRecords({p1, c1});
    EXPECT_EQ(Stored(Ptr(), c1), Opt(10));
    EXPECT_TRUE(link->get_IsLinked({p1, c1}));
    EXPECT_EQ(log, (std::vector<std::string>{"before link 1-1", "after link 1-1"}));
    EXPECT_TRUE(IndexAgrees(*child, Ptr()));

    // Linking the same pair again is refused; a right record pointing elsewhere is repointed.
    EXPECT_EQ(CodeOf([&] { link->LinkRecords({p1, c1}); }), ERR_LINKED_RECORDS_ALREADY_LINKED);
    link->LinkRecords({p2, c1});
    EXPECT_EQ(Stored(Ptr(), c1), Opt(20));
    EXPECT_FALSE(link->get_IsLinked({p1, c1}));
    EXPECT_TRUE(IndexAgrees(*child, Ptr()));

    // Left record 0 takes the key field's current (edited) value.
    parent->SetBlank(kForAdd);
    Key().get_Value(kForAdd)->put_Long(30);
    link->LinkRecords({0, c2});
    EXPECT_EQ(Stored(Ptr(), c2), Opt(30));
    EXPECT_TRUE(IndexAgrees(*child, Ptr()));

    // A NULL key names the right record, then the left one; nothing is written.
    log.clear();
    EXPECT_EQ(TextOf([&] { link->LinkRecords({pNull, c1}); }),
              "The link \"L\". kMany-table's record \"1\" can't be linked to \"3\" kOne-table's record. Key can not be "
              "NULL.");
    parent->SetBlank(kForAdd);
    EXPECT_EQ(TextOf([&] { link->LinkRecords({0, c2}); }),
              "The link \"L\". kMany-table's record \"2\" can't be linked to \"0\" kOne-table's record. Key can not be "
              "NULL.");
    // Missing records: the left one first, then the right one.
    EXPECT_EQ(TextOf([&] { link->LinkRecords({9, c1}); }), "Record \"9\" does not exist in table \"parent\".");
    EXPECT_EQ(TextOf([&] { link->LinkRecords({p1, 9}); }), "Record \"9\" does not exist in table \"child\".");
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(Pointers(), (std::vector<Opt>{20, 30}));
    EXPECT_TRUE(IndexAgrees(*child, Ptr()));
}

TEST_F(LinkOnValuesTest, IsLinkedComparesStoredValuesOfLiveRecords) {
    smart_ptr<Link_On_Values> link = MakeLink(kOnDelete_Default, kOnUpdate_Cascade);
    const REC_ID p1 = AddParent(10);
    const REC_ID c1 = AddChild(10), c2 = AddChild(std::nullopt);
    EXPECT_TRUE(link->get_IsLinked({p1, c1}));
    EXPECT_FALSE(link->get_IsLinked({p1, c2}));
    // The left record gone, the child still holding 10 is linked to nothing.
    parent->get_TableStorage()->RemoveRecord(p1);
    EXPECT_FALSE(link->get_IsLinked({p1, c1}));
}

TEST_F(LinkOnValuesTest, UnlinkingAPairWritesNullOrRefusesBeforeAnyChange) {
    smart_ptr<Link_On_Values> link = MakeLink(kOnDelete_Restrict, kOnUpdate_Restrict);
    AddTriggers(*link);
    const REC_ID p1 = AddParent(10);
    const REC_ID c1 = AddChild(10), c2 = AddChild(10);
    link->UnlinkRecords(LinkedPair{p1, c1});
    EXPECT_EQ(Stored(Ptr(), c1), Opt());
    EXPECT_EQ(log, (std::vector<std::string>{"before unlink 1-1", "after unlink 1-1"}));
    EXPECT_EQ(link->get_Statistics().Get(linkstat::kUnlinkRecords), 1);
    EXPECT_TRUE(IndexAgrees(*child, Ptr()));
    EXPECT_EQ(TextOf([&] { link->UnlinkRecords(LinkedPair{p1, c1}); }),
              "The link \"L\". Left-table record \"1\" is not linked to the right-table record \"1\".");

    // A pointer field that refuses NULL: 0x23501 and nothing changes, no trigger.
    log.clear();
    Ptr().put_Nullable(false);
    EXPECT_EQ(TextOf([&] { link->UnlinkRecords(LinkedPair{p1, c2}); }),
              "The column \"pid\" in table \"child\" does not allow null values.");
    EXPECT_EQ(Stored(Ptr(), c2), Opt(10));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(CodeOf([&] { link->UnlinkRecords(p1, parent.get()); }), ERR_CONSTRAINT_NOT_NULL_VIOLATION);
    EXPECT_EQ(Stored(Ptr(), c2), Opt(10));
}

TEST_F(LinkOnValuesTest, UnlinkingAKeyRecordWritesNullThroughOneFormulaTask) {
    smart_ptr<Link_On_Values> link = MakeLink(kOnDelete_SetNull, kOnUpdate_SetNull);
    AddTriggers(*link);
    FormulaLog rules;
    const REC_ID p1 = AddParent(10), p2 = AddParent(20);
    AddChild(10), AddChild(20), AddChild(10);

    // The pointer side: nothing at all.
    link->UnlinkRecords(1, child.get());
    EXPECT_EQ(Pointers(), (std::vector<Opt>{10, 20, 10}));

    link->UnlinkRecords(p1, parent.get());
    EXPECT_EQ(rules.tasks, (std::vector<std::string>{"pid NULL x2"}));
    EXPECT_EQ(Pointers(), (std::vector<Opt>{Opt(), 20, Opt()}));
    EXPECT_EQ(log, (std::vector<std::string>{"before unlink 1-1", "before unlink 1-3", "after unlink 1-1",
                                             "after unlink 1-3"}));
    EXPECT_TRUE(IndexAgrees(*child, Ptr()));

    // A key without children: no task, no trigger, one unlink counted all the same.
    log.clear();
    const auto before = link->get_Statistics().Get(linkstat::kUnlinkRecords);
    link->UnlinkRecords(p1, parent.get());
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(rules.tasks.size(), 1u);
    EXPECT_EQ(link->get_Statistics().Get(linkstat::kUnlinkRecords), before + 1);
    (void)p2;
}

TEST_F(LinkOnValuesTest, FindsGoFromTheStoredValuesInBothDirections) {
    smart_ptr<Link_On_Values> link = MakeLink(kOnDelete_SetNull, kOnUpdate_Cascade);
    const REC_ID p1 = AddParent(10), p2 = AddParent(20), p3 = AddParent(std::nullopt);
    const REC_ID c1 = AddChild(10), c2 = AddChild(10), c3 = AddChild(std::nullopt), c4 = AddChild(20);
    EXPECT_EQ(Ids(link->FindLinked(p1, parent, child, kFromParentToChild)), (std::vector<REC_ID>{c1, c2}));
    EXPECT_EQ(link->CountLinked(p1, parent, child, kFromParentToChild), 2u);
    EXPECT_EQ(Ids(link->FindLinked(c4, child, parent, kFromParentToChild)), (std::vector<REC_ID>{p2}));
    EXPECT_EQ(link->FindLinked(c3, child, parent, kFromParentToChild), nullptr);
    EXPECT_EQ(link->FindLinked(p3, parent, child, kFromParentToChild), nullptr);
    EXPECT_EQ(link->FindLinkedFrom1ToMany(0), nullptr);
    EXPECT_EQ(Ids(link->FindAllLinkedInManyTable()), (std::vector<REC_ID>{c1, c2, c4}));
    EXPECT_EQ(Ids(link->FindAllLinkedIn1Table()), (std::vector<REC_ID>{p1, p2}));

    // Index iterators: the key's index for the key table, the pointer's for the pointer table.
    smart_ptr<I_IndexIterator> keys = link->get_IndexIterator(parent.get(), 1);
    smart_ptr<I_IndexIterator> pointers = link->get_IndexIterator(child.get(), 2);
    ASSERT_TRUE(keys && pointers);
    EXPECT_EQ(keys->get_Index().get(), Key().get_FldStorage()->EnsureIndex(true));
    EXPECT_EQ(pointers->get_Index().get(), Ptr().get_FldStorage()->EnsureIndex(true));
    smart_ptr<Link_On_Values> plain = MakeLink(kOnDelete_SetNull, kOnUpdate_Cascade, false, &Key(), &Note());
    EXPECT_EQ(plain->get_IndexIterator(child.get(), 2), nullptr);

    // The stored key counts, not the one being edited in the buffer.
    ASSERT_TRUE(parent->put_RecID(p1));
    Key().get_Value(kForUpdate)->put_Long(99);
    EXPECT_EQ(link->CountLinkedFrom1ToMany(p1), 2u);
}

TEST_F(LinkOnValuesTest, CountIsTheIndexEntriesLessNullsOrTheNonZeroPointers) {
    // Indexed pointer: entries less the NULL records.
    {
        smart_ptr<Link_On_Values> link = MakeLink(kOnDelete_SetNull, kOnUpdate_Cascade);
        AddParent(10);
        AddChild(10), AddChild(std::nullopt), AddChild(10), AddChild(std::nullopt);
        EXPECT_EQ(link->get_Count(), 2u);
    }
    // Without an index pointers equal to 0 do not count.
    Ptr2().SetIndexedFlag(false);
    ASSERT_EQ(Ptr2().get_FldStorage()->EnsureIndex(true), nullptr);
    smart_ptr<Link_On_Values> plain = MakeLink(kOnDelete_SetNull, kOnUpdate_Cascade, true, &Key(), &Ptr2());
    // A pointer 0 names no key: only a link without its checks lets it in.
    plain->put_Integrity(false);
    AddChild(std::nullopt, 0), AddChild(std::nullopt, 10), AddChild(std::nullopt, 10);
    EXPECT_EQ(plain->get_Count(), 2u);
}

}  // namespace brik::test::valuelinks
