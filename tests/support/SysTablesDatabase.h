// A test database whose schema lives in its two system tables: "sysItemDescription" and "sysItem"
// with the store over them (Schema_OnSysTables), in memory or on a database storage with its
// rollback journal. Its storable part is item 1, the root of the schema tree; tables are its kind-1
// children, made in code (before the open: bound to their stored items) or from their items.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "AbandonStorage.h"
#include "RollbackJournal/RollbackJournal.h"
#include "Services/Localizable/Localizable_Imp.h"
#include "Interfaces/I_Link.h"
#include "Structure/Fields/ZField_ObjectPtr.h"
#include "Structure/Tables/SchemaItems.h"
#include "Structure/Tables/SchemaStorable_Impl.h"
#include "Structure/Tables/SysTables/Schema_OnSysTables.h"
#include "TableTestKit.h"

namespace brik::test {

class SysTablesDatabase : public TableTestDatabase, public I_SchemaStorable_Impl, public Localizable_Imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(SysTablesDatabase)
    BRIK_INTERFACE(I_Database, iid::I_Database)
    BRIK_INTERFACE(I_DatabaseEx, iid::I_DatabaseEx)
    BRIK_INTERFACE(I_Localizable, iid::I_Localizable)
    BRIK_INTERFACE(I_SchemaStorable, iid::I_SchemaStorable)
    BRIK_INTERFACE_TABLE_END()

  public:
    static constexpr u32 kDescriptionsID = 1;
    static constexpr u32 kItemsID = 2;

    // In memory.
    SysTablesDatabase() : I_SchemaStorable_Impl(nullptr, schema_kind::kDatabase), Localizable_Imp(true, false, false) {}
    ~SysTablesDatabase() override { Abandon(); }

    // ---- life cycle
    // A new database: the system tables made and created, the database's own row (item 1).
    void Create() {
        MakeSystemTables();
        schema->Create();
        put_Schema(smart_ptr<I_Schema>(schema.get()));
        Store(false, false);
    }
    void CreateOnDisk(const std::string& path, bool foreign = false) {
        mDbStorage = CreateDbStorage(path, foreign);
        FakeDatabase::mStorage = mDbStorage;
        mJournal = StartJournal(CreateRollbackJournal(mDbStorage.get()));
        Create();
    }
    // An existing database: the store opened, the tables defineInCode makes (while the database
    // is closed) bound to their items, every other table made from its item.
    void OpenOnDisk(const std::string& path, const std::function<void(SysTablesDatabase&)>& defineInCode = {}) {
        mDbStorage = OpenDbStorage(path);
        FakeDatabase::mStorage = mDbStorage;
        smart_ptr<RollbackJournal> journal = CreateRollbackJournal(mDbStorage.get());
        const bool restored = RestoreFromJournal(journal.get());
        if (restored) {
            for (u16 slot = kSlotDescription; slot < kSlotTemporary; ++slot)
                if (mDbStorage->IsOwnVolume(slot)) mDbStorage->get_Volume(slot)->Reload();
        }
        mJournal = StartJournal(journal);
        Open(restored, defineInCode);
    }
    void Open(bool restored = false, const std::function<void(SysTablesDatabase&)>& defineInCode = {}) {
        mOpen = false;
        MakeSystemTables();
        schema->Host().restoredFromJournal = restored;
        schema->Open();
        put_Schema(smart_ptr<I_Schema>(schema.get()));
        if (defineInCode) defineInCode(*this);
        put_ItemID(1);
        Load();
        // A table whose item failed to load is no table of the database.
        std::erase_if(tables, [](const smart_ptr<Table>& t) { return t->get_IsBlank(); });
        for (const smart_ptr<Table>& t : tables) mNextTableID = std::max(mNextTableID, t->get_ID() + 1);
        for (I_Link* link : links)
            if (auto* imp = dynamic_cast<Link_Imp*>(link)) mNextLinkID = std::max(mNextLinkID, imp->get_ID() + 1);
        mOpen = true;
    }
    void Flush() {
        for (const smart_ptr<Table>& t : tables)
            if (t->get_TableStorage() && t->get_TableStorage()->get_IsOpen()) t->get_TableStorage()->Flush();
        schema->Flush();
        if (mDbStorage) FlushDatabaseStorage(mDbStorage.get(), mJournal.get());
    }
    void Close() {
        for (const smart_ptr<Table>& t : tables)
            if (t->get_TableStorage() && t->get_TableStorage()->get_IsOpen()) t->get_TableStorage()->Close();
        if (schema && schema->get_IsOpen()) schema->Close();
        DropObjects();
        if (mJournal) StopJournal(mJournal.get());
        mJournal = nullptr;
        if (mDbStorage) mDbStorage->Close();
        mDbStorage = nullptr;
        FakeDatabase::mStorage = nullptr;
    }
    // What a crashed run leaves, dropped with every failure swallowed.
    void Abandon() {
        try {
            for (const smart_ptr<Table>& t : tables)
                if (t->get_TableStorage() && t->get_TableStorage()->get_IsOpen()) t->get_TableStorage()->Close();
            if (schema && schema->get_IsOpen()) schema->Close();
        } catch (...) {
        }
        DropObjects();
        test::AbandonStorage(mDbStorage, mJournal);
        FakeDatabase::mStorage = nullptr;
    }

