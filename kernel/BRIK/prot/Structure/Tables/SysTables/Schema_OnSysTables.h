// The schema store of a database over its two system tables: it creates, opens (adding the rows
// of the item-description list a database lacks), flushes and closes them, and reads and writes
// single property values of objects addressed by item id and property row.
#pragma once

#include <functional>

#include "Interfaces/I_Schema.h"
#include "Structure/Tables/SysTables/SysItem.h"
#include "Structure/Tables/SysTables/SysItemDescription.h"

namespace brik {

class Table;

// What the store learns from its database beyond I_Database, set before Create or Open.
struct SysTablesHost {
    // The database's first volume needs byte swapping: the tables store "UTF-16BE".
    bool needByteSwap = false;
    // This open replayed the rollback journal: the tables' indexes are built again.
    bool restoredFromJournal = false;
    // The database hears of every schema change (its reusable function trees go).
    std::function<void()> onSchemaChanged;
};

class Schema_OnSysTables : public I_Schema {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(Schema_OnSysTables)
    BRIK_INTERFACE(I_Schema, iid::I_Schema)
    BRIK_INTERFACE_TABLE_END()

  public:
    // Closed until Create or Open. The database is borrowed.
    Schema_OnSysTables(I_Database* database, smart_ptr<SysItem> items);
    ~Schema_OnSysTables() override;

    void put_Host(SysTablesHost host) { mHost = std::move(host); }
    SysTablesHost& Host() { return mHost; }
    SysItem* get_SysItem() const { return mItems.get(); }
    SysItemDescription* get_SysItemDescription() const { return mItems->get_Descriptions(); }

    bool get_IsStoringNew() const override { return mStoringNew; }
    void put_IsStoringNew(bool value) override { mStoringNew = value; }
    bool get_IsOpen() const override { return mOpen; }
    bool get_IsReadOnly() const override;
    u64 get_ChangeCount() const override { return mChangeCount; }
    void AddChange() override { ++mChangeCount; }
    u64 get_Size() const override;

    void Close() override;
    // Both tables' storages made, the 201 description rows added in list order.
    void Create() override;
    void Flush() override;
    // Both tables' storages opened; unless read-only, the description rows the database lacks are
    // added and linked to their kinds.
    void Open() override;

    u32 AddItem(I_SchemaStorable* object) override;
    void RemoveItem(I_SchemaStorable* object) override;

    u32 GetIntProperty(u32 itemId, i32 property, bool* found) override;
    u32 GetIntProperty(I_SchemaStorable* object, i32 property, bool* found) override;
    i64 GetLLongProperty(u32 itemId, i32 property, bool* found) override;
    i64 GetLLongProperty(I_SchemaStorable* object, i32 property, bool* found) override;
    String GetStringProperty(u32 itemId, i32 property, bool* found) override;
    String GetStringProperty(I_SchemaStorable* object, i32 property, bool* found) override;
    String GetTextProperty(I_SchemaStorable* object, i32 property, bool* found) override;

    void PutStringProperty(I_SchemaStorable* object, i32 property, const String& value, bool countChange) override;
    void PutStringProperty(I_SchemaStorable* object, i32 property, const char16_t* value, bool countChange) override;
    // The short forms count the change.
    void PutStringProperty(I_SchemaStorable* object, i32 property, const String& value) override;
    void PutIntProperty(I_SchemaStorable* object, i32 property, u32 value) override;
    void PutIntProperty(I_SchemaStorable* object, i32 property, i32 value, bool countChange) override;
    void PutLLongProperty(I_SchemaStorable* object, i32 property, i64 value, bool countChange) override;
    void PutTextProperty(I_SchemaStorable* object, i32 property, const String& value, bool countChange) override;
    void PutTextProperty(I_SchemaStorable* object, i32 property, const char16_t* value, bool countChange) override;
    void RemoveProperty(I_SchemaStorable* object, i32 property) override;

    smart_ptr<ArraySet> FindChildItems(u32 parentItemId, i32 kind) override;

    void SetDecryptionPair(I_Encryptor* encryptor, I_Encryptor* decryptor) override;
    void SetEncryptionPair(I_Encryptor* encryptor, I_Encryptor* decryptor) override;

  private:
    bool CanWrite() const { return mOpen && !get_IsReadOnly(); }
    void BumpSchemaChangesCounter();
    void TellDatabase();
    void WriteValue(I_SchemaStorable* object, i32 property, const char16_t* text, bool countChange, bool asText);
    String ReadValue(u32 itemId, i32 property, bool* found, bool text);
    void SetStorageEncoding(Table* table);
    // The description rows the database lacks, added and linked to their kinds.
    void UpgradeDescriptions();

    I_Database* mDatabase;
    smart_ptr<SysItem> mItems;
    SysTablesHost mHost;
    bool mStoringNew = false;
    bool mOpen = false;
    u64 mChangeCount = 0;
    u64 mCachedCounter = 0;
};

// Entry points for the database (CreateSystemSchema): the two system tables, made by the
// database with kind kTblSystem, get their fields (when new) and the store over them.
void AddSystemTableFields(Table* descriptions, Table* items);
smart_ptr<Schema_OnSysTables> MakeSysTablesSchema(I_Database* database, smart_ptr<Table> descriptions,
                                                  smart_ptr<Table> items);

// The table's own consistency check at a diagnose level, without a report: each field's index
// against its values. (The table diagnose adds its header checks when it exists.)
bool DiagnoseSystemTable(Table* table, u32 level);
// Each indexed field's index made again from its values.
void ReindexSystemTable(Table* table);

}  // namespace brik
