// The ICU-based functions behind the foundation's replaceable text hooks.
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <cstring>
#include <memory>
#include <string>

#include "Localization/I_Collator.h"
#include "Localization/Localization.h"
#include "Services/Strings/InitBackpointers.h"
#include "Services/Strings/SystemText.h"
#include "Strings/String.h"
#include "Strings/TextHooks.h"

namespace brik {

namespace {

std::u16string Decode(const char* text) { return internal::DecodeBytes(text, -1, nullptr); }

const char* DetectSignature(const char* source, i32 sourceLength, i32* signatureLength, i32* status) {
    UErrorCode error = U_ZERO_ERROR;
    int32_t length = 0;
    const char* name = ucnv_detectUnicodeSignature(source, sourceLength, &length, &error);
    if (signatureLength) *signatureLength = length;
    if (status) *status = static_cast<i32>(error);
    return name;
}

bool IsAlpha(i32 ch) { return u_isalpha(ch); }
bool IsDigit(i32 ch) { return u_isdigit(ch); }
bool IsSpace(i32 ch) { return u_isspace(ch); }

char16_t* StrChr(const char16_t* text, char16_t unit) { return u_strchr(text, unit); }
char16_t* StrRChr(const char16_t* text, char16_t unit) { return u_strrchr(text, unit); }

i32 StrCmpUU(const char16_t* a, const char16_t* b) { return u_strcmp(a, b); }
i32 StrCmpUA(const char16_t* a, const char* b) { return u_strcmp(a, Decode(b).c_str()); }
i32 StrCmpAU(const char* a, const char16_t* b) { return u_strcmp(Decode(a).c_str(), b); }

i32 StrCollUU(const char16_t* a, i32 aLength, const char16_t* b, i32 bLength, I_Collator* collator) {
    i32 error = 0;
    if (collator) return collator->Compare(a, aLength, b, bLength, error);
    smart_ptr<I_Localizable> sys = GetLocalizableSys_Exclusive();
    return sys->get_Collator()->Compare(a, aLength, b, bLength, error);
}

i32 StrCollSS(const String& a, const String& b, I_Collator* collator) {
    return StrCollUU(a.c_str(), a.length(), b.c_str(), b.length(), collator);
}

char16_t* StrCpyUU(char16_t* destination, const char16_t* source) { return u_strcpy(destination, source); }
char16_t* StrCpyUA(char16_t* destination, const char* source) {
    return u_strcpy(destination, Decode(source).c_str());
}

i32 StrICmpUU(const char16_t* a, const char16_t* b) { return u_strcasecmp(a, b, U_FOLD_CASE_DEFAULT); }
i32 StrICmpUA(const char16_t* a, const char* b) { return StrICmpUU(a, Decode(b).c_str()); }
i32 StrICmpAU(const char* a, const char16_t* b) { return StrICmpUU(Decode(a).c_str(), b); }

i32 StrLen(const char16_t* text) { return u_strlen(text); }
char16_t* StrNCat(char16_t* destination, const char16_t* source, i32 count) {
    return u_strncat(destination, source, count);
}
char16_t* StrNCpy(char16_t* destination, const char16_t* source, i32 count) {
    return u_strncpy(destination, source, count);
}
i32 StrNCmpUU(const char16_t* a, const char16_t* b, i32 count) { return u_strncmp(a, b, count); }
i32 StrNCmpUA(const char16_t* a, const char* b, i32 count) { return u_strncmp(a, String(b).c_str(), count); }
i32 StrNCmpAU(const char* a, const char16_t* b, i32 count) { return u_strncmp(String(a).c_str(), b, count); }

void U2A(const char16_t* source, char* destination, i32 count, bool terminate) {
    if (!source) return;
    u_UCharsToChars(source, destination, count);
    if (terminate) destination[count] = 0;
}

void A2U(const char* source, char16_t* destination, i32 count, bool terminate) {
    if (!source) return;
    u_charsToUChars(source, destination, count);
    if (terminate) destination[count] = 0;
}

i32 FromUnicodeToDefaultCP(const char16_t* source, i32 length, char* destination, i32 capacity) {
    std::unique_ptr<I_Converter> converter(CreateConverter());
    i32 error = 0;
    return converter->FromUTF16(destination, capacity, source, length, error);
}

i32 FromDefaultCPToUnicode(const char* source, i32 length, char16_t* destination, i32 capacity) {
    std::unique_ptr<I_Converter> converter(CreateConverter());
    i32 error = 0;
    return converter->ToUTF16(destination, capacity, source, length, error);
}

char16_t* StrFromWCS(char16_t* destination, i32 capacity, i32* destinationLength, const wchar_t* source,
                     i32 sourceLength, i32* status) {
    UErrorCode error = status ? static_cast<UErrorCode>(*status) : U_ZERO_ERROR;
    char16_t* r = u_strFromWCS(destination, capacity, destinationLength, source, sourceLength, &error);
    if (status) *status = static_cast<i32>(error);
    return r;
}

wchar_t* StrToWCS(wchar_t* destination, i32 capacity, i32* destinationLength, const char16_t* source,
                  i32 sourceLength, i32* status) {
    UErrorCode error = status ? static_cast<UErrorCode>(*status) : U_ZERO_ERROR;
    wchar_t* r = u_strToWCS(destination, capacity, destinationLength, source, sourceLength, &error);
    if (status) *status = static_cast<i32>(error);
    return r;
}

i32 ToUpper(i32 ch) { return u_toupper(ch); }

}  // namespace

void internal::InstallTextHooks() {
    pzu_detectUnicodeSignature = DetectSignature;
    pzu_isalpha = IsAlpha;
    pzu_isdigit = IsDigit;
    pzu_isspace = IsSpace;
    pzu_strchr = StrChr;
    pzu_strrchr = StrRChr;
    pzu_strcmp_uu = StrCmpUU;
    pzu_strcmp_ua = StrCmpUA;
    pzu_strcmp_au = StrCmpAU;
    pzu_strcoll_uu = StrCollUU;
    pzu_strcoll_ss = StrCollSS;
    pzu_strcpy_uu = StrCpyUU;
    pzu_strcpy_ua = StrCpyUA;
    pzu_stricmp_uu = StrICmpUU;
    pzu_stricmp_ua = StrICmpUA;
    pzu_stricmp_au = StrICmpAU;
    pzu_strlen = StrLen;
    pzu_strncat = StrNCat;
    pzu_strncpy = StrNCpy;
    pzu_strncmp_uu = StrNCmpUU;
    pzu_strncmp_ua = StrNCmpUA;
    pzu_strncmp_au = StrNCmpAU;
    pzu_u2a = U2A;
    pzu_a2u = A2U;
    pFromUnicodeToDefaultCP = FromUnicodeToDefaultCP;
    pFromDefaultCPToUnicode = FromDefaultCPToUnicode;
    pzu_strFromWCS = StrFromWCS;
    pzu_strToWCS = StrToWCS;
    pzu_toupper = ToUpper;
}

}  // namespace brik
