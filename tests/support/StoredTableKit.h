// Stand-ins for the database, table and field objects around table and field storages: a table
// of fields over a database storage (or in memory), with helpers to write and read records.
#pragma once


#include <algorithm>
#include <string>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Files/Location.h"
#include "Indexes/Core/I_Index.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_DatabaseEx.h"
#include "Interfaces/I_Field.h"
#include "Interfaces/I_Table.h"
#include "Strings/String.h"
#include "Structure_Storage/DbStorage/DbStorage.h"
#include "Structure_Storage/FieldStorage/FldStorage.h"
#include "Structure_Storage/FieldStorage/FldStorageMaster.h"
#include "TableStorage/TableStorage.h"
#include "Values/I_Value.h"

namespace brik::test {

class FakeDatabase : public I_Database, public I_DatabaseEx {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(FakeDatabase)
    BRIK_INTERFACE(I_Database, iid::I_Database)
    BRIK_INTERFACE(I_DatabaseEx, iid::I_DatabaseEx)
    BRIK_INTERFACE_TABLE_END()

  public:
    explicit FakeDatabase(smart_ptr<I_DatabaseStorage> storage = nullptr) : mStorage(std::move(storage)) {}

    smart_ptr<I_Type> CreateType(const String&, u32) override { throw xFeatureError(0xA000, "FakeDatabase"); }
    void DropType(smart_ptr<I_Type>) override {}
    DTFormat* get_DTFormat() override { return nullptr; }
    I_DatabaseStorage* get_Storage() const override { return mStorage.get(); }

    u32 get_DefaultIndexStyle(bool temporary) const override { return temporary ? 7 : 0; }
    bool HasIndexNamed(const String& name) const override {
        return std::any_of(mIndexes.begin(), mIndexes.end(), [&](I_Storage* s) {
            auto* index = dynamic_cast<I_Index*>(s);
            return index && index->get_Name().compare(name) == 0;
        });
    }
    String MakeUniqueIndexName(const String& name, u32 style) const override {
        String unique(name);
        const std::string number = std::to_string(style);
        unique.append("_");
        unique.append(number.c_str());
        return unique;
    }
    void RegisterIndex(I_Storage* index) override { mIndexes.push_back(index); }
    void UnregisterIndex(I_Storage* index) override {
        mIndexes.erase(std::remove(mIndexes.begin(), mIndexes.end(), index), mIndexes.end());
    }

    smart_ptr<I_DatabaseStorage> mStorage;
    std::vector<I_Storage*> mIndexes;
};

class FakeTable;

class FakeField : public I_Field {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(FakeField)
    BRIK_INTERFACE(I_Field, iid::I_Field)
    BRIK_INTERFACE_TABLE_END()

  public:
    FakeField(I_Table* table, u16 id, const char* name, smart_ptr<I_Value> value)
        : mTable(table), mID(id), mName(name), mValue(std::move(value)) {}

    u32 get_Type() const override { return mValue->get_Type(); }
    smart_ptr<I_Value> get_Value() const override { return mValue; }
    void ReadValue(REC_ID r, I_Value* value) const override { mMaster->Read(r, value); }
    u16 get_ID() const override { return mID; }
    const String& get_Name() const override { return mName; }
    I_Table* get_Table() const override { return mTable; }
    I_FldStorage* get_FldStorage() const override { return mStorage.get(); }
    u64 get_Size() const override { return mStorage->get_Size(); }
    void PrepareFile(I_File*) override { ++mPrepared; }
    // As the field does: its index lets go of the record's value.
    void OnRecordRemoved(REC_ID r) override {
        mRemoved.push_back(r);
        if (I_Index* index = Index()) {
            smart_ptr<I_Value> value = mValue->Clone(false);
            mMaster->Read(r, value.get());
            index->DeleteRecord(value.get(), r);
        }
    }
    bool get_IsEncrypted() const override { return mEncrypted; }
    u32 GetIndexKind(bool forced) const override {
        const bool unique = (mStorage->get_Flags() & kFldUnique) != 0;
        if (get_Type() == kTypeString) return forced ? 4 : unique ? 5 : 4;
        return !forced && unique ? 2 : 3;
    }
    I_Converter* get_IndexConverter() const override { return nullptr; }
    const String& get_IndexName() const override { return mIndexName; }
    void put_IndexName(const String& name) override { mIndexName = name; }
    void ReleaseMethodGoods() override {}

    FldStorage& Storage() const { return *mStorage; }
    I_FldStorageMaster& Master() const { return *mMaster; }
    I_Index* Index() const { return mStorage->get_Index(); }

    I_Table* mTable;
    u16 mID;
    String mName;
    smart_ptr<I_Value> mValue;
    smart_ptr<FldStorage> mStorage;
    smart_ptr<I_FldStorageMaster> mMaster;
    String mIndexName;
    bool mEncrypted = false;
    u32 mPrepared = 0;
    std::vector<REC_ID> mRemoved;
};

class FakeTable : public I_Table {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(FakeTable)
    BRIK_INTERFACE(I_Table, iid::I_Table)
    BRIK_INTERFACE_TABLE_END()

