// Record positions for SQL dumps: the dumper refers to a record by its place in the table's
// record set rather than by its id.
#pragma once

#include "Base/smart_ptr.h"
#include "Sets/ArraySet.h"

namespace brik {

struct I_Table;

// positions becomes a new map of the table's physical record count: entry r - 1 holds the place
// (from 1) of record r in the table's record set, 0 for a record not in it. Ids past the count
// are skipped. A null table leaves positions as it was.
void BuildRecordPositions(smart_ptr<ArraySet>& positions, smart_ptr<I_Table> table);

}  // namespace brik