    // ---- tables
    // A new persistent table: created, its item written; fields then store themselves.
    smart_ptr<Table> CreateTable(const char* name, u32 structure = kStorageSeparate) {
        smart_ptr<Table> t(new Table(this, String(name), mNextTableID++, 0, StorageType(), structure));
        tables.push_back(t);
        if (mOpen) {
            t->get_TableStorage()->Create();
            t->Store(false, false);
        }
        return t;
    }
    Table* TableNamed(const char* name) const {
        for (const smart_ptr<Table>& t : tables)
            if (t->get_Name() == String(name)) return t.get();
        return nullptr;
    }

    // ---- tables and links as the database keeps them (system tables included)
    smart_ptr<I_Table> get_Table(const String& name) const override {
        for (Table* t : AllTables())
            if (t->get_Name().caseCompare(name) == 0) return smart_ptr<I_Table>(t);
        return nullptr;
    }
    smart_ptr<I_Table> GetTableByID(u32 id) const override {
        for (Table* t : AllTables())
            if (t->get_ID() == id) return smart_ptr<I_Table>(t);
        return nullptr;
    }
    I_Table* FindTable(const String& name) const override { return get_Table(name).get(); }
    smart_ptr<I_Link> get_Link(const String& name) const override {
        for (I_Link* link : links)
            if (link->get_LinkName().caseCompare(name) == 0) return smart_ptr<I_Link>(link);
        return nullptr;
    }
    u32 get_LinkCount() const override { return static_cast<u32>(links.size()); }
    void RegisterLink(I_Link* link) override {
        if (std::find(links.begin(), links.end(), link) == links.end()) links.push_back(link);
    }
    void UnregisterLink(I_Link* link) override { std::erase(links, link); }
    void RenameLink(I_Link*, const String&, const String&) override {}
    u32 GetNextLinkID(bool temporary) override { return temporary ? mNextTemporaryLinkID-- : mNextLinkID++; }

