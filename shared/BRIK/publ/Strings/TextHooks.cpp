#include "Strings/TextHooks.h"

#include <stdexcept>
#include <string>

namespace brik {

const char* (*pzu_detectUnicodeSignature)(const char*, i32, i32*, i32*) = nullptr;
bool (*pzu_isalpha)(i32) = nullptr;
bool (*pzu_isdigit)(i32) = nullptr;
bool (*pzu_isspace)(i32) = nullptr;
char16_t* (*pzu_strchr)(const char16_t*, char16_t) = nullptr;
char16_t* (*pzu_strrchr)(const char16_t*, char16_t) = nullptr;
i32 (*pzu_strcmp_uu)(const char16_t*, const char16_t*) = nullptr;
i32 (*pzu_strcmp_ua)(const char16_t*, const char*) = nullptr;
i32 (*pzu_strcmp_au)(const char*, const char16_t*) = nullptr;
i32 (*pzu_strcoll_uu)(const char16_t*, i32, const char16_t*, i32, I_Collator*) = nullptr;
i32 (*pzu_strcoll_ss)(const String&, const String&, I_Collator*) = nullptr;
char16_t* (*pzu_strcpy_uu)(char16_t*, const char16_t*) = nullptr;
char16_t* (*pzu_strcpy_ua)(char16_t*, const char*) = nullptr;
i32 (*pzu_stricmp_uu)(const char16_t*, const char16_t*) = nullptr;
i32 (*pzu_stricmp_ua)(const char16_t*, const char*) = nullptr;
i32 (*pzu_stricmp_au)(const char*, const char16_t*) = nullptr;
i32 (*pzu_strlen)(const char16_t*) = nullptr;
char16_t* (*pzu_strncat)(char16_t*, const char16_t*, i32) = nullptr;
char16_t* (*pzu_strncpy)(char16_t*, const char16_t*, i32) = nullptr;
i32 (*pzu_strncmp_uu)(const char16_t*, const char16_t*, i32) = nullptr;
i32 (*pzu_strncmp_ua)(const char16_t*, const char*, i32) = nullptr;
i32 (*pzu_strncmp_au)(const char*, const char16_t*, i32) = nullptr;
void (*pzu_u2a)(const char16_t*, char*, i32, bool) = nullptr;
void (*pzu_a2u)(const char*, char16_t*, i32, bool) = nullptr;
i32 (*pFromUnicodeToDefaultCP)(const char16_t*, i32, char*, i32) = nullptr;
i32 (*pFromDefaultCPToUnicode)(const char*, i32, char16_t*, i32) = nullptr;
char16_t* (*pzu_strFromWCS)(char16_t*, i32, i32*, const wchar_t*, i32, i32*) = nullptr;
wchar_t* (*pzu_strToWCS)(wchar_t*, i32, i32*, const char16_t*, i32, i32*) = nullptr;
i32 (*pzu_toupper)(i32) = nullptr;

namespace internal {
void ThrowTextHookMissing(const char* name) {
    throw std::logic_error(std::string("text hook ") + name + " is not installed");
}
}  // namespace internal

}  // namespace brik
