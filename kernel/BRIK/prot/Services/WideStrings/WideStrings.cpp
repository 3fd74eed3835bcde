#include "Services/WideStrings/WideStrings.h"

#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include <algorithm>
#include <string>

#include "Base/smart_ptr.h"
#include "Localization/I_Collator.h"
#include "Localization/I_Locale.h"
#include "Localization/Localization.h"
#include "Locks/GlobalEngineLocker.h"
#include "Services/Strings/SystemText.h"
#include "Strings/TextHooks.h"

namespace brik {

namespace {

i32 Measured(const char16_t* text, i32 length) {
    if (!text) return 0;
    return length < 0 ? zaz_strlen(text) : length;
}

// ICU refuses a destination that overlaps its source, so the text is mapped from a copy. When the
// mapping lengthens the text, ICU's overflowing result is not usable: the whole mapping is made aside
// and its first length units kept.
i32 MapCase(char16_t* text, i32 length, I_Locale* locale, bool upper) {
    GlobalEngineLocker engine;
    if (!text) return 0;
    if (length < 0) length = zaz_strlen(text);
    if (length == 0) return 0;
    smart_ptr<I_Localizable> sys;
    if (!locale) {
        sys = GetLocalizableSys_Exclusive();
        locale = sys->get_Locale();
    }
    const std::u16string source(text, static_cast<std::size_t>(length));
    auto map = [&](char16_t* destination, i32 capacity, i32& error) {
        error = U_ZERO_ERROR;
        return upper ? locale->ToUpper(destination, capacity, source.data(), length, error)
                     : locale->ToLower(destination, capacity, source.data(), length, error);
    };
    i32 error = U_ZERO_ERROR;
    i32 mapped = map(text, length, error);
    if (error == U_BUFFER_OVERFLOW_ERROR && mapped > length) {
        std::u16string whole(static_cast<std::size_t>(mapped), u'\0');
        mapped = map(whole.data(), mapped, error);
        if (!U_FAILURE(static_cast<UErrorCode>(error))) {
            std::copy_n(whole.data(), length, text);
            return length;
        }
    }
    if (U_FAILURE(static_cast<UErrorCode>(error))) {
        // Leave the caller's text as it was.
        std::copy_n(source.data(), length, text);
        return length;
    }
    return std::min(mapped, length);
}

}  // namespace

i32 zu_strlwr(char16_t* text, i32 length, I_Locale* locale) { return MapCase(text, length, locale, false); }

i32 zu_strupr(char16_t* text, i32 length, I_Locale* locale) { return MapCase(text, length, locale, true); }

bool zu_strStartsWith(const char16_t* text, i32 length, const char16_t* prefix, i32 prefixLength,
                      I_Collator* collator) {
    GlobalEngineLocker engine;
    length = Measured(text, length);
    prefixLength = Measured(prefix, prefixLength);
    if (prefixLength > length) return false;
    return zaz_strcoll_uu(text, prefixLength, prefix, prefixLength, collator) == 0;
}

bool zu_strEndsWith(const char16_t* text, i32 length, const char16_t* suffix, i32 suffixLength,
                    I_Collator* collator) {
    GlobalEngineLocker engine;
    length = Measured(text, length);
    suffixLength = Measured(suffix, suffixLength);
    if (suffixLength > length) return false;
    const char16_t* tail = text ? text + (length - suffixLength) : nullptr;
    return zaz_strcoll_uu(tail, suffixLength, suffix, suffixLength, collator) == 0;
}

const char16_t* zu_strContains(const char16_t* text, i32 length, const char16_t* pattern, i32 patternLength,
                               I_Collator* /*collator*/) {
    GlobalEngineLocker engine;
    if (!text || !pattern) return nullptr;
    return u_strFindFirst(text, length < 0 ? -1 : length, pattern, patternLength < 0 ? -1 : patternLength);
}

bool CaseStartWith(const String& text, const char* prefix, i32 prefixLength) {
    GlobalEngineLocker engine;
    const std::u16string decoded = internal::DecodeBytes(prefix, prefixLength, nullptr);
    const i32 n = static_cast<i32>(decoded.size());
    if (text.length() < n) return false;
    if (n == 0) return true;
    UErrorCode status = U_ZERO_ERROR;
    const i32 order = u_strCaseCompare(text.c_str(), n, decoded.data(), n, 0, &status);
    return U_SUCCESS(status) && order == 0;
}

const char* GetDeterminismName(int level) {
    switch (level) {
        case 1: return "Volatile";
        case 2: return "Stable";
        case 3: return "Immutable";
        case 4: return "Const";
        default: return nullptr;
    }
}

}  // namespace brik
