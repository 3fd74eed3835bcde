// The storages of selection tables: the records of another table, kept as a bit set or as an
// ordered array of that table's record ids. Nothing is on disk.
#pragma once

#include "FileLocks/FileLocks.h"
#include "Sets/ArraySet.h"
#include "Sets/BitSet.h"
#include "Sets/RowSet.h"
#include "Interfaces/I_TableStorage.h"

namespace brik {

class TableStorage_Indirect : public I_TableStorage, public noncopyable {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(TableStorage_Indirect)
    BRIK_INTERFACE(I_TableStorage, iid::I_TableStorage)
    BRIK_INTERFACE(I_Storage, iid::I_Storage)
    BRIK_INTERFACE_TABLE_END()

  public:
    // table is not owned: the table owns its storage.
    explicit TableStorage_Indirect(I_Table* table) : mTable(table) {}

    bool get_Exists() const override;
    bool get_IsOpen() const override { return get_Exists(); }
    bool get_IsReadOnly() const override;
    void put_IsReadOnly(bool readOnly) override;
    void Create() override {}
    void Open() override {}
    void Close() override {}
    void Flush() override {}
    void ThrowOut() override {}

    u32 get_PhysicalRecordCount() const override { return get_RecordCount(); }
    bool get_IsSystem() const override { return false; }
    u32 get_TableKind() const override { return kTblResultTable; }
    u32 get_StorageType() const override { return 0; }
    I_Table* get_Table() const override { return mTable; }
    smart_ptr<Lock_File> get_LockFile(bool) override { return nullptr; }
    // Indexes and sort maps of its fields live in memory; nothing else gets a file.
    smart_ptr<I_File> MakeFile(u16 kind, u16 id, u32 storageType, bool forIndexWrite, bool temporary) override;
    void DeleteData() override {}
    bool Diagnose(I_OStream*) override { return true; }
    REC_ID NewRecID() override { return 0; }
    REC_ID NewRecID2() override { return 0; }
    void FillAll(u32) override {}
    void put_RecordCount(u32) override {}

    // The set is present.
    virtual bool HasSet() const = 0;
    virtual REC_ID get_RecIDAt(u32 position) const = 0;
    virtual u32 get_Position() const = 0;
    virtual smart_ptr<I_RowSet> get_RowSet() const = 0;
    virtual smart_ptr<ArraySet> get_ArraySet() const = 0;

  protected:
    I_Table* mTable;
};

class TableStorage_BitSet : public TableStorage_Indirect {
  public:
    explicit TableStorage_BitSet(I_Table* table) : TableStorage_Indirect(table) {}

    u64 get_Size() const override;
    u32 get_RecordCount() const override { return mSet ? mSet->get_Count() : 0; }
    void Truncate(u32 n) override;
    void MarkRecord(REC_ID r) override;
    REC_ID RemoveRecord(REC_ID r) override;
    // A bit set does not navigate: the table walks its row set.
    REC_ID FirstRecID() override { return 0; }
    REC_ID LastRecID() override { return 0; }
    REC_ID NextRecID() override { return 0; }
    REC_ID PrevRecID() override { return 0; }
    REC_ID GoToRecID(REC_ID) override { return 0; }
    bool get_RecordExists(REC_ID r) const override { return mSet && mSet->Include(r); }
    void KeepRange(u32, u32) override {}
    smart_ptr<I_RowSet> get_Selection() const override;
    void put_Selection(smart_ptr<I_Set> set) override;
    void put_BitSet(smart_ptr<BitSet> set) override { mSet = std::move(set); }
    void put_ArraySet(smart_ptr<ArraySet>) override {}

    bool HasSet() const override { return mSet != nullptr; }
    REC_ID get_RecIDAt(u32) const override { return 0; }
    u32 get_Position() const override { return 0; }
    smart_ptr<I_RowSet> get_RowSet() const override;
    smart_ptr<ArraySet> get_ArraySet() const override { return nullptr; }

    BitSet* get_BitSet() const { return mSet.get(); }

  private:
    smart_ptr<BitSet> mSet;
};

class TableStorage_ArraySet : public TableStorage_Indirect {
  public:
    explicit TableStorage_ArraySet(I_Table* table) : TableStorage_Indirect(table) {}

    u64 get_Size() const override;
    u32 get_RecordCount() const override { return mSet ? mSet->get_Count() : 0; }
    void Truncate(u32 n) override;
    void MarkRecord(REC_ID r) override;
    // Takes a position; answers the current position afterwards.
    REC_ID RemoveRecord(REC_ID position) override;
    REC_ID FirstRecID() override;
    REC_ID LastRecID() override;
    REC_ID NextRecID() override;
    REC_ID PrevRecID() override;
    REC_ID GoToRecID(REC_ID position) override;
    bool get_RecordExists(REC_ID r) const override { return mSet && mSet->Include(r); }
    // Positions past the count are not there; from > to keeps nothing.
    void KeepRange(u32 from, u32 to) override;
    smart_ptr<I_RowSet> get_Selection() const override { return get_RowSet(); }
    void put_Selection(smart_ptr<I_Set> set) override;
    void put_BitSet(smart_ptr<BitSet> set) override;
    void put_ArraySet(smart_ptr<ArraySet> set) override;

    bool HasSet() const override { return mSet != nullptr; }
    // 0 outside 1 to the count.
    REC_ID get_RecIDAt(u32 position) const override;
    u32 get_Position() const override { return mPosition; }
    smart_ptr<I_RowSet> get_RowSet() const override;
    smart_ptr<ArraySet> get_ArraySet() const override { return mSet; }

  private:
    void Adopt(smart_ptr<ArraySet> set);

    smart_ptr<ArraySet> mSet;
    u32 mPosition = 0;
};

}  // namespace brik
