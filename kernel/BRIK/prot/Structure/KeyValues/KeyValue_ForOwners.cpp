// The fixed-key stores of tables, links and the database's kind-3 store.
#include "Structure/KeyValues/KeyValue_ForOwners.h"

#include <string>

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "Locks/GlobalEngineLocker.h"
#include "Services/Notifications/Notifications.h"
#include "Structure/Links/BinaryLink/Binary_Link_Imp.h"
#include "Interfaces/I_TableStorage.h"

namespace brik {

namespace {

I_ValueCompound* OwnerAsCompound(const I_Value* value) {
    return value ? static_cast<I_ValueCompound*>(value->QueryInterface(iid::I_ValueCompound)) : nullptr;
}

smart_ptr<KeyStructure> Structure(std::initializer_list<u32> codes) {
    smart_ptr<KeyStructure> structure(new KeyStructure());
    for (u32 c : codes) structure->AddItem(c);
    return structure;
}

// A record part: 0 for NULL.
u32 RecordOf(const I_ValueCompound* key, u16 position) {
    const I_Value* part = key->get_SubValue(position);
    return part->get_IsNull() ? 0u : part->get_ULong();
}

bool NamePartEmpty(const I_ValueCompound* key, u16 position) {
    const I_Value* part = key->get_SubValue(position);
    return part->get_IsNull() || part->get_String().isEmpty();
}

bool IsPlainBinaryLink(const I_Link* link) {
    return link && link->get_Kind() == kBinaryLink && !link->QueryInterface(iid::I_Link2_WithOrder);
}

}  // namespace

// ---------------------------------------------------------------- table

KeyValue_ForTable::KeyValue_ForTable(I_Table* table, u32 id, String name, bool inMemory)
    : KeyValue_WithKey_imp(smart_ptr<I_Database>(table ? table->get_Database() : nullptr), id, std::move(name),
                           inMemory),
      mTable(table) {
    mStorageKind = kKeyValueStorage_Table;
}

void KeyValue_ForTable::InitKeyStructure(smart_ptr<KeyStructure> structure) {
    GlobalEngineLocker lock;
    I_TableStorage* storage = mTable ? mTable->get_TableStorage() : nullptr;
    if (!mTable || (storage && storage->get_IsSystem())) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "KeyValue for system table");
    if (structure) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Custom key structure for KEYVALUE FOR TABLE");
    InitDefaultKeyStructure();
}

void KeyValue_ForTable::InitDefaultKeyStructure() {
    mKeyStructure = Structure({kTypeULong, kTypeVarChar});
    BuildIndexKeyTemplate();
}

bool KeyValue_ForTable::IsKeyOfStructure(const I_Value* key) {
    if (!KeyValue_WithKey_imp::IsKeyOfStructure(key)) return false;
    const u32 record = RecordOf(OwnerAsCompound(key), 1);
    I_TableStorage* storage = mTable ? mTable->get_TableStorage() : nullptr;
    if (!storage || record == 0 || !storage->get_RecordExists(record))
        throw xTableError(ERR_TABLE_RECORD_NOT_FOUND, std::to_string(record), mTable ? std::string(mTable->get_Name().getBufferUtf8()) : std::string());
    return true;
}

void KeyValue_ForTable::CheckKeyMask(const I_Value* mask) {
    const I_ValueCompound* compound = OwnerAsCompound(mask);
    if (!compound || compound->get_SubValueCount() != 2 || RecordOf(compound, 1) == 0 || !NamePartEmpty(compound, 2))
        ThrowBadMask(mask);
}

// ---------------------------------------------------------------- link

KeyValue_ForLink::KeyValue_ForLink(I_Link* link, u32 id, String name, bool inMemory)
    : KeyValue_WithKey_imp(dynamic_cast<Link_Imp*>(link) ? dynamic_cast<Link_Imp*>(link)->get_Database() : nullptr, id,
                           std::move(name), inMemory),
      mLink(link) {
    mStorageKind = kKeyValueStorage_Link;
}

