// The record buffers: the fields of a table in position order, the current record, and the moves
// of the fields' values between their storages and the fields.
#pragma once

#include <map>
#include <string>

#include "Base/smart_ptr.h"
#include "Interfaces/I_Record.h"
#include "TableStorage/TableStorage_Join.h"

namespace brik {

struct I_TableEx;

class Record_Imp : public I_Record, public noncopyable {
  public:
    Record_Imp(I_TableEx* table, bool caseSensitive);
    ~Record_Imp() override;

    I_Table* get_Table() const override;
    u32 get_FieldCount() const override { return mFields->get_Count(); }
    REC_ID get_RecID() const override { return mRecID; }
    void put_RecID(REC_ID r) override { mRecID = r; }
    void put_IsCaseSensitive(bool caseSensitive) override;
    bool get_IsCaseSensitive() const override { return mCaseSensitive; }
    I_Field* get_FieldByName(const String& name) const override;
    I_Field* get_Field(u16 position) const override;
    const ArrayOfFields& get_Fields() const override { return *mFields; }
    bool AddField(I_Field* field) override;
    void put_Field(I_Field* field, u16 position) override;
    u16 RemoveFieldAt(u16 position) override;
    u16 RemoveField(I_Field* field) override;
    bool ReplaceField(I_Field* oldField, I_Field* newField) override;
    u16 get_FieldPosition(const I_Field* field) const override;
    void ArrangeFields() override;
    bool RenameField(I_Field* field, const String& newName) override;
    void CheckFieldName(const String& name) const override;
    void SetBlank(EValueAccess access) override;
    void LoadValues(const ArrayOfFields*) override {}
    void LoadOldValues(const ArrayOfFields*) override {}
    void StoreValues() override {}
    void RecoverFailedStore() override {}

  protected:
    std::u16string Key(const String& name) const;
    bool MapName(I_Field* field);
    bool UnmapName(const String& name);
    bool ForceRead() const;
    u16 SystemFieldCount() const;

    I_TableEx* mTable;
    REC_ID mRecID = 0;
    smart_ptr<ArrayOfFields> mFields;
    std::map<std::u16string, I_Field*> mNames;
    bool mCaseSensitive;
};

class Record_Separate : public Record_Imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(Record_Separate)
    BRIK_INTERFACE(I_Record, ::brik::iid::I_Record)
    BRIK_INTERFACE_TABLE_END()
  public:
    using Record_Imp::Record_Imp;
    void LoadValues(const ArrayOfFields* fields) override;
    void LoadOldValues(const ArrayOfFields* fields) override;
    void StoreValues() override;
    void RecoverFailedStore() override;
};

// The solid storage keeps no rows yet: the buffer moves nothing, as its storage.
class Record_Solid : public Record_Imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(Record_Solid)
    BRIK_INTERFACE(I_Record, ::brik::iid::I_Record)
    BRIK_INTERFACE_TABLE_END()
  public:
    using Record_Imp::Record_Imp;
};

// The buffer of a joined table: its fields read the records of the source tables that the join
// storage's current row names.
class Record_Join : public Record_Imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(Record_Join)
    BRIK_INTERFACE(I_Record, ::brik::iid::I_Record)
    BRIK_INTERFACE_TABLE_END()
  public:
    using Record_Imp::Record_Imp;
    ~Record_Join() override;
    // The join storage moves to the row first.
    void put_RecID(REC_ID r) override;
    void LoadValues(const ArrayOfFields* fields) override;
    I_TableStorage_Join* get_JoinStorage() const { return mJoinStorage.get(); }
    // Takes a reference to the new storage and lets the old one go.
    void put_JoinStorage(smart_ptr<I_TableStorage_Join> storage) { mJoinStorage = std::move(storage); }

  private:
    smart_ptr<I_TableStorage_Join> mJoinStorage;
};

// Null for the kinds that have no buffer (6 and anything unknown).
smart_ptr<I_Record> CreateRecordBuffer(u32 storageKind, I_TableEx* table, bool caseSensitive);

}  // namespace brik
