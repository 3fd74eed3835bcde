// Read-only tables in memory whose rows are handed over whole when they are made: rows of ready
// values (TableOnValues) or of expression trees evaluated as a row is read (TableOnENodes). Query
// results without a table (VALUES lists, SELECT without FROM, property listings) travel in them.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "Base/smart_ptr.h"
#include "Interfaces/SharedEnums.h"
#include "Sets/BitSet.h"
#include "Services/Localizable/Localizable_Imp.h"
#include "Services/Statistics/Statistics.h"
#include "Strings/String.h"
#include "Interfaces/I_TableEx.h"
#include "Values/I_Value.h"

namespace brik {

struct I_ENode;
struct I_KeyValue;
struct I_PropertyContainer;
class RecordLocks;
struct I_TableStorage;

// The record that could not be locked (0: an empty set was given). The table is borrowed.
struct ValuesLockConflict {
    I_Table* table;
    REC_ID recID;
};

class TableOnValues_imp : public I_TableEx, public Localizable_Imp, public noncopyable {
    BRIK_INTERFACE_TABLE_BEGIN(TableOnValues_imp)
    BRIK_INTERFACE(I_Table, ::brik::iid::I_Table)
    BRIK_INTERFACE(I_TableEx, ::brik::iid::I_TableEx)
    BRIK_INTERFACE(I_Localizable, ::brik::iid::I_Localizable)
    BRIK_INTERFACE_TABLE_END()

  public:
    u32 AddRef() const override { return mRefCount.fetch_add(1) + 1; }
    // The last release deletes the table under the engine lock.
    u32 Release() const override;
    u32 get_RefsCount() const override { return mRefCount.load(); }

    // ---- I_Table
    smart_ptr<I_Field> CreateField(const String&, u32, u16, smart_ptr<I_PropertyContainer>) override {
        return nullptr;
    }
    // 1-based; null when absent.
    smart_ptr<I_Field> get_Field(u16 index) const override;
    u16 get_FieldCount() const override;
    const String& get_Name() const override { return mName; }
    u32 get_ID() const override { return 0; }
    I_Database* get_Database() const override { return mDatabase; }
    I_TableStorage* get_TableStorage() const override { return nullptr; }
    bool get_IndexChanges() const override { return true; }
    bool get_MadeWhileDatabaseClosed() const override { return false; }
    u32 get_CompoundIndexCount() const override { return 0; }
    I_Storage* get_CompoundIndex(u32) const override { return nullptr; }
    void CloseCompoundIndexes() override {}
    u32 get_KeyValueCount() const override { return 0; }
    I_Storage* get_KeyValue(u32) const override { return nullptr; }
    bool FirstRecord() override;
    bool NextRecord() override;
    void put_ForceRead(bool) override {}
    // Writes succeed without effect; AddRecord answers 0 so that a caller can tell.
    void SetBlank(u32) override {}
    REC_ID AddRecord() override { return 0; }
    bool get_IsTemporary() const override { return true; }
    void CheckNamesForCaseChange(bool) const override {}
    void ApplyIdentsCaseSensitive(bool) override {}
    smart_ptr<BitSet> SelectNoneRecords() const override { return nullptr; }
    u32 get_TableKind() const override { return kTblResultTable; }

    // ---- I_TableEx
    I_Record* get_RecordPtr() const override { return mRecord.get(); }
    u16 get_SystemFieldCount() const override { return 0; }
    u16 GetNextFieldID() override { return mNextFieldID++; }
    bool get_IsCreatedOnLoad() const override { return false; }
    bool get_ForceReadFlag() const override { return false; }
    I_Field* FindFieldByName(const String& name) const override;
    I_Field* FindFieldByIndex(u16 position) const override;
    I_Field* FindFieldByID(u16) const override { return nullptr; }
    void CheckFieldNameUnique(const String&) const override {}
    // ERR_TABLE_RECORD_NOT_FOUND unless get_RecordExists.
    void CheckRecordExists(REC_ID r) const override;
    bool get_RecordExistsEx(REC_ID r) const override { return r <= mRowCount; }
    u32 get_PhysicalRecordCountEx() const override { return mRowCount; }
    // Loads the current row (the rows live here, not in field storages).
    void LoadRecordValues(const ArrayOfFields*) override;
    void AdoptFieldEncryption(I_Field*) override {}
    void ForgetClient(u64) override {}
    REC_ID get_LastInsertedRecID() override;

