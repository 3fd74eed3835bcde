// The constraint factory (builds the constraint of a kind from its properties and adds it to its
// table) comes with the schema-object factories: until it installs itself, making a constraint
// through a table reports "not available".
#pragma once

#include "Base/smart_ptr.h"
#include "Properties/I_Property.h"
#include "Strings/String.h"

namespace brik {

struct I_Constraint;
struct I_Table;

// (table, name, kind, level, temporary, properties): the constraint, already added to the table.
using ConstraintMakerFn = smart_ptr<I_Constraint> (*)(I_Table* table, const String& name, u32 kind, i32 level,
                                                      bool temporary, smart_ptr<I_PropertyContainer> properties);

// Null brings back the default, which raises xFeatureError 0xA000 "Constraint factory".
void SetConstraintMaker(ConstraintMakerFn maker);
smart_ptr<I_Constraint> MakeConstraint(I_Table* table, const String& name, u32 kind, i32 level, bool temporary,
                                       smart_ptr<I_PropertyContainer> properties);

}  // namespace brik
