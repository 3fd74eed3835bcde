// The result table of a join: each row is a tuple of record ids, one per joined table, kept by a
// join table storage. It never changes its structure or adds rows of its own; updates and record
// locks go on to the joined tables' records of the row.
#pragma once

#include "Structure/Tables/Table.h"
#include "TableStorage/TableStorage_Join.h"

namespace brik {

class Table_Join : public Table {
  public:
    // Kind result table (3); storage kind 5 or 6. The join storage comes with put_TableStorage.
    Table_Join(I_Database* database, String name, u32 id, u32 storageType, u32 storageKind);
    ~Table_Join() override;

    // ---- structure: fixed after construction
    smart_ptr<I_Field> CreateField(const String& name, u32 type, u16 flags,
                                   smart_ptr<I_PropertyContainer> properties) override;
    void DropField(smart_ptr<I_Field> field) override;
    // Answers the field unchanged.
    smart_ptr<I_Field> ConvertField(smart_ptr<I_Field> field, u32 type, u16 flags,
                                    smart_ptr<I_PropertyContainer> options) override;
    void SetBlank(u32 access) override;

    // ---- records: the join's rows are the join's alone
    REC_ID AddRecord() override;
    void DeleteRecord(REC_ID r) override;
    // The row's (0: the current row's) records, each written by its own table; a joined table
    // without a record in the row is skipped.
    void UpdateRecord(REC_ID row) override;
    void DeleteAllRecords(const I_Set* set) override;
    void Truncate() override;
    // Every row of the join sorted; the given set is not consulted.
    smart_ptr<I_RowSet> Sort(smart_ptr<I_Set> records, SortOrder* order) override;
    smart_ptr<I_RowSet> SortRecords(smart_ptr<I_Set> records, SortOrder* order, bool option) override;
    bool get_IsBaseTable() const override { return false; }
    void put_TableStorage(smart_ptr<I_TableStorage> storage) override;
    I_TableStorage_Join* get_JoinStorage() const { return mJoinStorage.get(); }

    // ---- record locks: rows stand for their joined records
    smart_ptr<I_Set> get_LockedRecords(const I_Set* set, u8 kind, u16 client) override;
    u8 get_RecordLockState(REC_ID row) override;
    bool get_IsRecordFreeOfReadLock(REC_ID row) override;
    std::unique_ptr<LockConflict> LockRecord(REC_ID row, u8 kind, u16 client) override;
    std::unique_ptr<LockConflict> LockRecords(const I_Set* rows, u8 kind, u16 client,
                                              bool withFormulaRecords) override;
    bool UnlockRecord(REC_ID row, u16 client) override;
    bool UnlockRecords(const I_Set* rows, u16 client, bool withFormulaRecords) override;
    void CheckRecordExists(REC_ID row) const override;

  private:
    // The record ids of the row in join order; false when the row does not exist.
    bool RowIds(REC_ID row, std::vector<REC_ID>& ids) const;
    // The kernel table joined at (0-based) column; null when it is not one.
    Table* JoinedTable(u32 column) const;
    u32 Width() const;

    smart_ptr<I_TableStorage_Join> mJoinStorage;
};

}  // namespace brik
