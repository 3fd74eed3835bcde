// A table's whole-table selections, repair and reindex, and its diagnose report: the lines of
// each check at the levels that show them, silence without a stream, result tables left alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Indexes/Core/I_Index.h"
#include "Interfaces/I_Link.h"
#include "Nodes/Expressions/Explain/Node_Explain.h"
#include "Services/Seams/TableChecks.h"
#include "Sets/BitSet.h"
#include "Sets/RowSet.h"
#include "Streams/Streams.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure_Storage/FieldStorage/FldStorage.h"
#include "TableStorage/TableStorage_Join.h"
#include "Structure/Tables/Table_Join.h"
#include "TableTestKit.h"
#include "Values/I_Value.h"

namespace brik::test {
namespace {

// A link that names the tables it is given; they can change after it registered.
class MovableLink : public I_Link {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(MovableLink)
    BRIK_INTERFACE(I_Link, iid::I_Link)
    BRIK_INTERFACE_TABLE_END()
  public:
    MovableLink(I_Table* one, I_Table* two) : mOne(one), mTwo(two) {}
    const String& get_LinkName() const override { return mName; }
    ELinkKind get_Kind() const override { return kBinaryLink; }
    smart_ptr<I_Table> get_Table(u32 index) const override {
        return smart_ptr<I_Table>(index == 1 ? mOne : index == 2 ? mTwo : nullptr);
    }
    I_Table* mOne;
    I_Table* mTwo;
    String mName{"L"};
};

std::string Report(Table& t, u32 level, bool* result = nullptr) {
    String text;
    smart_ptr<String_Stream> stream(new String_Stream(&text));
    const bool right = t.Diagnose(stream.get(), level);
    if (result) *result = right;
    return Utf8(text);
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// "f" Long, unique, and "g" Long, indexed, nullable (every third record NULL), 10 records.
class UpkeepTable : public ::testing::Test {
  protected:
    void SetUp() override {
        db = smart_ptr<TableTestDatabase>(new TableTestDatabase());
        table = MakeMemoryTable(db.get(), "T", 1);
        table->CreateField(String("f"), kTypeLong, 0, nullptr);
        table->CreateField(String("g"), kTypeLong, 1, nullptr);
        F().SetUniqueFlag(true);
        G().SetIndexedFlag(true);
        for (i32 i = 1; i <= 10; ++i) {
            table->SetBlank(kForAdd);
            F().get_Value(kForAdd)->put_Long(i * 10);
            if (i % 3 == 0) G().put_IsNull(true, kForAdd);
            else G().get_Value(kForAdd)->put_Long(i);
            ASSERT_EQ(table->AddRecord(), REC_ID(i));
        }
    }
    Field_Imp& F() { return *FieldImp(table->get_Field(String("f"))); }
    Field_Imp& G() { return *FieldImp(table->get_Field(String("g"))); }
    I_Index* IndexOf(Field_Imp& field) { return dynamic_cast<FldStorage*>(field.get_FldStorage())->get_Index(); }
    // Records 3 and 7 leave f's index behind the table's back.
    void LoseTwoIndexEntries() {
        I_Index* index = IndexOf(F());
        ASSERT_NE(index, nullptr);
        for (REC_ID r : {3u, 7u}) {
            smart_ptr<I_Value> v = F().get_Value()->Clone(false);
            F().ReadValue(r, v.get());
            index->DeleteRecord(v.get(), r);
        }
        ASSERT_EQ(index->get_RecordCount(), 8u);
    }
    smart_ptr<TableTestDatabase> db;
    smart_ptr<Table> table;
};

TEST_F(UpkeepTable, SelectionsAllNoneAndInverted) {
    table->DeleteRecord(4);
    smart_ptr<BitSet> none = table->SelectNoneRecords();
    ASSERT_TRUE(none);
    EXPECT_EQ(none->get_Count(), 0u);
    EXPECT_EQ(none->get_MaxValue(), 10u);  // the physical count, deleted record included
    smart_ptr<I_Set> all = table->InvertSelection(nullptr);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->get_Count(), 9u);
    EXPECT_FALSE(all->Include(4));
    EXPECT_EQ(table->InvertSelection(all.get())->get_Count(), 0u);
    smart_ptr<BitSet> some(new BitSet(10));
    some->Append(1);
    some->Append(4);  // a deleted record in the given set comes out as given
    smart_ptr<Node_Explain> root(new Node_Explain());
    smart_ptr<I_Set> rest = table->InvertSelectionEx(some.get(), root.get());
    EXPECT_EQ(rest->get_Count(), 9u);
    EXPECT_FALSE(rest->Include(1));
    ASSERT_EQ(root->mSteps.size(), 1u);
    EXPECT_EQ(Utf8(root->mSteps[0]->mAction), "InvertSelection");
    EXPECT_EQ(root->mSteps[0]->mRows, 9u);
    // The storage's own set is untouched.
    EXPECT_EQ(table->SelectAllRecords()->get_Count(), 9u);
}

TEST_F(UpkeepTable, ACleanTableDiagnosesRightAtEveryLevel) {
    for (u32 level = 0; level <= 4; ++level) {
        bool right = false;
        const std::string text = Report(*table, level, &right);
        EXPECT_TRUE(right) << level << "\n" << text;
        EXPECT_FALSE(Contains(text, "Problems found!")) << text;
    }
    EXPECT_TRUE(table->Diagnose(static_cast<I_OStream*>(nullptr), 4));
    EXPECT_TRUE(RunTableCheck(table.get(), ETableCheck::kIndexesAgainstRecords));
}

TEST_F(UpkeepTable, MissingUniqueIndexEntriesAtLevelFourAndTwo) {
    LoseTwoIndexEntries();
    bool right = true;
    const std::string four = Report(*table, 4, &right);
    EXPECT_FALSE(right);
    EXPECT_TRUE(Contains(four, "Field: f. Index record count (8) differ from field one (10).\n"
                               "Attention! It could be result of field unique violation.\n"))
        << four;
    EXPECT_TRUE(Contains(four, "Field: f. Index have 2 missing records. Reindex to fix this.\n3 7 \n"
                               "Check the data to be really unique if reindex does not fix this.\n"))
        << four;
    const std::string two = Report(*table, 2, &right);
    EXPECT_FALSE(right);
    EXPECT_TRUE(Contains(two, "Field: f. Index record count (8) differ from field one (10).\n"
                              "Attention! It could be result of field unique violation.\n"))
        << two;
    EXPECT_FALSE(Contains(two, "missing records")) << two;
    EXPECT_TRUE(Contains(two, "Problems found! ")) << two;
    // Nothing reported: the same answer.
    EXPECT_FALSE(table->Diagnose(static_cast<I_OStream*>(nullptr), 4));
    EXPECT_FALSE(RunTableCheck(table.get(), ETableCheck::kIndexesAgainstRecords));
    // A reindex makes it right again.
    table->Reindex();
    EXPECT_TRUE(table->Diagnose(static_cast<I_OStream*>(nullptr), 4)) << Report(*table, 4);
}

TEST_F(UpkeepTable, WithoutAStreamTheFirstProblemEndsTheCheck) {
    LoseTwoIndexEntries();
    // g loses one entry too: with a stream both fields are looked at, without one only the first.
    {
        smart_ptr<I_Value> v = G().get_Value()->Clone(false);
        G().ReadValue(1, v.get());
        IndexOf(G())->DeleteRecord(v.get(), 1);
    }
    smart_ptr<Node_Explain> silent(new Node_Explain());
    EXPECT_FALSE(table->DiagnoseIndexes(nullptr, 4, silent.get()));
    ASSERT_EQ(silent->mSteps.size(), 1u);
    EXPECT_EQ(Utf8(silent->mSteps[0]->mObject), "f");
    String text;
    smart_ptr<String_Stream> stream(new String_Stream(&text));
    smart_ptr<Node_Explain> loud(new Node_Explain());
    EXPECT_FALSE(table->DiagnoseIndexes(stream.get(), 4, loud.get()));
    ASSERT_EQ(loud->mSteps.size(), 2u);
    EXPECT_EQ(Utf8(loud->mSteps[1]->mObject), "g");
    EXPECT_TRUE(Contains(Utf8(text), "Field: g. Index have 1 missing records. Reindex to fix this.\n1 \n")) << Utf8(text);
    EXPECT_TRUE(silent->mSteps[0]->mEndTime != 0);
    EXPECT_EQ(Utf8(silent->mSteps[0]->mAction), "Diagnose");
}

TEST_F(UpkeepTable, AWrongHeaderCountIsReportedAndRepaired) {
    table->get_TableStorage()->put_RecordCount(12);
    bool right = true;
    const std::string text = Report(*table, 1, &right);
    EXPECT_FALSE(right);
    EXPECT_TRUE(Contains(text, "Error in TableHeader. Must be RecCount <= physicalRecordCount.\n"
                               " But we have RecCount = 12 and physicalRecordCount = 10\n\n"))
        << text;
    EXPECT_TRUE(Contains(text, "Error. RecCount in TableHeaders must be equal to BitMap.RecCount.\n"
                               "But we have RecCount = 12 and BitMap.RecCount = 10\n\n"))
        << text;
    EXPECT_FALSE(RunTableCheck(table.get(), ETableCheck::kHeaderAgainstBitmap));
    table->RepairEx(true);  // asked to skip: nothing changes
    EXPECT_EQ(table->get_RecordCount(), 12u);
    table->Repair();
    EXPECT_EQ(table->get_RecordCount(), 10u);
    EXPECT_TRUE(table->Diagnose(static_cast<I_OStream*>(nullptr), 4)) << Report(*table, 4);
}

TEST_F(UpkeepTable, AStrayLinkRegistrationIsReportedFromLevelThree) {
    smart_ptr<TableTestDatabase> otherDb(new TableTestDatabase());
    smart_ptr<Table> other = MakeMemoryTable(otherDb.get(), "U", 2);
    smart_ptr<MovableLink> link(new MovableLink(table.get(), other.get()));
    table->RegisterLink(link.get());
    EXPECT_TRUE(table->DiagnoseLinks());
    link->mOne = other.get();
    EXPECT_FALSE(table->DiagnoseLinks());
    EXPECT_FALSE(RunTableCheck(table.get(), ETableCheck::kLinks));
    EXPECT_TRUE(Contains(Report(*table, 3), "Link L registered to this table but should not.\n"));
    const std::string two = Report(*table, 2);
    EXPECT_FALSE(Contains(two, "registered to this table")) << two;
    EXPECT_TRUE(Contains(two, "Problems found! ")) << two;
    table->UnRegisterLink(link.get());
    EXPECT_TRUE(table->DiagnoseLinks());
}

TEST_F(UpkeepTable, ReindexWithoutAnOpenDatabaseWarnsAndReturns) {
    LoseTwoIndexEntries();
    db->mOpen = false;
    {
        WarningsCapture warnings;
        table->Reindex();
        const auto lines = warnings.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], "Can not reindex table - database is not open : T");
    }
    EXPECT_EQ(IndexOf(F())->get_RecordCount(), 8u);
    db->mOpen = true;
    table->Reindex();
    EXPECT_EQ(IndexOf(F())->get_RecordCount(), 10u);
}