void KeyValue_ForLink::InitKeyStructure(smart_ptr<KeyStructure> structure) {
    GlobalEngineLocker lock;
    if (!IsPlainBinaryLink(mLink)) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "KeyValue for not BinaryLink");
    auto* binary = dynamic_cast<Binary_Link_Imp*>(mLink);
    if (!binary || binary->get_IsSystem()) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "KeyValue for system link");
    if (structure) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Custom key structure for KEYVALUE FOR LINK.");
    InitDefaultKeyStructure();
}

void KeyValue_ForLink::InitDefaultKeyStructure() {
    mKeyStructure = Structure({kTypeULong, kTypeULong, kTypeVarChar});
    BuildIndexKeyTemplate();
}

bool KeyValue_ForLink::IsKeyOfStructure(const I_Value* key) {
    if (!KeyValue_WithKey_imp::IsKeyOfStructure(key)) return false;
    const I_ValueCompound* compound = OwnerAsCompound(key);
    const LinkedPair pair{RecordOf(compound, 1), RecordOf(compound, 2)};
    auto* binary = dynamic_cast<Binary_Link_Imp*>(mLink);
    if (!binary || pair.left == 0 || pair.right == 0 || !binary->get_IsLinked(pair))
        throw xLinkError(ERR_LINKED_RECORDS_NOT_LINKED, std::string(mLink->get_LinkName().getBufferUtf8()),
                         std::to_string(pair.left), std::to_string(pair.right));
    return true;
}

void KeyValue_ForLink::CheckKeyMask(const I_Value* mask) {
    const I_ValueCompound* compound = OwnerAsCompound(mask);
    if (!compound || compound->get_SubValueCount() != 3 || RecordOf(compound, 1) == 0 || RecordOf(compound, 2) == 0 ||
        !NamePartEmpty(compound, 3))
        ThrowBadMask(mask);
}

// ---------------------------------------------------------------- kind 3

void KeyValue_ForTables::InitKeyStructure(smart_ptr<KeyStructure> structure) {
    GlobalEngineLocker lock;
    if (structure)
        throw xFeatureError(
            ERR_FEATURE_NOT_SUPPORTED, "KEYVALUE FOR TABLES cannot be inited by Key with structure, because it has own strict key.");
    InitDefaultKeyStructure();
}

void KeyValue_ForTables::InitDefaultKeyStructure() {
    mKeyStructure = Structure({kTypeULong, kTypeULong, kTypeVarChar});
    BuildIndexKeyTemplate();
}

// ---------------------------------------------------------------- factories

smart_ptr<I_KeyValue> MakeKeyValueForTable(I_Table* table, u32 id, const String& name, bool inMemory) {
    smart_ptr<KeyValue_ForTable> store(new KeyValue_ForTable(table, id, name, inMemory));
    store->InitKeyStructure(nullptr);
    return smart_ptr<I_KeyValue>(store.get());
}

smart_ptr<I_KeyValue> MakeKeyValueForLink(I_Link* link, u32 id, const String& name, bool inMemory) {
    smart_ptr<KeyValue_ForLink> store(new KeyValue_ForLink(link, id, name, inMemory));
    store->InitKeyStructure(nullptr);
    return smart_ptr<I_KeyValue>(store.get());
}

bool IsGoodKeyValueName(const String& name) {
    constexpr u32 kMaxKeyValueName = 128;
    const i32 length = name.length();
    if (length <= 0 || static_cast<u32>(length) > kMaxKeyValueName) return false;
    const char16_t* text = name.c_str();
    UChar32 c = text[0];
    if (U16_IS_LEAD(text[0]) && length > 1 && U16_IS_TRAIL(text[1]))
        c = static_cast<UChar32>(U16_GET_SUPPLEMENTARY(text[0], text[1]));
    return c == u'_' || u_isalpha(c) || u_isdigit(c);
}

void NotifyKeyValueChange(ActionType action, const String& name) {
    smart_ptr<NotificationCenter> centre = GetNotificationCenterEx();
    if (centre && centre->get_SchemaChangesSubscribed())
        centre->NotifySchemaChangesChannel(CreateMessage(action, kKeyValueObjectType, name));
}

}  // namespace brik
