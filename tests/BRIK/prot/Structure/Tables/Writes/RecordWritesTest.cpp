// Adding and deleting records through the table: entry checks, the order of the steps, the
// current record afterwards, the per-client last record, the bulk delete paths and Truncate.
#include <gtest/gtest.h>

#include <thread>

#include "Services/Client/ClientContext.h"
#include "Structure/Tables/Constraints.h"
#include "TableWritesKit.h"

namespace brik::test::writes {

namespace {

struct ClientScope {
    explicit ClientScope(u64 id) : saved(GetClientContext()->clientId) { GetClientContext()->clientId = id; }
    ~ClientScope() { GetClientContext()->clientId = saved; }
    u64 saved;
};

}  // namespace

TEST_F(WritesTest, AClosedStorageRefusesEveryWriteBeforeAnyTrigger) {
    RecordingRules rules(journal);
    AddTrigger(kOnInsert, kBefore, false, "stmt before insert");
    Add(1, 1);
    journal.clear();

    // A closed storage names the database.
    table->get_TableStorage()->Close();
    for (auto write : std::vector<std::function<void()>>{[&] { Add(3, 3); }, [&] { table->DeleteRecord(1); },
                                                         [&] { table->UpdateRecord(1); }, [&] { table->Truncate(); }}) {
        try {
            write();
            FAIL() << "a closed table was written";
        } catch (xException& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x59505u);
            EXPECT_EQ(MessageOf(e), "File \"testdb\" is not open.");
        }
    }
    EXPECT_TRUE(journal.empty());
}

TEST_F(WritesTest, AddRecordRunsItsStepsInOrder) {
    RecordingRules rules(journal);
    AddTrigger(kOnInsert, kBefore, false, "stmt before");
    AddTrigger(kOnInsert, kBefore, true, "row before");
    AddTrigger(kOnInsert, kAfter, true, "row after");
    AddTrigger(kOnInsert, kAfter, false, "stmt after");
    smart_ptr<TestLink> link(new TestLink(journal, "L", table.get(), table.get()));
    table->RegisterLink(link.get());
    AddConstraint("ck", 2, {&A()});

    Add(10, 1);
    const REC_ID r = Add(20, 2);
    ASSERT_EQ(r, 2u);
    const Journal expected{"stmt before(0,1)", "row before(0,1)", "check insert ck", "link L update allowed? 0",
                           "fts 0 2", "row after(2,1)", "stmt after(0,1)"};
    EXPECT_EQ(Journal(journal.end() - 7, journal.end()), expected);
    // The new record is current, its values in the fields and clean.
    EXPECT_EQ(table->get_RecID(), 2u);
    EXPECT_EQ(A().get_Value()->get_Long(), 20);
    EXPECT_FALSE(A().get_IsDirty());
    EXPECT_EQ(StoredA(2), 20);
    EXPECT_EQ(table->get_Statistics().Get(0), 2);
}

TEST_F(WritesTest, ARefusedInsertAllocatesNoRecord) {
    RecordingRules rules(journal);
    Add(1, 1);
    TestConstraint& pk = AddConstraint("pk", 0, {&A()});
    pk.refuseInsert = true;
    EXPECT_THROW(Add(1, 2), xConstraintError);
    pk.refuseInsert = false;

    smart_ptr<TestLink> link(new TestLink(journal, "L", table.get(), table.get()));
    link->allowUpdate = false;
    table->RegisterLink(link.get());
    try {
        Add(5, 5);
        FAIL();
    } catch (xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x81521u);
        EXPECT_EQ(MessageOf(e), "The link \"L\" refuses operation.");
    }
    EXPECT_EQ(table->get_PhysicalRecordCount(), 1u);
    EXPECT_EQ(table->get_RecordCount(), 1u);
}

