// Makes the field object of a value type for a table. Only the classes built so far are known;
// any other type reports "not available".
#pragma once

#include "Base/smart_ptr.h"
#include "Structure/Fields/I_FieldEx.h"

namespace brik {

class String;
struct I_Table;
struct I_PropertyContainer;

// Builds the field, hands it the table's encryptors and finishes its creation (bound to the table).
smart_ptr<I_FieldEx> CreateFieldByType(I_Table* table, const String& name, u32 type, u16 flags,
                                       smart_ptr<I_PropertyContainer> properties);

}  // namespace brik
