// The join table over two stored tables, its rows filled straight into a join storage: made by the
// table maker, refusing structure and row changes, passing updates and record locks on to the
// joined records of a row, sorting every row.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "FileLocks/FileLocks.h"
#include "Interfaces/I_Database.h"
#include "Nodes/Joins/Join.h"
#include "Services/Seams/TableMaker.h"
#include "Services/Utilities/TableOrAlias.h"
#include "Sets/ArraySet.h"
#include "Sets/RowSet.h"
#include "Sets/SortOrder.h"
#include "Structure/Fields/FieldFactory.h"
#include "Structure/Tables/Table_Join.h"
#include "TableStorage/TableStorage_Join.h"
#include "TableTestKit.h"
#include "Values/I_Value.h"

namespace brik::test {
namespace {

// Result tables come from the table maker, as the real database makes them.
class JoinMakingDatabase : public TableTestDatabase {
  public:
    u32 PeekNextTableID(bool) const override { return 0xFFFFFFF0u; }
    smart_ptr<I_Table> MakeNewTable(const String& name, u32 kind, u32 storage, u32 structure) override {
        TableMakeRequest request;
        request.database = this;
        request.name = name;
        request.id = mNextTemp--;
        request.kind = kind;
        request.storage = storage ? storage : kTableStorage_RAM;
        request.structure = structure;
        request.join = structure == kStorageJoin || structure == kStorageJoinArray;
        return MakeTableObject(request);
    }
    smart_ptr<I_Table> get_Table(const String&) const override { return nullptr; }
    smart_ptr<I_Link> get_Link(const String&) const override { return nullptr; }
    u32 mNextTemp = 0xFFFFFFF0u;
};

i64 LongAt(Table& t, const char* field, REC_ID r) {
    smart_ptr<I_Field> f = t.get_Field(String(field));
    smart_ptr<I_Value> v = f->get_Value()->Clone(false);
    f->ReadValue(r, v.get());
    return v->get_IsNull() ? -1 : v->get_LLong();
}

// Person (4 records, n = 10 r) joined with Phone (3 records, n = 100 r); rows
// (1,1) (1,2) (2,0) (3,3): row 3 is a left outer row without a phone.
class PersonPhoneJoin : public ::testing::Test {
  protected:
    void SetUp() override {
        db = smart_ptr<JoinMakingDatabase>(new JoinMakingDatabase());
        person = Filled("Person", 1, 4, 10);
        phone = Filled("Phone", 2, 3, 100);
        storage = smart_ptr<TableStorage_Join_Array>(new TableStorage_Join_Array(nullptr));
        storage->AddTable(smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_Table>(person.get()))));
        storage->AddTable(smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_Table>(phone.get()))));
        for (auto [a, b] : std::vector<std::pair<REC_ID, REC_ID>>{{1, 1}, {1, 2}, {2, 0}, {3, 3}}) storage->AppendPair(a, b);
        smart_ptr<I_TableEx> made = MakeJoinResultTable(db.get(), storage);
        join = smart_ptr<Table_Join>(dynamic_cast<Table_Join*>(static_cast<I_Table*>(made.get())));
        ASSERT_TRUE(join);
        for (u32 column : {1u, 2u}) {
            Table& source = column == 1 ? *person : *phone;
            smart_ptr<I_FieldEx> copy = NewFieldLike(source.get_Field(String("n")).get(), made.get());
            copy->put_JoinColumnIndex(column);
        }
    }
    smart_ptr<Table> Filled(const char* name, u32 id, u32 records, i32 step) {
        smart_ptr<Table> t = MakeMemoryTable(db.get(), name, id);
        smart_ptr<I_Field> n = t->CreateField(String("n"), kTypeLong, kFldNullable, nullptr);
        for (u32 i = 1; i <= records; ++i)
            AddThroughBuffer(*t, [&] { n->get_Value()->put_Long(static_cast<i32>(i) * step); });
        return t;
    }
    // The values of the join's columns, row by row (-1 for NULL).
    std::vector<std::pair<i64, i64>> Rows() {
        std::vector<std::pair<i64, i64>> rows;
        const ArrayOfFields& fields = join->get_RecordPtr()->get_Fields();
        auto read = [&](u32 i) { return fields[i]->get_Value()->get_IsNull() ? -1 : fields[i]->get_Value()->get_LLong(); };
        for (bool more = join->FirstRecord(); more; more = join->NextRecord()) rows.emplace_back(read(0), read(1));
        return rows;
    }
    static constexpr u16 kFldNullable = 1;
    smart_ptr<JoinMakingDatabase> db;
    smart_ptr<Table> person, phone;
    smart_ptr<TableStorage_Join_Array> storage;
    smart_ptr<Table_Join> join;
};