TEST_F(WritesTest, AUniqueIndexRefusalLeavesNothingBehind) {
    A().SetUniqueFlag(true);
    B().SetIndexedFlag(true);
    Add(1, 7);
    Add(2, 7);
    try {
        Add(1, 9);
        FAIL() << "a repeated unique value was taken";
    } catch (xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x83504u);
    }
    EXPECT_EQ(table->get_RecordCount(), 2u);
    EXPECT_EQ(table->get_PhysicalRecordCount(), 2u);
    // Both indexes hold what they held: b = 9 is nowhere, b = 7 twice.
    EXPECT_EQ(Found(B(), 9), 0u);
    EXPECT_EQ(Found(B(), 7), 2u);
    EXPECT_EQ(Found(A(), 1), 1u);
    // The next insert reuses the id.
    EXPECT_EQ(Add(3, 9), 3u);
}

TEST_F(WritesTest, EveryClientReadsItsOwnLastInsertedRecord) {
    std::vector<REC_ID> seen;
    for (int round = 0; round < 3; ++round)
        for (u64 client : {11u, 12u}) {
            ClientScope as(client);
            const REC_ID r = Add(round, 0);
            EXPECT_EQ(table->get_LastInsertedRecID(), r);
            seen.push_back(r);
        }
    {
        ClientScope as(11);
        EXPECT_EQ(table->get_LastInsertedRecID(), seen[4]);
    }
    {
        ClientScope as(12);
        EXPECT_EQ(table->get_LastInsertedRecID(), seen[5]);
    }
    ClientScope as(13);
    EXPECT_EQ(table->get_LastInsertedRecID(), 0u);
}

TEST_F(WritesTest, DeleteRecordMovesToTheNextLiveRecord) {
    try {
        table->DeleteRecord(0);
        FAIL();
    } catch (xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x70504u);
        EXPECT_EQ(MessageOf(e), "Record \"0\" does not exist in table \"t\".");
    }
    for (i32 i = 1; i <= 4; ++i) Add(i * 10, i);
    ASSERT_TRUE(table->put_RecID(2));
    table->DeleteRecord(0);
    EXPECT_EQ(table->get_RecID(), 3u);
    EXPECT_EQ(A().get_Value()->get_Long(), 30);
    // The highest record: the new highest becomes current.
    table->DeleteRecord(4);
    EXPECT_EQ(table->get_RecID(), 3u);
    table->DeleteRecord(3);
    table->DeleteRecord(1);
    EXPECT_EQ(table->get_RecID(), 0u);
    EXPECT_EQ(table->get_RecordCount(), 0u);
    EXPECT_EQ(table->get_Statistics().Get(3), 4);
}

TEST_F(WritesTest, DeleteRecordRunsItsStepsInOrder) {
    RecordingRules rules(journal);
    Add(1, 1);
    Add(2, 2);
    Add(3, 3);
    smart_ptr<TestLink> link(new TestLink(journal, "L", table.get(), table.get()));
    table->RegisterLink(link.get());
    smart_ptr<TestKeyValue> kv(new TestKeyValue(journal, 1, String("kv")));
    rules.keyValueMaker = [&](u32, const String&) { return smart_ptr<I_KeyValue>(kv.get()); };
    table->CreateKeyValue(String("kv"), 0);
    AddTrigger(kOnDelete, kBefore, false, "stmt before");
    AddTrigger(kOnDelete, kBefore, true, "row before");
    AddTrigger(kOnDelete, kAfter, true, "row after");
    AddTrigger(kOnDelete, kAfter, false, "stmt after");
    TestConstraint& check = AddConstraint("ck", 2, {&A()});
    journal.clear();

    table->DeleteRecord(2);
    const Journal expected{"stmt before(0,1)",     "row before(2,1)", "check delete 2", "link L delete allowed? 2",
                           "link L delete linked 2", "kv kv delete 2", "fts 2 2",      "row after(3,1)",
                           "stmt after(0,1)"};
    EXPECT_EQ(journal, expected);

    // A refusal comes before any change.
    link->refuseDeleteOf = 3;
    EXPECT_THROW(table->DeleteRecord(3), xLinkError);
    EXPECT_TRUE(table->get_RecordExists(3));
    link->refuseDeleteOf = 0;
    check.refuseDeleteOf = 1;
    EXPECT_THROW(table->DeleteRecord(1), xConstraintError);
    EXPECT_TRUE(table->get_RecordExists(1));
}

