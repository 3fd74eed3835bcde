// Compressor keeps the level and the working buffer; ZipCompressor is zlib deflate/inflate.
#pragma once

#include <memory>

#include "Compression/I_Compressor.h"

namespace brik {

class Compressor : public I_Compressor {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(Compressor)

  public:
    Compressor(i16 level, u32 bufferSize);
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;
    ~Compressor() override;

    i16 get_Level() const override { return mLevel; }
    void put_Level(i16 level) override { mLevel = level; }

    u32 EstimateMaxCompressedBytesFor(u32 length) const override;

    void* get_Buffer() const override { return mBuffer.get(); }
    u32 get_BufferSize() const override { return mBufferSize; }
    void put_BufferSize(u32 size) override;

  protected:
    void MakeBuffer(u32 size);
    void DestroyBuffer();

    i16 mLevel;
    std::unique_ptr<u8[]> mBuffer;
    u32 mBufferSize = 0;
};

class ZipCompressor : public Compressor {
  public:
    ZipCompressor(i16 level, u32 bufferSize);
    ~ZipCompressor() override;

    void PrepareCompress(const void* source, u32 length) override;
    u32 Compress() override;
    void FinalizeCompress() override;

    void PrepareUncompress(const void* destination, u32 capacity) const override;
    u32 Uncompress(u32 inputLength) override;
    void FinalizeUncompress() override;

    void ResetBuffer(bool forCompress) override;

    // zlib allocation hooks: zero-filled blocks.
    static void* Allocate(void* opaque, unsigned items, unsigned size);
    static void Free(void* opaque, void* address);

  protected:
    [[noreturn]] static void ThrowError(i32 zlibCode);
    static void ThrowIfError(i32 zlibCode);

  private:
    void EndOpenStream() const;

    struct State;
    // Mutable: PrepareUncompress is a const operation that starts a stream.
    mutable std::unique_ptr<State> mState;
};

}  // namespace brik
