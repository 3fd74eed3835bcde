// A query result over another table: a chosen, ordered subset of the base table's rows (or of a
// join's rows) with columns that read the base fields or compute their own values. Reads go to the
// base records; adds, updates and deletes write through to the base table.
#pragma once

#include <vector>

#include "Sets/ArraySet.h"
#include "Sets/SortOrder.h"
#include "Structure/Tables/Table.h"
#include "TableStorage/TableStorage_Indirect.h"
#include "TableStorage/TableStorage_Join.h"

namespace brik {

struct I_ENode;

// Rows: in the plain case positions 1..N of an array of base record ids (get_RecID answers the
// base record id; put_RecID, DeleteRecord and UpdateRecord take a position); over a join the join's
// own row numbers, in the order of the sort permutation after a sort.
class Table_Indirect : public Table {
  public:
    // base: a kernel table (a stored table, another indirect table or a join table). Storage kind
    // 5 for a join (the join's storage is shared), 4 otherwise. The base counts this table as a
    // dependent until it goes or is detached.
    Table_Indirect(smart_ptr<I_TableEx> base, u32 id, u32 storageKind);
    ~Table_Indirect() override;

    // ---- the table's face (overrides)
    const String& get_Name() const override;
    bool get_IsTemporary() const override;
    // Made in the base table, then shown here as an indirect column.
    smart_ptr<I_Field> CreateField(const String& name, u32 type, u16 flags,
                                   smart_ptr<I_PropertyContainer> properties) override;
    bool FirstRecord() override;
    bool NextRecord() override;
    void SetBlank(u32 access) override;
    // The new base record id; 0 over a join (nothing is added).
    REC_ID AddRecord() override;
    void LoadRecordValues(const ArrayOfFields* fields) override;
    void CheckRecordExists(REC_ID r) const override;
    u32 get_PhysicalRecordCountEx() const override;

    // ---- the table's operations, in the indirect forms
    u32 get_PhysicalRecordCount() const;
    // Position n (from 1); false and no current row for 0 or past the end.
    bool put_RecID(REC_ID n);
    bool LastRecord();
    bool PrevRecord();
    // The extra argument is ignored.
    bool FirstRecordEx(const ArrayOfFields*) { return FirstRecord(); }
    bool LastRecordEx(const ArrayOfFields*) { return LastRecord(); }
    bool NextRecordEx(const ArrayOfFields*) { return NextRecord(); }
    bool PrevRecordEx(const ArrayOfFields*) { return PrevRecord(); }
    bool GoToRecordEx(REC_ID n, const ArrayOfFields*) { return put_RecID(n); }
    void DropField(smart_ptr<I_Field> field);
    smart_ptr<I_Field> ConvertField(smart_ptr<I_Field> field) { return field; }
    // Columns share their base fields' storage: a conversion here would rewrite the base's files.
    smart_ptr<I_Field> ConvertField(smart_ptr<I_Field> field, u32, u16, smart_ptr<I_PropertyContainer>) override {
        return field;
    }
    // Positions (0: the current row). Over a join DeleteRecord takes only 0 (the current join row).
    void DeleteRecord(REC_ID n);
    void UpdateRecord(REC_ID n);
    // A set of positions, or null for every row.
    void DeleteAllRecords(const I_Set* positions);
    void UpdateAllRecords(const I_Set* positions);
    // xFeatureError 0xA000 "Truncate for indirect table".
    void Truncate();
    // Null set: the selection; null or empty order: every column ascending.
    smart_ptr<I_RowSet> Sort(smart_ptr<I_Set> set, SortOrder* order);
    void OnDatabaseDestroy();
    void put_Label(const String& label) { mLabel = label; }
    const String& get_Label() const { return mLabel; }
    bool get_IsIndirect() const { return true; }
    bool get_IsStoredTable() const { return false; }
    // The selection as a set of base record ids (plain case; null over a join).
    smart_ptr<I_Set> SelectAllRecords() const;

    // ---- record locks: the base's, for base record ids (no set: the selection; none over a join)
    std::unique_ptr<LockConflict> LockRecord(REC_ID r, u8 kind, u16 client);
    std::unique_ptr<LockConflict> LockRecords(const I_Set* set, u8 kind, u16 client, bool withFormulaRecords);
    bool UnlockRecord(REC_ID r, u16 client);
    bool UnlockRecords(const I_Set* set, u16 client, bool withFormulaRecords);
    smart_ptr<I_Set> get_LockedRecords(const I_Set* set, u8 kind, u16 client);
    u8 get_RecordLockState(REC_ID r);
    bool get_IsRecordFreeOfReadLock(REC_ID r);
    // 0 (false) without a base.
    bool get_HasRecordLocks();

    // ---- what the SQL layer sets and reads
    I_TableEx* get_Base() const { return mBase.get(); }
    bool get_IsJoin() const { return mJoin; }
    // The ORDER BY: items name columns by 1-based index.
    void put_Order(smart_ptr<SortOrder> order) { mOrder = std::move(order); }
    SortOrder* get_Order() const { return mOrder.get(); }
    void put_Distinct(bool distinct) { mDistinct = distinct; }
    bool get_Distinct() const { return mDistinct; }
    void put_Sorted(bool sorted) { mSorted = sorted; }
    bool get_Sorted() const { return mSorted; }
    // Plain case: the base record ids in row order (null over a join or before a selection).
    smart_ptr<ArraySet> get_BaseArray() const;
    // Plain case: the base record id at a position (0 outside).
    REC_ID BaseRecIDAt(u32 position) const;
    // The base field a column reads (null for an expression column).
    I_Field* BaseFieldOf(I_Field* column) const;

