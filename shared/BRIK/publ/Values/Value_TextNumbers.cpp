#include "Values/Value_TextNumbers.h"

#include <locale.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "Strings/UnicodeNumbers.h"

namespace brik::internal {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Reads blanks, a sign and digits; the magnitude saturates at u64 max.
// Answers false when there are no digits.
bool ReadDecimal(const char* p, const char* e, bool& negative, u64& magnitude, bool& overflow) {
    negative = false;
    magnitude = 0;
    overflow = false;
    while (p < e && *p && IsBlank(*p)) ++p;
    if (p < e && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    bool any = false;
    while (p < e && *p >= '0' && *p <= '9') {
        any = true;
        u64 digit = static_cast<u64>(*p - '0');
        if (!overflow) {
            if (magnitude > (std::numeric_limits<u64>::max() - digit) / 10) {
                overflow = true;
                magnitude = std::numeric_limits<u64>::max();
            } else {
                magnitude = magnitude * 10 + digit;
            }
        }
        ++p;
    }
    return any;
}

const char* EndOf(const char* text, std::size_t length) {
    if (length == std::size_t(-1)) return text + std::strlen(text);
    const void* zero = std::memchr(text, 0, length);
    return zero ? static_cast<const char*>(zero) : text + length;
}

template <class T>
bool TrueTest(const T* text, std::size_t length) {
    static const char kUpper[] = "TRUE";
    static const char kLower[] = "true";
    if (!text) return false;
    for (std::size_t i = 0; i < 4; ++i) {
        if (i >= length) return false;
        T c = text[i];
        if (c != static_cast<T>(kUpper[i]) && c != static_cast<T>(kLower[i])) return false;
    }
    return true;
}

// The Strings readers need terminated text: copy at most 40 units (the longest any of them
// reads), stopping at length or a zero, and let them read that.
template <class F>
auto ReadBounded(const char16_t* text, std::size_t length, F read) {
    char16_t buf[41];
    std::size_t n = 0;
    for (; n < 40 && n < length && text[n]; ++n) buf[n] = text[n];
    buf[n] = 0;
    return read(buf);
}

locale_t CLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

}  // namespace

bool TextStartsWithTrue(const char* text, std::size_t length) { return TrueTest(text, length); }
bool TextStartsWithTrue(const char16_t* text, std::size_t length) { return TrueTest(text, length); }

i32 ParseLong(const char* text, std::size_t length) {
    if (!text) return 0;
    bool neg, over;
    u64 mag;
    if (!ReadDecimal(text, EndOf(text, length), neg, mag, over)) return 0;
    if (neg) return mag >= 0x80000000ull ? std::numeric_limits<i32>::min() : -static_cast<i32>(mag);
    return mag > 0x7FFFFFFFull ? std::numeric_limits<i32>::max() : static_cast<i32>(mag);
}

u32 ParseULong(const char* text, std::size_t length) {
    if (!text) return 0;
    bool neg, over;
    u64 mag;
    if (!ReadDecimal(text, EndOf(text, length), neg, mag, over)) return 0;
    if (mag > 0xFFFFFFFFull) return 0xFFFFFFFFu;
    u32 v = static_cast<u32>(mag);
    return neg ? static_cast<u32>(0u - v) : v;
}

i64 ParseLLong(const char* text, std::size_t length) {
    if (!text) return 0;
    bool neg, over;
    u64 mag;
    if (!ReadDecimal(text, EndOf(text, length), neg, mag, over)) return 0;
    if (neg) {
        if (mag >= 0x8000000000000000ull) return std::numeric_limits<i64>::min();
        return -static_cast<i64>(mag);
    }
    return mag > 0x7FFFFFFFFFFFFFFFull ? std::numeric_limits<i64>::max() : static_cast<i64>(mag);
}

bool ScanULLong(const char* text, std::size_t length, u64& result) {
    if (!text) return false;
    bool neg, over;
    u64 mag;
    if (!ReadDecimal(text, EndOf(text, length), neg, mag, over)) return false;
    result = neg && !over ? 0 - mag : mag;
    return true;
}

double ParseDouble(const char* text, std::size_t length) {
    if (!text) return 0.0;
    const char* e = EndOf(text, length);
    std::size_t n = static_cast<std::size_t>(e - text);
    if (length == std::size_t(-1) || std::memchr(text, 0, length))
        return strtod_l(text, nullptr, CLocale());
    std::string local(text, n);
    return strtod_l(local.c_str(), nullptr, CLocale());
}

i32 ParseLongW(const char16_t* text, std::size_t length) {
    return text ? ReadBounded(text, length, u_utol) : 0;
}

u32 ParseULongW(const char16_t* text, std::size_t length) {
    return text ? ReadBounded(text, length, u_ustoul) : 0;
}

i64 ParseLLongW(const char16_t* text, std::size_t length) {
    return text ? ReadBounded(text, length, u_utoll) : 0;
}

u64 ParseULLongW(const char16_t* text, std::size_t length) {
    return text ? ReadBounded(text, length, u_ustoull) : 0;
}

double ParseDoubleW(const char16_t* text, std::size_t length) {
    return text ? ReadBounded(text, length, u_utof) : 0.0;
}

i32 TruncToI32(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<i32>::max();
    if (v <= -2147483648.0) return std::numeric_limits<i32>::min();
    return static_cast<i32>(v);
}

i64 TruncToI64(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9223372036854775807.0) return std::numeric_limits<i64>::max();
    if (v <= -9223372036854775808.0) return std::numeric_limits<i64>::min();
    return static_cast<i64>(v);
}

u64 TruncToU64(double v) {
    if (std::isnan(v)) return 0;
    if (v < 0) return static_cast<u64>(TruncToI64(v));
    if (v >= 18446744073709551615.0) return std::numeric_limits<u64>::max();
    if (v >= 9223372036854775808.0) {
        return static_cast<u64>(static_cast<i64>(v - 9223372036854775808.0)) | 0x8000000000000000ull;
    }
    return static_cast<u64>(static_cast<i64>(v));
}

int FormatG(double v, char* buffer, std::size_t size) {
    locale_t old = uselocale(CLocale());
    int n = std::snprintf(buffer, size, "%G", v);
    uselocale(old);
    if (n < 0) n = 0;
    if (static_cast<std::size_t>(n) >= size) n = static_cast<int>(size) - 1;
    return n;
}

void WidenAscii(const char* source, std::size_t count, char16_t* destination) {
    for (std::size_t i = 0; i < count; ++i)
        destination[i] = static_cast<char16_t>(static_cast<unsigned char>(source[i]));
}

}  // namespace brik::internal
