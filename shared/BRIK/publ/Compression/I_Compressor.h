// Block compression through a working buffer owned by the compressor.
#pragma once

#include "Base/I_Unknown.h"

namespace brik {

struct I_Compressor : public I_Unknown {
    virtual i16 get_Level() const = 0;
    virtual void put_Level(i16 level) = 0;

    virtual u32 EstimateMaxCompressedBytesFor(u32 length) const = 0;

    virtual void PrepareCompress(const void* source, u32 length) = 0;
    virtual u32 Compress() = 0;
    virtual void FinalizeCompress() = 0;

    // The destination receives the plain bytes, although the pointer is const.
    virtual void PrepareUncompress(const void* destination, u32 capacity) const = 0;
    virtual u32 Uncompress(u32 inputLength) = 0;
    virtual void FinalizeUncompress() = 0;

    virtual void* get_Buffer() const = 0;
    virtual u32 get_BufferSize() const = 0;
    virtual void put_BufferSize(u32 size) = 0;
    virtual void ResetBuffer(bool forCompress) = 0;
};

}  // namespace brik