  public:
    // storageKind 1 (Separate) unless told.
    FakeTable(FakeDatabase* database, u32 id, const char* name, u32 tableKind = 1, u32 storageType = 0)
        : mDatabase(database), mID(id), mName(name) {
        mStorage = smart_ptr<I_TableStorage>(CreateTableStorage(this, tableKind, storageType, 1));
    }
    ~FakeTable() override {
        mFields.clear();
        mStorage = nullptr;
    }

    smart_ptr<I_Field> CreateField(const String&, u32, u16, smart_ptr<I_PropertyContainer>) override {
        throw xFeatureError(0xA000, "FakeTable::CreateField");
    }
    smart_ptr<I_Field> get_Field(u16 i) const override {
        return i >= 1 && i <= mFields.size() ? smart_ptr<I_Field>(mFields[i - 1].get()) : nullptr;
    }
    u16 get_FieldCount() const override { return static_cast<u16>(mFields.size()); }
    const String& get_Name() const override { return mName; }
    u32 get_ID() const override { return mID; }
    I_Database* get_Database() const override { return mDatabase; }
    I_TableStorage* get_TableStorage() const override { return mStorage.get(); }
    bool get_IndexChanges() const override { return true; }
    bool get_MadeWhileDatabaseClosed() const override { return false; }
    u32 get_CompoundIndexCount() const override { return 0; }
    I_Storage* get_CompoundIndex(u32) const override { return nullptr; }
    void CloseCompoundIndexes() override {}
    u32 get_KeyValueCount() const override { return 0; }
    I_Storage* get_KeyValue(u32) const override { return nullptr; }

    // A field with its storage and master, as a field makes them; not created on disk.
    FakeField* AddField(const char* name, smart_ptr<I_Value> value, u16 flags, bool boolean = false) {
        const u16 id = static_cast<u16>(mFields.size() + 1);
        mFields.push_back(smart_ptr<FakeField>(new FakeField(this, id, name, std::move(value))));
        FakeField* f = mFields.back().get();
        smart_ptr<I_Field> self(f);
        f->mStorage = boolean ? smart_ptr<FldStorage>(new FldStorage_Bool(self, mStorage, flags))
                              : smart_ptr<FldStorage>(new FldStorage(self, mStorage, flags));
        f->mMaster = smart_ptr<I_FldStorageMaster>(MakeFldStorageMaster(
            f->get_Type(), (flags & kFldNullable) != 0, (flags & kFldMethod) != 0, smart_ptr<I_FldStorage>(f->mStorage.get())));
        return f;
    }

    TableStorage_Separate& Storage() const { return *dynamic_cast<TableStorage_Separate*>(mStorage.get()); }
    FakeField& Field(u16 i) const { return *mFields[i - 1]; }

    // NewRecID, every field's value written (and indexed), MarkRecord: the table's insert.
    REC_ID Insert(const std::vector<I_Value*>& values) {
        const REC_ID r = mStorage->NewRecID();
        for (size_t i = 0; i < values.size(); ++i) {
            mFields[i]->Master().Write(r, values[i]);
            if (I_Index* index = mFields[i]->Index()) index->AddRecord(values[i], r);
        }
        mStorage->MarkRecord(r);
        return r;
    }

    // A new value for one field of an existing record, its index following.
    void Update(REC_ID r, u16 field, I_Value* value) {
        FakeField& f = *mFields[field - 1];
        if (I_Index* index = f.Index()) {
            smart_ptr<I_Value> old = f.mValue->Clone(false);
            f.Master().Read(r, old.get());
            index->DeleteRecord(old.get(), r);
            f.Master().Write(r, value);
            index->AddRecord(value, r);
        } else {
            f.Master().Write(r, value);
        }
    }

    FakeDatabase* mDatabase;
    u32 mID;
    String mName;
    smart_ptr<I_TableStorage> mStorage;
    std::vector<smart_ptr<FakeField>> mFields;
};

// A database storage of four volume files of its own (mode 4) at path.
inline smart_ptr<DbStorage> CreateDbStorage(const std::string& path, bool foreign) {
    smart_ptr<DbStorage> storage(new DbStorage(nullptr, 1));
    storage->put_Location(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())));
    storage->put_Mode(4);
    storage->put_SegmentSize(32768);
    storage->put_IsForeignByteOrder(foreign);
    storage->Create();
    return storage;
}

inline smart_ptr<DbStorage> OpenDbStorage(const std::string& path) {
    smart_ptr<DbStorage> storage(new DbStorage(nullptr, 1));
    storage->put_Location(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())));
    storage->Open();
    return storage;
}

// The bytes of a logical file as its storage file holds them.
inline std::vector<u8> StoredBytes(LogicalFile_Imp& file) {
    file.get_FileIterator()->Flush();
    smart_ptr<I_File> f = file.get_FileStorage();
    std::vector<u8> bytes(static_cast<size_t>(f->get_Length()));
    if (!bytes.empty()) f->Read(reinterpret_cast<char*>(bytes.data()), 0, static_cast<u32>(bytes.size()));
    return bytes;
}

}  // namespace brik::test
