// The key-value stores a table holds and the links that use it as a branch.
#include <string>

#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
#include "Sets/RowSet.h"
#include "Interfaces/I_FldObjectPtr.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_DatabaseEx.h"
#include "Interfaces/I_Schema.h"
#include "Interfaces/I_SchemaStorable.h"
#include "Interfaces/I_Trigger.h"
#include "Locks/GlobalEngineLocker.h"
#include "Resources/MessageTexts.h"
#include "Services/Notifications/Notifications.h"
#include "Services/Seams/LinkTables.h"
#include "Services/Logs/KernelLogs.h"
#include "Structure/KeyValues/KeyValue_ForOwners.h"
#include "Structure/Tables/Table.h"
#include "TableStorage/TableStorage.h"

namespace brik {

namespace {

constexpr u32 kLastPersistentKeyValueID = 0xFFFF;

std::string KeyValueUtf8(const String& s) { return std::string(s.getBufferUtf8() ? s.getBufferUtf8() : ""); }

bool Warnings() { return gWarningsMode.get() != 0; }

// "<what><subject> in table <table>."
void Warn(const char* title, const char* what, const std::string& subject, const String& table) {
    if (!Warnings()) return;
    std::string text(what);
    text += subject;
    text += " in table ";
    text += KeyValueUtf8(table);
    text += ".";
    LogWarning(title, text.c_str());
}

bool SameName(const String& a, const String& b, bool caseSensitive) {
    return caseSensitive ? a.compare(b) == 0 : a.caseCompare(b) == 0;
}

}  // namespace

// Non-empty, at most 128 characters, the first a letter, a digit or "_".
bool Table::IsGoodObjectName(const String& name) { return IsGoodKeyValueName(name); }

// ---------------------------------------------------------------- key-values

u32 Table::get_KeyValueCount() const {
    GlobalEngineLocker lock;
    return mKeyValues ? mKeyValues->get_Count() : 0;
}

I_Storage* Table::get_KeyValue(u32 position) const {
    if (!mKeyValues || position == 0 || position > mKeyValues->get_Count()) return nullptr;
    return QueryInterfaceAs<I_Storage>((*mKeyValues)[position - 1], iid::I_Storage);
}

smart_ptr<I_KeyValue> Table::get_KeyValueAt(u32 position) const {
    GlobalEngineLocker lock;
    if (mKeyValues && position >= 1 && position <= mKeyValues->get_Count())
        return smart_ptr<I_KeyValue>((*mKeyValues)[position - 1]);
    Warn("Get KeyValue", "No KeyValue at ", std::to_string(position), mName);
    return nullptr;
}

smart_ptr<I_KeyValue> Table::get_KeyValue(const String& name) const {
    GlobalEngineLocker lock;
    if (mKeyValues)
        for (I_KeyValue* kv : *mKeyValues)
            if (kv->get_Name().caseCompare(name) == 0) return smart_ptr<I_KeyValue>(kv);
    Warn("Get KeyValue", "No KeyValue with name ", KeyValueUtf8(name), mName);
    return nullptr;
}

smart_ptr<I_KeyValue> Table::GetKeyValueByID(u32 id) const {
    GlobalEngineLocker lock;
    if (mKeyValues)
        for (I_KeyValue* kv : *mKeyValues)
            if (kv->get_ID() == id) return smart_ptr<I_KeyValue>(kv);
    Warn("GetKeyValueByID()", "No KeyValue with ID ", std::to_string(id), mName);
    return nullptr;
}

u32 Table::GetNextKeyValueID(bool temporary) {
    // One series for every store of the database: two tables' stores never share the files
    // {id, 19, part}. A database without that series (a test stand-in) leaves the table its own.
    if (auto* ex = mDatabase ? QueryInterfaceAs<I_DatabaseEx>(mDatabase, iid::I_DatabaseEx) : nullptr) {
        try {
            return ex->GetNextKeyValueID(temporary);
        } catch (xFeatureError& e) {
            if (e.get_ErrorCode() != ERR_FEATURE_NOT_SUPPORTED) throw;
        }
    }
    if (temporary) return mNextTempKeyValueID--;
    if (mNextKeyValueID >= kLastPersistentKeyValueID) return 0;
    return mNextKeyValueID++;
}

smart_ptr<I_KeyValue> Table::CreateKeyValue(const String& name, u32 flags) {
    GlobalEngineLocker lock;
    if (!IsGoodObjectName(name)) throw xKeyValueError(ERR_KEYVALUE_BAD_NAME, name.c_str());
    CheckStorageOpen();
    CheckNotReadOnly();
    {
        WarningsModeSaver quiet(0);
        if (get_KeyValue(name)) throw xKeyValueError(ERR_KEYVALUE_NAME_NOT_UNIQUE, name.c_str());
    }
    const bool temporary = (flags & 4) != 0;
    if (get_IsSystem()) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Create KeyValue for system table");
    if (get_IsTemporary() && !temporary) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Create persistent KeyValue for tmp table");
    if (!get_IsTemporary() && temporary) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Create tmp KeyValue for persistent table");

    // Persistent ids run out at 0xFFFE; an id 0 would be no id at all.
    const u32 peek = temporary ? mNextTempKeyValueID : (mNextKeyValueID >= kLastPersistentKeyValueID ? 0 : 1);
    if (peek == 0) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "KeyValue ids beyond 65534");
    const bool inMemory = (flags & 8) != 0 || mStorage->get_StorageType() == kTableStorage_RAM;
    const u32 savedNext = mNextKeyValueID;
    const u32 savedNextTemp = mNextTempKeyValueID;
    const u32 id = GetNextKeyValueID(temporary);

