// The key indexes of a link on values, walked in key order by the sort-merge joins. Links on values
// install their maker when they exist; until then such a link has no key index to walk and joins
// over it ask the link record by record (nested loops).
#pragma once

#include "Base/smart_ptr.h"

namespace brik {

struct I_IndexIterator;
struct I_Link;
struct I_Table;

// leftSide: the table is the join's left (driving) side.
using ValueLinkKeyIndexMaker = smart_ptr<I_IndexIterator> (*)(I_Link* link, I_Table* table, bool leftSide);

// Null brings back the default, which answers no index.
void SetValueLinkKeyIndexMaker(ValueLinkKeyIndexMaker maker);
smart_ptr<I_IndexIterator> ValueLinkKeyIndex(I_Link* link, I_Table* table, bool leftSide);

}  // namespace brik
