// Filling an index from a field's stored values in one run.
#pragma once

#include "Base/smart_ptr.h"
#include "Sets/I_Set.h"

namespace brik {

struct I_FieldEx;
struct I_Index;

// Creates the index file anew and fills it from the field's values of set (all records when null);
// for a join table the index holds the join's row numbers. Nothing when field or index is null.
void BuildFieldIndex(I_FieldEx* field, smart_ptr<I_Index> index, smart_ptr<I_Set> set);

// Fills an index just created (empty and open) from the field of a table that is not a join: a bulk
// load of sorted (key, record) pairs for integers, dates and times of at most 4 bytes, sorted batches
// through a value sorter for the rest, one insert per record for types without a sorter.
void FillIndexFromField(I_FieldEx* field, smart_ptr<I_Index> index, smart_ptr<I_Set> set);

// Sorts pairs by key and, when byRecID, every run of equal keys by record id; both ascending.
struct MapSetPair;
void SortPairsForLoad(MapSetPair* first, MapSetPair* last, bool byRecID);

}  // namespace brik
