// A character converter between UTF-16 and one 8-bit encoding. Not reference-counted: owned by
// deletion.
#pragma once

#include "Base/Types.h"

namespace brik {

class String;

// Error codes are ICU's: 0 or negative is success or a warning, 15 means the destination was too
// small (the result is then the length needed), any other positive value is a failure.
inline constexpr i32 kConverterBufferOverflow = 15;

struct I_Converter {
    virtual ~I_Converter() = default;

    // Display name of the encoding, owned by the converter.
    virtual const String& get_Name() = 0;
    // False for the UTF-16 encodings.
    virtual bool get_IsByteEncoding() const = 0;
    // Kind of encoding (ICU's converter type); -1 when the converter has no encoding.
    virtual i32 get_Type() const = 0;
    // Largest byte count one UTF-16 unit can need; 0 when the converter has no encoding.
    virtual u8 get_MaxBytesPerUnit() const = 0;
    // UTF-16 -> bytes. capacity in bytes, length in units (-1: up to the zero). Answers the bytes
    // written or needed.
    virtual i32 FromUTF16(char* destination, i32 capacity, const char16_t* source, i32 length,
                          i32& error) = 0;
    // Streaming bytes -> UTF-16 step; moves both pointers.
    virtual void ToUTF16Step(char16_t*& target, const char16_t* targetEnd, const char*& source,
                             const char* sourceEnd, bool flush, i32& error) = 0;
    // Bytes -> UTF-16. capacity in units, length in bytes (-1: up to the zero). Answers the units
    // written or needed.
    virtual i32 ToUTF16(char16_t* destination, i32 capacity, const char* source, i32 length,
                        i32& error) = 0;
};

}  // namespace brik