    // ---- the free operations' bodies (see the functions below)
    smart_ptr<I_Field> AddColumnOver(I_Field* baseField, const String& name);
    smart_ptr<I_Field> AddComputedColumn(smart_ptr<I_ENode> expression, const String& name);
    void RemoveLastColumns(u32 count);
    void PutCondition(smart_ptr<I_ENode> condition) { mCondition = std::move(condition); }
    void Select(bool none, smart_ptr<I_Set> input);
    void KeepRows(u32 count, u32 offset);
    void Detach();
    REC_ID JoinRecIDAt(u32 table, i32 step) const;
    String JoinTableName(u32 table) const;
    void BuildDistinctOrder(smart_ptr<SortOrder>& order, bool& sorted) const;
    void TakeOutCurrentRow(u16 lockOwner);

  private:
    struct Column {
        I_Field* field;      // this table's column (the row buffer holds it)
        I_Field* baseField;  // null for an expression column
        bool calculated;
        bool recIDColumn;
    };

    Table* BaseTable() const;
    // The table whose records the base record ids name: the base, or below a chain of indirect
    // tables the stored table at its end.
    Table* RecordOwner() const;
    I_Field* RecordOwnerFieldOf(I_Field* column) const;
    TableStorage_ArraySet* Array() const { return mArray.get(); }
    void CheckWritable() const;
    [[noreturn]] void ThrowNoRow() const;
    // The row at position n becomes current (plain case); false past the rows.
    bool ShowPosition(u32 n);
    // Join case: the join row becomes current.
    bool ShowJoinRow(u32 row);
    u32 CurrentJoinRow() const;
    void RecomputeCalculatedColumns();
    // The expression columns among fields (all when null) for the current row.
    void ComputeExpressionColumns(const ArrayOfFields* fields);
    void ClearDirtyFlags();
    const Column* ColumnOf(I_Field* field) const;
    smart_ptr<I_Set> PositionsToBaseIDs(const I_Set& positions) const;

    smart_ptr<I_TableEx> mBase;
    smart_ptr<SortOrder> mOrder;
    bool mDistinct = false;
    bool mSorted = false;
    bool mJoin = false;
    bool mBaseCounted = false;
    smart_ptr<TableStorage_ArraySet> mArray;
    smart_ptr<I_TableStorage_Join> mJoinStorage;
    smart_ptr<I_ENode> mCondition;
    String mLabel;
    smart_ptr<ArraySet> mPermutation;
    u32 mSortPosition = 0;
    std::vector<Column> mColumns;
};

// A new indirect table over base with the next temporary table id of the base's database.
smart_ptr<Table_Indirect> MakeIndirectTable(smart_ptr<I_TableEx> base);

// Column building; results the new column (null when no base field is given).
smart_ptr<I_Field> AddIndirectColumn(Table_Indirect* table, I_Field* baseField, const String& name);
void AddAllBaseColumns(Table_Indirect* table);
// Join case: every base field over the given field's storage (of that join table when index is not 0).
void AddBaseFieldColumns(Table_Indirect* table, I_Field* field, const String& name, u32 joinTableIndex);
smart_ptr<I_Field> AddExpressionColumn(Table_Indirect* table, smart_ptr<I_ENode> expression, const String& name);
void DropLastColumns(Table_Indirect* table, u32 count);

// Selection: the condition's matching base records (through the plan layer), within input when given.
void SetSearchCondition(Table_Indirect* table, smart_ptr<I_ENode> condition, smart_ptr<I_Set> input);
void SelectRecords(Table_Indirect* table, bool none, smart_ptr<I_Set> input);
// LIMIT count OFFSET offset, then the first row becomes current.
void Limit(Table_Indirect* table, u32 count, u32 offset);
// A temporary base is dropped from its database and forgotten.
void DetachBase(Table_Indirect* table);

// Join rows: the alias (or name) of joined table i and its record ids in the current, next and
// previous rows (0 past the ends; plain case: get_Name, get_RecID, 0, 0).
String GetJoinTableName(Table_Indirect* table, u32 joinTableIndex);
REC_ID GetJoinRecID(Table_Indirect* table, u32 joinTableIndex);
REC_ID GetNextJoinRecID(Table_Indirect* table, u32 joinTableIndex);
REC_ID GetPrevJoinRecID(Table_Indirect* table, u32 joinTableIndex);

// The order a DISTINCT sort needs: the ORDER BY columns, then the indexed columns, then the rest;
// sorted tells whether that order is the ORDER BY (false without one or when it names no column).
void BuildDistinctSortOrder(Table_Indirect* table, smart_ptr<SortOrder>& order, bool& sorted);
// The current row leaves the selection; the base record stays (its lock by lockOwner is released).
void RemoveCurrentRow(Table_Indirect* table, u16 lockOwner);

}  // namespace brik
