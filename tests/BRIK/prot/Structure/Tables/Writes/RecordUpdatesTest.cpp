// Updating records through the table: what is written, the triggers and checks around it, the
// bulk paths, and one field of the current record.
#include <gtest/gtest.h>

#include "Indexes/Compound/Index_Compound.h"
#include "TableWritesKit.h"
#include "Values/Compound/Value_Compound.h"

namespace brik::test::writes {

class UpdatesTest : public WritesTest {
  protected:
    void SetUp() override {
        WritesTest::SetUp();
        for (i32 i = 1; i <= 3; ++i) Add(i * 10, i);
    }
    i32 StoredB(REC_ID r) {
        smart_ptr<I_Value> v = B().get_Value()->Clone(false);
        B().ReadValue(r, v.get());
        return v->get_Long();
    }
    void PutA(i32 n) { A().get_Value(kForUpdate)->put_Long(n); }
};

TEST_F(UpdatesTest, NothingDirtyWritesNothingAndFiresOnlyStatementTriggers) {
    RecordingRules rules(journal);
    AddTrigger(kOnUpdate, kBefore, false, "stmt before");
    AddTrigger(kOnUpdate, kBefore, true, "row before");
    AddTrigger(kOnUpdate, kAfter, false, "stmt after");
    ASSERT_TRUE(table->put_RecID(2));
    table->UpdateRecord(0);
    EXPECT_EQ(journal, (Journal{"stmt before(0,1)", "stmt after(0,1)"}));
    EXPECT_EQ(table->get_Statistics().Get(12), 1);
}

TEST_F(UpdatesTest, ARecordThatIsNotLiveChangesNothing) {
    ASSERT_TRUE(table->put_RecID(2));
    PutA(99);
    table->UpdateRecord(7);
    EXPECT_TRUE(A().get_IsDirty());
    EXPECT_EQ(StoredA(2), 20);
    // The same values then go into the current record.
    table->UpdateRecord(0);
    EXPECT_FALSE(A().get_IsDirty());
    EXPECT_EQ(StoredA(2), 99);
    EXPECT_EQ(table->get_RecID(), 2u);
}

TEST_F(UpdatesTest, UpdateRecordChecksBeforeItWritesAndKeepsIndexesInStep) {
    RecordingRules rules(journal);
    A().SetIndexedFlag(true);
    AddConstraint("ca", 2, {&A()});
    AddConstraint("cb", 2, {&B()});
    smart_ptr<TestLink> link(new TestLink(journal, "L", table.get(), table.get()));
    table->RegisterLink(link.get());
    ASSERT_TRUE(table->put_RecID(1));
    journal.clear();
    PutA(55);
    table->UpdateRecord(0);
    // Only the constraint over a; the links once each; then full-text.
    EXPECT_EQ(journal, (Journal{"check update ca 1", "link L update allowed? 1", "after update ca 1",
                                "link L update linked 1", "fts 1 1"}));
    EXPECT_EQ(StoredA(1), 55);
    EXPECT_EQ(Found(A(), 55), 1u);
    EXPECT_EQ(Found(A(), 10), 0u);

    // A refusal leaves the record as it was.
    link->allowUpdate = false;
    PutA(66);
    EXPECT_THROW(table->UpdateRecord(0), xLinkError);
    EXPECT_EQ(StoredA(1), 55);
    EXPECT_EQ(Found(A(), 55), 1u);
}

TEST_F(UpdatesTest, ABeforeRowTriggerThatChangesAFieldGetsItWritten) {
    RecordingRules rules(journal);
    RecordingTrigger& before = AddTrigger(kOnUpdate, kBefore, true, "row before");
    before.action = [this](REC_ID) { B().get_Value(kForUpdate)->put_Long(777); };
    AddTrigger(kOnUpdate, kAfter, true, "row after");
    ASSERT_TRUE(table->put_RecID(3));
    PutA(31);
    table->UpdateRecord(0);
    EXPECT_EQ(StoredA(3), 31);
    EXPECT_EQ(StoredB(3), 777);
    EXPECT_EQ(journal, (Journal{"row before(3,0)", "row after(3,0)", "fts 1 3"}));
    EXPECT_FALSE(B().get_IsDirty());
}

TEST_F(UpdatesTest, UpdateAllIsRefusedByTheBulkCheckBeforeAnyChange) {
    RecordingRules rules(journal);
    AddConstraint("ua", 1, {&A()}).refuseBulk = true;
    PutA(5);
    try {
        table->UpdateAllRecords(nullptr);
        FAIL() << "three records took one unique value";
    } catch (xConstraintError&) {
    }
    EXPECT_EQ(journal, (Journal{"bulk check ua of 3"}));
    for (REC_ID r = 1; r <= 3; ++r) EXPECT_EQ(StoredA(r), static_cast<i32>(r) * 10);
}

TEST_F(UpdatesTest, UpdateAllWithoutPerRecordWorkRunsOneFormulaTaskPerField) {
    RecordingRules rules(journal);
    A().SetIndexedFlag(true);
    smart_ptr<TestLink> link(new TestLink(journal, "L", table.get(), table.get()));
    table->RegisterLink(link.get());
    ASSERT_TRUE(table->put_RecID(2));
    PutA(8);
    B().get_Value(kForUpdate)->put_Long(9);
    journal.clear();
    table->UpdateAllRecords(nullptr);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "ApplyFormula a over 3"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "ApplyFormula b over 3"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "link L update linked 2"), 1);
    for (REC_ID r = 1; r <= 3; ++r) {
        EXPECT_EQ(StoredA(r), 8);
        EXPECT_EQ(StoredB(r), 9);
    }
    EXPECT_EQ(Found(A(), 8), 3u);
    EXPECT_EQ(Found(A(), 20), 0u);
    EXPECT_TRUE(A().DiagnoseIndex(nullptr, 0));
    EXPECT_EQ(table->get_RecID(), 2u);
}

