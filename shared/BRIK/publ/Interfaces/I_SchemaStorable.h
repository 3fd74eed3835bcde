// The schema side of a persistent schema object (interface id 1952).
#pragma once

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"
#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Schema.h"

namespace brik {

struct I_PropertyContainer;

// What a setter of a stored setting needs to know before and after the change.
struct SchemaStorageState {
    smart_ptr<I_Schema> schema;
    // The schema is open and not being read.
    bool CanWrite = false;
    bool IsPersistent = false;
};

struct I_SchemaStorable : public I_Unknown {
    // True while the object (or the tree it belongs to) is read from the schema.
    virtual bool get_IsLoading() const = 0;
    virtual SchemaStorageState get_StorageState() const = 0;

    // The full face of a stored object. Its kind is the row (0 to 21) of its kind in the
    // item-description list; its item id the id of its own row (0 while it has none).
    virtual i32 get_ItemKind() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_SchemaStorable::get_ItemKind"); }
    virtual u32 get_ItemID() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_SchemaStorable::get_ItemID"); }
    virtual void put_ItemID(u32 id) {
        (void)id;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_SchemaStorable::put_ItemID");
    }
    // Borrowed; null for the root of a tree.
    virtual I_SchemaStorable* get_ParentStorable() const {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_SchemaStorable::get_ParentStorable");
    }
    // A parent that is not null also gives its schema.
    virtual void put_ParentStorable(I_SchemaStorable* parent) {
        (void)parent;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_SchemaStorable::put_ParentStorable");
    }
    virtual smart_ptr<I_Schema> get_Schema() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_SchemaStorable::get_Schema"); }
    virtual void put_Schema(smart_ptr<I_Schema> schema) {
        (void)schema;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_SchemaStorable::put_Schema");
    }
    virtual bool get_IsStoreDisabled() const {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_SchemaStorable::get_IsStoreDisabled");
    }
    virtual void put_IsStoreDisabled(bool disabled) {
        (void)disabled;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_SchemaStorable::put_IsStoreDisabled");
    }
    // Sets the flag of the root of the tree.
    virtual void put_IsLoading(bool loading) {
        (void)loading;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_SchemaStorable::put_IsLoading");
    }
    virtual bool get_InheritedState() const {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_SchemaStorable::get_InheritedState");
    }
    virtual void put_InheritedState(bool state) {
        (void)state;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_SchemaStorable::put_InheritedState");
    }
    virtual bool get_IsPersistent() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_SchemaStorable::get_IsPersistent"); }
    // The object's user properties.
    virtual smart_ptr<I_PropertyContainer> get_Properties() const {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_SchemaStorable::get_Properties");
    }
    // Makes and attaches the child that the row itemId of the kind describes; null when the
    // object has no such children.
    virtual smart_ptr<I_SchemaStorable> CreateChild(i32 kind, u32 itemId) {
        (void)kind, (void)itemId;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_SchemaStorable::CreateChild");
    }
    virtual void Store(bool asNew, bool flush) {
        (void)asNew, (void)flush;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_SchemaStorable::Store");
    }
    virtual void Load() { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_SchemaStorable::Load"); }
};

}  // namespace brik
