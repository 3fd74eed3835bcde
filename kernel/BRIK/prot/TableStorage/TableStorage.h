// The storages of stored tables: which record ids exist, new ids, navigation, the files of the
// table and of its fields, and the lifecycle of all of them.
#pragma once

#include <functional>

#include "FileLocks/FileLocks.h"
#include "FileOfBits/FileOfBits.h"
#include "Interfaces/I_TableStorage.h"

namespace brik {

struct I_DatabaseStorage;
struct I_Field;
struct I_FldStorage;

class TableStorage_Imp : public I_TableStorage {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(TableStorage_Imp)
    BRIK_INTERFACE(I_TableStorage, iid::I_TableStorage)
    BRIK_INTERFACE(I_Storage, iid::I_Storage)
    BRIK_INTERFACE_TABLE_END()

  public:
    // table is not owned; storage type 0 takes the database storage's.
    TableStorage_Imp(I_Table* table, u32 tableKind, u32 storageType);
    ~TableStorage_Imp() override = default;
    TableStorage_Imp(const TableStorage_Imp&) = delete;
    TableStorage_Imp& operator=(const TableStorage_Imp&) = delete;

    void put_IsReadOnly(bool readOnly) override;
    void Create() override;
    void Open() override;
    void Close() override;
    void Flush() override;
    void ThrowOut() override;

    bool get_IsSystem() const override { return mTableKind == kTblSystem; }
    u32 get_TableKind() const override { return mTableKind; }
    u32 get_StorageType() const override { return mStorageType; }
    I_Table* get_Table() const override { return mTable; }
    smart_ptr<I_File> MakeFile(u16 kind, u16 id, u32 storageType, bool forIndexWrite, bool temporary) override;
    void DeleteData() override;

    virtual void CreateOwn() = 0;
    virtual void OpenOwn() = 0;
    virtual void CloseOwn() = 0;
    virtual void FlushOwn() = 0;
    virtual void ThrowOutOwn() = 0;

    // The volume slot of a storage file kind, or -1 for none: the rule of MakeFile.
    static int VolumeSlotOf(u16 kind, bool systemTable, bool temporaryPlace);

  protected:
    // The database's storage of volumes, or null.
    I_DatabaseStorage* DatabaseStorage() const;
    // f(storage) for the storage of every field of the table, fields 1 to the count.
    template <class F>
    void ForEachFieldStorage(F&& f) const;
    void ForEachField(const std::function<void(I_Field*)>& f) const;

    I_Table* mTable;
    u32 mTableKind;
    u32 mStorageType;
};

// An ordinary table: a record file of a 16-byte header {u32 record count, u32 physical record
// count, u64 reserved} and a bitmap of existing records.
class TableStorage_Separate : public TableStorage_Imp {
  public:
    TableStorage_Separate(I_Table* table, u32 tableKind, u32 storageType);
    ~TableStorage_Separate() override;

    bool get_Exists() const override;
    bool get_IsOpen() const override;
    bool get_IsReadOnly() const override;
    u64 get_Size() const override;

    u32 get_RecordCount() const override;
    void Truncate(u32 n) override;
    u32 get_PhysicalRecordCount() const override;
    smart_ptr<Lock_File> get_LockFile(bool create) override;
    void MarkRecord(REC_ID r) override;
    REC_ID RemoveRecord(REC_ID r) override;
    REC_ID FirstRecID() override;
    REC_ID LastRecID() override;
    REC_ID NextRecID() override;
    REC_ID PrevRecID() override;
    REC_ID GoToRecID(REC_ID r) override;
    bool Diagnose(I_OStream* stream) override;
    bool get_RecordExists(REC_ID r) const override;
    REC_ID NewRecID() override;
    REC_ID NewRecID2() override { return NewRecID(); }
    void KeepRange(u32, u32) override {}
    smart_ptr<I_RowSet> get_Selection() const override;
    void put_Selection(smart_ptr<I_Set>) override {}
    void put_BitSet(smart_ptr<BitSet>) override {}
    void put_ArraySet(smart_ptr<ArraySet>) override {}
    void FillAll(u32 n) override;
    void put_RecordCount(u32 n) override;

