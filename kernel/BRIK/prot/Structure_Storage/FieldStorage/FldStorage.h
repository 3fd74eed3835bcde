// The stored data of one field: its value file, NULL bits, index and method, made through the
// table storage and driven together.
#pragma once

#include "Base/smart_ptr.h"
#include "FileOfBits/FileOfBits.h"
#include "Indexes/Core/I_Index.h"
#include "Interfaces/I_Method.h"
#include "Interfaces/I_FldStorage.h"
#include "Interfaces/I_TableStorage.h"

namespace brik {

struct I_Database;

class FldStorage : public I_FldStorage, public noncopyable {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(FldStorage)
    BRIK_INTERFACE(I_FldStorage, iid::I_FldStorage)
    BRIK_INTERFACE(I_Storage, iid::I_Storage)
    BRIK_INTERFACE_TABLE_END()

  public:
    // Keeps plain pointers: the field owns the storage, the table owns its storage.
    FldStorage(smart_ptr<I_Field> field, smart_ptr<I_TableStorage> tableStorage, u16 flags);
    ~FldStorage() override;

    // I_Storage
    bool get_Exists() const override;
    bool get_IsOpen() const override { return true; }
    bool get_IsReadOnly() const override;
    void put_IsReadOnly(bool readOnly) override;
    u64 get_Size() const override;
    void Create() override;
    void Open() override;
    void Close() override;
    void Flush() override;
    void ThrowOut() override;

    // I_FldStorage
    I_Field* get_Field() const override { return mField; }
    void put_Field(I_Field* field) override { mField = field; }
    u16& get_Flags() override { return mFlags; }
    void SetFlags(u16 mask) override { mFlags = static_cast<u16>(mFlags | mask); }
    void ClearFlags(u16 mask) override { mFlags = static_cast<u16>(mFlags & ~mask); }
    LogicalFile_Imp* get_ValueFile() const override { return mValueFile.get(); }
    LogicalFile_Imp* get_DataFile() const override { return mDataFile.get(); }
    LogicalFile_Imp* get_ExtraFile() const override { return mExtraFile.get(); }
    u16 get_FieldPosition() const override;
    void Drop() override { ThrowOut(); }
    void DeleteFiles() override;
    FileOfBits* get_NullsFile() const override { return mNullsFile.get(); }
    void MakeNullable() override;
    void MakeNotNullable() override;
    I_Index* EnsureIndex(bool force) override;
    void MakeTemporaryIndex() override;
    void MakeIndexed() override;
    void MakeNotIndexed() override;
    void DropTemporaryIndex() override;
    void Reindex() override;
    void MakeUnique() override;
    void MakeNotUnique() override;
    void DropIndex() override;
    void SetRecordCount(u32 recordCount) override;

    // The class's own operations.
    virtual void CreateFiles();
    virtual void RenameFiles();
    virtual void TakeFilesFrom(smart_ptr<I_FldStorage> other);
    virtual void CreateNullsFile();
    virtual void RenameNullsFile();
    virtual void RecreateIndex();
    virtual void RebuildIndex();
    virtual void CreateTemporaryIndex();
    virtual void MakeIndex(bool forIndexWrite, u32 style);
    virtual void DoReindex() { Reindex(); }

    I_TableStorage* get_TableStorage() const { return mTableStorage; }
    I_Index* get_Index() const { return mIndex.get(); }
    I_Method* get_Method() const { return mMethod.get(); }
    // The field attaches the method of a calculated field.
    void put_Method(smart_ptr<I_Method> method) { mMethod = std::move(method); }
    // Bytes of one record's slot in the value file: the value's storage size, widened for an
    // encrypted field.
    u32 get_SlotSize() const override;
    bool get_IsTemporary() const { return (mFlags & kFldTemporary) != 0; }

    // Fills the index with the field's values of the records of selection (all records without
    // one), creating its storage first when it is not open.
    static void FindWithIndexHelper(I_Field* field, smart_ptr<I_Index> index, smart_ptr<I_Set> selection);

  protected:
    // The index style and name steps of MakeIndex; answers the style (and the name).
    u32 SettleIndexStyleAndName(u32 style, String* name);
    // The database of the field's table, or null.
    I_Database* Database() const;
    // Unbinds, closes when open, throws out and unregisters the index, and lets it go.
    void DiscardIndex(bool throwOut, bool unregister);
    void RenameOne(LogicalFile_Imp* file, u16 kind);

    I_TableStorage* mTableStorage;
    I_Field* mField;
    smart_ptr<LogicalFile_Imp> mValueFile;
    smart_ptr<LogicalFile_Imp> mDataFile;
    smart_ptr<LogicalFile_Imp> mExtraFile;
    smart_ptr<FileOfBits> mNullsFile;
    smart_ptr<I_Index> mIndex;
    smart_ptr<I_Method> mMethod;
    u16 mFlags;
};

// A boolean field: its value file is a file of bits and it never holds an index object.
class FldStorage_Bool : public FldStorage {
  public:
    using FldStorage::FldStorage;
    ~FldStorage_Bool() override = default;

    void CreateFiles() override;
    void MakeIndex(bool forIndexWrite, u32 style) override;
};

}  // namespace brik
