// Where every field is born: the name check, the class of each value type, and the checks that
// depend on the type, the flags and the properties.
#pragma once

#include "Base/smart_ptr.h"
#include "Interfaces/I_FieldEx.h"

namespace brik {

class String;
struct I_Table;
struct I_PropertyContainer;

// 1 to 128 UTF-16 units, the first character a letter, a digit or "_"; the rest is free (stored
// schemas rely on it). Else xFieldError 0x80502 with the name. Link names follow the same rule.
void CheckFieldNameForm(const String& name);

// The bare field object of the type's class (name checked, per-class settings made, nothing
// bound). A type without a class: xFieldError 0x8050A with the name and the type's name; a class
// not built yet: xFeatureError 0xA000.
smart_ptr<I_FieldEx> NewFieldOfType(const String& name, u32 type);

// A field of the source's name and type (record and object pointers become ULong, object ids
// LLong) that then copies the rest from the source.
smart_ptr<I_FieldEx> NewFieldLike(I_Field* source, I_Table* table);

// The checked creation of a new field of table: a name not yet in the table, identity only on the
// integers of 3 to 8 bytes and never over a method, the enumeration and array properties; then the
// object, the table's encryption, and the field's own FinishCreate. An identity field is a method
// field over "RecID": the property goes into properties (a new container when it was null), and
// stays there when a later step fails.
smart_ptr<I_FieldEx> CreateFieldByType(I_Table* table, const String& name, u32 type, u16 flags,
                                       smart_ptr<I_PropertyContainer>& properties);

}  // namespace brik
