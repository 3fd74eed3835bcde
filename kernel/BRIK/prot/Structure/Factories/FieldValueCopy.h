// Copying every value of one field into another field by record id, converting between the types
// (a field's type change, a field rebuilt from another, the key and pointer fields a link
// conversion fills). Source and target belong to one table or to tables with the same record ids.
#pragma once

#include "Interfaces/I_FieldEx.h"

namespace brik {

// BLOB 23, Picture 25, Sound 26, Movie 27 (Text is copied as a value).
bool IsBlobLikeType(u32 type);

// Picks the form by the two types: BLOB-like to BLOB-like CopyBlobToBlob, BLOB-like to other
// CopyBlobIntoValues, other to BLOB-like CopyValuesIntoBlob, else the value copy, which visits
// every record id up to the physical count (deleted ones too). Into an ObjectPtr field with a
// target table, a value naming no record of it becomes NULL (0 stays 0).
void CopyFieldValues(I_FieldEx* target, I_FieldEx* source);

// The BLOB forms read only existing records and write a blank for the others. A failing record
// passes its error on; the records copied before it stay copied.
void CopyValuesIntoBlob(I_FieldEx* target, I_FieldEx* source);
void CopyBlobIntoValues(I_FieldEx* target, I_FieldEx* source);
void CopyBlobToBlob(I_FieldEx* target, I_FieldEx* source);

}  // namespace brik
