// The schema face every stored object carries: its kind, the id of its own row in the schema
// store, its parent, the store, and its user properties; it drives storing and loading of the
// object and of its children.
#pragma once

#include "Interfaces/I_SchemaStorable.h"
#include "Properties/I_Property.h"

namespace brik {

class I_SchemaStorable_Impl : public I_SchemaStorable {
  public:
    // Takes the parent's schema and inherited state (true without a parent).
    I_SchemaStorable_Impl(I_SchemaStorable* parent, i32 kind);
    I_SchemaStorable_Impl(const I_SchemaStorable_Impl&) = delete;
    I_SchemaStorable_Impl& operator=(const I_SchemaStorable_Impl&) = delete;
    ~I_SchemaStorable_Impl() override;

    // The root of the tree answers.
    bool get_IsLoading() const override;
    void put_IsLoading(bool loading) override;
    // CanWrite while the schema is open and nothing loads; IsPersistent by the class.
    SchemaStorageState get_StorageState() const override;

    i32 get_ItemKind() const override { return mKind; }
    u32 get_ItemID() const override { return mItemID; }
    void put_ItemID(u32 id) override { mItemID = id; }
    I_SchemaStorable* get_ParentStorable() const override { return mParent; }
    void put_ParentStorable(I_SchemaStorable* parent) override;
    smart_ptr<I_Schema> get_Schema() const override { return mSchema; }
    void put_Schema(smart_ptr<I_Schema> schema) override { mSchema = schema; }
    bool get_IsStoreDisabled() const override { return mStoreDisabled; }
    void put_IsStoreDisabled(bool disabled) override { mStoreDisabled = disabled; }
    bool get_InheritedState() const override { return mInheritedState; }
    void put_InheritedState(bool state) override { mInheritedState = state; }
    bool get_IsPersistent() const override = 0;
    smart_ptr<I_PropertyContainer> get_Properties() const override { return mProperties; }
    // No children here.
    smart_ptr<I_SchemaStorable> CreateChild(i32 kind, u32 itemId) override;
    // Nothing without a schema, while disabled or on a read-only schema. Makes the object's row
    // when it has none; asNew appends property rows without looking for existing ones.
    void Store(bool asNew, bool flush) override;
    // Reads the object and its children; the tree counts as loading meanwhile.
    void Load() override;

    // Writes the object's own properties.
    virtual void SaveSchemaItem() {}
    // Stores the user properties as children of this object.
    virtual void AttachChildrenToSchema();
    // Reads the object's own properties.
    virtual void LoadSchemaItem() {}
    // Reads the user properties again.
    virtual void LoadChildren();
    // Called last by Load.
    virtual void OpenStorage() {}

    // Makes, attaches and loads every child row of the kind; a child that fails is skipped with a
    // warning. Answers the number of rows found.
    u32 LoadChildrenOfKind(i32 kind);
    // The same in the order of an integer property of the children (those without it last, in
    // row order), for children whose place in their owner's list matters.
    u32 LoadChildrenOfKind(i32 kind, i32 orderProperty);

  private:
    smart_ptr<I_Schema> mSchema;
    I_SchemaStorable* mParent;
    bool mInheritedState;
    bool mStoreDisabled = false;
    i32 mKind;
    bool mLoading = false;
    u32 mItemID = 0;
    smart_ptr<I_PropertyContainer> mProperties;
};

}  // namespace brik
