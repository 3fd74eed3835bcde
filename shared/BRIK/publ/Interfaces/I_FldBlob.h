// The data face of a BLOB-kind field (BLOB, Picture, Sound, Movie; id 603): the whole data of the
// current record.
#pragma once

#include "Base/I_Unknown.h"
#include "Exceptions/Exceptions.h"

namespace brik {

struct I_FldBlob : public I_Unknown {
    // Bytes of data in the current record (0 for empty or NULL).
    virtual u32 get_DataSize() const { throw xFeatureError(0xA000, "I_FldBlob::get_DataSize"); }
    // Copies up to size bytes into buffer; answers the bytes copied.
    virtual u32 ReadData(char* buffer, u32 size) const {
        (void)buffer;
        (void)size;
        throw xFeatureError(0xA000, "I_FldBlob::ReadData");
    }
    // Sets the record buffer's data (size 0: empty data).
    virtual void WriteData(const char* buffer, u32 size) {
        (void)buffer;
        (void)size;
        throw xFeatureError(0xA000, "I_FldBlob::WriteData");
    }
    // Bytes per segment of the field's segment file (its "SegmentSize" property).
    virtual u32 get_SegmentSize() const { throw xFeatureError(0xA000, "I_FldBlob::get_SegmentSize"); }
};

}  // namespace brik