const std::vector<std::pair<i64, i64>> kRows{{10, 100}, {10, 200}, {20, -1}, {30, 300}};

TEST_F(PersonPhoneJoin, TheMakerBuildsAJoinTableThatReadsTheRows) {
    EXPECT_EQ(join->get_TableKind(), u32(kTblResultTable));
    EXPECT_FALSE(join->get_IsBaseTable());
    EXPECT_EQ(join->get_JoinStorage(), static_cast<I_TableStorage_Join*>(storage.get()));
    EXPECT_EQ(Rows(), kRows);
}

TEST_F(PersonPhoneJoin, StructureAndRowChangesAreRefusedOrIgnored) {
    const u16 fields = join->get_FieldCount();
    EXPECT_FALSE(join->CreateField(String("x"), kTypeLong, 0, nullptr));
    join->DropField(join->get_Field(u16(1)));
    EXPECT_EQ(join->get_FieldCount(), fields);
    smart_ptr<I_Field> column = join->get_Field(u16(1));
    Table& base = *join;
    EXPECT_EQ(base.ConvertField(column, kTypeDouble, 0, nullptr).get(), column.get());
    EXPECT_EQ(join->get_Field(u16(1))->get_Type(), u32(kTypeLong));
    EXPECT_EQ(join->AddRecord(), 0u);
    join->DeleteRecord(1);
    join->DeleteRecord(0);
    EXPECT_EQ(storage->get_RecordCount(), 4u);
    EXPECT_EQ(person->get_RecordCount(), 4u);
    EXPECT_EQ(phone->get_RecordCount(), 3u);
    EXPECT_EQ(Rows(), kRows);
    struct Refusal {
        std::function<void()> call;
        const char* text;
    } refusals[] = {{[&] { join->DeleteAllRecords(nullptr); }, "Delete record using join-table"},
                    {[&] { join->Truncate(); }, "Truncate for join-table"}};
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.text);
        try {
            r.call();
            ADD_FAILURE() << "not refused";
        } catch (xException& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
            EXPECT_NE(MessageOf(e).find(r.text), std::string::npos) << MessageOf(e);
        }
    }
    EXPECT_EQ(Rows(), kRows);
    // Through the base class as well: the slots are the join's.
    Table& asTable = *join;
    EXPECT_THROW(asTable.Truncate(), xFeatureError);
    asTable.DeleteRecord(2);
    EXPECT_EQ(storage->get_RecordCount(), 4u);
}

TEST_F(PersonPhoneJoin, UpdateOfAnOuterRowWritesOnlyTheLeftRecord) {
    smart_ptr<I_Field> pn = person->get_Field(String("n"));
    smart_ptr<I_Field> hn = phone->get_Field(String("n"));
    ASSERT_TRUE(person->put_RecID(2));
    ASSERT_TRUE(phone->put_RecID(3));
    FieldEx(pn)->PrepareValueForChange(kForUpdate)->put_Long(21);
    FieldEx(hn)->PrepareValueForChange(kForUpdate)->put_Long(999);
    const i64 phoneUpdates = phone->get_Statistics().Get(12);
    join->UpdateRecord(3);
    EXPECT_EQ(LongAt(*person, "n", 2), 21);
    EXPECT_EQ(phone->get_Statistics().Get(12), phoneUpdates);
    for (REC_ID r = 1; r <= 3; ++r) EXPECT_EQ(LongAt(*phone, "n", r), i64(r) * 100);
    // Row 4 has both: each table writes its own record of the row.
    FieldEx(pn)->PrepareValueForChange(kForUpdate)->put_Long(31);
    FieldEx(hn)->PrepareValueForChange(kForUpdate)->put_Long(301);
    join->UpdateRecord(4);
    EXPECT_EQ(LongAt(*person, "n", 3), 31);
    EXPECT_EQ(LongAt(*phone, "n", 3), 301);
    EXPECT_EQ(LongAt(*person, "n", 1), 10);
}

