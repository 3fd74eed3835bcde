#include "Services/Utilities/DumpSortOrder.h"

#include <strings.h>

namespace brik {

const char* DumpSortOrder2String(EDumpSortOrder order) {
    switch (order) {
        case kSchemaDefined: return "kSchemaDefined";
        case kSorted: return "kSorted";
    }
    return nullptr;
}

EDumpSortOrder String2DumpSortOrder(const char* text) {
    return text && ::strcasecmp(text, "kSorted") == 0 ? kSorted : kSchemaDefined;
}

}  // namespace brik
