// Number <-> text rules shared by the value classes and the conversion matrix.
// 8-bit readers follow the run-time library in the "C" numeric locale with a 32-bit long;
// the UTF-16 readers are the Strings ones (u_utol...) bounded by a length.
#pragma once

#include <cstddef>

#include "Base/Types.h"

namespace brik::internal {

// First four characters are T, R, U, E in any case.
bool TextStartsWithTrue(const char* text, std::size_t length);
bool TextStartsWithTrue(const char16_t* text, std::size_t length);
inline bool TextStartsWithTrue(const char* text) { return TextStartsWithTrue(text, std::size_t(-1)); }
inline bool TextStartsWithTrue(const char16_t* text) { return TextStartsWithTrue(text, std::size_t(-1)); }

// atol with a 32-bit long: blanks, sign, digits; saturates; 0 without digits.
i32 ParseLong(const char* text, std::size_t length = std::size_t(-1));
// strtoul base 10 with a 32-bit unsigned long: "-1" gives 4294967295, overflow saturates.
u32 ParseULong(const char* text, std::size_t length = std::size_t(-1));
// _atoi64: signed 64-bit decimal, saturating.
i64 ParseLLong(const char* text, std::size_t length = std::size_t(-1));
// "%I64u" scan: false (and result untouched) when no number is read.
bool ScanULLong(const char* text, std::size_t length, u64& result);
// atof in the "C" locale.
double ParseDouble(const char* text, std::size_t length = std::size_t(-1));

// The UTF-16 readers: null text gives 0; they read the first 11, 10, 20, 20 and 40 units.
i32 ParseLongW(const char16_t* text, std::size_t length = std::size_t(-1));
u32 ParseULongW(const char16_t* text, std::size_t length = std::size_t(-1));
i64 ParseLLongW(const char16_t* text, std::size_t length = std::size_t(-1));
u64 ParseULLongW(const char16_t* text, std::size_t length = std::size_t(-1));
double ParseDoubleW(const char16_t* text, std::size_t length = std::size_t(-1));

// Truncation toward zero of a float or double into an integer; NaN gives 0 and values
// outside the range saturate, so no conversion is undefined.
i32 TruncToI32(double v);
i64 TruncToI64(double v);
// Values at or above 2^63 keep the top bit; negative values wrap as their signed form.
u64 TruncToU64(double v);

// "%G" of a double into buffer (room for size bytes); answers the length.
int FormatG(double v, char* buffer, std::size_t size);

// Widens ASCII text into UTF-16 units (no terminator written).
void WidenAscii(const char* source, std::size_t count, char16_t* destination);

}  // namespace brik::internal