TEST_F(UpkeepTable, CompactAndDefragmentKeepTheValues) {
    table->DeleteRecord(2);
    table->Compact();
    table->Defragment();
    EXPECT_TRUE(table->Diagnose(static_cast<I_OStream*>(nullptr), 4)) << Report(*table, 4);
    smart_ptr<I_Value> v = F().get_Value()->Clone(false);
    F().ReadValue(9, v.get());
    EXPECT_EQ(v->get_Long(), 90);
}

TEST(UpkeepResultTables, ResultAndJoinTablesDiagnoseRightAndWriteNothing) {
    smart_ptr<TableTestDatabase> db(new TableTestDatabase());
    smart_ptr<Table> result = MakeMemoryTable(db.get(), "R", 3, kTblResultTable);
    smart_ptr<Table_Join> join(new Table_Join(db.get(), String("J"), 4, kTableStorage_RAM, kStorageJoin));
    join->put_TableStorage(smart_ptr<I_TableStorage>(new TableStorage_Join_Array(nullptr)));
    for (Table* t : {static_cast<Table*>(result.get()), static_cast<Table*>(join.get())}) {
        String text;
        smart_ptr<String_Stream> stream(new String_Stream(&text));
        EXPECT_TRUE(t->Diagnose(stream.get(), 4));
        EXPECT_TRUE(text.isEmpty()) << Utf8(text);
    }
}

}  // namespace
}  // namespace brik::test
