#include <unicode/uloc.h>

#include "Services/ICU/ICU_Wrappers.h"

namespace brik {

BreakIterator_ICU::~BreakIterator_ICU() {
    if (mIterator) ubrk_close(mIterator);
}

void BreakIterator_ICU::SetText(const char16_t* first, const char16_t* last) {
    if (mIterator) {
        ubrk_close(mIterator);
        mIterator = nullptr;
    }
    if (!first || !last || last < first) return;
    const char* locale = nullptr;
    if (mLocalizable) {
        if (I_Locale* l = mLocalizable->get_Locale()) locale = l->get_Name();
    }
    if (!locale) locale = uloc_getDefault();
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* iterator =
        ubrk_open(UBRK_WORD, locale, first, static_cast<int32_t>(last - first), &status);
    if (U_FAILURE(status)) {
        if (iterator) ubrk_close(iterator);
        return;
    }
    mIterator = iterator;
}

i32 BreakIterator_ICU::First() { return mIterator ? ubrk_first(mIterator) : -1; }

i32 BreakIterator_ICU::Next() { return mIterator ? ubrk_next(mIterator) : -1; }

smart_ptr<I_BreakIterator> CreateBreakIterator(I_Localizable* localizable) {
    return smart_ptr<I_BreakIterator>(new BreakIterator_ICU(localizable));
}

}  // namespace brik
