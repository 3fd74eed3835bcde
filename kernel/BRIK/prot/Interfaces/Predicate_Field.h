// A search predicate on the fixed-width values of one field, used by field scans.
#pragma once

#include <vector>

#include "Base/I_Unknown.h"

namespace brik {

struct I_Set;

class Predicate_Field : public I_Unknown {
  public:
    // Whether one value's bytes satisfy the predicate.
    virtual bool TestValue(const char* value) const = 0;
    // Appends, in ascending order, the ids of the values in [begin, end) that satisfy the
    // predicate and lie in the restriction; the value at begin has id firstRecord.
    virtual void Scan(const char* begin, const char* end, u32 width, u32 argument, u32 firstRecord,
                      const I_Set* restriction, std::vector<u32>& out) const = 0;
    // LIKE and regular-expression predicates are not safe on several threads at once.
    virtual bool get_IsThreadSafe() const { return true; }
};

}  // namespace brik
