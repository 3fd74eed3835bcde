#include "MemorySchema.h"

#include <vector>

namespace brik::test {

namespace {

constexpr i32 kCounterRow = 56;
constexpr u32 kCounterItem = 1;

}  // namespace

u64 MemorySchema::get_Size() const {
    u64 size = 0;
    for (const auto& [id, row] : mRows) {
        size += 16;
        if (row.value) size += 2 * static_cast<u64>(row.value->length());
        if (row.text) size += 2 * static_cast<u64>(row.text->length());
    }
    return size;
}

void MemorySchema::Create() {
    mRows.clear();
    mNextRow = 1;
    mCachedCounter = 0;
    mOpen = true;
}

u32 MemorySchema::FindPropertyRow(u32 itemId, i32 property) const {
    for (const auto& [id, row] : mRows) {
        if (row.parent == itemId && row.description == property) return id;
    }
    return 0;
}

u32 MemorySchema::CountPropertyRows(u32 itemId, i32 property) const {
    u32 n = 0;
    for (const auto& [id, row] : mRows) n += row.parent == itemId && row.description == property ? 1 : 0;
    return n;
}

bool MemorySchema::IsNullValue(u32 itemId, i32 property) const {
    const u32 id = FindPropertyRow(itemId, property);
    if (!id) return false;
    const Row& row = mRows.at(id);
    return !row.value && !row.text;
}

bool MemorySchema::IsTextValue(u32 itemId, i32 property) const {
    const u32 id = FindPropertyRow(itemId, property);
    return id && mRows.at(id).text.has_value() && !mRows.at(id).value;
}

// ---------------------------------------------------------------------------------------------
// Reads

String MemorySchema::GetStringProperty(u32 itemId, i32 property, bool* found) {
    if (!mOpen) return String();
    const u32 id = FindPropertyRow(itemId, property);
    if (found) *found = id != 0;
    if (!id) return String();
    const Row& row = mRows.at(id);
    return row.value ? *row.value : String();
}

String MemorySchema::GetStringProperty(I_SchemaStorable* object, i32 property, bool* found) {
    if (!object || object->get_ItemID() == 0) return String();
    return GetStringProperty(object->get_ItemID(), property, found);
}

String MemorySchema::GetTextProperty(I_SchemaStorable* object, i32 property, bool* found) {
    if (!mOpen || !object || object->get_ItemID() == 0) return String();
    const u32 id = FindPropertyRow(object->get_ItemID(), property);
    if (found) *found = id != 0;
    if (!id) return String();
    const Row& row = mRows.at(id);
    return row.text ? *row.text : String();
}

u32 MemorySchema::GetIntProperty(u32 itemId, i32 property, bool* found) {
    return static_cast<u32>(GetStringProperty(itemId, property, found).parseInt());
}

u32 MemorySchema::GetIntProperty(I_SchemaStorable* object, i32 property, bool* found) {
    return static_cast<u32>(GetStringProperty(object, property, found).parseInt());
}

i64 MemorySchema::GetLLongProperty(u32 itemId, i32 property, bool* found) {
    return GetStringProperty(itemId, property, found).parseLLong();
}

i64 MemorySchema::GetLLongProperty(I_SchemaStorable* object, i32 property, bool* found) {
    return GetStringProperty(object, property, found).parseLLong();
}

// ---------------------------------------------------------------------------------------------
// Writes

void MemorySchema::SetItemValue(u32 itemId, i32 property, const char16_t* text, bool asText) {
    if (itemId == 0) return;
    u32 id = mStoringNew ? 0 : FindPropertyRow(itemId, property);
    if (!id) {
        id = mNextRow++;
        mRows[id] = Row{property, itemId, std::nullopt, std::nullopt};
    }
    Row& row = mRows[id];
    std::optional<String> stored;
    if (text) stored = String(text);
    if (asText) {
        row.text = stored;
        row.value.reset();
    } else {
        row.value = stored;
        row.text.reset();
    }
}

void MemorySchema::BumpSchemaChangesCounter() {
    if (!CanWrite()) return;
    ++mChanges;
    if (mCachedCounter == 0) mCachedCounter = GetStringProperty(kCounterItem, kCounterRow, nullptr).parseULLong();
    ++mCachedCounter;
    String text;
    text.addULLong(mCachedCounter);
    const bool storingNew = mStoringNew;
    mStoringNew = false;
    SetItemValue(kCounterItem, kCounterRow, text.c_str(), false);
    mStoringNew = storingNew;
}

void MemorySchema::PutStringProperty(I_SchemaStorable* object, i32 property, const char16_t* value,
                                     bool countChange) {
    if (!CanWrite() || !object) return;
    SetItemValue(object->get_ItemID(), property, value, false);
    if (countChange && !mStoringNew) BumpSchemaChangesCounter();
}

void MemorySchema::PutStringProperty(I_SchemaStorable* object, i32 property, const String& value,
                                     bool countChange) {
    PutStringProperty(object, property, value.c_str() ? value.c_str() : u"", countChange);
}

void MemorySchema::PutStringProperty(I_SchemaStorable* object, i32 property, const String& value) {
    PutStringProperty(object, property, value, true);
}

void MemorySchema::PutTextProperty(I_SchemaStorable* object, i32 property, const char16_t* value,
                                   bool countChange) {
    if (!CanWrite() || !object) return;
    SetItemValue(object->get_ItemID(), property, value, true);
    if (countChange && !mStoringNew) BumpSchemaChangesCounter();
}

void MemorySchema::PutTextProperty(I_SchemaStorable* object, i32 property, const String& value,
                                   bool countChange) {
    PutTextProperty(object, property, value.c_str() ? value.c_str() : u"", countChange);
}

void MemorySchema::PutIntProperty(I_SchemaStorable* object, i32 property, i32 value, bool countChange) {
    String text;
    text.addInt(value);
    PutStringProperty(object, property, text, countChange);
}

void MemorySchema::PutIntProperty(I_SchemaStorable* object, i32 property, u32 value) {
    String text;
    text.addUInt(value);
    PutStringProperty(object, property, text, true);
}

void MemorySchema::PutLLongProperty(I_SchemaStorable* object, i32 property, i64 value, bool countChange) {
    String text;
    text.addLLong(value);
    PutStringProperty(object, property, text, countChange);
}

void MemorySchema::RemoveProperty(I_SchemaStorable* object, i32 property) {
    if (!CanWrite() || !object || object->get_ItemID() == 0) return;
    if (const u32 id = FindPropertyRow(object->get_ItemID(), property)) mRows.erase(id);
    BumpSchemaChangesCounter();
}

// ---------------------------------------------------------------------------------------------
// Objects

u32 MemorySchema::AddItem(I_SchemaStorable* object) {
    if (!CanWrite() || !object) return 0;
    I_SchemaStorable* parent = object->get_ParentStorable();
    const u32 id = mNextRow++;
    mRows[id] = Row{object->get_ItemKind(), parent ? parent->get_ItemID() : 0, std::nullopt, std::nullopt};
    object->put_ItemID(id);
    BumpSchemaChangesCounter();
    return id;
}

void MemorySchema::RemoveRowTree(u32 rowId) {
    std::vector<u32> children;
    for (const auto& [id, row] : mRows) {
        if (row.parent == rowId) children.push_back(id);
    }
    mRows.erase(rowId);
    for (u32 child : children) RemoveRowTree(child);
}

void MemorySchema::RemoveItem(I_SchemaStorable* object) {
    if (!CanWrite() || !object || object->get_ItemID() == 0) return;
    RemoveRowTree(object->get_ItemID());
    object->put_ItemID(0);
    BumpSchemaChangesCounter();
}

smart_ptr<ArraySet> MemorySchema::FindChildItems(u32 parentItemId, i32 kind) {
    if (!mOpen) return nullptr;
    smart_ptr<ArraySet> items(new ArraySet());
    for (const auto& [id, row] : mRows) {
        if (row.parent == parentItemId && row.description == kind) items->Append(id);
    }
    return items;
}

void MemorySchema::SetDecryptionPair(I_Encryptor* encryptor, I_Encryptor*) { mPairEncryptor = encryptor; }
void MemorySchema::SetEncryptionPair(I_Encryptor* encryptor, I_Encryptor*) { mPairEncryptor = encryptor; }

}  // namespace brik::test