TEST_F(WritesTest, DeleteAllWithRowTriggersGoesRecordByRecord) {
    RecordingRules rules(journal);
    for (i32 i = 1; i <= 4; ++i) Add(i, i);
    table->DeleteRecord(2);
    smart_ptr<TestLink> link(new TestLink(journal, "L", table.get(), table.get()));
    table->RegisterLink(link.get());
    AddTrigger(kOnDelete, kAfter, true, "row after");
    journal.clear();
    table->DeleteAllRecords(nullptr);
    EXPECT_EQ(std::count_if(journal.begin(), journal.end(), [](auto& s) { return s.rfind("row after", 0) == 0; }), 3);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "link L delete all linked"), 0);
    EXPECT_EQ(table->get_RecordCount(), 0u);
    EXPECT_EQ(table->get_RecID(), 0u);
}

TEST_F(WritesTest, DeleteAllOfEveryRecordTakesTheBulkPath) {
    RecordingRules rules(journal);
    for (i32 i = 1; i <= 5; ++i) Add(i, i);
    B().SetIndexedFlag(true);
    smart_ptr<TestLink> one(new TestLink(journal, "L1", table.get(), table.get()));
    smart_ptr<TestLink> two(new TestLink(journal, "L2", table.get(), table.get()));
    table->RegisterLink(one.get());
    table->RegisterLink(two.get());
    AddConstraint("ck", 2, {&A()});
    journal.clear();

    smart_ptr<BitSet> all(new BitSet(8));
    all->SetItemsInRange(1, 5);
    table->DeleteAllRecords(all.get());
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "link L1 delete all linked"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "link L2 delete all linked"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "link L1 delete linked 1"), 0);
    // Every check before the first deletion.
    EXPECT_EQ(journal.front(), "check delete 1");
    EXPECT_EQ(table->get_RecordCount(), 0u);

    // A part of the records: checks first, then one by one.
    for (i32 i = 1; i <= 3; ++i) Add(i, i);
    journal.clear();
    smart_ptr<BitSet> part(new BitSet(8));
    part->Append(1);
    part->Append(3);
    table->DeleteAllRecords(part.get());
    const Journal head(journal.begin(), journal.begin() + 6);
    EXPECT_EQ(head, (Journal{"check delete 1", "link L1 delete allowed? 1", "link L2 delete allowed? 1",
                             "check delete 3", "link L1 delete allowed? 3", "link L2 delete allowed? 3"}));
    EXPECT_EQ(Live(), std::vector<REC_ID>{2});
    EXPECT_EQ(Found(B(), 2), 1u);
    EXPECT_EQ(Found(B(), 1), 0u);
}

TEST_F(WritesTest, TruncateRefusesLinkedPairsAndDeleteTriggers) {
    RecordingRules rules(journal);
    Add(1, 1);
    smart_ptr<TestLink> link(new TestLink(journal, "L", table.get(), table.get()));
    link->pairs = 1;
    table->RegisterLink(link.get());
    try {
        table->Truncate();
        FAIL();
    } catch (xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
        EXPECT_EQ(MessageOf(e), "\"Truncate with not-empty links\" is not supported.");
    }
    link->pairs = 0;
    AddTrigger(kOnDelete, kAfter, false, "stmt after");
    try {
        table->Truncate();
        FAIL();
    } catch (xException& e) {
        EXPECT_EQ(MessageOf(e), "\"Truncate with OnDelete triggers\" is not supported.");
    }
    EXPECT_EQ(table->get_RecordCount(), 1u);
}

TEST_F(WritesTest, TruncateEmptiesWithoutChecksOrRules) {
    RecordingRules rules(journal);
    for (i32 i = 1; i <= 3; ++i) Add(i, i);
    A().SetIndexedFlag(true);
    smart_ptr<TestKeyValue> kv(new TestKeyValue(journal, 1, String("kv")));
    rules.keyValueMaker = [&](u32, const String&) { return smart_ptr<I_KeyValue>(kv.get()); };
    table->CreateKeyValue(String("kv"), 0);
    AddConstraint("ck", 2, {&A()}).refuseDeleteOf = 1;
    journal.clear();
    table->Truncate();
    EXPECT_EQ(journal, (Journal{"kv kv throw out", "kv kv create", "fts clear"}));
    EXPECT_EQ(table->get_RecordCount(), 0u);
    EXPECT_EQ(table->get_PhysicalRecordCount(), 0u);
    EXPECT_EQ(Add(7, 7), 1u);
    EXPECT_EQ(Found(A(), 7), 1u);
    EXPECT_EQ(Found(A(), 2), 0u);
}

