// The result rows of a recursive query over a link of a table to itself: the descendants, ancestors
// or brothers of every start record, as a two-column table readable like a join result.
#pragma once

#include "Nodes/Joins/Join.h"

namespace brik {

// startSet: the start records or null; depth, exactLevel and withRoot go to the link's search;
// levels, when given, receives one generation number per row.
smart_ptr<I_TableEx> CollectDescendants(RowSetPtr startSet, Link2Ex_Imp* link, u32 depth, bool exactLevel,
                                        bool withRoot, smart_ptr<ArraySet> levels);
smart_ptr<I_TableEx> CollectAncestors(RowSetPtr startSet, Link2Ex_Imp* link, u32 depth, bool exactLevel,
                                      bool withRoot, smart_ptr<ArraySet> levels);
smart_ptr<I_TableEx> CollectBrothers(RowSetPtr startSet, Link2Ex_Imp* link, u32 depth, bool exactLevel,
                                     bool withRoot, smart_ptr<ArraySet> levels);

// pairs: record ids of the link's table taken two at a time, one row each (an odd last one is
// dropped). Every field of the table shows the second record of the row. Null when the link's
// database cannot make a result table.
smart_ptr<I_TableEx> BuildRecursiveResultTable(Link2Ex_Imp* link, RowSetPtr pairs);

}  // namespace brik
