// Tables of records 1..n and nothing more, for benchmarks of links and joins: what those read of a
// table.
#pragma once

#include "FileLocks/FileLocks.h"
#include "Interfaces/I_Field.h"
#include "Interfaces/I_Table.h"
#include "Sets/ArraySet.h"
#include "Sets/BitSet.h"
#include "Interfaces/I_TableStorage.h"

namespace brik::bench {

class CountStorage : public I_TableStorage {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(CountStorage)

  public:
    explicit CountStorage(u32 n) : mCount(n) {}
    bool get_Exists() const override { return true; }
    bool get_IsOpen() const override { return true; }
    bool get_IsReadOnly() const override { return false; }
    void put_IsReadOnly(bool) override {}
    u64 get_Size() const override { return 0; }
    void Create() override {}
    void Open() override {}
    void Close() override {}
    void Flush() override {}
    void ThrowOut() override {}
    u32 get_RecordCount() const override { return mCount; }
    void Truncate(u32) override {}
    u32 get_PhysicalRecordCount() const override { return mCount; }
    bool get_IsSystem() const override { return false; }
    u32 get_TableKind() const override { return 0; }
    u32 get_StorageType() const override { return 2; }
    I_Table* get_Table() const override { return nullptr; }
    smart_ptr<Lock_File> get_LockFile(bool) override { return nullptr; }
    smart_ptr<I_File> MakeFile(u16, u16, u32, bool, bool) override { return nullptr; }
    void DeleteData() override {}
    void MarkRecord(REC_ID) override {}
    REC_ID RemoveRecord(REC_ID) override { return 0; }
    REC_ID FirstRecID() override { return mCursor = mCount ? 1 : 0; }
    REC_ID LastRecID() override { return mCount; }
    REC_ID NextRecID() override { return mCursor = mCursor && mCursor < mCount ? mCursor + 1 : 0; }
    REC_ID PrevRecID() override { return 0; }
    REC_ID GoToRecID(REC_ID r) override { return mCursor = r; }
    bool Diagnose(I_OStream*) override { return true; }
    bool get_RecordExists(REC_ID r) const override { return r >= 1 && r <= mCount; }
    REC_ID NewRecID() override { return mCount + 1; }
    REC_ID NewRecID2() override { return mCount + 1; }
    void KeepRange(u32, u32) override {}
    smart_ptr<I_RowSet> get_Selection() const override { return nullptr; }
    void put_Selection(smart_ptr<I_Set>) override {}
    void put_BitSet(smart_ptr<BitSet>) override {}
    void put_ArraySet(smart_ptr<ArraySet>) override {}
    void FillAll(u32 n) override { mCount = n; }
    void put_RecordCount(u32) override {}

  private:
    u32 mCount;
    REC_ID mCursor = 0;
};

class CountTable : public I_Table {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(CountTable)
    BRIK_INTERFACE(I_Table, iid::I_Table)
    BRIK_INTERFACE_TABLE_END()

  public:
    CountTable(const char* name, u32 records) : mName(name), mStorage(new CountStorage(records)) {}
    smart_ptr<I_Field> CreateField(const String&, u32, u16, smart_ptr<I_PropertyContainer>) override {
        return nullptr;
    }
    smart_ptr<I_Field> get_Field(u16) const override { return nullptr; }
    u16 get_FieldCount() const override { return 0; }
    const String& get_Name() const override { return mName; }
    u32 get_ID() const override { return 1; }
    I_TableStorage* get_TableStorage() const override { return mStorage.get(); }

  private:
    String mName;
    smart_ptr<CountStorage> mStorage;
};

}  // namespace brik::bench
