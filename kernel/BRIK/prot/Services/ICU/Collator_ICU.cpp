#include <unicode/usearch.h>

#include <cstring>

#include "Services/ICU/ICU_Wrappers.h"

namespace brik {

Collator_ICU::~Collator_ICU() {
    if (mHandle) ucol_close(mHandle);
}

i32 Collator_ICU::get_Attribute(i32 attribute, i32& error) const {
    UErrorCode status = static_cast<UErrorCode>(error);
    i32 value = ucol_getAttribute(mHandle, static_cast<UColAttribute>(attribute), &status);
    error = status;
    return value;
}

void Collator_ICU::put_Attribute(i32 attribute, i32 value, i32& error) {
    UErrorCode status = static_cast<UErrorCode>(error);
    ucol_setAttribute(mHandle, static_cast<UColAttribute>(attribute),
                      static_cast<UColAttributeValue>(value), &status);
    error = status;
}

i32 Collator_ICU::Compare(const char16_t* a, i32 aLength, const char16_t* b, i32 bLength,
                          i32& error) const {
    error = U_ZERO_ERROR;
    // A missing text compares as the empty one.
    if (!a) aLength = 0;
    if (!b) bLength = 0;
    return ucol_strcoll(mHandle, a, aLength, b, bLength);
}

const char16_t* Collator_ICU::Find(const char16_t* text, i32 textLength, const char16_t* pattern,
                                   i32 patternLength, i32& error) const {
    error = U_ZERO_ERROR;
    if (!text || !pattern) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    UStringSearch* search = usearch_openFromCollator(pattern, patternLength, text, textLength,
                                                     mHandle, nullptr, &status);
    if (U_FAILURE(status) || !search) {
        if (search) usearch_close(search);
        error = status;
        return nullptr;
    }
    i32 position = usearch_first(search, &status);
    usearch_close(search);
    error = status;
    if (U_FAILURE(status) || position == USEARCH_DONE || position < 0) return nullptr;
    return text + position;
}

bool Collator_ICU::IsEqual(const I_Collator* other) const {
    if (other == this) return true;
    if (!other) return false;
    auto* otherHandle = static_cast<const UCollator*>(other->get_Handle());
    if (otherHandle == mHandle) return true;
    if (!otherHandle || !mHandle) return false;
    for (i32 attribute = 0; attribute < kCollationAttributeCount; ++attribute) {
        UErrorCode s1 = U_ZERO_ERROR;
        UErrorCode s2 = U_ZERO_ERROR;
        UColAttributeValue v1 =
            ucol_getAttribute(mHandle, static_cast<UColAttribute>(attribute), &s1);
        UColAttributeValue v2 =
            ucol_getAttribute(otherHandle, static_cast<UColAttribute>(attribute), &s2);
        if (U_FAILURE(s1) || U_FAILURE(s2) || v1 != v2) return false;
    }
    int32_t l1 = 0;
    int32_t l2 = 0;
    const UChar* r1 = ucol_getRules(mHandle, &l1);
    const UChar* r2 = ucol_getRules(otherHandle, &l2);
    if (l1 != l2) return false;
    return l1 == 0 || std::memcmp(r1, r2, static_cast<std::size_t>(l1) * sizeof(UChar)) == 0;
}

}  // namespace brik
