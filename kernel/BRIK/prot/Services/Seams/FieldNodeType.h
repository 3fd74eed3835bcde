// The value type of the field that a field node (node kind 5) reads, for functions that accept or
// refuse a field argument by its type (the date and time functions take Date, Time, DateTime and
// String fields, not VarChar or Text). The field nodes are not built yet: until they install their
// reader, asking raises xFeatureError 0xA000 "Field node".
#pragma once

#include "Base/Types.h"

namespace brik {

struct I_ENode;

// Answers the field's value type code (Values/I_Value.h).
using FieldNodeTypeReader = u32 (*)(I_ENode& node);

// Null puts back the "not available" answer.
void SetFieldNodeTypeReader(FieldNodeTypeReader reader);
u32 FieldNodeValueType(I_ENode& node);

}  // namespace brik
