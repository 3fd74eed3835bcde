// The storage of a joined table as the kernel sees it: rows of record ids, one id of each joined
// table per row.
#pragma once

#include "Interfaces/I_TableStorage.h"

namespace brik {

class TableOrAlias;

struct I_TableStorage_Join : public I_TableStorage {
    // The row width.
    virtual u32 get_TableCount() const = 0;
    virtual u32 get_IsInnerOnly() const = 0;
    virtual void put_IsInnerOnly(u32 innerOnly) = 0;
    // 1-based place in the list of joined tables, 0 when absent.
    virtual u32 IndexOfTable(TableOrAlias* table) const = 0;
    virtual void AppendPair(REC_ID a, REC_ID b) = 0;
    // Copies the current row's ids.
    virtual void ReadRow(u32* ids) = 0;
    virtual void AppendRow(const u32* ids) = 0;
    // 1-based row.
    virtual void SetRow(u32 row, const u32* ids) = 0;
    // 0-based row and column; 0 outside the array.
    virtual REC_ID get_RecID(u32 row, u32 column) const = 0;
};

}  // namespace brik