    smart_ptr<I_KeyValue> kv = GetTableWriteRules().MakeKeyValueForTable(this, id, name, inMemory);
    bool listed = false;
    try {
        if (!kv) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "KeyValue_ForTable");
        if ((flags & 2) != 0) kv->put_Compressed(true);
        if (!mKeyValues) mKeyValues = smart_ptr<ArrayOfSmartPtrs<I_KeyValue>>(new ArrayOfSmartPtrs<I_KeyValue>(1));
        mKeyValues->AddItem(kv.get());
        listed = true;
        kv->Create();
        if (!temporary && !inMemory)
            if (auto* storable = QueryInterfaceAs<I_SchemaStorable>(kv.get(), iid::I_SchemaStorable)) {
                storable->put_ParentStorable(static_cast<I_SchemaStorable*>(this));
                storable->Store(true, false);
            }
    } catch (...) {
        // A store that could not be made or saved leaves nothing behind.
        if (listed) {
            mKeyValues->RemoveItem(kv.get());
            IgnoreErrors("throwing out a key-value store that could not be made", [&] { kv->ThrowOut(); });
        }
        mNextKeyValueID = savedNext;
        mNextTempKeyValueID = savedNextTemp;
        throw;
    }
    mStatistics.Increment(13);
    NotifyKeyValueChange(kCreateActionType, name);
    return kv;
}

void Table::DropKeyValue(smart_ptr<I_KeyValue> kv) {
    if (!kv) return;
    GlobalEngineLocker lock;
    CheckStorageOpen();
    CheckNotReadOnly();
    switch (kv->get_Kind()) {
        case 5: throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Drop KeyValue_ForLink");
        case 1: throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Drop KeyValue_ForDatabase");
        case 3: throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Drop KeyValue_ForTables");
        case 2: throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Drop KeyValue_ForDatabase_WithKey");
        default: break;
    }
    if (!mKeyValues || !mKeyValues->RemoveItem(kv.get())) return;
    kv->ThrowOut();
    if (!kv->get_IsTemporary())
        if (auto* storable = QueryInterfaceAs<I_SchemaStorable>(kv.get(), iid::I_SchemaStorable))
            if (smart_ptr<I_Schema> schema = storable->get_Schema(); schema && storable->get_ItemID() != 0)
                schema->RemoveItem(storable);
    mStatistics.Increment(14);
    NotifyKeyValueChange(kDeleteActionType, kv->get_Name());
}

void Table::DropAllKeyValues() {
    if (!mKeyValues) return;
    for (u32 i = mKeyValues->get_Count(); i > 0; --i) DropKeyValue(smart_ptr<I_KeyValue>((*mKeyValues)[i - 1]));
}

// ---------------------------------------------------------------- links

u16 Table::get_LinkCount() const {
    GlobalEngineLocker lock;
    return static_cast<u16>(mLinks ? mLinks->get_Count() : 0);
}

smart_ptr<I_Link> Table::get_Link(u16 position) const {
    GlobalEngineLocker lock;
    if (!mLinks || position == 0 || position > mLinks->get_Count()) return nullptr;
    return smart_ptr<I_Link>((*mLinks)[position - 1u]);
}

