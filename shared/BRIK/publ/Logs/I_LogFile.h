// A UTF-16 text log that several threads append values to.
#pragma once

#include "Base/smart_ptr.h"
#include "Streams/I_Stream.h"

namespace brik {

struct I_LogFile : public I_Unknown {
    virtual u8 get_VerboseLevel() const = 0;
    virtual void put_VerboseLevel(u8 level) = 0;

    // Texts are written up to their terminating zero.
    virtual I_LogFile& operator<<(const char16_t* text) = 0;
    virtual I_LogFile& operator<<(const char* text) = 0;
    virtual I_LogFile& operator<<(double value) = 0;
    virtual I_LogFile& operator<<(float value) = 0;
    virtual I_LogFile& operator<<(u64 value) = 0;
    virtual I_LogFile& operator<<(i64 value) = 0;
    virtual I_LogFile& operator<<(u32 value) = 0;
    virtual I_LogFile& operator<<(i32 value) = 0;
    virtual I_LogFile& operator<<(u16 value) = 0;
    virtual I_LogFile& operator<<(i16 value) = 0;
    virtual I_LogFile& operator<<(unsigned char value) = 0;
    virtual I_LogFile& operator<<(char value) = 0;

    virtual void Flush() = 0;
    virtual void Close() = 0;
    virtual smart_ptr<I_OStream> get_Stream() const = 0;
};

}  // namespace brik
