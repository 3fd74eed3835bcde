// A sort map: one unsigned 32-bit key per record of a table (records 1..count), whose unsigned order
// is the order of a field's values or of an index's keys.
#pragma once

#include <memory>

#include "Base/I_Unknown.h"
#include "Base/Types.h"
#include "Base/smart_ptr.h"
#include "Files/I_File.h"

namespace brik {

class ArraySet;

// A map's keys read into memory in one go.
struct LoadFileToRamBufferResult {
    std::unique_ptr<u8[]> data;  // null when nothing was loaded
    u64 size = 0;                // bytes
    bool isUnsigned = false;     // stored values are unsigned
    u32 itemSize = 4;            // 1, 2 or 4
};

struct I_SM : public I_Storage {
    // Records covered.
    virtual u32 get_Count() const = 0;
    // Answered false by every kind; kept for its place.
    virtual bool get_Reserved() const = 0;
    // Bytes per stored key: 1, 2 or 4.
    virtual u32 get_ItemSize() const = 0;
    // False only for a map that reads a field's values.
    virtual bool get_HoldsOrdinals() const = 0;
    virtual u32 GetKey(REC_ID recID) = 0;
    virtual void PutKey(REC_ID recID, u32 key) = 0;
    // Position k holds the record whose key is k; records of key 0 are left out.
    virtual smart_ptr<ArraySet> MakeRankOrderSet() = 0;
    // Follow an insert: copy the key of fromRecID to toRecID; false when skip is set or fromRecID
    // is 0 (the map can then no longer follow its index).
    virtual bool CopyKey(REC_ID toRecID, bool skip, REC_ID fromRecID) = 0;
    // Whether LoadToRam pays for filling count keys.
    virtual bool CanLoadToRam(u32 count) = 0;
    virtual LoadFileToRamBufferResult LoadToRam() = 0;
    // Whether a build may collect every key in a memory array first.
    virtual bool CanFillInRam(u32 count) = 0;
    // Stores the keys of records 1..count in one write.
    virtual void WriteAllKeys(const u32* keys, u32 count) = 0;
};

}  // namespace brik
