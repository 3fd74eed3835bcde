// The indirect table over a stored table and over a join: rows as positions of base records,
// LIMIT and sorting, the DISTINCT order, writes through to the base, and the base's bookkeeping.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "FileBytes.h"
#include "Interfaces/I_Link.h"
#include "Interfaces/I_Trigger.h"
#include "Interfaces/I_View.h"
#include "Nodes/Expressions/Constants/MakeENodeFromValue.h"
#include "Values/Value_Registry.h"
#include "Services/Seams/FieldCloning.h"
#include "Services/Seams/TableRecordSorter.h"
#include "Services/Utilities/TableOrAlias.h"
#include "Sets/ArraySet.h"
#include "Sets/BitSet.h"
#include "Sets/RowSet.h"
#include "Structure/Fields/FieldFactory.h"
#include "Structure/Tables/Record_Imp.h"
#include "Structure/Tables/Table_Indirect.h"
#include "TableTestKit.h"
#include "Values/I_Value.h"

namespace brik::test {
namespace {

class DroppingDatabase : public TableTestDatabase {
  public:
    bool get_IsReadOnly() const override { return readOnly; }
    bool readOnly = false;
    void DropTable(smart_ptr<I_Table> table) override { dropped.push_back(table.get()); }
    std::vector<I_Table*> dropped;
};

// A BEFORE INSERT row trigger that refuses every insert.
class RefusingTrigger : public I_Trigger {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(RefusingTrigger)
    BRIK_INTERFACE(I_Trigger, iid::I_Trigger)
    BRIK_INTERFACE_TABLE_END()
  public:
    const String& get_Name() const override { return mName; }
    u16 get_Events() const override { return 1; }
    u16 get_ActionTime() const override { return 1; }
    bool get_ForEachRow() const override { return true; }
    u16 get_SubjectKind() const override { return kTriggerOnTable; }
    smart_ptr<I_Table> get_SubjectTable() const override { return nullptr; }
    smart_ptr<I_View> get_SubjectView() const override { return nullptr; }
    smart_ptr<I_Database> get_SubjectDatabase() const override { return nullptr; }
    smart_ptr<I_Link> get_SubjectLink() const override { return nullptr; }
    void Prepare() override {}
    void Fire(REC_ID, i32) override { throw xFeatureError(0xA000, "refused"); }

  private:
    String mName{"refuse"};
};

// The order the sorter was last given, and the sorter: ascending by the Long values of the order's
// fields (descending where an item says so), records in the set as given.
std::vector<std::pair<I_Field*, i32>> gLastOrder;

smart_ptr<I_Set> SortByLongFields(I_Table*, smart_ptr<I_Set> records, SortOrder* order, TableSortFlags) {
    gLastOrder.clear();
    for (const SortItem& item : *order) gLastOrder.emplace_back(item.mpField, item.mAscending);
    ArraySet items(smart_ptr<I_Set const>(records.get()), records->get_Count());
    std::vector<REC_ID> ids(items.begin(), items.end());
    auto key = [&](REC_ID r, I_Field* f) {
        smart_ptr<I_Value> v = f->get_Value()->Clone(false);
        f->ReadValue(r, v.get());
        return v->get_LLong();
    };
    std::stable_sort(ids.begin(), ids.end(), [&](REC_ID x, REC_ID y) {
        for (auto& [field, ascending] : gLastOrder) {
            if (!field) continue;
            const i64 a = key(x, field);
            const i64 b = key(y, field);
            if (a != b) return ascending ? a < b : a > b;
        }
        return false;
    });
    smart_ptr<ArraySet> sorted(new ArraySet());
    for (REC_ID r : ids) sorted->Append(r);
    return smart_ptr<I_Set>(sorted.get());
}

// A join sorter: the rows backwards.
smart_ptr<I_Set> ReverseRows(I_Table*, smart_ptr<I_Set> records, SortOrder*, TableSortFlags) {
    ArraySet items(smart_ptr<I_Set const>(records.get()), records->get_Count());
    smart_ptr<ArraySet> sorted(new ArraySet());
    for (u32 i = items.get_Count(); i >= 1; --i) sorted->Append(items(i));
    return smart_ptr<I_Set>(sorted.get());
}

class IndirectTable : public ::testing::Test {
  protected:
    void TearDown() override { SetTableRecordSorter(nullptr); }