smart_ptr<I_Link> Table::get_Link(const String& name) const {
    GlobalEngineLocker lock;
    for (const auto& [linkName, link] : mLinkNames)
        if (SameName(linkName, name, mRecord && mRecord->get_IsCaseSensitive())) return smart_ptr<I_Link>(link);
    return nullptr;
}

void Table::RegisterLink(I_Link* link) {
    if (!link) return;
    smart_ptr<I_Table> one = link->get_Table(1);
    smart_ptr<I_Table> two = link->get_Table(2);
    if (one.get() != static_cast<I_Table*>(this) && two.get() != static_cast<I_Table*>(this))
        throw xLinkError(ERR_LINK_WRONG_TABLE, mName.c_str(), link->get_LinkName().c_str());
    if (!mLinks) mLinks = smart_ptr<ArrayOfSmartPtrs<I_Link>>(new ArrayOfSmartPtrs<I_Link>(7));
    if (mLinks->FindItem(link) == 0) mLinks->AddItem(link);
    const String& name = link->get_LinkName();
    for (const auto& [linkName, mapped] : mLinkNames)
        if (mapped == link && linkName.compare(name) == 0) return;
    mLinkNames.emplace_back(name, link);
}

void Table::UnRegisterLink(I_Link* link) {
    if (!link) return;
    if (link->get_Kind() == kRdbLink) {
        // Only the constraint goes: the link is on its way out already.
        for (u16 i = 1; i <= get_ConstraintCount(); ++i)
            if (get_Constraint(i)->get_Name().caseCompare(link->get_LinkName()) == 0) {
                RemoveConstraintAt(i);
                break;
            }
    }
    for (auto it = mLinkNames.begin(); it != mLinkNames.end();)
        it = it->second == link ? mLinkNames.erase(it) : it + 1;
    if (mLinks) mLinks->RemoveItem(link);
}

void Table::RegisterLinkName(I_Link* link, const String& newName) {
    for (auto it = mLinkNames.begin(); it != mLinkNames.end();)
        it = it->second == link ? mLinkNames.erase(it) : it + 1;
    mLinkNames.emplace_back(newName, link);
}

void Table::UnRegisterAllLinks() {
    if (!mLinks) return;
    for (u32 i = mLinks->get_Count(); i > 0; --i) {
        if (i > mLinks->get_Count()) continue;
        smart_ptr<I_Link> link((*mLinks)[i - 1]);
        switch (link->get_Kind()) {
            case kBinaryLink:
            case kRdbLink:
                if (mDatabase) mDatabase->DropLink(link.get());
                break;
            case kObjectPtr:
                // A pointer field of another table into this one keeps its field and loses its target.
                if (link->get_Table(1).get() == static_cast<I_Table*>(this) &&
                    link->get_Table(2).get() != static_cast<I_Table*>(this)) {
                    auto* pointer = QueryInterfaceAs<I_FldObjectPtr>(link.get(), iid::I_FldObjectPtr);
                    if (!pointer) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "ObjectPtr target");
                    pointer->put_Target(nullptr);
                    break;
                }
                if (mDatabase) mDatabase->DropLink(link.get());
                break;
            default: break;
        }
    }
}

// ---- the links' seam

namespace {

Table* TableOf(I_Table* table) { return dynamic_cast<Table*>(table); }

void AddLinkHook(I_Table* table, I_Link* link) {
    if (Table* t = TableOf(table)) t->RegisterLink(link);
}

void RemoveLinkHook(I_Table* table, I_Link* link) {
    if (Table* t = TableOf(table)) t->UnRegisterLink(link);
}

void DeleteRecordHook(I_Table* table, REC_ID r) {
    Table* t = TableOf(table);
    if (!t) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Table::DeleteRecord");
    t->DeleteRecord(r);
}

void LinkRenamedHook(I_Table* table, I_Link* link, const String& newName) {
    if (Table* t = TableOf(table)) t->RegisterLinkName(link, newName);
}

// A link trigger reads its pair from the link (the last linked or unlinked one), not from a record.
void FireLinkTriggerHook(I_Trigger* trigger, I_Link*, REC_ID, REC_ID) { trigger->Fire(0, 1); }

}  // namespace

void InstallTableLinkHooks() {
    LinkTableHooks hooks;
    hooks.addLink = &AddLinkHook;
    hooks.removeLink = &RemoveLinkHook;
    hooks.deleteRecord = &DeleteRecordHook;
    hooks.linkRenamed = &LinkRenamedHook;
    hooks.fireTrigger = &FireLinkTriggerHook;
    SetLinkTableHooks(hooks);
}

}  // namespace brik
