// Conversions between UTF-16 and 8-bit text for the kernel's string objects.
#pragma once

#include <string>

#include "Base/Types.h"

namespace brik::internal {

// Bytes (length -1: up to the zero) to UTF-16; a null encoding means the system I/O encoding.
std::u16string DecodeBytes(const char* bytes, i32 length, const char* encoding);
// UTF-16 (length -1: up to the zero) to bytes; a null encoding means the system I/O encoding.
std::string EncodeUnits(const char16_t* units, i32 length, const char* encoding);

}  // namespace brik::internal
