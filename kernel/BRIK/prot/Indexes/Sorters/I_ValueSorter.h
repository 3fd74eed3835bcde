// A value sorter: collects (value, record id) entries in one buffer, sorts them by value and then by
// record id, and hands them out in order or inserts them into an index.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/Types.h"

namespace brik {

struct I_Value;
class ArraySet;
class BitSet;

struct I_ValueSorter : public I_Unknown {
    // Allocates the buffer for up to count entries.
    virtual void Prepare(u64 count) = 0;
    virtual bool get_IsByWords() const = 0;
    // Flushes a full buffer into the index first; raises 0x99000 when there is still no room.
    virtual void Add(const I_Value* value, REC_ID recID) = 0;
    virtual void BuildItems() = 0;
    virtual void ReleaseItems() = 0;
    virtual void SortItems() = 0;
    // Appends the record ids in order (direction 1: ascending values, else descending) and sets
    // the group start of the first entry and of every entry whose value differs from the one before.
    virtual void Produce(ArraySet* out, BitSet* groupStarts, i32 direction) = 0;
    // Sorts what is collected, inserts it into the index and empties the buffer.
    virtual void FlushToIndex() = 0;
};

}  // namespace brik
