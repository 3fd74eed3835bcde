// The process-wide maker of string objects; the kernel installs its own into String::sFactory.
#pragma once

#include "Base/I_Unknown.h"
#include "Strings/I_String.h"

namespace brik {

struct I_Converter;

// Each creation returns a new object that the caller owns.
struct I_StringFactory : public I_Unknown {
    I_StringFactory() = default;
    I_StringFactory(const I_StringFactory&) = default;
    I_StringFactory& operator=(const I_StringFactory&) = default;
    ~I_StringFactory() override = default;

    // count copies of fill (-1: capacity copies) in room for capacity units.
    virtual I_String* CreateFilled(i32 capacity, char fill, i32 count) = 0;
    virtual I_String* CreateFilled(i32 capacity, char16_t fill, i32 count) = 0;
    // 8-bit text of length bytes (-1: up to the zero).
    virtual I_String* CreateFromBytes(const char* text, i32 length, I_Converter* converter) = 0;
    // A null encoding means the system's default encoding.
    virtual I_String* CreateFromBytes(const char* text, i32 length, const char* encoding) = 0;
    virtual I_String* CreateFromUnits(const char16_t* text, i32 length) = 0;
    // The units of [first, last).
    virtual I_String* CreateFromRange(const char16_t* first, const char16_t* last) = 0;
    // A null text makes an empty string without buffer.
    virtual I_String* CreateFromText(const char16_t* text) = 0;
};

}  // namespace brik
