// Decimal number text in UTF-16, read and written in the neutral "C" numeric form.
#pragma once

#include "Base/Types.h"

namespace brik {

// Readers: 0 for a null text. Only the first units are looked at (11, 10, 20, 20 and 40):
// leading white space, an optional sign, then digits up to the first other character.
// Out-of-range numbers saturate as a 32-bit long does; u_ustoul/u_ustoull take a '-' as
// the C library does (the negated value modulo 2^32 / 2^64).
i32 u_utol(const char16_t* text);
u32 u_ustoul(const char16_t* text);
i64 u_utoll(const char16_t* text);
u64 u_ustoull(const char16_t* text);
double u_utof(const char16_t* text);

// Writers: the text and a terminating zero into out; the result points at that zero.
// Room needed: 12 units for the 32-bit forms, 21 for the 64-bit forms, 41 for u_ftos.
char16_t* u_ltou(i32 value, char16_t* out);
char16_t* u_ultous(u32 value, char16_t* out);
char16_t* u_lltou(i64 value, char16_t* out);
char16_t* u_ulltous(u64 value, char16_t* out);
// "%g": six significant digits, exponent form for very large and very small magnitudes.
char16_t* u_ftos(double value, char16_t* out);

}  // namespace brik