    // n base records: "a" = 1000 - i (so sorting by it reverses the ids), "b" = i.
    void MakeBase(u32 n, u32 kind = 0) {
        base = MakeMemoryTable(db.get(), "b", 3, kind);
        a = FieldImp(base->CreateField(String("a"), 8, 1, nullptr));
        b = FieldImp(base->CreateField(String("b"), 8, 1, nullptr));
        for (u32 i = 1; i <= n; ++i) {
            AddThroughBuffer(*base, [&] {
                a->get_Value(kForAdd)->put_Long(static_cast<i32>(1000 - i));
                b->get_Value(kForAdd)->put_Long(static_cast<i32>(i));
            });
        }
    }
    // Columns "a" and "b" over every base record.
    smart_ptr<Table_Indirect> Over() {
        smart_ptr<Table_Indirect> t(
            new Table_Indirect(smart_ptr<I_TableEx>(base.get()), 0xFFFFFF00u - mNextId++, kStorageIndirectArraySet));
        AddIndirectColumn(t.get(), a, String());
        AddIndirectColumn(t.get(), b, String());
        SelectRecords(t.get(), false, nullptr);
        return t;
    }
    static std::vector<REC_ID> Rows(Table_Indirect& t) {
        smart_ptr<ArraySet> rows = t.get_BaseArray();
        return rows ? std::vector<REC_ID>(rows->begin(), rows->end()) : std::vector<REC_ID>();
    }
    static i32 Column(Table_Indirect& t, u16 i) { return t.get_Field(i)->get_Value()->get_Long(); }
    void UseRows(Table_Indirect& t, std::vector<REC_ID> ids) {
        smart_ptr<ArraySet> rows(new ArraySet());
        for (REC_ID r : ids) rows->Append(r);
        t.get_TableStorage()->put_ArraySet(rows);
    }

