// The key-value stores of a binary link: lookups, creation and dropping, the clean-up of unlinked
// pairs and emptied links, and their rows as children of the link's schema row.
#include <string>

#include "Base/Invariant.h"
#include "Exceptions/IgnoredErrors.h"
#include "Interfaces/I_DatabaseEx.h"
#include "Interfaces/I_Schema.h"
#include "Locks/GlobalEngineLocker.h"
#include "Resources/MessageTexts.h"
#include "Services/Logs/KernelLogs.h"
#include "Services/Notifications/Notifications.h"
#include "Structure/KeyValues/KeyValue_ForOwners.h"
#include "Structure/Links/BinaryLink/Binary_Link_Imp.h"
#include "Structure_Storage/DbStorage/I_DatabaseStorage.h"

namespace brik {

namespace {

constexpr unsigned int kKeyValueCreatedStat = 7;
constexpr unsigned int kKeyValueDroppedStat = 8;

std::string Utf8(const String& s) { return std::string(s.getBufferUtf8() ? s.getBufferUtf8() : ""); }

void Warn(const char* title, const std::string& text, const String& link) {
    if (gWarningsMode.get() == 0) return;
    const std::string line = text + " in link " + Utf8(link);
    LogWarning(title, line.c_str());
}

I_SchemaStorable* StorableOf(I_KeyValue* kv) { return QueryInterfaceAs<I_SchemaStorable>(kv, iid::I_SchemaStorable); }

}  // namespace

void Binary_Link_Imp::ForEachKeyValueStorage(const std::function<void(I_Storage*)>& action) {
    if (!mKeyValues) return;
    for (u32 i = 0; i < mKeyValues->get_Count(); ++i)
        if (auto* storage = QueryInterfaceAs<I_Storage>((*mKeyValues)[i], iid::I_Storage)) action(storage);
}

u32 Binary_Link_Imp::get_KeyValueCount() const { return mKeyValues ? mKeyValues->get_Count() : 0; }

smart_ptr<I_KeyValue> Binary_Link_Imp::get_KeyValue(u32 index) const {
    GlobalEngineLocker lock;
    if (mKeyValues && index >= 1 && index <= mKeyValues->get_Count())
        return smart_ptr<I_KeyValue>((*mKeyValues)[index - 1]);
    Warn("Get KeyValue", "No KeyValue at " + std::to_string(index), mName);
    return nullptr;
}

smart_ptr<I_KeyValue> Binary_Link_Imp::get_KeyValue(const String& name) const {
    GlobalEngineLocker lock;
    if (mKeyValues)
        for (I_KeyValue* kv : *mKeyValues)
            if (kv->get_Name().caseCompare(name) == 0) return smart_ptr<I_KeyValue>(kv);
    Warn("Get KeyValue", "No KeyValue with name " + Utf8(name), mName);
    return nullptr;
}

smart_ptr<I_KeyValue> Binary_Link_Imp::GetKeyValueByID(u32 id) const {
    GlobalEngineLocker lock;
    if (mKeyValues)
        for (I_KeyValue* kv : *mKeyValues)
            if (kv->get_ID() == id) return smart_ptr<I_KeyValue>(kv);
    Warn("GetKeyValueByID()", "No KeyValue with ID " + std::to_string(id), mName);
    return nullptr;
}

smart_ptr<I_KeyValue> Binary_Link_Imp::CreateKeyValue(const String& name, u32 attributes) {
    GlobalEngineLocker lock;
    if (!IsGoodKeyValueName(name)) throw xKeyValueError(ERR_KEYVALUE_BAD_NAME, name.c_str());
    CheckDatabaseIsOpen();
    if (get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY);
    {
        WarningsModeSaver quiet(0);
        if (get_KeyValue(name)) throw xKeyValueError(ERR_KEYVALUE_NAME_NOT_UNIQUE, name.c_str());
    }
    const bool temporary = (attributes & kKeyValueAttr_Temporary) != 0;
    if (mIsTemporary && !temporary) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Create persistent KeyValue for tmp link");
    if (!mIsTemporary && temporary) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Create tmp KeyValue for persistent link");
    // Every store of the database draws from one series: the stores of two links never share files.
    auto* ex = QueryInterfaceAs<I_DatabaseEx>(mDatabase, iid::I_DatabaseEx);
    if (!ex) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "KeyValue ids of a database");
    const u32 id = ex->GetNextKeyValueID(temporary);

    I_DatabaseStorage* storage = ex->get_Storage();
    const bool ramDatabase = !storage || storage->get_StorageType() == kStorage_RAM;
    const bool inMemory = (attributes & kKeyValueAttr_RAM) != 0 || mStorageType == kStorage_RAM ||
                          (mStorageType == kStorage_Default && ramDatabase);
    smart_ptr<I_KeyValue> kv = MakeKeyValueForLink(this, id, name, inMemory);
    if ((attributes & kKeyValueAttr_Compressed) != 0) kv->put_Compressed(true);
    if (!mKeyValues) mKeyValues = smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_KeyValue>>>(new ArrayOfSmartPtrs<smart_ptr<I_KeyValue>>(1));
    mKeyValues->AddItem(kv.get());
    try {
        kv->Create();
        if (!temporary && !inMemory)
            if (I_SchemaStorable* storable = StorableOf(kv.get())) {
                storable->put_ParentStorable(static_cast<I_SchemaStorable*>(this));
                storable->Store(true, false);
            }
    } catch (...) {
        // A store that could not be made or saved leaves nothing behind.
        mKeyValues->RemoveItem(kv.get());
        IgnoreErrors("throwing out a key-value store that could not be made", [&] { kv->ThrowOut(); });
        throw;
    }
    mStatistics.Increment(kKeyValueCreatedStat);
    NotifyKeyValueChange(kCreateActionType, name);
    return kv;
}