    // ---- the rest of a table's face
    void put_Name(const String& name) { mName = name; }
    smart_ptr<I_Field> get_Field(const String& name) const;
    smart_ptr<I_Field> GetFieldByID(u16) const { return nullptr; }
    bool get_IsSystem() const { return false; }
    // True for any id up to the row count, 0 included.
    bool get_RecordExists(REC_ID r) const { return get_RecordExistsEx(r); }
    u64 get_Size() const { return 0; }
    u32 get_RecordCount() const { return mRowCount; }
    u32 get_PhysicalRecordCount() const { return mRowCount; }
    bool get_EOF() const;
    bool get_BOF() const;
    REC_ID get_RecID() const { return static_cast<REC_ID>(mCurrentRow); }
    // 1 to the row count: that row becomes current and is loaded; else false and nothing changes.
    bool put_RecID(REC_ID r);
    u64 get_OID() const { return 0; }
    bool put_OID(u64) { return true; }
    bool get_ForceRead() const { return false; }
    u32 get_MaxRecordCount() const { return 0xFFFFFFFF; }
    void put_MaxRecordCount(u32) {}
    void put_IndexChanges(bool) {}
    u16 get_LinkCount() const { return 0; }
    smart_ptr<I_Field> ConvertField(smart_ptr<I_Field> field, u32, u32) { return field; }
    void DropField(smart_ptr<I_Field>) {}
    bool LastRecord();
    bool PrevRecord();
    void DeleteRecord(REC_ID) {}
    void UpdateRecord(REC_ID) {}
    void DeleteAllRecords(const BitSet*) {}
    void UpdateAllRecords(const BitSet*) {}
    void Flush() {}
    u32 get_RecordBufferSize() const { return 0; }
    void put_RecordBufferSize(u32) {}
    bool Diagnose() const { return true; }
    // xFeatureError 0xA000 "Truncate for table-on-values".
    void Truncate();
    // xFeatureError 0xA000 "KeyValue_ForTable for table_on_values".
    smart_ptr<I_KeyValue> CreateKeyValue(const String& name, u32 flags);
    void DropKeyValue(smart_ptr<I_KeyValue> keyValue);
    const Table_Statistics& get_Statistics() const { return mStatistics; }
    // The table stays usable without its database.
    void OnDatabaseDestroy();

    // ---- record locks of the rows, kept in a lock file in memory made on the first lock; the
    // queries answer "no lock" until then. Client ids of 15 bits.
    std::unique_ptr<ValuesLockConflict> LockRecord(REC_ID r, u8 kind, u16 client);
    // Null set: every row.
    std::unique_ptr<ValuesLockConflict> LockRecords(const I_Set* set, u8 kind, u16 client);
    bool UnlockRecord(REC_ID r, u16 client);
    bool UnlockRecords(const I_Set* set, u16 client);
    smart_ptr<I_Set> get_LockedRecords(const I_Set* set, u8 kind, u16 client);
    u8 get_RecordLockState(REC_ID r);
    bool get_HasRecordLocks();
    // Every row (null without rows).
    smart_ptr<I_Set> SelectAllRecords() const;

    // ---- Localizable_Imp
    bool get_NeedSwap() const override;

  protected:
    // The database is not counted; names: one per column or none (missing ones follow the
    // "No_name" rule).
    TableOnValues_imp(I_Database* database, String name, std::vector<String> columnNames);
    ~TableOnValues_imp() override;

    // The creator, once the rows are stored: the row count, the current row and the columns.
    void FinishRows(u32 rowCount);
    virtual void MakeColumns() = 0;
    virtual void LoadCurrentRow() = 0;
    // Column i (1-based) by the factory on this table with flags 33; its name by the naming rule.
    smart_ptr<I_FieldEx> MakeColumn(u32 column, u32 type, smart_ptr<I_PropertyContainer> properties);
    String ColumnName(u32 column) const;
    i32 CurrentRow() const { return mCurrentRow; }
    void MoveTo(i32 row);

  private:
    // The fields keep a raw pointer to the buffer: cut them loose before it goes.
    void CutFieldsLoose();
    RecordLocks& Locks();
    bool LocksMade() const;
    std::unique_ptr<ValuesLockConflict> Conflict(REC_ID r);

    mutable std::atomic<u32> mRefCount{0};
    I_Database* mDatabase;
    String mName;
    std::vector<String> mColumnNames;
    smart_ptr<I_Record> mRecord;
    i32 mCurrentRow = 0;
    u32 mRowCount = 0;
    u16 mNextFieldID = 1;
    Table_Statistics mStatistics;
    smart_ptr<I_TableStorage> mLockStorage;
    std::unique_ptr<RecordLocks> mLocks;
};

// Rows of ready values, one value per column. A column's type follows the first row's value; a
// first-row value of no column type (Empty, UserDefined) gets no column and its position is skipped
// in every row.
class TableOnValues : public TableOnValues_imp {
  public:
    using Row = std::vector<smart_ptr<I_Value>>;
    // Rows of unequal length: the missing values read as null.
    TableOnValues(I_Database* database, String name, std::vector<String> columnNames, std::vector<Row> rows);
    ~TableOnValues() override;

  protected:
    void MakeColumns() override;
    void LoadCurrentRow() override;

  private:
    std::vector<Row> mRows;
    // Per field (in field order): the value position it was made from.
    std::vector<u32> mValuePositions;
};

// Rows of expression trees, evaluated into the fields when a row becomes current.
class TableOnENodes : public TableOnValues_imp {
  public:
    using Row = std::vector<smart_ptr<I_ENode>>;
    // An enumerated first-row node whose type allows neither 255 nor 65535 identifiers:
    // xFeatureError 0xA000 "Not enum8 or enum16" and no table.
    TableOnENodes(I_Database* database, String name, std::vector<String> columnNames, std::vector<Row> rows);
    ~TableOnENodes() override;

  protected:
    void MakeColumns() override;
    void LoadCurrentRow() override;

  private:
    std::vector<Row> mRows;
    std::vector<u32> mNodePositions;
};

// Makes the table with one reference for the caller.
smart_ptr<TableOnValues> MakeTableOnValues(I_Database* database, const String& name,
                                           std::vector<String> columnNames, std::vector<TableOnValues::Row> rows);
smart_ptr<TableOnENodes> MakeTableOnENodes(I_Database* database, const String& name,
                                           std::vector<String> columnNames, std::vector<TableOnENodes::Row> rows);

}  // namespace brik
