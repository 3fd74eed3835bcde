// The field and data checks of a link on values (field kinds, sizes, nullability against SET NULL,
// indexes, the existing pointer values), which the link factories make. Until they install their
// check (SetValueLinkFieldCheck) a pair of fields is taken as it is: links on values are made
// without these checks.
#pragma once

#include "Interfaces/SharedEnums.h"

namespace brik {

struct I_Field;

using ValueLinkFieldCheckFn = void (*)(I_Field* keyField, I_Field* ptrField, EOnDeletion onDelete,
                                       EOnUpdate onUpdate, bool temporary);

// Null brings back the default, which checks nothing.
void SetValueLinkFieldCheck(ValueLinkFieldCheckFn check);
void CheckValueLinkFields(I_Field* keyField, I_Field* ptrField, EOnDeletion onDelete, EOnUpdate onUpdate,
                          bool temporary);

}  // namespace brik