    smart_ptr<DroppingDatabase> db{new DroppingDatabase()};
    smart_ptr<Table> base;
    Field_Imp* a = nullptr;
    Field_Imp* b = nullptr;
    u32 mNextId = 0;
};

TEST_F(IndirectTable, RowsArePositionsOfBaseRecords) {
    MakeBase(10000);
    smart_ptr<Table_Indirect> t = Over();
    EXPECT_EQ(t->get_RecordCount(), 10000u);
    Limit(t.get(), 3, 9000);
    ASSERT_TRUE(t->put_RecID(1));
    // The record id is the base record's, not the position.
    EXPECT_EQ(t->get_RecID(), 9001u);
    EXPECT_EQ(Column(*t, 2), 9001);
    EXPECT_EQ(Column(*t, 1), 1000 - 9001);
    ASSERT_TRUE(t->NextRecord());
    EXPECT_EQ(t->get_RecID(), 9002u);
    EXPECT_FALSE(t->put_RecID(4));
    EXPECT_EQ(t->get_RecID(), 0u);
    EXPECT_TRUE(t->get_IsIndirect());
    EXPECT_EQ(t->get_PhysicalRecordCount(), 10000u);
    EXPECT_EQ(Utf8(t->get_Name()), "b");
}

TEST_F(IndirectTable, LimitKeepsTheRowsOfItsWindow) {
    MakeBase(3);
    struct Case {
        u32 count, offset;
        std::vector<REC_ID> rows;
    };
    const Case cases[] = {{0, 0, {}}, {5, 0, {1, 2, 3}}, {2, 10, {}}, {2, 1, {2, 3}}, {1, 0, {1}}, {3, 0, {1, 2, 3}}};
    for (const Case& c : cases) {
        smart_ptr<Table_Indirect> t = Over();
        Limit(t.get(), c.count, c.offset);
        EXPECT_EQ(Rows(*t), c.rows) << "LIMIT " << c.count << " OFFSET " << c.offset;
        // A window that cut something leaves its first row current.
        if (c.rows.size() != 3) {
            EXPECT_EQ(t->get_RecID(), c.rows.empty() ? 0u : c.rows.front());
        }
    }
}

TEST_F(IndirectTable, SortWithoutOrderSortsByEveryColumnAscending) {
    MakeBase(4);
    smart_ptr<Table_Indirect> t = Over();
    SetTableRecordSorter(&SortByLongFields);
    t->Sort(nullptr, nullptr);
    ASSERT_EQ(gLastOrder.size(), 2u);
    EXPECT_EQ(gLastOrder[0].first, t->get_Field(1).get());
    EXPECT_EQ(gLastOrder[1].first, t->get_Field(2).get());
    EXPECT_EQ(gLastOrder[0].second, 1);
    EXPECT_EQ(gLastOrder[1].second, 1);
    // Column "a" falls as the ids rise.
    EXPECT_EQ(Rows(*t), (std::vector<REC_ID>{4, 3, 2, 1}));
    ASSERT_TRUE(t->FirstRecord());
    EXPECT_EQ(t->get_RecID(), 4u);
}

TEST_F(IndirectTable, DistinctOrderTakesTheOrderThenIndexedThenTheRest) {
    MakeBase(2);
    smart_ptr<Table_Indirect> t = Over();
    AddIndirectColumn(t.get(), a, String("c"));
    // The second column is indexed (the first and third share the other base field).
    FieldImp(t->get_Field(2))->SetIndexedFlag(true);
    struct Case {
        u16 orderColumn;  // 0: names no column
        i32 ascending;
        std::vector<u16> columns;
        bool sorted;
    };
    const Case cases[] = {{0, 1, {2, 1, 3}, false}, {3, 0, {3, 2, 1}, true}, {9, 1, {2, 1, 3}, false}};
    for (const Case& c : cases) {
        smart_ptr<SortOrder> given = makeNewSortOrder();
        SortItem item;
        item.mFieldIndex = c.orderColumn;
        item.mAscending = c.ascending;
        given->AddSortItem(item);
        t->put_Order(given);
        smart_ptr<SortOrder> built;
        bool sorted = !c.sorted;
        BuildDistinctSortOrder(t.get(), built, sorted);
        ASSERT_TRUE(built);
        std::vector<u16> columns;
        for (const SortItem& i : *built) columns.push_back(i.mFieldIndex);
        EXPECT_EQ(columns, c.columns) << "ORDER BY column " << c.orderColumn;
        EXPECT_EQ(sorted, c.sorted);
        if (c.orderColumn == 3) {
            EXPECT_EQ(built->GetSortItem(1).mAscending, 0);
        }
    }
}

TEST_F(IndirectTable, AddRecordWritesThroughAndAppendsTheRow) {
    MakeBase(3);
    smart_ptr<Table_Indirect> t = Over();
    AddIndirectColumn(t.get(), base->get_Field(String("RecID")).get(), String("id"));
    t->SetBlank(1);
    FieldImp(t->get_Field(1))->get_Value(kForAdd)->put_Long(77);
    FieldImp(t->get_Field(2))->get_Value(kForAdd)->put_Long(78);
    const REC_ID added = t->AddRecord();
    EXPECT_EQ(added, 4u);
    EXPECT_EQ(Rows(*t), (std::vector<REC_ID>{1, 2, 3, 4}));
    EXPECT_EQ(t->get_RecID(), 4u);
    EXPECT_EQ(t->get_Field(3)->get_Value()->get_ULong(), 4u);
    EXPECT_FALSE(FieldEx(t->get_Field(1))->get_IsDirty());
    ASSERT_TRUE(base->put_RecID(4));
    EXPECT_EQ(a->get_Value()->get_Long(), 77);
    EXPECT_EQ(b->get_Value()->get_Long(), 78);
}

TEST_F(IndirectTable, AnExpressionColumnIsCalculatedOnEveryRow) {
    MakeBase(2);
    smart_ptr<Table_Indirect> t = Over();
    smart_ptr<I_Value> number(internal::CreateValue(kTypeLLong, 0));
    number->put_LLong(42);
    smart_ptr<I_Field> e = AddExpressionColumn(t.get(), smart_ptr<I_ENode>(MakeENodeFromValue(number).get()), String("e"));
    ASSERT_TRUE(e);
    EXPECT_TRUE(FieldImp(e)->get_IsMethod());
    EXPECT_EQ(t->get_FieldCount(), 3);
    ASSERT_TRUE(t->LastRecord());
    EXPECT_EQ(e->get_Value()->get_LLong(), 42);
    // An added row gets its calculated value too.
    e->get_Value()->put_LLong(0);
    t->SetBlank(1);
    FieldImp(t->get_Field(1))->get_Value(kForAdd)->put_Long(1);
    ASSERT_EQ(t->AddRecord(), 3u);
    EXPECT_EQ(e->get_Value()->get_LLong(), 42);
    DropLastColumns(t.get(), 1);
    EXPECT_EQ(t->get_FieldCount(), 2);
}

TEST_F(IndirectTable, AFailingBaseAddLeavesTheSelectionAndTheBaseClean) {
    MakeBase(3);
    smart_ptr<Table_Indirect> t = Over();
    smart_ptr<RefusingTrigger> refuse(new RefusingTrigger());
    base->RegisterTrigger(refuse.get());
    t->SetBlank(1);
    FieldImp(t->get_Field(1))->get_Value(kForAdd)->put_Long(5);
    EXPECT_EQ(ErrorCodeOf([&] { t->AddRecord(); }), 0xA000u);
    base->UnregisterTrigger(refuse.get());
    EXPECT_EQ(Rows(*t), (std::vector<REC_ID>{1, 2, 3}));
    EXPECT_EQ(base->get_RecordCount(), 3u);
    EXPECT_FALSE(a->get_IsDirty());
    EXPECT_FALSE(b->get_IsDirty());
}

TEST_F(IndirectTable, UpdateAndDeleteNeedARowAndAWritableStorage) {
    MakeBase(3);
    smart_ptr<Table_Indirect> t = Over();
    for (auto write : {+[](Table_Indirect& x) { x.UpdateRecord(0); }, +[](Table_Indirect& x) { x.DeleteRecord(0); }}) {
        try {
            write(*t);
            ADD_FAILURE() << "a write without a current row went through";
        } catch (xException& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x70504u);
            EXPECT_EQ(Utf8(e.get_Param(1)), "0");
        }
    }
    try {
        t->Truncate();
        ADD_FAILURE() << "Truncate went through";
    } catch (xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
        EXPECT_EQ(Utf8(e.get_Param(1)), "Truncate for indirect table");
    }
    ASSERT_TRUE(t->FirstRecord());
    db->readOnly = true;
    EXPECT_EQ(ErrorCodeOf([&] { t->AddRecord(); }), 0x51503u);
    EXPECT_EQ(ErrorCodeOf([&] { t->UpdateRecord(0); }), 0x51503u);
    EXPECT_EQ(ErrorCodeOf([&] { t->DeleteRecord(0); }), 0x51503u);
    db->readOnly = false;
    EXPECT_EQ(base->get_RecordCount(), 3u);
}

TEST_F(IndirectTable, UpdateAtAPositionWritesThatBaseRecord) {
    MakeBase(3);
    smart_ptr<Table_Indirect> t = Over();
    UseRows(*t, {3, 1, 2});
    ASSERT_TRUE(t->FirstRecord());
    FieldImp(t->get_Field(2))->get_Value(kForUpdate)->put_Long(500);
    t->UpdateRecord(2);
    ASSERT_TRUE(base->put_RecID(1));
    EXPECT_EQ(b->get_Value()->get_Long(), 500);
    ASSERT_TRUE(base->put_RecID(3));
    EXPECT_EQ(b->get_Value()->get_Long(), 3);
}

TEST_F(IndirectTable, DeleteRemovesTheRowItDeleted) {
    MakeBase(4);
    {
        smart_ptr<Table_Indirect> t = Over();
        ASSERT_TRUE(t->LastRecord());
        // Position 1 while row 4 is current: record 1 goes and so does its row; row 4 stays current.
        t->DeleteRecord(1);
        EXPECT_FALSE(base->get_RecordExists(1));
        EXPECT_EQ(Rows(*t), (std::vector<REC_ID>{2, 3, 4}));
        EXPECT_EQ(t->get_RecID(), 4u);
        // The current row, the last: the new last row becomes current.
        t->DeleteRecord(0);
        EXPECT_EQ(Rows(*t), (std::vector<REC_ID>{2, 3}));
        EXPECT_EQ(t->get_RecID(), 3u);
        EXPECT_EQ(Column(*t, 2), 3);
    }
    EXPECT_EQ(base->get_RecordCount(), 2u);
}

TEST_F(IndirectTable, AnIndirectBaseHandsOnItsRowsAndItsStoredTable) {
    MakeBase(4);
    smart_ptr<Table_Indirect> first = Over();
    Limit(first.get(), 2, 1);
    smart_ptr<Table_Indirect> second(
        new Table_Indirect(smart_ptr<I_TableEx>(first.get()), 0xFFFFF000u, kStorageIndirectArraySet));
    AddIndirectColumn(second.get(), first->get_Field(2).get(), String());
    SelectRecords(second.get(), false, nullptr);
    EXPECT_EQ(Rows(*second), (std::vector<REC_ID>{2, 3}));
    ASSERT_TRUE(second->put_RecID(2));
    EXPECT_EQ(second->get_RecID(), 3u);
    EXPECT_EQ(Column(*second, 1), 3);
    // Writes land in the stored table at the end of the chain.
    FieldImp(second->get_Field(1))->get_Value(kForUpdate)->put_Long(33);
    second->UpdateRecord(0);
    ASSERT_TRUE(base->put_RecID(3));
    EXPECT_EQ(b->get_Value()->get_Long(), 33);
    second->DeleteRecord(1);
    EXPECT_FALSE(base->get_RecordExists(2));
    EXPECT_EQ(Rows(*second), (std::vector<REC_ID>{3}));
    EXPECT_TRUE(first->get_HasIndirectTables());
}

TEST_F(IndirectTable, BulkWritesTakePositionsOrEveryRow) {
    MakeBase(5);
    smart_ptr<Table_Indirect> t = Over();
    UseRows(*t, {5, 4, 3, 2});
    ASSERT_TRUE(t->FirstRecord());
    smart_ptr<BitSet> positions(new BitSet(4));
    positions->Append(1);
    positions->Append(3);
    // Positions 1 and 3 are base records 5 and 3.
    t->DeleteAllRecords(positions.get());
    EXPECT_EQ(Rows(*t), (std::vector<REC_ID>{4, 2}));
    EXPECT_FALSE(base->get_RecordExists(5));
    EXPECT_FALSE(base->get_RecordExists(3));
    EXPECT_TRUE(base->get_RecordExists(1));
    smart_ptr<BitSet> missing(new BitSet(4));
    missing->Append(3);
    EXPECT_EQ(ErrorCodeOf([&] { t->DeleteAllRecords(missing.get()); }), 0x70504u);
    // Every row of the selection takes the changed column; record 1 is not in it.
    FieldImp(t->get_Field(2))->get_Value(kForUpdate)->put_Long(-1);
    t->UpdateAllRecords(nullptr);
    for (REC_ID r : {REC_ID(2), REC_ID(4)}) {
        ASSERT_TRUE(base->put_RecID(r));
        EXPECT_EQ(b->get_Value()->get_Long(), -1) << r;
    }
    ASSERT_TRUE(base->put_RecID(1));
    EXPECT_EQ(b->get_Value()->get_Long(), 1);
    t->DeleteAllRecords(nullptr);
    EXPECT_TRUE(Rows(*t).empty());
    EXPECT_EQ(base->get_RecordCount(), 1u);
}

TEST_F(IndirectTable, RemovingTheCurrentRowKeepsTheBaseRecord) {
    MakeBase(3);
    smart_ptr<Table_Indirect> t = Over();
    ASSERT_TRUE(t->put_RecID(2));
    RemoveCurrentRow(t.get(), 0);
    EXPECT_EQ(Rows(*t), (std::vector<REC_ID>{1, 3}));
    EXPECT_EQ(t->get_RecID(), 3u);
    EXPECT_TRUE(base->get_RecordExists(2));
}

TEST_F(IndirectTable, TheBaseCountsItsDependentsAndSeesTheLocks) {
    MakeBase(3, kTblTemporary);
    {
        smart_ptr<Table_Indirect> t = Over();
        EXPECT_TRUE(base->get_HasIndirectTables());
        ASSERT_FALSE(t->LockRecord(2, 1, 7));
        EXPECT_NE(base->get_RecordLockState(2), 0);
        EXPECT_TRUE(t->UnlockRecord(2, 7));
        EXPECT_EQ(base->get_RecordLockState(2), 0);
    }
    EXPECT_FALSE(base->get_HasIndirectTables());
    smart_ptr<Table_Indirect> t = Over();
    DetachBase(t.get());
    EXPECT_FALSE(base->get_HasIndirectTables());
    ASSERT_EQ(db->dropped.size(), 1u);
    EXPECT_EQ(db->dropped[0], static_cast<I_Table*>(base.get()));
    EXPECT_EQ(t->get_Base(), nullptr);
}

// ---- over a join

class IndirectJoin : public IndirectTable {
  protected:
    void SetUp() override {
        MakeBase(3);
        join = smart_ptr<Table>(new Table(db.get(), String("j"), 9, kTblResultTable, kTableStorage_RAM, kStorageJoin));
        smart_ptr<TableStorage_Join_Array> rows(new TableStorage_Join_Array(smart_ptr<I_Table>(join.get())));
        // (left, right) ids: rows 1 to 3.
        rows->AppendPair(1, 11);
        rows->AppendPair(2, 12);
        rows->AppendPair(3, 13);
        // The left table under an alias, the right one under its name.
        smart_ptr<TableOrAlias> left(new TableOrAlias(smart_ptr<I_Table>(base.get())));
        left->put_Alias(String("l"));
        rows->AddTable(left);
        right = MakeMemoryTable(db.get(), "r", 4);
        rows->AddTable(smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_Table>(right.get()))));
        join->put_TableStorage(smart_ptr<I_TableStorage>(rows.get()));
        dynamic_cast<Record_Join*>(join->get_RecordPtr())->put_JoinStorage(smart_ptr<I_TableStorage_Join>(rows.get()));
    }
    void TearDown() override {
        // The join storage counts its table: the cycle is cut by hand.
        dynamic_cast<Record_Join*>(join->get_RecordPtr())->put_JoinStorage(nullptr);
        join->put_TableStorage(nullptr);
        join = nullptr;
        right = nullptr;
        IndirectTable::TearDown();
    }
    smart_ptr<Table_Indirect> OverJoin() {
        return smart_ptr<Table_Indirect>(new Table_Indirect(smart_ptr<I_TableEx>(join.get()), 0xFFFFFE00u, kStorageJoin));
    }
    smart_ptr<Table> join;
    smart_ptr<Table> right;
};

