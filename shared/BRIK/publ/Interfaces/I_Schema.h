// The schema store of a database: the rows that persist its schema objects and their properties.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"
#include "Exceptions/Exceptions.h"
#include "Sets/ArraySet.h"
#include "Strings/String.h"

namespace brik {

struct I_SchemaStorable;
struct I_Encryptor;

struct I_Schema : public I_Unknown {
    virtual bool get_IsOpen() const = 0;
    virtual bool get_IsReadOnly() const = 0;
    // A property of an object by its numeric id; found tells whether the object has it.
    virtual u32 GetIntProperty(I_SchemaStorable* object, i32 property, bool* found) = 0;
    virtual String GetStringProperty(I_SchemaStorable* object, i32 property, bool* found) = 0;
    virtual void PutIntProperty(I_SchemaStorable* object, i32 property, u32 value) = 0;
    virtual void PutStringProperty(I_SchemaStorable* object, i32 property, const String& value) = 0;
    virtual void RemoveProperty(I_SchemaStorable* object, i32 property) = 0;

    // The full store. A property is addressed by its row in the item-description list, an object
    // by its item id or its storable face (borrowed). Writes with countChange raise the schema's
    // change count unless the store is storing new objects.
    // While set, property writes append rows without looking for existing ones.
    virtual bool get_IsStoringNew() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Schema::get_IsStoringNew"); }
    virtual void put_IsStoringNew(bool value) {
        (void)value;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Schema::put_IsStoringNew");
    }
    // Changes counted since the store object was made.
    virtual u64 get_ChangeCount() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Schema::get_ChangeCount"); }
    virtual void AddChange() { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Schema::AddChange"); }
    virtual u64 get_Size() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Schema::get_Size"); }
    // Version numbers of the store's layout: 5, 0 and 2.
    virtual u32 get_VersionMajor() const { return 5; }
    virtual u32 get_VersionMinor() const { return 0; }
    virtual u32 get_VersionRelease() const { return 2; }
    virtual void Close() { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Schema::Close"); }
    virtual void Create() { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Schema::Create"); }
    virtual void Flush() { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Schema::Flush"); }
    virtual void Open() { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Schema::Open"); }
    // Makes the object's own row and gives the object its id; 0 when nothing was written.
    virtual u32 AddItem(I_SchemaStorable* object) {
        (void)object;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Schema::AddItem");
    }
    // Removes the object's row with its property rows and its children's rows.
    virtual void RemoveItem(I_SchemaStorable* object) {
        (void)object;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Schema::RemoveItem");
    }
    virtual u32 GetIntProperty(u32 itemId, i32 property, bool* found) {
        (void)itemId, (void)property, (void)found;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Schema::GetIntProperty");
    }
    virtual i64 GetLLongProperty(u32 itemId, i32 property, bool* found) {
        (void)itemId, (void)property, (void)found;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Schema::GetLLongProperty");
    }
    virtual i64 GetLLongProperty(I_SchemaStorable* object, i32 property, bool* found) {
        (void)object, (void)property, (void)found;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Schema::GetLLongProperty");
    }
    virtual String GetStringProperty(u32 itemId, i32 property, bool* found) {
        (void)itemId, (void)property, (void)found;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Schema::GetStringProperty");
    }
    virtual String GetTextProperty(I_SchemaStorable* object, i32 property, bool* found) {
        (void)object, (void)property, (void)found;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Schema::GetTextProperty");
    }
    virtual void PutStringProperty(I_SchemaStorable* object, i32 property, const String& value,
                                   bool countChange) {
        (void)object, (void)property, (void)value, (void)countChange;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Schema::PutStringProperty");
    }
    // A null text stores a null value.
    virtual void PutStringProperty(I_SchemaStorable* object, i32 property, const char16_t* value,
                                   bool countChange) {
        (void)object, (void)property, (void)value, (void)countChange;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Schema::PutStringProperty");
    }
    virtual void PutIntProperty(I_SchemaStorable* object, i32 property, i32 value, bool countChange) {
        (void)object, (void)property, (void)value, (void)countChange;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Schema::PutIntProperty");
    }
    virtual void PutLLongProperty(I_SchemaStorable* object, i32 property, i64 value, bool countChange) {
        (void)object, (void)property, (void)value, (void)countChange;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Schema::PutLLongProperty");
    }
    virtual void PutTextProperty(I_SchemaStorable* object, i32 property, const String& value,
                                 bool countChange) {
        (void)object, (void)property, (void)value, (void)countChange;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Schema::PutTextProperty");
    }
    virtual void PutTextProperty(I_SchemaStorable* object, i32 property, const char16_t* value,
                                 bool countChange) {
        (void)object, (void)property, (void)value, (void)countChange;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Schema::PutTextProperty");
    }
    // The item ids of the children of one kind; null while the store is closed.
    virtual smart_ptr<ArraySet> FindChildItems(u32 parentItemId, i32 kind) {
        (void)parentItemId, (void)kind;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Schema::FindChildItems");
    }
    // Hand the pair (borrowed) to the system tables.
    virtual void SetDecryptionPair(I_Encryptor* encryptor, I_Encryptor* decryptor) {
        (void)encryptor, (void)decryptor;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Schema::SetDecryptionPair");
    }
    virtual void SetEncryptionPair(I_Encryptor* encryptor, I_Encryptor* decryptor) {
        (void)encryptor, (void)decryptor;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Schema::SetEncryptionPair");
    }
};

}  // namespace brik