    void CreateOwn() override;
    void OpenOwn() override;
    void CloseOwn() override;
    void FlushOwn() override;
    void ThrowOutOwn() override;

    // Makes the record-file object when missing (not the file on disk).
    void MakeRecordFileObject() const;
    FileOfBits* get_RecordFile() const { return mRecordFile.get(); }

  private:
    class Header;
    friend class Header;

    // With the header held for writing.
    void TruncateTail(REC_ID r);
    // Record changes need the record file open: xOSFileError 0x59505 otherwise.
    void RequireRecordFile() const;

    mutable smart_ptr<FileOfBits> mRecordFile;
    smart_ptr<Lock_File> mLockFile;
    // Header accessor: nesting, outermost mode and the decoded fields.
    mutable u32 mNesting = 0;
    mutable bool mWriteMode = false;
    mutable u32 mCount = 0;
    mutable u32 mPhysical = 0;
    mutable u64 mReserved = 0;
    // The decoded fields match the file (set by a decode of an open file, dropped by the lifecycle).
    mutable bool mHeaderKnown = false;
    bool mAppend = false;
};

// A storage kind whose record operations are inert and whose own lifecycle goes to one inner storage.
class TableStorage_Solid : public TableStorage_Imp {
  public:
    explicit TableStorage_Solid(I_Table* table) : TableStorage_Imp(table, 0, 0) {}
    ~TableStorage_Solid() override;

    void put_InnerStorage(smart_ptr<I_Storage> inner) { mInner = std::move(inner); }
    I_Storage* get_InnerStorage() const { return mInner.get(); }

    bool get_Exists() const override;
    bool get_IsOpen() const override;
    bool get_IsReadOnly() const override;
    u64 get_Size() const override { return 0; }

    u32 get_RecordCount() const override { return 0; }
    void Truncate(u32) override {}
    u32 get_PhysicalRecordCount() const override { return 0; }
    smart_ptr<Lock_File> get_LockFile(bool) override { return nullptr; }
    void MarkRecord(REC_ID) override {}
    REC_ID RemoveRecord(REC_ID) override { return 0; }
    REC_ID FirstRecID() override { return 0; }
    REC_ID LastRecID() override { return 0; }
    REC_ID NextRecID() override { return 0; }
    REC_ID PrevRecID() override { return 0; }
    REC_ID GoToRecID(REC_ID) override { return 0; }
    bool Diagnose(I_OStream*) override { return true; }
    bool get_RecordExists(REC_ID) const override { return false; }
    REC_ID NewRecID() override { return 1; }
    REC_ID NewRecID2() override { return 1; }
    void KeepRange(u32, u32) override {}
    smart_ptr<I_RowSet> get_Selection() const override { return nullptr; }
    void put_Selection(smart_ptr<I_Set>) override {}
    void put_BitSet(smart_ptr<BitSet>) override {}
    void put_ArraySet(smart_ptr<ArraySet>) override {}
    void FillAll(u32) override {}
    void put_RecordCount(u32) override {}

    // Without an inner storage there is nothing of its own to create, open or close.
    void CreateOwn() override;
    void OpenOwn() override;
    void CloseOwn() override;
    void FlushOwn() override;
    void ThrowOutOwn() override;

  private:
    smart_ptr<I_Storage> mInner;
    smart_ptr<I_Unknown> mExtra;
};

// storageKind 1 Separate, 2 Solid, 3 BitSet, 4 ArraySet (TableStorage_Indirect.h); any other kind
// gives null. Count 0.
I_TableStorage* CreateTableStorage(I_Table* table, u32 tableKind, u32 storageType, u32 storageKind);

}  // namespace brik
