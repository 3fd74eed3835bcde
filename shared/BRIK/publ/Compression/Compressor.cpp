#include "Compression/Compressor.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Exceptions/Exceptions.h"

namespace brik {

// ---------------------------------------------------------------- Compressor

Compressor::Compressor(i16 level, u32 bufferSize) : mLevel(level) { MakeBuffer(bufferSize); }

Compressor::~Compressor() = default;

u32 Compressor::EstimateMaxCompressedBytesFor(u32 length) const {
    double n = static_cast<double>(length);
    return static_cast<u32>(n * 1.001 + n + 12);
}

void Compressor::put_BufferSize(u32 size) {
    if (mBuffer && mBufferSize >= size) return;
    MakeBuffer(size);
}

void Compressor::MakeBuffer(u32 size) {
    mBuffer.reset(size ? new u8[size]() : nullptr);
    mBufferSize = size;
}

void Compressor::DestroyBuffer() {
    mBuffer.reset();
    mBufferSize = 0;
}

// ---------------------------------------------------------------- ZipCompressor

enum class ZipMode { kNone, kCompress, kUncompress };

struct ZipCompressor::State {
    z_stream stream{};
    ZipMode mode = ZipMode::kNone;
    bool ended = false;  // inflate reached the end of the compressed stream
};

ZipCompressor::ZipCompressor(i16 level, u32 bufferSize)
    : Compressor(level, bufferSize), mState(std::make_unique<State>()) {}

ZipCompressor::~ZipCompressor() { EndOpenStream(); }

void* ZipCompressor::Allocate(void*, unsigned items, unsigned size) {
    return std::calloc(items, size);
}

void ZipCompressor::Free(void*, void* address) { std::free(address); }

void ZipCompressor::ThrowError(i32 zlibCode) {
    throw xCompressorError(ERR_COMPRESSOR_ERROR, std::to_string(zlibCode));
}

void ZipCompressor::ThrowIfError(i32 zlibCode) {
    if (zlibCode != Z_OK) ThrowError(zlibCode);
}

// A stream left open (failure, or a caller that never finalised) must not leak zlib's state.
void ZipCompressor::EndOpenStream() const {
    if (mState->mode == ZipMode::kCompress) deflateEnd(&mState->stream);
    else if (mState->mode == ZipMode::kUncompress) inflateEnd(&mState->stream);
    mState->mode = ZipMode::kNone;
}

void ZipCompressor::PrepareCompress(const void* source, u32 length) {
    EndOpenStream();
    State& s = *mState;
    s.stream = z_stream{};
    s.stream.zalloc = &ZipCompressor::Allocate;
    s.stream.zfree = &ZipCompressor::Free;
    s.stream.next_in = static_cast<Bytef*>(const_cast<void*>(source));
    s.stream.avail_in = source ? length : 0;
    s.stream.next_out = static_cast<Bytef*>(get_Buffer());
    s.stream.avail_out = get_BufferSize();
    ThrowIfError(deflateInit(&s.stream, mLevel));
    s.mode = ZipMode::kCompress;
    s.ended = false;
}

u32 ZipCompressor::Compress() {
    State& s = *mState;
    if (s.mode != ZipMode::kCompress) ThrowError(Z_STREAM_ERROR);
    int rc = deflate(&s.stream, Z_FINISH);
    if (rc != Z_STREAM_END && rc != Z_OK && rc != Z_BUF_ERROR) ThrowError(rc);
    if (rc == Z_STREAM_END) s.ended = true;
    return get_BufferSize() - s.stream.avail_out;
}

void ZipCompressor::FinalizeCompress() {
    State& s = *mState;
    if (s.mode != ZipMode::kCompress) ThrowError(Z_STREAM_ERROR);
    int rc = deflateEnd(&s.stream);
    s.mode = ZipMode::kNone;
    ThrowIfError(rc);
}

void ZipCompressor::PrepareUncompress(const void* destination, u32 capacity) const {
    EndOpenStream();
    State& s = *mState;
    s.stream = z_stream{};
    s.stream.zalloc = &ZipCompressor::Allocate;
    s.stream.zfree = &ZipCompressor::Free;
    s.stream.next_in = static_cast<Bytef*>(get_Buffer());
    s.stream.avail_in = get_BufferSize();
    s.stream.next_out = static_cast<Bytef*>(const_cast<void*>(destination));
    s.stream.avail_out = destination ? capacity : 0;
    ThrowIfError(inflateInit(&s.stream));
    s.mode = ZipMode::kUncompress;
    s.ended = false;
}

u32 ZipCompressor::Uncompress(u32 inputLength) {
    State& s = *mState;
    if (s.mode != ZipMode::kUncompress || inputLength > get_BufferSize()) ThrowError(Z_STREAM_ERROR);
    s.stream.avail_in = inputLength;
    uLong before = s.stream.total_out;
    int rc = inflate(&s.stream, Z_FINISH);
    // -5 is a chunk that stops before the stream does; FinalizeUncompress checks the end.
    if (rc != Z_STREAM_END && rc != Z_BUF_ERROR) ThrowError(rc);
    if (rc == Z_STREAM_END) s.ended = true;
    return static_cast<u32>(s.stream.total_out - before);
}

void ZipCompressor::FinalizeUncompress() {
    State& s = *mState;
    if (s.mode != ZipMode::kUncompress) ThrowError(Z_STREAM_ERROR);
    int rc = inflateEnd(&s.stream);
    s.mode = ZipMode::kNone;
    // A stream that never reached its end is truncated (or its plain bytes did not fit).
    if (!s.ended) ThrowError(Z_BUF_ERROR);
    ThrowIfError(rc);
}

void ZipCompressor::ResetBuffer(bool forCompress) {
    State& s = *mState;
    if (forCompress) {
        s.stream.next_out = static_cast<Bytef*>(get_Buffer());
        s.stream.avail_out = get_BufferSize();
    } else {
        s.stream.next_in = static_cast<Bytef*>(get_Buffer());
        s.stream.avail_in = get_BufferSize();
    }
}

}  // namespace brik
