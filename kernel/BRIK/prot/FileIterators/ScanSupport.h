// What every ScanForward starts from: the restriction, the first record id and the value width.
#pragma once

#include "Base/Types.h"

namespace brik {

class ConstFormula;
struct I_Set;
struct I_SetIterator;
struct I_Value;

namespace scan {

struct ScanStart {
    const I_Set* set = nullptr;  // null: every record
    u32 first = 1;               // 0: nothing to look at
    u32 width = 0;
};

ScanStart PrepareScan(ConstFormula* formula, I_SetIterator* records, I_Value* values);
bool InSet(const I_Set* set, u32 id);
// The value's own bytes, which a scan reads each value into.
char* ValueBuffer(I_Value* values, u32 width);

}  // namespace scan
}  // namespace brik
