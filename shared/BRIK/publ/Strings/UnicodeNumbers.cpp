#include "Strings/UnicodeNumbers.h"

#include <locale.h>

#include <charconv>
#include <cstdlib>
#include <limits>

namespace brik {

namespace {

// The first `limit` units as 8-bit text; a unit outside ASCII ends the text, since it
// cannot belong to a number.
struct Narrow {
    char buf[48];
    Narrow(const char16_t* text, int limit) {
        int i = 0;
        for (; i < limit && text[i] != 0 && text[i] < 0x80; ++i) buf[i] = static_cast<char>(text[i]);
        buf[i] = 0;
    }
};

bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// White space, sign and digits; `overflow` tells that the magnitude passed `max`.
struct Scan {
    bool negative = false;
    bool overflow = false;
    u64 magnitude = 0;
    Scan(const char* p, u64 max) {
        while (IsCSpace(*p)) ++p;
        if (*p == '+' || *p == '-') negative = (*p++ == '-');
        for (; *p >= '0' && *p <= '9'; ++p) {
            const u64 d = static_cast<u64>(*p - '0');
            if (overflow || magnitude > (max - d) / 10) {
                overflow = true;
                continue;
            }
            magnitude = magnitude * 10 + d;
        }
    }
};

template <class T>
T ReadSigned(const char16_t* text, int limit) {
    if (!text) return 0;
    Narrow n(text, limit);
    const u64 maxPositive = static_cast<u64>(std::numeric_limits<T>::max());
    Scan s(n.buf, maxPositive + 1);
    if (s.negative) {
        if (s.overflow) return std::numeric_limits<T>::min();
        if (s.magnitude == maxPositive + 1) return std::numeric_limits<T>::min();
        return static_cast<T>(-static_cast<T>(s.magnitude));
    }
    if (s.overflow || s.magnitude > maxPositive) return std::numeric_limits<T>::max();
    return static_cast<T>(s.magnitude);
}

template <class T>
T ReadUnsigned(const char16_t* text, int limit) {
    if (!text) return 0;
    Narrow n(text, limit);
    Scan s(n.buf, std::numeric_limits<T>::max());
    if (s.overflow) return std::numeric_limits<T>::max();
    const T v = static_cast<T>(s.magnitude);
    return s.negative ? static_cast<T>(T(0) - v) : v;
}

char16_t* Widen(const char* first, const char* last, char16_t* out) {
    for (; first != last; ++first) *out++ = static_cast<char16_t>(static_cast<unsigned char>(*first));
    *out = 0;
    return out;
}

template <class T>
char16_t* WriteInteger(T value, char16_t* out) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return Widen(buf, r.ptr, out);
}

locale_t CLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

}  // namespace

i32 u_utol(const char16_t* text) { return ReadSigned<i32>(text, 11); }
u32 u_ustoul(const char16_t* text) { return ReadUnsigned<u32>(text, 10); }
i64 u_utoll(const char16_t* text) { return ReadSigned<i64>(text, 20); }
u64 u_ustoull(const char16_t* text) { return ReadUnsigned<u64>(text, 20); }

double u_utof(const char16_t* text) {
    if (!text) return 0;
    Narrow n(text, 40);
    return strtod_l(n.buf, nullptr, CLocale());
}

char16_t* u_ltou(i32 value, char16_t* out) { return WriteInteger(value, out); }
char16_t* u_ultous(u32 value, char16_t* out) { return WriteInteger(value, out); }
char16_t* u_lltou(i64 value, char16_t* out) { return WriteInteger(value, out); }
char16_t* u_ulltous(u64 value, char16_t* out) { return WriteInteger(value, out); }

char16_t* u_ftos(double value, char16_t* out) {
    // to_chars follows printf's "%g" in the C locale, whatever the process locale is.
    char buf[48];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
    return Widen(buf, r.ptr, out);
}

}  // namespace brik
