// Byte and text streams: I_IStream reads, I_OStream writes, both over one I_Stream.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/Types.h"
#include "Exceptions/ErrorCodes.h"

namespace brik {

enum ESeekMode : u32 {
    kSeekFromStart = 0,  // position = offset
    kSeekForward = 1,    // position += offset
    kSeekBackward = 2,   // position -= offset
    kSeekFromEnd = 3     // position = byte size - offset
};

// A failed Seek answers this (the 32-bit all-ones value).
inline constexpr u64 kStreamSeekFailed = 0xFFFFFFFFu;

struct I_Stream : public I_Unknown {
    virtual i32 get_LastError() const = 0;
    virtual u32 get_LastCount() const = 0;
    virtual u64 get_ByteSize() const = 0;
    virtual i32 get_Handle() const = 0;
    virtual u64 Seek(u64 offset, ESeekMode mode) = 0;
    virtual u64 Tell() const = 0;
    virtual void Flush() = 0;
    virtual void Close() = 0;
    virtual void Reset() = 0;
};

struct I_OStream;

struct I_IStream : public virtual I_Stream {
    virtual bool get_Eof() const = 0;
    // Packet streams of the server use these three; the streams here ignore them.
    virtual u32 PopZombiPacket() = 0;
    virtual void PushZombiPacket() = 0;
    virtual void Invalidate() = 0;
    virtual bool CanRead() const = 0;

    virtual I_IStream& get(char16_t* text, i32 count) = 0;
    virtual I_IStream& get(u64& value) = 0;
    virtual I_IStream& get(i64& value) = 0;
    virtual I_IStream& get(double& value) = 0;
    virtual I_IStream& get(float& value) = 0;
    virtual I_IStream& get(u32& value) = 0;
    virtual I_IStream& get(i32& value) = 0;
    virtual I_IStream& get(u16& value) = 0;
    virtual I_IStream& get(i16& value) = 0;
    virtual I_IStream& get(char& value) = 0;
    virtual I_IStream& get(unsigned char& value) = 0;
    virtual I_IStream& get(bool& value) = 0;
    // Copies the rest of this stream into the destination.
    virtual I_IStream& get(I_OStream& destination) = 0;
    virtual I_IStream& get(void* buffer, u32 byteCount) = 0;
};

struct I_OStream : public virtual I_Stream {
    // count -1: up to the terminating zero, which is not written.
    virtual I_OStream& put(const char* text, i32 count) = 0;
    virtual I_OStream& put(const char16_t* text, i32 count) = 0;
    virtual I_OStream& put(u64 value) = 0;
    virtual I_OStream& put(i64 value) = 0;
    virtual I_OStream& put(double value) = 0;
    virtual I_OStream& put(float value) = 0;
    virtual I_OStream& put(u32 value) = 0;
    virtual I_OStream& put(i32 value) = 0;
    virtual I_OStream& put(u16 value) = 0;
    virtual I_OStream& put(i16 value) = 0;
    virtual I_OStream& put(char value) = 0;
    virtual I_OStream& put(unsigned char value) = 0;
    virtual I_OStream& put(bool value) = 0;
    // Copies the rest of the source into this stream.
    virtual I_OStream& put(I_IStream& source) = 0;
    virtual I_OStream& put(const void* buffer, u32 byteCount) = 0;
    virtual void IndentRight() = 0;
    virtual void IndentLeft() = 0;
    virtual I_OStream& WriteIndent() = 0;
};

}  // namespace brik
