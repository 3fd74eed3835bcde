// Small makers and readers the kits share: a string or long value to write into a field, and the
// record ids of a row set in ascending order.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "Sets/RowSet.h"
#include "Values/I_Value.h"
#include "Values/Value_Numeric.h"
#include "Values/Value_string.h"

namespace brik::test {

inline smart_ptr<I_Value> Str(const std::string& text) {
    smart_ptr<I_Value> v(new Value_string(0, nullptr, BinaryCompare));
    v->put_Allocated(static_cast<u32>(text.size()) * 2 + 2);
    v->put_String(String(text.c_str()));
    return v;
}

inline smart_ptr<I_Value> Long(i32 n) {
    smart_ptr<I_Value> v(new Value_long());
    v->put_Long(n);
    return v;
}

// Empty for no set.
inline std::vector<REC_ID> IdsIn(const smart_ptr<I_RowSet>& set) {
    std::vector<REC_ID> out;
    if (!set) return out;
    smart_ptr<I_SetIterator> it = set->MakeNewIterator();
    for (REC_ID r = it ? it->FirstItem() : 0; r != 0; r = it->NextItem()) out.push_back(r);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace brik::test
