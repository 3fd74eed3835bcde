#include "Structure/Tables/SysTables/Schema_OnSysTables.h"

#include "Base/Invariant.h"
#include "Interfaces/I_FldStorage.h"
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Interfaces/I_Database.h"
#include "Interfaces/I_SchemaStorable.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Tables/SchemaItems.h"
#include "Structure/Tables/Table.h"
#include "Interfaces/I_FldStorage.h"
#include "TableStorage/TableStorage.h"

namespace brik {

namespace {

constexpr u32 kCounterItem = 1;

std::u16string Decimal(u64 n) {
    const std::string text = std::to_string(n);
    return std::u16string(text.begin(), text.end());
}

std::u16string Signed(i64 n) {
    const std::string text = std::to_string(n);
    return std::u16string(text.begin(), text.end());
}

// The table counts as loading while its storage encoding is set, so nothing of it is stored.
class LoadingScope {
  public:
    explicit LoadingScope(Table* table) : mTable(table), mWas(table->get_IsLoading()) { mTable->put_IsLoading(true); }
    ~LoadingScope() { mTable->put_IsLoading(mWas); }
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;

  private:
    Table* mTable;
    bool mWas;
};

template <class Each>
void ForEachUserField(Table* table, Each&& each) {
    const ArrayOfFields* fields = table->get_FieldArray();
    if (!fields) return;
    for (u32 i = table->get_SystemFieldCount(); i < fields->get_Count(); ++i)
        if (auto* field = dynamic_cast<Field_Imp*>((*fields)[i])) each(field);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Entry points

void AddSystemTableFields(Table* descriptions, Table* items) {
    AddSysItemDescriptionFields(descriptions);
    AddSysItemFields(items, descriptions);
}

smart_ptr<Schema_OnSysTables> MakeSysTablesSchema(I_Database* database, smart_ptr<Table> descriptions,
                                                  smart_ptr<Table> items) {
    smart_ptr<SysItemDescription> wrapper(new SysItemDescription(database, std::move(descriptions)));
    smart_ptr<SysItem> itemWrapper(new SysItem(database, std::move(items), wrapper));
    return smart_ptr<Schema_OnSysTables>(new Schema_OnSysTables(database, itemWrapper));
}

bool DiagnoseSystemTable(Table* table, u32 level) {
    bool good = true;
    ForEachUserField(table, [&](Field_Imp* field) {
        if (good && !field->Diagnose(static_cast<I_OStream*>(nullptr), level)) good = false;
    });
    return good;
}

void ReindexSystemTable(Table* table) {
    ForEachUserField(table, [](Field_Imp* field) {
        if (field->get_Indexed())
            if (I_FldStorage* storage = field->get_FldStorage()) storage->Reindex();
    });
}

// ---------------------------------------------------------------------------------------------
// The store

Schema_OnSysTables::Schema_OnSysTables(I_Database* database, smart_ptr<SysItem> items)
    : mDatabase(database), mItems(std::move(items)) {
    ZINVARIANT(mItems != nullptr, "7: the store stands on sysItem");
}

Schema_OnSysTables::~Schema_OnSysTables() = default;

bool Schema_OnSysTables::get_IsReadOnly() const { return mDatabase && mDatabase->get_IsReadOnly(); }

u64 Schema_OnSysTables::get_Size() const {
    Table* items = mItems->get_Table();
    Table* descriptions = mItems->get_Descriptions()->get_Table();
    return items->get_Size() + descriptions->get_Size();
}

void Schema_OnSysTables::SetStorageEncoding(Table* table) {
    LoadingScope loading(table);
    table->put_StorageEncoding(mHost.needByteSwap ? "UTF-16BE" : "UTF-16");
}

void Schema_OnSysTables::Create() {
    Table* items = mItems->get_Table();
    SysItemDescription* descriptions = mItems->get_Descriptions();
    SetStorageEncoding(items);
    SetStorageEncoding(descriptions->get_Table());
    descriptions->get_Table()->get_TableStorage()->Create();
    const SchemaItemDescription* rows = GetSchemaItemDescriptions();
    for (u32 n = 0; n < kSchemaItemCount; ++n)
        descriptions->AddDescription(rows[n].id, rows[n].parentNumber, rows[n].name, rows[n].type);
    descriptions->get_Table()->get_TableStorage()->Flush();
    items->get_TableStorage()->Create();
    mCachedCounter = 0;
    mOpen = true;
}

void Schema_OnSysTables::Open() {
    Table* items = mItems->get_Table();
    SysItemDescription* descriptions = mItems->get_Descriptions();
    SetStorageEncoding(items);
    SetStorageEncoding(descriptions->get_Table());
    descriptions->get_Table()->get_TableStorage()->Open();
    descriptions->ForgetRows();
    const bool readOnly = get_IsReadOnly();
    if (!readOnly) {
        UpgradeDescriptions();
        if (mHost.restoredFromJournal) ReindexSystemTable(descriptions->get_Table());
    }
    items->get_TableStorage()->Open();
    if (!readOnly && mHost.restoredFromJournal) ReindexSystemTable(items);
    mCachedCounter = 0;
    mOpen = true;
}

void Schema_OnSysTables::UpgradeDescriptions() {
    SysItemDescription* descriptions = mItems->get_Descriptions();
    std::vector<i32> kinds = descriptions->CollectKinds();
    std::sort(kinds.begin(), kinds.end());
    const SchemaItemDescription* rows = GetSchemaItemDescriptions();
    std::vector<std::pair<u32, REC_ID>> added;
    bool diagnosed = false;
    for (u32 n = 0; n < kSchemaItemCount; ++n) {
        if (std::binary_search(kinds.begin(), kinds.end(), rows[n].id)) continue;
        if (!diagnosed) {
            diagnosed = true;
            // A damaged table gets nothing more written into it.
            if (!DiagnoseSystemTable(descriptions->get_Table(), 2)) return;
        }
        added.emplace_back(n, descriptions->AddDescription(rows[n].id, rows[n].parentNumber, rows[n].name, rows[n].type));
    }
    Table* table = descriptions->get_Table();
    for (const auto& [n, r] : added) {
        const u32 parent = rows[n].parentNumber;
        if (parent == 0) continue;
        const REC_ID kind = descriptions->GetDescriptionRecID(rows[parent - 1].id);
        if (!table->put_RecID(r)) continue;
        I_Value* pointer = descriptions->ParentPtr()->get_Value().get();
        if (pointer->get_ULong() == kind) continue;
        descriptions->ParentPtr()->get_Value(kForUpdate)->put_ULong(kind);
        table->UpdateRecord(r);
    }
    descriptions->ForgetRows();
}

void Schema_OnSysTables::Close() {
    mItems->get_Descriptions()->get_Table()->get_TableStorage()->Close();
    mItems->get_Table()->get_TableStorage()->Close();
    mOpen = false;
}

void Schema_OnSysTables::Flush() {
    mItems->get_Descriptions()->get_Table()->get_TableStorage()->Flush();
    mItems->get_Table()->get_TableStorage()->Flush();
}

// ---------------------------------------------------------------------------------------------
// Objects

u32 Schema_OnSysTables::AddItem(I_SchemaStorable* object) {
    if (!object || !CanWrite()) return 0;
    I_SchemaStorable* parent = object->get_ParentStorable();
    const u32 parentId = parent ? parent->get_ItemID() : 0;
    const REC_ID description = mItems->get_Descriptions()->GetRowRecID(object->get_ItemKind());
    const u32 id = description ? mItems->AddObjectRow(description, parentId) : 0;
    object->put_ItemID(id);
    BumpSchemaChangesCounter();
    TellDatabase();
    return id;
}

void Schema_OnSysTables::RemoveItem(I_SchemaStorable* object) {
    if (object && object->get_ItemID() != 0 && CanWrite()) {
        Table* items = mItems->get_Table();
        const u32 id = object->get_ItemID();
        if (items->get_RecordExistsEx(id)) items->DeleteRecord(id);
        object->put_ItemID(0);
        BumpSchemaChangesCounter();
    }
    TellDatabase();
}

smart_ptr<ArraySet> Schema_OnSysTables::FindChildItems(u32 parentItemId, i32 kind) {
    if (!mOpen) return nullptr;
    smart_ptr<ArraySet> rows = mItems->FindItemRows(parentItemId, kind);
    return rows ? rows : smart_ptr<ArraySet>(new ArraySet());
}

// ---------------------------------------------------------------------------------------------
// Reads

String Schema_OnSysTables::ReadValue(u32 itemId, i32 property, bool* found, bool text) {
    if (!mOpen || itemId == 0) return String();
    smart_ptr<ArraySet> rows = mItems->FindItemRows(itemId, property);
    if (found) *found = rows != nullptr;
    if (!rows) return String();
    return mItems->ReadRow(rows->front(), text);
}

String Schema_OnSysTables::GetStringProperty(u32 itemId, i32 property, bool* found) {
    return ReadValue(itemId, property, found, false);
}

String Schema_OnSysTables::GetStringProperty(I_SchemaStorable* object, i32 property, bool* found) {
    return object ? ReadValue(object->get_ItemID(), property, found, false) : String();
}

String Schema_OnSysTables::GetTextProperty(I_SchemaStorable* object, i32 property, bool* found) {
    return object ? ReadValue(object->get_ItemID(), property, found, true) : String();
}

u32 Schema_OnSysTables::GetIntProperty(u32 itemId, i32 property, bool* found) {
    return static_cast<u32>(GetStringProperty(itemId, property, found).parseInt());
}

u32 Schema_OnSysTables::GetIntProperty(I_SchemaStorable* object, i32 property, bool* found) {
    return static_cast<u32>(GetStringProperty(object, property, found).parseInt());
}

i64 Schema_OnSysTables::GetLLongProperty(u32 itemId, i32 property, bool* found) {
    return GetStringProperty(itemId, property, found).parseLLong();
}

i64 Schema_OnSysTables::GetLLongProperty(I_SchemaStorable* object, i32 property, bool* found) {
    return GetStringProperty(object, property, found).parseLLong();
}

// ---------------------------------------------------------------------------------------------
// Writes

void Schema_OnSysTables::TellDatabase() {
    if (mHost.onSchemaChanged) mHost.onSchemaChanged();
}

void Schema_OnSysTables::BumpSchemaChangesCounter() {
    if (!CanWrite()) return;
    ++mChangeCount;
    if (mCachedCounter == 0)
        mCachedCounter = GetStringProperty(kCounterItem, schema_prop::kDbSchemaChangesCounter, nullptr).parseULLong();
    ++mCachedCounter;
    const std::u16string text = Decimal(mCachedCounter);
    mItems->SetItemValue(kCounterItem, schema_prop::kDbSchemaChangesCounter, text.c_str(), false, false);
}

void Schema_OnSysTables::WriteValue(I_SchemaStorable* object, i32 property, const char16_t* text, bool countChange,
                                    bool asText) {
    if (!mOpen || !object || get_IsReadOnly()) return;
    mItems->SetItemValue(object->get_ItemID(), property, text, mStoringNew, asText);
    if (countChange && !mStoringNew) BumpSchemaChangesCounter();
    TellDatabase();
}

void Schema_OnSysTables::PutStringProperty(I_SchemaStorable* object, i32 property, const char16_t* value,
                                           bool countChange) {
    WriteValue(object, property, value, countChange, false);
}

void Schema_OnSysTables::PutStringProperty(I_SchemaStorable* object, i32 property, const String& value,
                                           bool countChange) {
    WriteValue(object, property, value.c_str() ? value.c_str() : u"", countChange, false);
}

void Schema_OnSysTables::PutStringProperty(I_SchemaStorable* object, i32 property, const String& value) {
    PutStringProperty(object, property, value, true);
}

void Schema_OnSysTables::PutTextProperty(I_SchemaStorable* object, i32 property, const char16_t* value,
                                         bool countChange) {
    WriteValue(object, property, value, countChange, true);
}

void Schema_OnSysTables::PutTextProperty(I_SchemaStorable* object, i32 property, const String& value,
                                         bool countChange) {
    WriteValue(object, property, value.c_str() ? value.c_str() : u"", countChange, true);
}

void Schema_OnSysTables::PutIntProperty(I_SchemaStorable* object, i32 property, i32 value, bool countChange) {
    const std::u16string text = Signed(value);
    WriteValue(object, property, text.c_str(), countChange, false);
}

void Schema_OnSysTables::PutIntProperty(I_SchemaStorable* object, i32 property, u32 value) {
    const std::u16string text = Decimal(value);
    WriteValue(object, property, text.c_str(), true, false);
}

void Schema_OnSysTables::PutLLongProperty(I_SchemaStorable* object, i32 property, i64 value, bool countChange) {
    const std::u16string text = Signed(value);
    WriteValue(object, property, text.c_str(), countChange, false);
}

void Schema_OnSysTables::RemoveProperty(I_SchemaStorable* object, i32 property) {
    if (!CanWrite() || !object || object->get_ItemID() == 0) return;
    if (smart_ptr<ArraySet> rows = mItems->FindItemRows(object->get_ItemID(), property)) {
        Table* items = mItems->get_Table();
        if (items->put_RecID(rows->front())) items->DeleteRecord(rows->front());
    }
    BumpSchemaChangesCounter();
    TellDatabase();
}

// ---------------------------------------------------------------------------------------------
// Encryption of the system tables

void Schema_OnSysTables::SetDecryptionPair(I_Encryptor* encryptor, I_Encryptor* decryptor) {
    smart_ptr<I_Encryptor> e(encryptor), d(decryptor);
    Table* items = mItems->get_Table();
    Table* descriptions = mItems->get_Descriptions()->get_Table();
    items->UseEncryptors(e, d);
    descriptions->UseEncryptors(e, d);
    ForEachUserField(items, [](Field_Imp* field) { field->PropagateEncryptors(); });
    ForEachUserField(descriptions, [](Field_Imp* field) { field->PropagateEncryptors(); });
}

void Schema_OnSysTables::SetEncryptionPair(I_Encryptor* encryptor, I_Encryptor* decryptor) {
    smart_ptr<I_Encryptor> e(encryptor), d(decryptor);
    mItems->get_Table()->ChangeEncryptors(e, d);
    mItems->get_Descriptions()->get_Table()->ChangeEncryptors(e, d);
}

}  // namespace brik
