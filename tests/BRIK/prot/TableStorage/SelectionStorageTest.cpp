// Selection and join storages: record ids of other tables as bit sets, ordered arrays and rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/File.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_Field.h"
#include "Interfaces/I_Table.h"
#include "Services/Utilities/TableOrAlias.h"
#include "Strings/String.h"
#include "TableStorage/TableStorage.h"
#include "TableStorage/TableStorage_Indirect.h"
#include "TableStorage/TableStorage_Join.h"

namespace brik::test {
namespace selection_storage {

class ReadOnlyDatabase : public I_Database {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(ReadOnlyDatabase)
    BRIK_INTERFACE(I_Database, iid::I_Database)
    BRIK_INTERFACE_TABLE_END()
  public:
    smart_ptr<I_Type> CreateType(const String&, u32) override { throw xFeatureError(0xA000, "db"); }
    void DropType(smart_ptr<I_Type>) override {}
    DTFormat* get_DTFormat() override { return nullptr; }
    bool get_IsReadOnly() const override { return mReadOnly; }
    bool mReadOnly = false;
};

// A base table of `records` records; its empty selection holds ids up to that count.
class BaseTable : public I_Table {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(BaseTable)
    BRIK_INTERFACE(I_Table, iid::I_Table)
    BRIK_INTERFACE_TABLE_END()
  public:
    explicit BaseTable(u32 records, I_Database* db = nullptr) : mRecords(records), mDb(db) {}
    smart_ptr<I_Field> CreateField(const String&, u32, u16, smart_ptr<I_PropertyContainer>) override {
        return nullptr;
    }
    smart_ptr<I_Field> get_Field(u16) const override { return nullptr; }
    u16 get_FieldCount() const override { return 0; }
    I_Database* get_Database() const override { return mDb; }
    smart_ptr<BitSet> SelectNoneRecords() const override { return smart_ptr<BitSet>(new BitSet(mRecords)); }
    u32 mRecords;
    I_Database* mDb;
};

std::vector<REC_ID> Items(const ArraySet* set) {
    return set ? std::vector<REC_ID>(set->begin(), set->end()) : std::vector<REC_ID>{};
}

smart_ptr<ArraySet> ArrayOf(std::vector<REC_ID> ids) {
    smart_ptr<ArraySet> set(new ArraySet(static_cast<u32>(ids.size() + 1)));
    set->AppendItems(ids.data(), static_cast<u32>(ids.size()));
    return set;
}

smart_ptr<BitSet> BitsOf(u32 maximum, std::vector<REC_ID> ids) {
    smart_ptr<BitSet> set(new BitSet(maximum));
    for (REC_ID id : ids) set->Append(id);
    return set;
}

std::vector<REC_ID> IdsOf(const smart_ptr<I_RowSet>& rows) {
    std::vector<REC_ID> ids;
    if (!rows) return ids;
    smart_ptr<I_SetIterator> it = rows->MakeNewIterator();
    for (REC_ID r = it ? it->FirstItem() : 0; r != 0; r = it->NextItem()) ids.push_back(r);
    return ids;
}

std::vector<REC_ID> IdsOf(const smart_ptr<BitSet>& bits) {
    std::vector<REC_ID> ids;
    for (REC_ID r = 1; bits && r <= bits->get_MaxValue(); ++r)
        if (bits->Include(r)) ids.push_back(r);
    return ids;
}

struct Selection : ::testing::Test {
    smart_ptr<ReadOnlyDatabase> db{new ReadOnlyDatabase()};
    smart_ptr<BaseTable> table{new BaseTable(20, db.get())};
    smart_ptr<TableStorage_ArraySet> array{dynamic_cast<TableStorage_ArraySet*>(CreateTableStorage(table.get(), 3, 0, 4))};
    smart_ptr<TableStorage_BitSet> bits{dynamic_cast<TableStorage_BitSet*>(CreateTableStorage(table.get(), 3, 0, 3))};
};

TEST_F(Selection, ArrayNavigationWalksPositions) {
    ASSERT_TRUE(array && bits);
    array->put_ArraySet(ArrayOf({7, 3, 9}));
    EXPECT_EQ(array->FirstRecID(), 7u);
    EXPECT_EQ(array->NextRecID(), 3u);
    EXPECT_EQ(array->NextRecID(), 9u);
    EXPECT_EQ(array->NextRecID(), 0u);
    EXPECT_EQ(array->get_Position(), 3u);
    EXPECT_EQ(array->PrevRecID(), 3u);
    EXPECT_EQ(array->LastRecID(), 9u);
    EXPECT_EQ(array->GoToRecID(4), 0u);
    EXPECT_EQ(array->get_Position(), 3u);
    EXPECT_EQ(array->GoToRecID(1), 7u);
    EXPECT_EQ(array->PrevRecID(), 0u);
    EXPECT_TRUE(array->get_RecordExists(9));
    EXPECT_FALSE(array->get_RecordExists(4));
    EXPECT_EQ(array->get_RecordCount(), 3u);
    EXPECT_EQ(array->get_PhysicalRecordCount(), 3u);
}

TEST_F(Selection, ArrayRemoveTakesPositionsAndIgnoresMissingOnes) {
    array->put_ArraySet(ArrayOf({7, 3, 9}));
    array->LastRecID();
    for (REC_ID missing : {0u, 4u, 0xFFFFFFFFu}) EXPECT_EQ(array->RemoveRecord(missing), 3u);
    EXPECT_EQ(Items(array->get_ArraySet()), (std::vector<REC_ID>{7, 3, 9}));
    EXPECT_EQ(array->RemoveRecord(3), 2u);
    EXPECT_EQ(Items(array->get_ArraySet()), (std::vector<REC_ID>{7, 3}));
    EXPECT_EQ(array->get_Position(), 2u);
    // Removing before the position never leaves it past the count.
    EXPECT_EQ(array->RemoveRecord(1), 1u);
    EXPECT_EQ(Items(array->get_ArraySet()), (std::vector<REC_ID>{3}));
    EXPECT_EQ(array->get_Position(), 1u);
}

struct RangeCase {
    u32 from, to;
    std::vector<REC_ID> kept;
};

TEST_F(Selection, ArrayKeepRangeKeepsOnlyExistingPositions) {
    const RangeCase cases[] = {
        {2, 3, {3, 9}}, {1, 4, {7, 3, 9, 5}}, {3, 99, {9, 5}}, {0, 2, {}}, {3, 2, {}}, {5, 9, {}}, {4, 4, {5}},
    };
    for (const RangeCase& c : cases) {
        array->put_ArraySet(ArrayOf({7, 3, 9, 5}));
        array->KeepRange(c.from, c.to);
        EXPECT_EQ(Items(array->get_ArraySet()), c.kept) << c.from << ".." << c.to;
        EXPECT_LE(array->get_Position(), array->get_RecordCount());
    }
}

TEST_F(Selection, ArrayReadersAnswerZeroOutsideTheArray) {
    EXPECT_EQ(array->get_RecIDAt(1), 0u);
    EXPECT_EQ(array->FirstRecID(), 0u);
    EXPECT_EQ(array->get_Size(), 0u);
    EXPECT_EQ(array->get_RowSet(), nullptr);
    array->put_ArraySet(ArrayOf({7, 3, 9}));
    for (u32 p : {0u, 4u, 0x80000000u}) EXPECT_EQ(array->get_RecIDAt(p), 0u) << p;
    EXPECT_EQ(array->get_RecIDAt(2), 3u);
    EXPECT_GE(array->get_Size(), 12u);
}

TEST_F(Selection, ArrayTakesBitSetsAndSelections) {
    array->put_BitSet(BitsOf(10, {2, 5, 9}));
    EXPECT_EQ(Items(array->get_ArraySet()), (std::vector<REC_ID>{2, 5, 9}));
    EXPECT_EQ(array->get_Position(), 1u);
    array->put_BitSet(nullptr);
    EXPECT_EQ(array->get_RecordCount(), 0u);
    EXPECT_EQ(array->get_Position(), 0u);

    smart_ptr<ArraySet> shared = ArrayOf({4, 1});
    array->put_Selection(smart_ptr<I_Set>(shared.get()));
    EXPECT_EQ(array->get_ArraySet().get(), shared.get());  // adopted, not copied
    EXPECT_EQ(IdsOf(array->get_Selection()), (std::vector<REC_ID>{4, 1}));
    array->put_Selection(smart_ptr<I_Set>(BitsOf(8, {8, 3}).get()));
    EXPECT_EQ(Items(array->get_ArraySet()), (std::vector<REC_ID>{3, 8}));
    array->MarkRecord(6);
    EXPECT_EQ(Items(array->get_ArraySet()), (std::vector<REC_ID>{3, 8, 6}));
    EXPECT_EQ(array->get_Position(), 3u);
    array->Truncate(1);
    EXPECT_EQ(Items(array->get_ArraySet()), (std::vector<REC_ID>{3}));
    EXPECT_EQ(array->get_Position(), 1u);
}

TEST_F(Selection, BitSetStorageKeepsBitsAndDoesNotNavigate) {
    bits->put_BitSet(BitsOf(10, {2, 5, 9}));
    EXPECT_TRUE(bits->get_RecordExists(5));
    EXPECT_FALSE(bits->get_RecordExists(4));
    EXPECT_EQ(bits->get_RecordCount(), 3u);
    for (REC_ID r : {bits->FirstRecID(), bits->LastRecID(), bits->NextRecID(), bits->PrevRecID(),
                     bits->GoToRecID(1), bits->NewRecID(), bits->get_RecIDAt(1)})
        EXPECT_EQ(r, 0u);
    bits->Truncate(5);
    EXPECT_EQ(IdsOf(bits->get_Selection()), (std::vector<REC_ID>{2, 5}));
    EXPECT_EQ(bits->RemoveRecord(5), 5u);
    bits->MarkRecord(15);  // beyond the set's maximum: the set grows
    EXPECT_EQ(IdsOf(bits->get_RowSet()), (std::vector<REC_ID>{2, 15}));
    // The selection is a copy, the row set the set itself.
    bits->get_Selection()->Append(3);
    EXPECT_FALSE(bits->get_RecordExists(3));
    bits->get_RowSet()->Append(3);
    EXPECT_TRUE(bits->get_RecordExists(3));
    bits->put_Selection(smart_ptr<I_Set>(ArrayOf({6, 1, 6}).get()));
    EXPECT_EQ(IdsOf(bits->get_RowSet()), (std::vector<REC_ID>{1, 6}));
    bits->put_Selection(nullptr);
    EXPECT_FALSE(bits->get_Exists());
    EXPECT_EQ(bits->get_Size(), 0u);
}

TEST_F(Selection, CommonAnswersOfBothKinds) {
    for (TableStorage_Indirect* s : {static_cast<TableStorage_Indirect*>(array.get()),
                                     static_cast<TableStorage_Indirect*>(bits.get())}) {
        EXPECT_FALSE(s->get_Exists());
        EXPECT_EQ(s->get_TableKind(), 3u);
        EXPECT_EQ(s->get_StorageType(), 0u);
        EXPECT_EQ(s->get_Table(), table.get());
        EXPECT_EQ(s->get_LockFile(true), nullptr);
        EXPECT_TRUE(s->Diagnose(nullptr));
        EXPECT_EQ(s->QueryInterface(iid::I_TableStorage), static_cast<I_TableStorage*>(s));
        for (u16 kind : std::vector<u16>{3, 7, 10, 12, 17}) EXPECT_EQ(s->MakeFile(kind, 1, 0, false, false), nullptr) << kind;
        for (u16 kind : std::vector<u16>{5, 6}) {
            smart_ptr<I_File> file = s->MakeFile(kind, 1, 0, false, false);
            ASSERT_NE(dynamic_cast<File_RAM*>(file.get()), nullptr) << kind;
            EXPECT_EQ(file->get_Length(), 0u);
        }
        db->mReadOnly = false;
        EXPECT_FALSE(s->get_IsReadOnly());
        db->mReadOnly = true;
        EXPECT_TRUE(s->get_IsReadOnly());
        try {
            s->put_IsReadOnly(true);
            ADD_FAILURE() << "no throw";
        } catch (const xFeatureError& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
            EXPECT_EQ(e.get_Param(1).compare("Read-only access for particular indirect table"), 0);
        }
    }
}

// ---------------------------------------------------------------- joins

struct Join : ::testing::Test {
    smart_ptr<BaseTable> owner{new BaseTable(0)};
    smart_ptr<BaseTable> left{new BaseTable(10)};
    smart_ptr<BaseTable> right{new BaseTable(10)};
    smart_ptr<TableOrAlias> leftAlias{new TableOrAlias(smart_ptr<I_Table>(left.get()))};
    smart_ptr<TableOrAlias> rightAlias{new TableOrAlias(smart_ptr<I_Table>(right.get()))};
    smart_ptr<TableStorage_Join_Array> join{new TableStorage_Join_Array(smart_ptr<I_Table>(owner.get()))};

