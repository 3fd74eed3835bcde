// Replaceable raw UTF-16 text functions. zshared only declares them; the kernel fills them when it
// loads (InitBackpointers). Each is null until then; the zaz_ wrappers refuse to run without it.
#pragma once

#include "Base/Types.h"

namespace brik {

class String;
struct I_Collator;

// Encoding named by a byte-order signature at the start of source (and its length), or null.
extern const char* (*pzu_detectUnicodeSignature)(const char* source, i32 sourceLength,
                                                 i32* signatureLength, i32* status);
extern bool (*pzu_isalpha)(i32 ch);
extern bool (*pzu_isdigit)(i32 ch);
extern bool (*pzu_isspace)(i32 ch);
extern char16_t* (*pzu_strchr)(const char16_t* text, char16_t unit);
extern char16_t* (*pzu_strrchr)(const char16_t* text, char16_t unit);
extern i32 (*pzu_strcmp_uu)(const char16_t* a, const char16_t* b);
extern i32 (*pzu_strcmp_ua)(const char16_t* a, const char* b);
extern i32 (*pzu_strcmp_au)(const char* a, const char16_t* b);
// A null collator means the collator of the calling thread's system localizable.
extern i32 (*pzu_strcoll_uu)(const char16_t* a, i32 aLength, const char16_t* b, i32 bLength,
                             I_Collator* collator);
extern i32 (*pzu_strcoll_ss)(const String& a, const String& b, I_Collator* collator);
extern char16_t* (*pzu_strcpy_uu)(char16_t* destination, const char16_t* source);
extern char16_t* (*pzu_strcpy_ua)(char16_t* destination, const char* source);
extern i32 (*pzu_stricmp_uu)(const char16_t* a, const char16_t* b);
extern i32 (*pzu_stricmp_ua)(const char16_t* a, const char* b);
extern i32 (*pzu_stricmp_au)(const char* a, const char16_t* b);
extern i32 (*pzu_strlen)(const char16_t* text);
extern char16_t* (*pzu_strncat)(char16_t* destination, const char16_t* source, i32 count);
extern char16_t* (*pzu_strncpy)(char16_t* destination, const char16_t* source, i32 count);
extern i32 (*pzu_strncmp_uu)(const char16_t* a, const char16_t* b, i32 count);
extern i32 (*pzu_strncmp_ua)(const char16_t* a, const char* b, i32 count);
extern i32 (*pzu_strncmp_au)(const char* a, const char16_t* b, i32 count);
// Invariant characters only (ASCII letters, digits, punctuation); a null source does nothing.
extern void (*pzu_u2a)(const char16_t* source, char* destination, i32 count, bool terminate);
extern void (*pzu_a2u)(const char* source, char16_t* destination, i32 count, bool terminate);
// Platform default code page; length -1 means zero-terminated; answer: units/bytes ICU reports.
extern i32 (*pFromUnicodeToDefaultCP)(const char16_t* source, i32 length, char* destination, i32 capacity);
extern i32 (*pFromDefaultCPToUnicode)(const char* source, i32 length, char16_t* destination, i32 capacity);
// Between UTF-16 and the C library's wchar_t text (UTF-32 here).
extern char16_t* (*pzu_strFromWCS)(char16_t* destination, i32 capacity, i32* destinationLength,
                                   const wchar_t* source, i32 sourceLength, i32* status);
extern wchar_t* (*pzu_strToWCS)(wchar_t* destination, i32 capacity, i32* destinationLength,
                                const char16_t* source, i32 sourceLength, i32* status);
// Simple upper-case mapping of one code point.
extern i32 (*pzu_toupper)(i32 ch);

namespace internal {
// Throws std::logic_error naming the hook: calling a hook before the kernel filled it is a bug.
[[noreturn]] void ThrowTextHookMissing(const char* name);

template <class Fn>
inline Fn CheckedHook(Fn fn, const char* name) {
    if (!fn) ThrowTextHookMissing(name);
    return fn;
}
}  // namespace internal

// Calling forms of the hooks.
inline const char* zaz_detectUnicodeSignature(const char* source, i32 sourceLength, i32* signatureLength,
                                              i32* status) {
    return internal::CheckedHook(pzu_detectUnicodeSignature, "pzu_detectUnicodeSignature")(
        source, sourceLength, signatureLength, status);
}
inline bool zaz_isalpha(i32 ch) { return internal::CheckedHook(pzu_isalpha, "pzu_isalpha")(ch); }
inline bool zaz_isdigit(i32 ch) { return internal::CheckedHook(pzu_isdigit, "pzu_isdigit")(ch); }
inline bool zaz_isspace(i32 ch) { return internal::CheckedHook(pzu_isspace, "pzu_isspace")(ch); }
inline char16_t* zaz_strchr(const char16_t* text, char16_t unit) {
    return internal::CheckedHook(pzu_strchr, "pzu_strchr")(text, unit);
}
inline char16_t* zaz_strrchr(const char16_t* text, char16_t unit) {
    return internal::CheckedHook(pzu_strrchr, "pzu_strrchr")(text, unit);
}
inline i32 zaz_strcmp_uu(const char16_t* a, const char16_t* b) {
    return internal::CheckedHook(pzu_strcmp_uu, "pzu_strcmp_uu")(a, b);
}
inline i32 zaz_strcmp_ua(const char16_t* a, const char* b) {
    return internal::CheckedHook(pzu_strcmp_ua, "pzu_strcmp_ua")(a, b);
}
inline i32 zaz_strcmp_au(const char* a, const char16_t* b) {
    return internal::CheckedHook(pzu_strcmp_au, "pzu_strcmp_au")(a, b);
}
inline i32 zaz_strcoll_uu(const char16_t* a, i32 aLength, const char16_t* b, i32 bLength,
                          I_Collator* collator) {
    return internal::CheckedHook(pzu_strcoll_uu, "pzu_strcoll_uu")(a, aLength, b, bLength, collator);
}
inline i32 zaz_strcoll_ss(const String& a, const String& b, I_Collator* collator) {
    return internal::CheckedHook(pzu_strcoll_ss, "pzu_strcoll_ss")(a, b, collator);
}
inline char16_t* zaz_strcpy_uu(char16_t* destination, const char16_t* source) {
    return internal::CheckedHook(pzu_strcpy_uu, "pzu_strcpy_uu")(destination, source);
}
inline char16_t* zaz_strcpy_ua(char16_t* destination, const char* source) {
    return internal::CheckedHook(pzu_strcpy_ua, "pzu_strcpy_ua")(destination, source);
}
inline i32 zaz_stricmp_uu(const char16_t* a, const char16_t* b) {
    return internal::CheckedHook(pzu_stricmp_uu, "pzu_stricmp_uu")(a, b);
}
inline i32 zaz_stricmp_ua(const char16_t* a, const char* b) {
    return internal::CheckedHook(pzu_stricmp_ua, "pzu_stricmp_ua")(a, b);
}
inline i32 zaz_stricmp_au(const char* a, const char16_t* b) {
    return internal::CheckedHook(pzu_stricmp_au, "pzu_stricmp_au")(a, b);
}
inline i32 zaz_strlen(const char16_t* text) { return internal::CheckedHook(pzu_strlen, "pzu_strlen")(text); }
inline char16_t* zaz_strncat(char16_t* destination, const char16_t* source, i32 count) {
    return internal::CheckedHook(pzu_strncat, "pzu_strncat")(destination, source, count);
}
inline char16_t* zaz_strncpy(char16_t* destination, const char16_t* source, i32 count) {
    return internal::CheckedHook(pzu_strncpy, "pzu_strncpy")(destination, source, count);
}
inline i32 zaz_strncmp_uu(const char16_t* a, const char16_t* b, i32 count) {
    return internal::CheckedHook(pzu_strncmp_uu, "pzu_strncmp_uu")(a, b, count);
}
inline i32 zaz_strncmp_ua(const char16_t* a, const char* b, i32 count) {
    return internal::CheckedHook(pzu_strncmp_ua, "pzu_strncmp_ua")(a, b, count);
}
inline i32 zaz_strncmp_au(const char* a, const char16_t* b, i32 count) {
    return internal::CheckedHook(pzu_strncmp_au, "pzu_strncmp_au")(a, b, count);
}
inline void zaz_u2a(const char16_t* source, char* destination, i32 count, bool terminate) {
    internal::CheckedHook(pzu_u2a, "pzu_u2a")(source, destination, count, terminate);
}
inline void zaz_a2u(const char* source, char16_t* destination, i32 count, bool terminate) {
    internal::CheckedHook(pzu_a2u, "pzu_a2u")(source, destination, count, terminate);
}
inline i32 zaz_toupper(i32 ch) { return internal::CheckedHook(pzu_toupper, "pzu_toupper")(ch); }

}  // namespace brik