TEST_F(PersonPhoneJoin, LocksOfAnOuterRowSkipTheMissingRecord) {
    EXPECT_FALSE(join->LockRecord(3, kLockExclusive, 1));
    EXPECT_EQ(person->get_RecordLockState(2), kLockExclusive);
    EXPECT_EQ(join->get_RecordLockState(3), kLockExclusive);
    EXPECT_FALSE(phone->get_HasRecordLocks());
    join->UnlockRecord(3, 1);
    EXPECT_EQ(person->get_RecordLockState(2), kLockNone);
    // A row that does not exist locks nothing and reports no lock.
    EXPECT_FALSE(join->LockRecord(9, kLockExclusive, 1));
    EXPECT_EQ(join->get_RecordLockState(9), kLockNone);
    EXPECT_FALSE(join->get_IsRecordFreeOfReadLock(1));
    EXPECT_FALSE(join->get_LockedRecords(nullptr, kLockExclusive, 1));
}

TEST_F(PersonPhoneJoin, AFailedLockLeavesNoLockOfTheCall) {
    ASSERT_FALSE(phone->LockRecord(2, kLockExclusive, 2));  // another owner holds phone 2
    std::unique_ptr<LockConflict> conflict = join->LockRecord(2, kLockExclusive, 1);
    ASSERT_TRUE(conflict);
    EXPECT_EQ(conflict->table, static_cast<I_Table*>(phone.get()));
    EXPECT_EQ(conflict->recID, 2u);
    EXPECT_EQ(person->get_RecordLockState(1), kLockNone);
    // The set form: rows 1 and 2 share person 1; the failure at row 2 takes back person 1 and phone 1.
    conflict = join->LockRecords(nullptr, kLockExclusive, 1, false);
    ASSERT_TRUE(conflict);
    EXPECT_EQ(conflict->recID, 2u);
    for (REC_ID r = 1; r <= 4; ++r) EXPECT_EQ(person->get_RecordLockState(r), kLockNone) << r;
    EXPECT_EQ(phone->get_RecordLockState(1), kLockNone);
    EXPECT_EQ(phone->get_RecordLockState(2), kLockExclusive);  // the other owner's stays
    // Once free, every row locks; the unlock walk frees each record once.
    phone->UnlockRecord(2, 2);
    EXPECT_FALSE(join->LockRecords(nullptr, kLockExclusive, 1, false));
    for (REC_ID r : {1u, 2u, 3u}) EXPECT_EQ(person->get_RecordLockState(r), kLockExclusive) << r;
    for (REC_ID r : {1u, 2u, 3u}) EXPECT_EQ(phone->get_RecordLockState(r), kLockExclusive) << r;
    EXPECT_EQ(person->get_RecordLockState(4), kLockNone);
    join->UnlockRecords(nullptr, 1, false);
    for (REC_ID r = 1; r <= 3; ++r) {
        EXPECT_EQ(person->get_RecordLockState(r), kLockNone) << r;
        EXPECT_EQ(phone->get_RecordLockState(r), kLockNone) << r;
    }
}

TEST_F(PersonPhoneJoin, SortOrdersEveryRowWhateverTheSelection) {
    smart_ptr<SortOrder> order = makeNewSortOrder();
    SortItem item;
    item.mpField = join->get_RecordPtr()->get_Fields()[0];  // the person column
    item.mAscending = 0;
    order->AddSortItem(item);
    smart_ptr<ArraySet> two(new ArraySet(2));
    two->Append(1);
    two->Append(2);
    smart_ptr<I_RowSet> sorted = join->Sort(smart_ptr<I_Set>(two.get()), order.get());
    ASSERT_TRUE(sorted);
    smart_ptr<I_Set> set = sorted->get_Set();
    ASSERT_EQ(set->get_Count(), 4u);
    std::vector<REC_ID> rows;
    smart_ptr<I_SetIterator> it = set->MakeNewIterator();
    for (bool more = it->First(); more; more = it->Next()) rows.push_back(**it);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], 4u);  // person 30
    EXPECT_EQ(rows[1], 3u);  // person 20
    EXPECT_EQ((std::set<REC_ID>{rows[2], rows[3]}), (std::set<REC_ID>{1, 2}));
}

TEST_F(PersonPhoneJoin, RecordExistenceIsTheRowsAndItsRecords) {
    join->CheckRecordExists(3);
    try {
        join->CheckRecordExists(5);
        ADD_FAILURE() << "row 5 exists";
    } catch (xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x70504u);
        EXPECT_NE(MessageOf(e).find("\"5\""), std::string::npos) << MessageOf(e);
    }
    // A joined record deleted since the join was made is reported by its own table.
    person->DeleteRecord(3);
    EXPECT_THROW(join->CheckRecordExists(4), xException);
}

}  // namespace
}  // namespace brik::test