    // ---- the database's faces
    bool get_IsReadOnly() const override { return readOnly; }
    bool get_IsPersistent() const override { return true; }
    bool get_NeedSwap() const override { return false; }
    smart_ptr<I_Schema> get_Schema() const override { return I_SchemaStorable_Impl::get_Schema(); }
    smart_ptr<I_SchemaStorable> CreateChild(i32 kind, u32 itemId) override {
        if (kind == schema_kind::kLink) return PointerLinkOf(itemId);
        if (kind != schema_kind::kTable) return nullptr;
        const String name = schema->GetStringProperty(itemId, 58, nullptr);
        for (const smart_ptr<Table>& t : tables)
            if (t->get_Name() == name) return smart_ptr<I_SchemaStorable>(static_cast<I_SchemaStorable*>(t.get()));
        smart_ptr<Table> blank(new Table(this, String(), 0, 0, 0, 0));
        tables.push_back(blank);
        return smart_ptr<I_SchemaStorable>(static_cast<I_SchemaStorable*>(blank.get()));
    }
    void LoadChildren() override {
        I_SchemaStorable_Impl::LoadChildren();
        LoadChildrenOfKind(schema_kind::kTable);
        LoadChildrenOfKind(schema_kind::kLink);
    }

    Table& Descriptions() const { return *mDescriptions; }
    Table& Items() const { return *mItems; }

    smart_ptr<Schema_OnSysTables> schema;
    std::vector<smart_ptr<Table>> tables;
    // Held uncounted, as the tables hold them.
    std::vector<I_Link*> links;
    bool readOnly = false;

  private:
    std::vector<Table*> AllTables() const {
        std::vector<Table*> all;
        if (mDescriptions) all.push_back(mDescriptions.get());
        if (mItems) all.push_back(mItems.get());
        for (const smart_ptr<Table>& t : tables) all.push_back(t.get());
        return all;
    }
    // The link row of an object-pointer field: its owner table ("LeftTable") and field ("LeftField").
    smart_ptr<I_SchemaStorable> PointerLinkOf(u32 itemId) {
        const u32 tableID = schema->GetIntProperty(itemId, 106, nullptr);
        const u32 fieldID = schema->GetIntProperty(itemId, 104, nullptr);
        smart_ptr<I_Table> owner = GetTableByID(tableID);
        auto* table = dynamic_cast<Table*>(owner.get());
        auto* pointer = table ? dynamic_cast<ZObjectPtr*>(table->FindFieldByID(static_cast<u16>(fieldID))) : nullptr;
        if (!pointer) return nullptr;
        // The link's defining property, read before it loads: its name.
        if (pointer->get_LinkName().isEmpty()) pointer->put_LinkName(schema->GetStringProperty(itemId, 101, nullptr));
        return smart_ptr<I_SchemaStorable>(&pointer->LinkStorable());
    }
    u32 StorageType() const { return mDbStorage ? 0 : kTableStorage_RAM; }

    void MakeSystemTables() {
        mDescriptions = smart_ptr<Table>(
            new Table(this, String("sysItemDescription"), kDescriptionsID, kTblSystem, StorageType(), kStorageSeparate));
        mItems = smart_ptr<Table>(new Table(this, String("sysItem"), kItemsID, kTblSystem, StorageType(), kStorageSeparate));
        AddSystemTableFields(mDescriptions.get(), mItems.get());
        schema = MakeSysTablesSchema(this, mDescriptions, mItems);
    }
    void DropObjects() {
        // The pointer fields let go of their targets before the tables go.
        for (Table* t : AllTables()) {
            const ArrayOfFields* fields = t->get_FieldArray();
            if (!fields) continue;
            for (I_Field* f : *fields)
                if (auto* pointer = dynamic_cast<ZObjectPtr*>(f)) pointer->OnDatabaseDestroy();
        }
        links.clear();
        tables.clear();
        put_Schema(nullptr);
        schema = nullptr;
        mDescriptions = nullptr;
        mItems = nullptr;
    }

    smart_ptr<DbStorage> mDbStorage;
    smart_ptr<RollbackJournal> mJournal;
    smart_ptr<Table> mDescriptions;
    smart_ptr<Table> mItems;
    u32 mNextTableID = 3;
    u32 mNextLinkID = 1;
    u32 mNextTemporaryLinkID = 0xFFFFFFFFu;
};

}  // namespace brik::test
