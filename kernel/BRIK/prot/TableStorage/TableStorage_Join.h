// The storage of a joined table: rows of record ids, one id of each joined table per row, kept
// row after row in one flat array. Nothing is on disk.
#pragma once

#include <vector>

#include "FileLocks/FileLocks.h"
#include "Sets/ArraySet.h"
#include "Sets/BitSet.h"
#include "Sets/RowSet.h"
#include "Interfaces/I_TableStorage_Join.h"

namespace brik {

class TableStorage_Join : public I_TableStorage_Join, public noncopyable {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(TableStorage_Join)
    BRIK_INTERFACE(I_TableStorage_Join, iid::I_TableStorage_Join)
    BRIK_INTERFACE_TABLE_END()

  public:
    // Takes a reference on the owner, the joined table.
    TableStorage_Join(smart_ptr<I_Table> owner, u32 width);
    ~TableStorage_Join() override;

    u32 get_PhysicalRecordCount() const override { return get_RecordCount(); }
    bool get_IsSystem() const override { return false; }
    u32 get_TableKind() const override { return kTblResultTable; }
    u32 get_StorageType() const override { return 0; }
    I_Table* get_Table() const override { return mOwner.get(); }
    bool Diagnose(I_OStream*) override { return true; }
    void KeepRange(u32, u32) override {}
    void FillAll(u32) override {}
    void put_RecordCount(u32) override {}

    u32 get_TableCount() const override { return mWidth; }
    u32 get_IsInnerOnly() const override { return mInnerOnly; }
    void put_IsInnerOnly(u32 innerOnly) override { mInnerOnly = innerOnly; }
    u32 IndexOfTable(TableOrAlias* table) const override;

    virtual void KeepRows(smart_ptr<I_Set> rows) { (void)rows; }
    virtual smart_ptr<I_RowSet> get_TableRecords(smart_ptr<I_Set> rows, u32 table) {
        (void)rows;
        (void)table;
        return nullptr;
    }
    virtual smart_ptr<BitSet> get_AllTableRecords(u32 table) {
        (void)table;
        return nullptr;
    }

    void AddTable(smart_ptr<TableOrAlias> table);
    // Borrowed; 1-based, null outside the list.
    TableOrAlias* get_JoinedTable(u32 index) const;

  protected:
    smart_ptr<I_Table> mOwner;
    u32 mWidth;
    std::vector<smart_ptr<TableOrAlias>> mTables;
    smart_ptr<I_Unknown> mExtra;
    u32 mInnerOnly = 0;
};

class TableStorage_Join_Array : public TableStorage_Join {
  public:
    // Two tables.
    explicit TableStorage_Join_Array(smart_ptr<I_Table> owner);
    // For a further join pair: the owner and width of the previous storage, width + 1.
    TableStorage_Join_Array(smart_ptr<I_Table> owner, u32 width);

    // An in-memory storage exists with its table, with or without rows.
    bool get_Exists() const override;
    bool get_IsOpen() const override { return get_Exists(); }
    bool get_IsReadOnly() const override { return false; }
    void put_IsReadOnly(bool readOnly) override;
    u64 get_Size() const override;
    void Create() override {}
    void Open() override {}
    void Close() override {}
    void Flush() override {}
    void ThrowOut() override {}

    u32 get_RecordCount() const override { return mRows ? mRows->get_Count() / mWidth : 0; }
    void Truncate(u32 n) override;
    smart_ptr<Lock_File> get_LockFile(bool) override { return nullptr; }
    smart_ptr<I_File> MakeFile(u16 kind, u16 id, u32 storageType, bool forIndexWrite, bool temporary) override;
    void DeleteData() override {}
    // A single id would shift every later row: refused.
    void MarkRecord(REC_ID id) override;
    REC_ID RemoveRecord(REC_ID row) override;
    REC_ID FirstRecID() override;
    REC_ID LastRecID() override;
    REC_ID NextRecID() override;
    REC_ID PrevRecID() override;
    REC_ID GoToRecID(REC_ID row) override;
    bool get_RecordExists(REC_ID row) const override { return row >= 1 && get_RecordCount() >= row; }
    REC_ID NewRecID() override { return 0; }
    REC_ID NewRecID2() override { return 0; }
    void KeepRange(u32 from, u32 to) override;
    smart_ptr<I_RowSet> get_Selection() const override;
    void put_Selection(smart_ptr<I_Set> rows) override;
    void put_BitSet(smart_ptr<BitSet> rows) override;
    void put_ArraySet(smart_ptr<ArraySet> rows) override;

    void AppendPair(REC_ID a, REC_ID b) override;
    void ReadRow(u32* ids) override;
    void AppendRow(const u32* ids) override;
    void SetRow(u32 row, const u32* ids) override;
    REC_ID get_RecID(u32 row, u32 column) const override;

    void KeepRows(smart_ptr<I_Set> rows) override;
    smart_ptr<I_RowSet> get_TableRecords(smart_ptr<I_Set> rows, u32 table) override;
    smart_ptr<BitSet> get_AllTableRecords(u32 table) override;

    u32 get_CurrentRow() const { return mCurrent; }
    ArraySet* get_Rows() const { return mRows.get(); }

  private:
    // The id of table t (1-based) in row r (1-based); the caller keeps both in range.
    REC_ID IdAt(u32 row, u32 table) const { return mRows->begin()[u64(mWidth) * (row - 1) + table - 1]; }
    // The empty selection of the t-th joined table's records, or null.
    smart_ptr<BitSet> SelectNoneOf(u32 table) const;
    // After the array changed: the current row 1 when rows remain, else unchanged.
    void AfterNewRows();

    smart_ptr<ArraySet> mRows;
    u32 mCurrent = 0;
};

}  // namespace brik
