// Converting one link kind into another (pairs of a source copied into an empty target),
// concatenating two one-to-many links over their common many-table into one many-to-many link, and
// splitting a many-to-many link over a middle table. The checks run before anything is written; a
// failure inside a copy passes on with what was written before it.
#pragma once

#include "Structure/Links/Link2Ex_Imp/Link2Ex_Imp.h"

namespace brik {

class Field_Imp;

// 0x81525 same link, 0x81527 source not 1::M or 1::1, 0x81528 other tables or order, 0x81529 target not empty.
void CheckLinkConversion(Link2Ex_Imp* source, Link2Ex_Imp* target);
// Each one-record's id into the pointer field of its linked records.
void CopyLinksToObjectPtr(Link2Ex_Imp* source, Field_Imp* targetField);
// Key field: the one-records' ids (unless it is "RecID"); pointer field: the id of each record's one-record.
void CopyLinksToValuesLink(Link2Ex_Imp* source, Link2Ex_Imp* target);
// The key and pointer columns of one link on values copied into another's.
void CopyValuesLinkToValuesLink(Link2Ex_Imp* source, Link2Ex_Imp* target);
// Every pair of the source linked in the target.
void CopyLinksToBinaryLink(Link2Ex_Imp* source, Link2Ex_Imp* target);

// 0x81532 target not M::M, 0x81525, 0x81527, 0x81535 no common many-table, 0x81528, 0x81529.
void CheckLinkConcat(Link2Ex_Imp* first, Link2Ex_Imp* second, Link2Ex_Imp* target);
// (x of first's one-table, y of second's) for every x and y linked to one record of the many-table.
void ConcatLinks(Link2Ex_Imp* first, Link2Ex_Imp* second, Link2Ex_Imp* target);

// 0x81525, 0x81534 targets without a common middle table, 0x81528, 0x81529.
void CheckLinkSplit(Link2Ex_Imp* source, Link2Ex_Imp* target1, Link2Ex_Imp* target2);
// Each pair (a, b) of the source becomes a new middle record t linked (a, t) and (b, t).
void SplitLink(Link2Ex_Imp* source, Link2Ex_Imp* target1, Link2Ex_Imp* target2);

// An object-pointer field in the pointer table filled from a link on values (key field K of the
// one-table, pointer field P beside F): each record whose P holds K's value of one-record i gets i,
// a P value 0 gives 0. P is made indexed; F becomes unique when P is.
void FillObjectPtrFromValues(Field_Imp* objectPtrField, Field_Imp* keyField, Field_Imp* pointerField);

}  // namespace brik
