#include "Structure/Tables/SchemaStorable_Impl.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Properties/Properties.h"
#include "Services/Logs/KernelLogs.h"
#include "Structure/Properties/StoredProperty.h"
#include "Structure/Tables/SchemaItems.h"

namespace brik {

I_SchemaStorable_Impl::I_SchemaStorable_Impl(I_SchemaStorable* parent, i32 kind)
    : mSchema(parent ? parent->get_Schema() : nullptr),
      mParent(parent),
      mInheritedState(parent ? parent->get_InheritedState() : true),
      mKind(kind),
      mProperties(new PropertyContainer()) {}

I_SchemaStorable_Impl::~I_SchemaStorable_Impl() = default;

bool I_SchemaStorable_Impl::get_IsLoading() const {
    return mParent ? mParent->get_IsLoading() : mLoading;
}

void I_SchemaStorable_Impl::put_IsLoading(bool loading) {
    if (mParent)
        mParent->put_IsLoading(loading);
    else
        mLoading = loading;
}

SchemaStorageState I_SchemaStorable_Impl::get_StorageState() const {
    SchemaStorageState state;
    state.schema = mSchema;
    if (mSchema) {
        state.CanWrite = mSchema->get_IsOpen() && !get_IsLoading();
        state.IsPersistent = get_IsPersistent();
    }
    return state;
}

void I_SchemaStorable_Impl::put_ParentStorable(I_SchemaStorable* parent) {
    mParent = parent;
    if (parent) mSchema = parent->get_Schema();
}

smart_ptr<I_SchemaStorable> I_SchemaStorable_Impl::CreateChild(i32, u32) { return nullptr; }

void I_SchemaStorable_Impl::Store(bool asNew, bool flush) {
    smart_ptr<I_Schema> schema = mSchema;
    if (!schema || mStoreDisabled || schema->get_IsReadOnly()) return;
    if (mItemID == 0) schema->AddItem(this);
    if (asNew) schema->put_IsStoringNew(true);
    // The flag must not outlive a failed store: later writes would append duplicate rows.
    struct StoringNewReset {
        I_Schema* schema;
        ~StoringNewReset() { schema->put_IsStoringNew(false); }
    } reset{schema.get()};
    SaveSchemaItem();
    AttachChildrenToSchema();
    if (flush) schema->Flush();
}

void I_SchemaStorable_Impl::AttachChildrenToSchema() {
    for (u32 i = 1; i <= mProperties->get_Count(); ++i) {
        smart_ptr<I_Property> property = mProperties->get_Property(i);
        auto* storable = QueryInterfaceAs<I_SchemaStorable>(property.get(), iid::I_SchemaStorable);
        if (!storable) continue;
        // A property added by the user has no parent yet; without one its row would belong to
        // no object and never load again.
        if (!storable->get_ParentStorable()) storable->put_ParentStorable(this);
        storable->put_Schema(mSchema);
        storable->Store(false, false);
    }
}

void I_SchemaStorable_Impl::Load() {
    if (!mSchema || mStoreDisabled) return;
    // The flag of the tree's root: while it is set no object of the tree writes to the schema.
    const bool wasLoading = get_IsLoading();
    put_IsLoading(true);
    struct LoadingRestore {
        I_SchemaStorable_Impl* self;
        bool was;
        ~LoadingRestore() { self->put_IsLoading(was); }
    } restore{this, wasLoading};
    LoadSchemaItem();
    LoadChildren();
    OpenStorage();
}

void I_SchemaStorable_Impl::LoadChildren() {
    mProperties->Clear();
    LoadChildrenOfKind(schema_kind::kProperty);
}

u32 I_SchemaStorable_Impl::LoadChildrenOfKind(i32 kind) { return LoadChildrenOfKind(kind, 0); }

u32 I_SchemaStorable_Impl::LoadChildrenOfKind(i32 kind, i32 orderProperty) {
    if (!mSchema) return 0;
    smart_ptr<ArraySet> items = mSchema->FindChildItems(mItemID, kind);
    if (!items) return 0;
    std::vector<REC_ID> order(items->begin(), items->end());
    if (orderProperty != 0) {
        std::vector<std::pair<u64, REC_ID>> keyed;
        for (REC_ID itemId : order) {
            bool found = false;
            const u32 place = mSchema->GetIntProperty(itemId, orderProperty, &found);
            keyed.emplace_back(found ? place : u64{0x100000000}, itemId);
        }
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < keyed.size(); ++i) order[i] = keyed[i].second;
    }
    for (REC_ID itemId : order) {
        try {
            smart_ptr<I_SchemaStorable> child;
            if (kind == schema_kind::kProperty) {
                smart_ptr<StoredProperty> property(new StoredProperty(String()));
                mProperties->Add(smart_ptr<I_Property>(property.get()));
                child = smart_ptr<I_SchemaStorable>(property.get());
            } else {
                child = CreateChild(kind, itemId);
            }
            if (child) {
                child->put_ParentStorable(this);
                child->put_ItemID(itemId);
                child->Load();
            }
        } catch (xException& e) {
            if (gWarningsMode.get() != 0)
                LogWarning("Exception caught during read of system tables.\n", e.get_ErrorString().c_str());
        }
    }
    return items->get_Count();
}

}  // namespace brik
