// The order in which a dump lists schema objects, and its names.
#pragma once

namespace brik {

enum EDumpSortOrder : int { kSchemaDefined = 0, kSorted = 1 };

// "kSchemaDefined" or "kSorted"; null for any other value.
const char* DumpSortOrder2String(EDumpSortOrder order);
// kSorted for "kSorted" in any case; kSchemaDefined for anything else, null included.
EDumpSortOrder String2DumpSortOrder(const char* text);

}  // namespace brik
