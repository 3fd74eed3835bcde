// The schema rule the typed fields' setters follow: refuse a change on a read-only schema before
// it, write the attribute (or only count a change) after it. A field without a schema face (no
// I_SchemaStorable) has nothing to check or write.
#pragma once

#include "Base/Types.h"
#include "Interfaces/I_SchemaStorable.h"

namespace brik {

class String;
struct I_Field;

// The field record's default value text (every field class keeps its default there).
inline constexpr i32 kFieldAttrDefaultValue = 89;

// The field's schema face, or null.
I_SchemaStorable* FieldSchemaSide(const I_Field* field);
// The storage state of the field's schema face (nothing writable without one).
SchemaStorageState FieldStorageState(const I_Field* field);
// xDBError 0x51503 when the field is persistent, its schema writable and read-only.
void CheckFieldSchemaWritable(const I_Field* field);
// After a change: a persistent field writes the attribute (a counted change), any other field only
// counts a change; nothing while the schema cannot be written.
void WriteFieldIntAttribute(const I_Field* field, i32 property, i32 value);
void WriteFieldStringAttribute(const I_Field* field, i32 property, const String& value);
// The store of a field's schema item: a field with a schema face and not of a temporary table writes
// the attribute (a counted change); the base store has counted the temporary table's change.
void StoreFieldIntAttribute(const I_Field* field, i32 property, i32 value);
// Reads an integer attribute of the field's schema record; false when there is none.
bool ReadFieldIntAttribute(const I_Field* field, i32 property, u32* value);
bool ReadFieldStringAttribute(const I_Field* field, i32 property, String* value);

}  // namespace brik