TEST_F(IndirectJoin, SortedJoinRowsReadInSortedOrder) {
    smart_ptr<Table_Indirect> t = OverJoin();
    ASSERT_TRUE(t->get_IsJoin());
    SetTableRecordSorter(&ReverseRows);
    t->Sort(nullptr, nullptr);
    ASSERT_TRUE(t->FirstRecord());
    EXPECT_EQ(GetJoinRecID(t.get(), 1), 3u);
    EXPECT_EQ(GetJoinRecID(t.get(), 2), 13u);
    EXPECT_EQ(GetNextJoinRecID(t.get(), 2), 12u);
    EXPECT_EQ(GetPrevJoinRecID(t.get(), 1), 0u);
    ASSERT_TRUE(t->LastRecord());
    EXPECT_EQ(GetJoinRecID(t.get(), 1), 1u);
    EXPECT_EQ(GetNextJoinRecID(t.get(), 1), 0u);
    EXPECT_EQ(GetPrevJoinRecID(t.get(), 1), 2u);
    EXPECT_FALSE(t->NextRecord());
    ASSERT_TRUE(t->put_RecID(2));
    EXPECT_EQ(GetJoinRecID(t.get(), 2), 12u);
}

TEST_F(IndirectJoin, UpdatingTheCurrentJoinRowWritesItsRecord) {
    // The join shows the left table's "b" as its first column.
    smart_ptr<I_FieldEx> joined = NewFieldLike(b, join.get());
    joined->put_JoinColumnIndex(1);
    smart_ptr<Table_Indirect> t = OverJoin();
    smart_ptr<I_Field> column = AddIndirectColumn(t.get(), joined.get(), String());
    SetTableRecordSorter(&ReverseRows);
    t->Sort(nullptr, nullptr);
    ASSERT_TRUE(t->put_RecID(1));
    // The first sorted row is join row 3, whose left record is 3.
    EXPECT_EQ(column->get_Value()->get_Long(), 3);
    FieldImp(column)->get_Value(kForUpdate)->put_Long(300);
    t->UpdateRecord(0);
    ASSERT_TRUE(base->put_RecID(3));
    EXPECT_EQ(b->get_Value()->get_Long(), 300);
    ASSERT_TRUE(base->put_RecID(1));
    EXPECT_EQ(b->get_Value()->get_Long(), 1);
    EXPECT_FALSE(FieldEx(column)->get_IsDirty());
}

