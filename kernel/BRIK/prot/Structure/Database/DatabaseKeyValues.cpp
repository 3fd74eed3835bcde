// The database's own key-value stores: creation by name (kind 1) or with a key structure (kind 2),
// lookups, dropping, and the schema loader's side (stores made from their items, the id counter
// raised above every stored id).
#include <algorithm>

#include "Exceptions/IgnoredErrors.h"
#include "Interfaces/I_Schema.h"
#include "Locks/GlobalEngineLocker.h"
#include "Resources/MessageTexts.h"
#include "Services/Logs/KernelLogs.h"
#include "Services/Notifications/Notifications.h"
#include "Structure/Database/Database.h"
#include "Structure/KeyValues/KeyValue_ForOwners.h"
#include "Structure/Links/BinaryLink/Binary_Link_Imp.h"

namespace brik {

smart_ptr<I_KeyValue> Database_imp::CreateKeyValue(const String& name, u32 options) {
    GlobalEngineLocker lock;
    return CreateDatabaseKeyValue(name, nullptr, options);
}

smart_ptr<I_KeyValue> Database_imp::CreateKeyValue(const String& name, const String& keyStructure, u32 options) {
    GlobalEngineLocker lock;
    smart_ptr<KeyStructure> structure = ParseKeyStructure(keyStructure, false, true);
    if (!structure || structure->get_Count() == 0) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Empty key structure");
    return CreateDatabaseKeyValue(name, structure, options);
}

smart_ptr<I_KeyValue> Database_imp::CreateKeyValue(const String& name, smart_ptr<KeyStructure> keyStructure,
                                                   u32 options) {
    GlobalEngineLocker lock;
    if (!keyStructure || keyStructure->get_Count() == 0) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Empty key structure");
    return CreateDatabaseKeyValue(name, keyStructure, options);
}

smart_ptr<I_KeyValue> Database_imp::CreateDatabaseKeyValue(const String& name, smart_ptr<KeyStructure> keyStructure,
                                                           u32 options) {
    GlobalEngineLocker lock;
    if (!IsGoodKeyValueName(name)) throw xKeyValueError(ERR_KEYVALUE_BAD_NAME, name.c_str());
    CheckDatabaseWritable();
    {
        WarningsModeSaver quiet(0);
        if (get_KeyValue(name)) throw xKeyValueError(ERR_KEYVALUE_NAME_NOT_UNIQUE, name.c_str());
    }
    const bool temporary = (options & kKeyValueAttr_Temporary) != 0;
    const u32 id = GetNextKeyValueID(temporary);
    const bool inMemory = (options & kKeyValueAttr_RAM) != 0 || IsRamDatabase();
    smart_ptr<I_Database> self(static_cast<I_Database*>(this));
    smart_ptr<I_KeyValue> kv;
    if (keyStructure) {
        smart_ptr<KeyValue_WithKey> withKey(new KeyValue_WithKey(self, id, name, inMemory));
        withKey->InitKeyStructure(keyStructure);
        kv = smart_ptr<I_KeyValue>(static_cast<I_KeyValue*>(withKey.get()));
    } else {
        kv = smart_ptr<I_KeyValue>(static_cast<I_KeyValue*>(new KeyValue_OnIndex(self, id, name, inMemory)));
    }
    if ((options & kKeyValueAttr_Compressed) != 0) kv->put_Compressed(true);
    mKeyValues->AddItem(kv.get());
    mKeyValueNames.Add(name, kv.get());
    try {
        kv->Create();
        if (!temporary && !inMemory)
            if (auto* storable = QueryInterfaceAs<I_SchemaStorable>(kv.get(), iid::I_SchemaStorable)) {
                storable->put_ParentStorable(static_cast<I_SchemaStorable*>(this));
                storable->Store(true, false);
            }
    } catch (...) {
        // A store that could not be made or saved leaves the database as it was.
        mKeyValueNames.Remove(name, kv.get());
        mKeyValues->RemoveItem(kv.get());
        IgnoreErrors("throwing out a key-value store that could not be made", [&] { kv->ThrowOut(); });
        throw;
    }
    mStatistics.Increment(dbstat::kKeyValueCreated);
    NotifyKeyValueChange(kCreateActionType, name);
    return kv;
}

void Database_imp::DropKeyValue(smart_ptr<I_KeyValue> kv) {
    if (!kv) return;
    GlobalEngineLocker lock;
    CheckDatabaseWritable();
    if (kv->get_Kind() == kKeyValueForLink) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Drop KeyValue_ForLink");
    if (kv->get_Kind() == kKeyValueForTable) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Drop KeyValue_ForTable");
    if (mKeyValues->FindItem(kv.get()) == 0) return;
    mKeyValueNames.Remove(kv->get_Name(), kv.get());
    mKeyValues->RemoveItem(kv.get());
    kv->ThrowOut();
    auto* storable = QueryInterfaceAs<I_SchemaStorable>(kv.get(), iid::I_SchemaStorable);
    if (smart_ptr<I_Schema> schema = StoringSchema()) {
        if (!kv->get_IsTemporary() && storable && storable->get_ItemID() != 0)
            schema->RemoveItem(storable);
        else
            schema->AddChange();
    }
    mStatistics.Increment(dbstat::kKeyValueDropped);
    NotifyKeyValueChange(kDeleteActionType, kv->get_Name());
}

smart_ptr<I_KeyValue> Database_imp::get_KeyValue(u32 index) const {
    GlobalEngineLocker lock;
    if (index >= 1 && index <= mKeyValues->get_Count()) return smart_ptr<I_KeyValue>((*mKeyValues)[index - 1]);
    WarnMissing("Get KeyValue", "KeyValue", "index", DecimalText(index));
    return nullptr;
}

smart_ptr<I_KeyValue> Database_imp::get_KeyValue(const String& name) const {
    GlobalEngineLocker lock;
    if (!name.isEmpty())
        if (auto* kv = static_cast<I_KeyValue*>(mKeyValueNames.Find(name))) return smart_ptr<I_KeyValue>(kv);
    WarnMissing("Get KeyValue", "KeyValue", "name", name);
    return nullptr;
}

smart_ptr<I_KeyValue> Database_imp::GetKeyValueByID(u32 id) const {
    GlobalEngineLocker lock;
    for (u32 i = 0; i < mKeyValues->get_Count(); ++i)
        if ((*mKeyValues)[i]->get_ID() == id) return smart_ptr<I_KeyValue>((*mKeyValues)[i]);
    WarnMissing("GetKeyValueByID()", "KeyValue", "ID", DecimalText(id));
    return nullptr;
}

smart_ptr<I_SchemaStorable> Database_imp::MakeKeyValueFromItem(u32 itemId) {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return nullptr;
    bool found = false;
    const u32 kind = schema->GetIntProperty(itemId, kv_prop::kKind, &found);
    const u32 id = schema->GetIntProperty(itemId, kv_prop::kID, &found);
    const String name = schema->GetStringProperty(itemId, kv_prop::kName, &found);
    smart_ptr<I_Database> self(static_cast<I_Database*>(this));
    smart_ptr<I_KeyValue> store;
    switch (kind) {
        case kKeyValueDefault: store = smart_ptr<I_KeyValue>(new KeyValue_OnIndex(self, id, name, false)); break;
        case kKeyValueWithKey: store = smart_ptr<I_KeyValue>(new KeyValue_WithKey(self, id, name, false)); break;
        case kKeyValueForTables: store = smart_ptr<I_KeyValue>(new KeyValue_ForTables(self, id, name, false)); break;
        default: {
            // The stores of tables and links are children of their owners' items.
            String what("KeyValue of kind ");
            what.addUInt(kind);
            throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, what.c_str());
        }
    }
    mKeyValues->AddItem(store.get());
    mKeyValueNames.Add(name, store.get());
    return smart_ptr<I_SchemaStorable>(QueryInterfaceAs<I_SchemaStorable>(store.get(), iid::I_SchemaStorable));
}

void Database_imp::RaiseKeyValueCounterAfterLoad() {
    u32 highest = 0;
    auto note = [&highest](I_KeyValue* kv) {
        if (kv && !kv->get_IsTemporary()) highest = std::max(highest, kv->get_ID());
    };
    for (u32 i = 0; i < mKeyValues->get_Count(); ++i) note((*mKeyValues)[i]);
    for (u32 i = 1; i <= mTables.Count(); ++i) {
        I_Table* table = mTables.At(i);
        const u32 count = table->get_KeyValueCount();
        for (u32 k = 1; k <= count; ++k)
            if (I_Storage* storage = table->get_KeyValue(k))
                note(QueryInterfaceAs<I_KeyValue>(storage, iid::I_KeyValue));
    }
    for (u32 i = 1; i <= mLinks.Count(); ++i)
        if (auto* link = dynamic_cast<Binary_Link_Imp*>(mLinks.At(i)))
            for (u32 k = 1; k <= link->get_KeyValueCount(); ++k) note(link->get_KeyValue(k).get());
    u32& next = mCounters[0][kKeyValueCounter];
    if (highest >= next) next = highest + 1;
}

}  // namespace brik