TEST_F(WritesTest, IndexChangesOffAndOnEqualsAFreshReindex) {
    A().SetUniqueFlag(true);
    B().SetIndexedFlag(true);
    for (i32 i = 1; i <= 6; ++i) Add(i, i % 3);
    table->put_IndexChanges(false);
    for (i32 i = 7; i <= 9; ++i) Add(i, i % 3);
    table->DeleteRecord(2);
    // The unique index follows every change while the others wait.
    EXPECT_EQ(Found(A(), 8), 1u);
    table->put_IndexChanges(true);
    for (i32 k = 0; k < 3; ++k) {
        u32 expected = 0;
        for (REC_ID r : Live()) {
            smart_ptr<I_Value> b(B().get_Value()->Clone(false));
            B().ReadValue(r, b.get());
            if (b->get_Long() == k) ++expected;
        }
        EXPECT_EQ(Found(B(), k), expected) << k;
    }
    EXPECT_TRUE(B().DiagnoseIndex(nullptr, 0));
}

}  // namespace brik::test::writes

namespace brik::test::writes {

// The constraint classes themselves on the write paths.
TEST_F(WritesTest, APrimaryKeyRefusesARepeatedKeyBeforeAnyRecordIsMade) {
    smart_ptr<I_Constraint> pk(new Constraint_PrimaryKey_1(String("pk"), 1, true, &A()));
    table->AddConstraint(pk.get());
    table->ActivateConstraint(pk.get());
    Add(1, 1);
    Add(2, 2);
    try {
        Add(2, 9);
        FAIL() << "a repeated primary key was taken";
    } catch (xConstraintError&) {
    }
    EXPECT_EQ(table->get_PhysicalRecordCount(), 2u);
    EXPECT_EQ(table->get_RecordCount(), 2u);
    EXPECT_EQ(Found(B(), 9), 0u);
    EXPECT_EQ(Add(3, 9), 3u);
}

TEST_F(WritesTest, AUniqueConstraintRefusesOneValueForThreeRecordsBeforeAnyChange) {
    for (i32 i = 1; i <= 3; ++i) Add(i, i);
    smart_ptr<I_Constraint> unique(new Constraint_Unique(String("ua"), 1, true, &A()));
    table->AddConstraint(unique.get());
    table->ActivateConstraint(unique.get());
    A().get_Value(kForUpdate)->put_Long(7);
    EXPECT_THROW(table->UpdateAllRecords(nullptr), xConstraintError);
    for (REC_ID r = 1; r <= 3; ++r) EXPECT_EQ(StoredA(r), static_cast<i32>(r));
    EXPECT_EQ(Found(A(), 7), 0u);
    // One record may take it.
    smart_ptr<BitSet> one(new BitSet(4));
    one->Append(2);
    table->UpdateAllRecords(one.get());
    EXPECT_EQ(StoredA(2), 7);
    EXPECT_EQ(Found(A(), 7), 1u);
}

}  // namespace brik::test::writes

namespace brik::test::writes {

TEST_F(WritesTest, WriteNewRecordAtWritesTheRecordAlone) {
    RecordingRules rules(journal);
    AddTrigger(kOnInsert, kBefore, true, "row before");
    AddConstraint("ck", 2, {&A()});
    table->SetBlank(kForAdd);
    A().get_Value(kForAdd)->put_Long(77);
    const REC_ID r = table->WriteNewRecordAt();
    EXPECT_EQ(r, 1u);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(StoredA(r), 77);
    EXPECT_TRUE(table->get_RecordExists(r));
    EXPECT_EQ(table->get_LastInsertedRecID(), 0u);
    EXPECT_EQ(table->get_Statistics().Get(0), 0);
    table->Flush();
    EXPECT_EQ(table->get_Statistics().Get(6), 1);
}

}  // namespace brik::test::writes