TEST_F(IndirectJoin, BaseFieldColumnsPickTheJoinedTable) {
    // The left table joined with itself: two join columns over the same stored field.
    smart_ptr<I_FieldEx> left = NewFieldLike(b, join.get());
    left->put_JoinColumnIndex(1);
    smart_ptr<I_FieldEx> right = NewFieldOfType(String("b2"), kTypeLong);
    InitClonedField(right.get(), b, join.get());
    right->put_JoinColumnIndex(2);
    smart_ptr<Table_Indirect> t = OverJoin();
    AddBaseFieldColumns(t.get(), b, String("x"), 2);
    ASSERT_EQ(t->get_FieldCount(), 1);
    EXPECT_EQ(FieldEx(t->get_Field(1))->get_JoinColumnIndex(), 2u);
    AddBaseFieldColumns(t.get(), a, String("y"), 0);
    EXPECT_EQ(t->get_FieldCount(), 1);
    DropLastColumns(t.get(), 1);
    AddBaseFieldColumns(t.get(), b, String(), 0);
    EXPECT_EQ(t->get_FieldCount(), 2);
    EXPECT_EQ(Utf8(GetJoinTableName(t.get(), 1)), "l");
    EXPECT_EQ(Utf8(GetJoinTableName(t.get(), 2)), "r");
    EXPECT_EQ(Utf8(GetJoinTableName(t.get(), 3)), "");
}

TEST_F(IndirectJoin, WritesThatCannotReachARecordAreRefused) {
    smart_ptr<Table_Indirect> t = OverJoin();
    ASSERT_TRUE(t->FirstRecord());
    EXPECT_EQ(t->AddRecord(), 0u);
    // A position has no array entry over a join.
    EXPECT_EQ(ErrorCodeOf([&] { t->DeleteRecord(2); }), 0xA000u);
    t->DeleteAllRecords(nullptr);
    EXPECT_EQ(t->get_RecordCount(), 3u);
    Limit(t.get(), 1, 1);
    EXPECT_EQ(t->get_RecordCount(), 1u);
    EXPECT_EQ(GetJoinRecID(t.get(), 1), 2u);
}

}  // namespace
}  // namespace brik::test
