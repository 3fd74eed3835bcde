#include "Structure/Fields/FieldSchemaRule.h"

#include "Base/InterfaceIds.h"
#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Field.h"
#include "Interfaces/I_Schema.h"
#include "Strings/String.h"

namespace brik {

namespace {
}

I_SchemaStorable* FieldSchemaSide(const I_Field* field) {
    if (!field) return nullptr;
    return static_cast<I_SchemaStorable*>(field->QueryInterface(iid::I_SchemaStorable));
}

SchemaStorageState FieldStorageState(const I_Field* field) {
    I_SchemaStorable* side = FieldSchemaSide(field);
    return side ? side->get_StorageState() : SchemaStorageState();
}

void CheckFieldSchemaWritable(const I_Field* field) {
    const SchemaStorageState state = FieldStorageState(field);
    if (state.CanWrite && state.IsPersistent && state.schema && state.schema->get_IsReadOnly())
        throw xDBError(ERR_DB_READ_ONLY);
}

void WriteFieldIntAttribute(const I_Field* field, i32 property, i32 value) {
    const SchemaStorageState state = FieldStorageState(field);
    if (!state.CanWrite || !state.schema) return;
    if (state.IsPersistent) state.schema->PutIntProperty(FieldSchemaSide(field), property, value, true);
    else state.schema->AddChange();
}

void WriteFieldStringAttribute(const I_Field* field, i32 property, const String& value) {
    const SchemaStorageState state = FieldStorageState(field);
    if (!state.CanWrite || !state.schema) return;
    if (state.IsPersistent) state.schema->PutStringProperty(FieldSchemaSide(field), property, value, true);
    else state.schema->AddChange();
}

void StoreFieldIntAttribute(const I_Field* field, i32 property, i32 value) {
    const SchemaStorageState state = FieldStorageState(field);
    if (!state.schema || !state.IsPersistent) return;
    state.schema->PutIntProperty(FieldSchemaSide(field), property, value, true);
}

bool ReadFieldIntAttribute(const I_Field* field, i32 property, u32* value) {
    I_SchemaStorable* side = FieldSchemaSide(field);
    smart_ptr<I_Schema> schema = side ? side->get_Schema() : nullptr;
    if (!schema) return false;
    bool found = false;
    const u32 v = schema->GetIntProperty(side, property, &found);
    if (found && value) *value = v;
    return found;
}

bool ReadFieldStringAttribute(const I_Field* field, i32 property, String* value) {
    I_SchemaStorable* side = FieldSchemaSide(field);
    smart_ptr<I_Schema> schema = side ? side->get_Schema() : nullptr;
    if (!schema) return false;
    bool found = false;
    String v = schema->GetStringProperty(side, property, &found);
    if (found && value) *value = v;
    return found;
}

}  // namespace brik