TEST_F(UpdatesTest, UpdateAllWithARowTriggerGoesRecordByRecord) {
    RecordingRules rules(journal);
    AddTrigger(kOnUpdate, kAfter, true, "row after");
    smart_ptr<BitSet> some(new BitSet(8));
    some->Append(1);
    some->Append(3);
    some->Append(6);  // not a record: left out
    PutA(4);
    table->UpdateAllRecords(some.get());
    EXPECT_EQ(journal, (Journal{"row after(1,0)", "row after(3,0)"}));
    EXPECT_EQ(StoredA(1), 4);
    EXPECT_EQ(StoredA(2), 20);
    EXPECT_EQ(StoredA(3), 4);
    EXPECT_FALSE(A().get_IsDirty());
}

TEST_F(UpdatesTest, UpdateFieldValueLeavesAFieldGivenItsOldValueOut) {
    RecordingRules rules(journal);
    A().SetIndexedFlag(true);
    B().SetIndexedFlag(true);
    AddConstraint("cb", 2, {&B()});
    smart_ptr<TestLink> link(new TestLink(journal, "L", table.get(), table.get()));
    table->RegisterLink(link.get());
    ASSERT_TRUE(table->put_RecID(2));
    journal.clear();
    B().get_Value(kForUpdate)->put_Long(2);  // its old value
    PutA(21);
    table->UpdateFieldValue(&A(), false, false, false);
    EXPECT_FALSE(B().get_IsDirty());
    EXPECT_FALSE(A().get_IsDirty());
    EXPECT_EQ(StoredA(2), 21);
    // b stayed out: no check of its constraint; the links hear once.
    EXPECT_EQ(journal, (Journal{"link L update linked 2", "fts 1 2"}));
    EXPECT_EQ(Found(A(), 21), 1u);
    EXPECT_EQ(Found(B(), 2), 1u);
}

TEST_F(UpdatesTest, UpdateFieldValueRefusesAValueNotPreparedForUpdate) {
    ASSERT_TRUE(table->put_RecID(1));
    B().get_Value(kForAdd)->put_Long(5);
    B().put_IsDirty(true);
    PutA(11);
    try {
        table->UpdateFieldValue(&A(), false, false, false);
        FAIL();
    } catch (xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x8050Eu);
        EXPECT_EQ(MessageOf(e), "Field \"b\": value was not prepared for Update.");
    }
    EXPECT_EQ(StoredA(1), 10);
}

}  // namespace brik::test::writes

namespace brik::test::writes {

// Keys of a compound index over (a, c), c a String, as the index finds them.
class CompoundUpdatesTest : public UpdatesTest {
  protected:
    void SetUp() override {
        UpdatesTest::SetUp();
        table->CreateField(String("c"), 19, 0, nullptr);
        for (REC_ID r = 1; r <= 3; ++r) {
            ASSERT_TRUE(table->put_RecID(r));
            C().get_Value(kForUpdate)->put_String(("k" + std::to_string(r)).c_str());
            table->UpdateRecord(0);
        }
    }
    Field_Imp& C() { return *FieldImp(table->get_Field(u16(3))); }
    REC_ID KeyHolder(Index_Imp* index, i32 a, REC_ID r) {
        smart_ptr<I_Value> key = index->get_ValueTemplate()->Clone(false);
        auto* compound = static_cast<I_ValueCompound*>(key->QueryInterface(iid::I_ValueCompound));
        compound->get_SubValue(1)->put_Long(a);
        compound->get_SubValue(2)->put_String(("k" + std::to_string(r)).c_str());
        return index->FindSingleValue(key.get());
    }
};

TEST_F(CompoundUpdatesTest, CompoundIndexesFollowEveryWritePath) {
    Index_Imp* ac = table->CreateIndex(String("ac"), {&A(), &C()}, false);
    ASSERT_NE(ac, nullptr);
    ASSERT_EQ(KeyHolder(ac, 20, 2), 2u);
    ASSERT_TRUE(table->put_RecID(2));
    PutA(25);
    table->UpdateRecord(0);
    EXPECT_EQ(KeyHolder(ac, 20, 2), 0u);
    EXPECT_EQ(KeyHolder(ac, 25, 2), 2u);
    // The formula path: every record's key moves.
    PutA(8);
    table->UpdateAllRecords(nullptr);
    A().put_IsDirty(false);
    for (REC_ID r = 1; r <= 3; ++r) EXPECT_EQ(KeyHolder(ac, 8, r), r);
    EXPECT_EQ(KeyHolder(ac, 10, 1), 0u);
    table->DeleteRecord(3);
    EXPECT_EQ(KeyHolder(ac, 8, 3), 0u);
    table->SetBlank(kForAdd);
    A().get_Value(kForAdd)->put_Long(40);
    C().get_Value(kForAdd)->put_String("k3");
    EXPECT_EQ(table->AddRecord(), 3u);
    EXPECT_EQ(KeyHolder(ac, 40, 3), 3u);
    // Every record at once: the compound index is made again (a new object), empty.
    table->DeleteAllRecords(nullptr);
    ASSERT_EQ(table->get_IndexCount(), 1u);
    EXPECT_EQ(KeyHolder(table->get_Index(1), 8, 1), 0u);
    EXPECT_EQ(KeyHolder(table->get_Index(1), 40, 3), 0u);
}

}  // namespace brik::test::writes
