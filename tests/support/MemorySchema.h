// An in-memory schema store with the rules of the store over the system tables: one row per
// object and one per stored property value, addressed by item id and item-description row;
// removing an object's row removes its property rows and its children's rows; counted changes
// raise "DbSchemaChangesCounter" of item 1; nothing is read while closed and nothing written
// while closed or read-only. Tests of schema objects are written against I_Schema so they can
// run on the real store as well.
#pragma once

#include <map>
#include <optional>

#include "Interfaces/I_Schema.h"
#include "Interfaces/I_SchemaStorable.h"

namespace brik::test {

class MemorySchema : public I_Schema {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(MemorySchema)
        BRIK_INTERFACE(I_Schema, iid::I_Schema)
    BRIK_INTERFACE_TABLE_END()

  public:
    // Closed, like the store object after construction.
    MemorySchema() = default;

    bool get_IsOpen() const override { return mOpen; }
    bool get_IsReadOnly() const override { return mReadOnly; }
    u32 GetIntProperty(I_SchemaStorable* object, i32 property, bool* found) override;
    String GetStringProperty(I_SchemaStorable* object, i32 property, bool* found) override;
    // Counted changes.
    void PutIntProperty(I_SchemaStorable* object, i32 property, u32 value) override;
    void PutStringProperty(I_SchemaStorable* object, i32 property, const String& value) override;
    void RemoveProperty(I_SchemaStorable* object, i32 property) override;

    bool get_IsStoringNew() const override { return mStoringNew; }
    void put_IsStoringNew(bool value) override { mStoringNew = value; }
    u64 get_ChangeCount() const override { return mChanges; }
    void AddChange() override { ++mChanges; }
    u64 get_Size() const override;
    void Close() override { mOpen = false; }
    void Create() override;
    void Flush() override { ++mFlushes; }
    void Open() override { mOpen = true; }
    u32 AddItem(I_SchemaStorable* object) override;
    void RemoveItem(I_SchemaStorable* object) override;
    u32 GetIntProperty(u32 itemId, i32 property, bool* found) override;
    i64 GetLLongProperty(u32 itemId, i32 property, bool* found) override;
    i64 GetLLongProperty(I_SchemaStorable* object, i32 property, bool* found) override;
    String GetStringProperty(u32 itemId, i32 property, bool* found) override;
    String GetTextProperty(I_SchemaStorable* object, i32 property, bool* found) override;
    void PutStringProperty(I_SchemaStorable* object, i32 property, const String& value, bool countChange) override;
    void PutStringProperty(I_SchemaStorable* object, i32 property, const char16_t* value, bool countChange) override;
    void PutIntProperty(I_SchemaStorable* object, i32 property, i32 value, bool countChange) override;
    void PutLLongProperty(I_SchemaStorable* object, i32 property, i64 value, bool countChange) override;
    void PutTextProperty(I_SchemaStorable* object, i32 property, const String& value, bool countChange) override;
    void PutTextProperty(I_SchemaStorable* object, i32 property, const char16_t* value, bool countChange) override;
    smart_ptr<ArraySet> FindChildItems(u32 parentItemId, i32 kind) override;
    void SetDecryptionPair(I_Encryptor* encryptor, I_Encryptor* decryptor) override;
    void SetEncryptionPair(I_Encryptor* encryptor, I_Encryptor* decryptor) override;

    // Test controls and probes.
    void put_IsReadOnly(bool readOnly) { mReadOnly = readOnly; }
    u32 get_RowCount() const { return static_cast<u32>(mRows.size()); }
    // Rows of one property of one object (more than one only when written while storing new).
    u32 CountPropertyRows(u32 itemId, i32 property) const;
    // The property row exists with a null value (and a null text).
    bool IsNullValue(u32 itemId, i32 property) const;
    // The row holds its value in the text column.
    bool IsTextValue(u32 itemId, i32 property) const;
    u32 get_FlushCount() const { return mFlushes; }
    I_Encryptor* get_LastPairEncryptor() const { return mPairEncryptor; }

  private:
    struct Row {
        i32 description;  // row of the item-description list
        u32 parent;
        std::optional<String> value;
        std::optional<String> text;
    };

    // The first row of the property of the item; 0 when there is none.
    u32 FindPropertyRow(u32 itemId, i32 property) const;
    bool CanWrite() const { return mOpen && !mReadOnly; }
    void SetItemValue(u32 itemId, i32 property, const char16_t* text, bool asText);
    void BumpSchemaChangesCounter();
    void RemoveRowTree(u32 rowId);

    std::map<u32, Row> mRows;
    u32 mNextRow = 1;
    bool mOpen = false;
    bool mReadOnly = false;
    bool mStoringNew = false;
    u64 mChanges = 0;
    u64 mCachedCounter = 0;
    u32 mFlushes = 0;
    I_Encryptor* mPairEncryptor = nullptr;
};

}  // namespace brik::test
