// Walks (value, record) pairs in the order of an index: values ascending, a value's records in
// list order.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"
#include "Values/I_Value.h"

namespace brik {

struct I_Index;
class BitSet;

struct I_IndexIterator : public I_Unknown {
    virtual smart_ptr<I_Value> get_ValueTemplate() = 0;
    virtual u32 get_IndexValueCount() = 0;
    virtual smart_ptr<I_Index> get_Index() const = 0;
    virtual bool get_IsUnique() const = 0;
    virtual void GetValue(I_Value* value) = 0;
    // Records of the current value on the current page.
    virtual u32 get_ValueCount() = 0;
    virtual REC_ID get_RecID() = 0;
    virtual smart_ptr<I_IndexIterator> Clone() = 0;
    virtual bool Assign(I_IndexIterator* other) = 0;
    virtual REC_ID First() = 0;
    virtual REC_ID Last() = 0;
    virtual REC_ID Next(bool* valueStarts) = 0;
    virtual REC_ID Prev(bool* valueStarts) = 0;
    virtual REC_ID NextValue() = 0;
    // First pair not smaller than target, moving forward; 0 with pastEnd when the index ends.
    virtual REC_ID Seek(const I_Value* target, bool* pastEnd) = 0;
    virtual bool LoadPage(u32 page, bool toEnd) = 0;
    // starts: bit j (of word j / 32) set when ids[j] starts a value; the caller clears it.
    virtual u32 BulkReadAllPairs(REC_ID* ids, u32* starts, u32 count, const BitSet* filter) = 0;
    virtual u32 BulkReadAllPairs(REC_ID* ids, u32* starts, u32 count) = 0;
};

}  // namespace brik
