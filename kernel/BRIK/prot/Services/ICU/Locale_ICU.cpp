#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include "Services/ICU/ICU_Wrappers.h"

namespace brik {

Locale_ICU::Locale_ICU(const char* name) : mName(name ? name : uloc_getDefault()) {}

I_Collator* Locale_ICU::CreateCollator() const {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* handle = ucol_open(mName.c_str(), &status);
    if (U_FAILURE(status) || !handle) {
        if (handle) ucol_close(handle);
        return nullptr;
    }
    return new Collator_ICU(handle);
}

i32 Locale_ICU::ToLower(char16_t* destination, i32 capacity, const char16_t* source, i32 length,
                        i32& error) const {
    UErrorCode status = static_cast<UErrorCode>(error);
    i32 n = u_strToLower(destination, capacity, source, length, mName.c_str(), &status);
    error = status;
    return n;
}

i32 Locale_ICU::ToUpper(char16_t* destination, i32 capacity, const char16_t* source, i32 length,
                        i32& error) const {
    UErrorCode status = static_cast<UErrorCode>(error);
    i32 n = u_strToUpper(destination, capacity, source, length, mName.c_str(), &status);
    error = status;
    return n;
}

I_Locale* CreateLocale_ICU(const char* name) { return new Locale_ICU(name); }

}  // namespace brik
