// The data face of a BLOB-kind field (BLOB, Picture, Sound, Movie; id 603): the whole data of the
// current record.
#pragma once

#include "Base/I_Unknown.h"
#include "Exceptions/Exceptions.h"
#include "Files/I_Location.h"

namespace brik {

struct I_FldBlob : public I_Unknown {
    // Bytes of data in the current record (0 for empty or NULL).
    virtual u32 get_DataSize() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_FldBlob::get_DataSize"); }
    // Copies up to size bytes into buffer; answers the bytes copied.
    virtual u32 ReadData(char* buffer, u32 size) const {
        (void)buffer;
        (void)size;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_FldBlob::ReadData");
    }
    // Sets the record buffer's data (size 0: empty data).
    virtual void WriteData(const char* buffer, u32 size) {
        (void)buffer;
        (void)size;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_FldBlob::WriteData");
    }
    // Bytes per segment of the field's segment file (its "SegmentSize" property).
    virtual u32 get_SegmentSize() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_FldBlob::get_SegmentSize"); }

    // ---- appended
    virtual bool get_Compressed() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_FldBlob::get_Compressed"); }
    virtual void put_Compressed(bool compressed) {
        (void)compressed;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_FldBlob::put_Compressed");
    }
    virtual void put_DataSize(u32 size) {
        (void)size;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_FldBlob::put_DataSize");
    }
    // The number of the current value's first segment (0 for NULL).
    virtual u32 get_FirstSegment() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_FldBlob::get_FirstSegment"); }
    virtual void put_SegmentSize(u32 size) {
        (void)size;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_FldBlob::put_SegmentSize");
    }
    virtual void DeleteData() { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_FldBlob::DeleteData"); }
    virtual void FromFile(I_Location* location) {
        (void)location;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_FldBlob::FromFile");
    }
    virtual void ToFile(I_Location* location) const {
        (void)location;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_FldBlob::ToFile");
    }
    // True when the segment file keeps no freed segments.
    virtual bool Compact(u32 unused) {
        (void)unused;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_FldBlob::Compact");
    }
    virtual void Defragment() { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_FldBlob::Defragment"); }
};

}  // namespace brik