    void SetUp() override {
        join->AddTable(leftAlias);
        join->AddTable(rightAlias);
    }
    // Rows A, B, C = (1, 2), (3, 4), (5, 6).
    void ABC() {
        join->AppendPair(1, 2);
        join->AppendPair(3, 4);
        join->AppendPair(5, 6);
    }
};

TEST_F(Join, PairsAreRowsOfIds) {
    join->AppendPair(3, 7);
    join->AppendPair(3, 9);
    join->AppendPair(5, 7);
    EXPECT_EQ(join->get_RecordCount(), 3u);
    EXPECT_EQ(join->get_RecID(1, 1), 9u);
    EXPECT_EQ(join->get_RecID(2, 0), 5u);
    for (auto [row, column] : {std::pair{3u, 0u}, {0u, 2u}, {0xFFFFFFFFu, 0u}}) EXPECT_EQ(join->get_RecID(row, column), 0u);
    EXPECT_EQ(IdsOf(join->get_AllTableRecords(2)), (std::vector<REC_ID>{7, 9}));
    EXPECT_EQ(IdsOf(join->get_AllTableRecords(1)), (std::vector<REC_ID>{3, 5}));
    EXPECT_EQ(join->get_AllTableRecords(3), nullptr);
    EXPECT_EQ(join->IndexOfTable(rightAlias.get()), 2u);
    EXPECT_EQ(join->IndexOfTable(nullptr), 0u);
    EXPECT_EQ(join->get_TableCount(), 2u);
    EXPECT_EQ(join->QueryInterface(iid::I_TableStorage), nullptr);
    EXPECT_NE(join->QueryInterface(iid::I_TableStorage_Join), nullptr);
}

TEST_F(Join, RemoveRecordAnswersTheRowNowThere) {
    ABC();
    EXPECT_EQ(join->RemoveRecord(0), 0u);
    EXPECT_EQ(join->RemoveRecord(4), 0u);
    EXPECT_EQ(join->get_RecordCount(), 3u);
    EXPECT_EQ(join->RemoveRecord(3), 2u);
    ABC();  // A, B, A, B, C
    EXPECT_EQ(join->RemoveRecord(1), 1u);
    EXPECT_EQ(Items(join->get_Rows()), (std::vector<REC_ID>{3, 4, 1, 2, 3, 4, 5, 6}));
}

TEST_F(Join, ReorderAndNarrowRows) {
    ABC();
    join->put_ArraySet(ArrayOf({2, 2, 1}));
    EXPECT_EQ(Items(join->get_Rows()), (std::vector<REC_ID>{3, 4, 3, 4, 1, 2}));
    EXPECT_EQ(join->get_CurrentRow(), 1u);

    join->KeepRange(0, 0);
    ABC();
    join->GoToRecID(3);
    join->put_BitSet(BitsOf(3, {1, 3}));
    EXPECT_EQ(Items(join->get_Rows()), (std::vector<REC_ID>{1, 2, 5, 6}));
    EXPECT_EQ(join->get_CurrentRow(), 1u);

    join->KeepRows(smart_ptr<I_Set>(ArrayOf({2, 1, 2}).get()));
    EXPECT_EQ(Items(join->get_Rows()), (std::vector<REC_ID>{5, 6, 1, 2, 5, 6}));
    join->KeepRows(smart_ptr<I_Set>(ArrayOf({}).get()));
    EXPECT_EQ(join->get_Rows(), nullptr);
    EXPECT_EQ(join->get_RecordCount(), 0u);
    EXPECT_TRUE(join->get_Exists());
    EXPECT_TRUE(join->get_IsOpen());
}

TEST_F(Join, KeepRangeClampsAndTableRecordsFollowRows) {
    const RangeCase cases[] = {{2, 3, {3, 4, 5, 6}}, {2, 9, {3, 4, 5, 6}}, {3, 2, {}}, {4, 5, {}}};
    for (const RangeCase& c : cases) {
        join->KeepRange(0, 0);
        ABC();
        join->KeepRange(c.from, c.to);
        EXPECT_EQ(Items(join->get_Rows()), c.kept) << c.from << ".." << c.to;
    }
    join->KeepRange(0, 0);
    ABC();
    EXPECT_EQ(IdsOf(join->get_TableRecords(smart_ptr<I_Set>(ArrayOf({3, 1, 3}).get()), 2)),
              (std::vector<REC_ID>{6, 2, 6}));
    EXPECT_EQ(IdsOf(join->get_TableRecords(smart_ptr<I_Set>(BitsOf(3, {2, 3}).get()), 1)),
              (std::vector<REC_ID>{3, 5}));
    EXPECT_EQ(IdsOf(join->get_TableRecords(nullptr, 1)), (std::vector<REC_ID>{1, 3, 5}));
    EXPECT_EQ(IdsOf(join->get_Selection()), (std::vector<REC_ID>{1, 2, 3}));
}

TEST_F(Join, WiderRowsAndRefusals) {
    smart_ptr<TableStorage_Join_Array> wide(new TableStorage_Join_Array(smart_ptr<I_Table>(owner.get()), 3));
    const u32 row[3] = {1, 2, 3};
    wide->AppendRow(row);
    u32 read[3] = {};
    EXPECT_THROW(wide->ReadRow(read), xInternalError);  // no current row yet
    EXPECT_EQ(wide->FirstRecID(), 1u);
    wide->ReadRow(read);
    EXPECT_EQ(std::vector<u32>(read, read + 3), (std::vector<u32>{1, 2, 3}));
    const u32 other[3] = {7, 8, 9};
    wide->SetRow(1, other);
    EXPECT_EQ(wide->get_RecID(0, 2), 9u);
    EXPECT_THROW(wide->SetRow(2, other), xInternalError);
    EXPECT_THROW(wide->SetRow(0, other), xInternalError);
    // One id or a pair would shift every later row of a wide array.
    EXPECT_THROW(wide->MarkRecord(4), xFeatureError);
    EXPECT_THROW(wide->AppendPair(4, 5), xFeatureError);
    EXPECT_THROW(join->MarkRecord(4), xFeatureError);
    EXPECT_EQ(wide->get_RecordCount(), 1u);
    EXPECT_EQ(wide->MakeFile(6, 1, 0, false, false), nullptr);
    EXPECT_NE(wide->MakeFile(5, 1, 0, false, false), nullptr);
    try {
        wide->put_IsReadOnly(false);
        ADD_FAILURE() << "no throw";
    } catch (const xFeatureError& e) {
        EXPECT_EQ(e.get_Param(1).compare("Read-only access for particular join-array-table"), 0);
    }
}

TEST_F(Join, NavigationMovesTheCurrentRow) {
    ABC();
    EXPECT_EQ(join->NextRecID(), 0u);  // no current row yet
    EXPECT_EQ(join->FirstRecID(), 1u);
    EXPECT_EQ(join->NextRecID(), 2u);
    EXPECT_EQ(join->NextRecID(), 3u);
    EXPECT_EQ(join->NextRecID(), 0u);
    EXPECT_EQ(join->PrevRecID(), 2u);
    EXPECT_EQ(join->LastRecID(), 3u);
    EXPECT_EQ(join->GoToRecID(4), 0u);
    EXPECT_EQ(join->get_CurrentRow(), 3u);
    EXPECT_EQ(join->GoToRecID(0), 0u);
    EXPECT_EQ(join->get_CurrentRow(), 0u);
    join->Truncate(1);
    EXPECT_EQ(join->get_RecordCount(), 1u);
    EXPECT_FALSE(join->get_RecordExists(2));
    EXPECT_TRUE(join->get_RecordExists(1));
}

}  // namespace selection_storage
}  // namespace brik::test
