// Field making shared by the two system tables' makers.
#pragma once

#include "Base/Types.h"
#include "Base/smart_ptr.h"
#include "Interfaces/SharedEnums.h"

namespace brik {

class Table;
class Field_Imp;
struct I_PropertyContainer;

namespace systables {

// The field of that name of the table (null when it has none).
Field_Imp* FindField(Table* table, const char* name);
// A pointer field of records of target: indexed, with its deletion rule.
Field_Imp* AddPointerField(Table* table, const char* name, Table* target, EOnDeletion onDelete);
Field_Imp* AddField(Table* table, const char* name, u32 type, u16 flags, u32 maxLength = 0, u32 segment = 0,
                    smart_ptr<I_PropertyContainer> properties = nullptr);

}  // namespace systables
}  // namespace brik
