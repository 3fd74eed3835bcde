// A named text property of a schema object, kept with the schema.
#pragma once

#include "Base/InterfaceIds.h"
#include "Interfaces/I_SchemaStorable.h"
#include "Properties/I_Property.h"
#include "Strings/String.h"
#include "Structure/Tables/SchemaStorable_Impl.h"

namespace brik {

class StoredProperty : public I_Property, public I_SchemaStorable_Impl, noncopyable {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(StoredProperty)
        BRIK_INTERFACE(I_Property, iid::I_Property)
        BRIK_INTERFACE(I_SchemaStorable, iid::I_SchemaStorable)
    BRIK_INTERFACE_TABLE_END()

  public:
    // Schema object kind of a stored property.
    static constexpr u32 kObjectKind = 17;
    // Longer values go to the schema as a text attribute.
    static constexpr i32 kMaxStringAttributeLength = 503;

    // Without a parent: the object that keeps it gives it one when it stores or loads it.
    explicit StoredProperty(const String& name)
        : I_SchemaStorable_Impl(nullptr, static_cast<i32>(kObjectKind)), mName(name) {}
    ~StoredProperty() override = default;

    smart_ptr<I_Property> Clone() const override { return nullptr; }
    PROPERTY_TYPE get_Type() const override { return kPropertyString; }
    const String& get_Name() const override { return mName; }
    // The value read as an integer is not 0.
    bool get_Boolean() const override { return get_Long() != 0; }
    void put_Boolean(bool value) override;
    // The leading integer of the value; 0 when it is no number; saturates at 32 bits.
    i32 get_Long() const override;
    void put_Long(i32 value) override;
    const String& get_String() const override { return mValue; }
    void put_String(const String& value) override;
    void put_String(const char16_t* value) override;
    smart_ptr<I_Unknown> get_I_Unknown() const override { return nullptr; }
    void put_I_Unknown(smart_ptr<I_Unknown>) override {}
    smart_ptr<I_PropertyContainer> get_Collection() const override { return nullptr; }
    void put_Collection(smart_ptr<I_PropertyContainer>) override {}

    // Set by the schema storage that keeps the property: its schema and whether it is stored.
    void put_StorageState(const SchemaStorageState& state) {
        put_Schema(state.schema);
        mPersistent = state.IsPersistent;
    }
    bool get_IsPersistent() const override { return mPersistent; }
    // Name (168), type (169: a string) and value (170, as text beyond 503 characters).
    void SaveSchemaItem() override;
    void LoadSchemaItem() override;
    // A property has no properties of its own.
    void LoadChildren() override {}
    void AttachChildrenToSchema() override {}
    // True when the value must be stored as a text attribute rather than a string one.
    bool get_NeedsTextAttribute() const { return mValue.length() > kMaxStringAttributeLength; }

  private:
    // A stored property of a read-only database refuses changes (xDBError 0x51503).
    void CheckWritable() const;

    String mName;
    String mValue;
    bool mPersistent = true;
};

}  // namespace brik