void Binary_Link_Imp::DropKeyValue(smart_ptr<I_KeyValue> kv) {
    if (!kv) return;
    GlobalEngineLocker lock;
    CheckDatabaseIsOpen();
    if (get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY);
    switch (kv->get_Kind()) {
        case kKeyValueForTable: throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Drop KeyValue_ForTable");
        case kKeyValueDefault: throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Drop KeyValue_ForDatabase");
        case kKeyValueForTables: throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Drop KeyValue_ForTables");
        case kKeyValueWithKey: throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Drop KeyValue_ForDatabase_WithKey");
        default: break;
    }
    if (!mKeyValues || mKeyValues->FindItem(kv.get()) == 0) return;
    mKeyValues->RemoveItem(kv.get());
    kv->ThrowOut();
    if (smart_ptr<I_Schema> schema = get_Schema(); schema && get_ItemID() != 0) {
        I_SchemaStorable* storable = StorableOf(kv.get());
        if (!kv->get_IsTemporary() && storable && storable->get_ItemID() != 0)
            schema->RemoveItem(storable);
        else
            schema->AddChange();
    }
    mStatistics.Increment(kKeyValueDroppedStat);
    NotifyKeyValueChange(kDeleteActionType, kv->get_Name());
}

void Binary_Link_Imp::DropAllKeyValues() {
    GlobalEngineLocker lock;
    while (mKeyValues && mKeyValues->get_Count() > 0) {
        const u32 before = mKeyValues->get_Count();
        DropKeyValue(smart_ptr<I_KeyValue>((*mKeyValues)[before - 1]));
        ZINVARIANT(mKeyValues->get_Count() < before, "10: dropping a link's own key-value removes it");
    }
}

void Binary_Link_Imp::DropKeyValuesOfPair(const LinkedPair& pair) {
    if (!mKeyValues) return;
    for (u32 i = 0; i < mKeyValues->get_Count(); ++i) {
        KeyValue_OnIndex_imp* store = AsKeyValueImp((*mKeyValues)[i]);
        if (!store) continue;
        smart_ptr<I_Value> mask = store->MakeNewKeyByStructure();
        auto* compound = static_cast<I_ValueCompound*>(mask->QueryInterface(iid::I_ValueCompound));
        compound->get_SubValue(1)->put_ULong(pair.left);
        compound->get_SubValue(2)->put_ULong(pair.right);
        store->DeleteByMask(mask);
    }
}

void Binary_Link_Imp::ClearKeyValues() {
    if (!mKeyValues) return;
    for (u32 i = 0; i < mKeyValues->get_Count(); ++i)
        if (KeyValue_OnIndex_imp* store = AsKeyValueImp((*mKeyValues)[i])) store->DeleteByMask(smart_ptr<I_Value>());
}

smart_ptr<I_SchemaStorable> Binary_Link_Imp::CreateChild(i32 kind, u32 itemId) {
    if (kind != kKeyValueSchemaKind) return Link2Ex_Imp::CreateChild(kind, itemId);
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return nullptr;
    bool found = false;
    const u32 id = schema->GetIntProperty(itemId, kv_prop::kID, &found);
    const String name = schema->GetStringProperty(itemId, kv_prop::kName, &found);
    smart_ptr<KeyValue_ForLink> kv(new KeyValue_ForLink(this, id, name, false));
    kv->InitDefaultKeyStructure();
    if (!mKeyValues) mKeyValues = smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_KeyValue>>>(new ArrayOfSmartPtrs<smart_ptr<I_KeyValue>>(1));
    mKeyValues->AddItem(static_cast<I_KeyValue*>(kv.get()));
    return smart_ptr<I_SchemaStorable>(static_cast<I_SchemaStorable*>(kv.get()));
}

void Binary_Link_Imp::AttachChildrenToSchema() {
    Link2Ex_Imp::AttachChildrenToSchema();
    if (!mKeyValues) return;
    for (u32 i = 0; i < mKeyValues->get_Count(); ++i) {
        I_KeyValue* kv = (*mKeyValues)[i];
        I_SchemaStorable* storable = StorableOf(kv);
        if (!storable || kv->get_IsTemporary()) continue;
        storable->put_ParentStorable(static_cast<I_SchemaStorable*>(this));
        storable->Store(false, false);
    }
}

void Binary_Link_Imp::LoadChildren() {
    Link2Ex_Imp::LoadChildren();
    mKeyValues = nullptr;
    LoadChildrenOfKind(kKeyValueSchemaKind);
}

}  // namespace brik
