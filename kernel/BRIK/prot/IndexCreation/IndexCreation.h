// The index object for a key over one or more fields: an ordinary unique or non-unique index
// over a fixed-length compound value, the compound index when a part has a variable length.
#pragma once

#include "Arrays/ArrayOfSmartPtrs.h"
#include "Indexes/Core/I_Index.h"
#include "Interfaces/I_Field.h"
#include "Values/Compound/Value_Compound.h"

namespace brik {

using ArrayOfFields = ArrayOfSmartPtrs<smart_ptr<I_Field>>;

// A compound value with one empty sub-value per field (the field value's kind and size), in field order.
smart_ptr<Value_Compound> MakeCompoundKeyValue(smart_ptr<ArrayOfFields> fields);

// Constructs (neither creates nor opens) the index over file for the key; extra is kept for the
// callers' sake and not used by the index kinds. Count 0.
I_Index* MakeIndexObject(bool unique, smart_ptr<I_ValueCompound> key, smart_ptr<ArrayOfFields> fields,
                         smart_ptr<I_File> file, u32 id, const String& name, void* extra);

// MakeCompoundKeyValue over the fields, then MakeIndexObject. Count 0.
I_Index* MakeCompoundIndex(bool unique, smart_ptr<ArrayOfFields> fields, smart_ptr<I_File> file, u32 id,
                           const String& name);

}  // namespace brik
