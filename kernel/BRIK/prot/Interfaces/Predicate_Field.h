// A search predicate on the values of one field: field scans run it over value objects or over
// the stored bytes of each value in the field's data file.
#pragma once

#include <vector>

#include "Base/I_Unknown.h"
#include "Exceptions/Exceptions.h"
#include "Sets/I_Set.h"

namespace brik {

struct I_Value;

class Predicate_Field : public I_Unknown {
  public:
    // True when a NULL value can never match, so a scan may skip NULL records.
    virtual bool get_ExcludesNulls() const = 0;
    // One value given as its stored bytes; kinds that cannot judge bytes answer false.
    virtual bool MatchRaw(const void* raw) { (void)raw; return false; }
    // One value object.
    virtual bool Match(const I_Value& value) = 0;
    // Appends to out, in ascending order, the id of every value in [begin, end) (stride bytes each,
    // the first belonging to record firstRecID) that the filter includes and MatchRaw accepts.
    // Bytes short of a whole value at the end are no record's value.
    virtual void ScanRaw(const u8* begin, const u8* end, u32 stride, u32 firstRecID, const I_Set* filter,
                         std::vector<u32>& out) final {
        // A scan over every record passes a set of all ones, never null.
        if (!filter) BRIK_THROW_INTERNAL(xInternalError::kDefaultCode, "ScanRaw without a filter set");
        if (stride == 0) BRIK_THROW_INTERNAL(xInternalError::kDefaultCode, "ScanRaw over values of width 0");
        if (!begin || end <= begin) return;
        u32 id = firstRecID;
        for (const u8* p = begin; static_cast<u64>(end - p) >= stride; p += stride, ++id) {
            if (filter->Include(id) && MatchRaw(p)) out.push_back(id);
            if (id == 0xFFFFFFFFu) break;
        }
    }
    // LIKE, regular-expression and contains predicates feed per-search state (a scratch value,
    // ICU objects) with each value: one thread at a time.
    virtual bool get_IsThreadSafe() const { return true; }
};

}  // namespace brik
