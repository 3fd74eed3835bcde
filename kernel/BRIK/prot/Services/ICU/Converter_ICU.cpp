#include <unicode/uloc.h>

#include "Services/ICU/ICU_Wrappers.h"

namespace brik {

namespace {

// Seam: the kernel's warnings log is not built yet; an ambiguous alias is not reported anywhere.
void LogAmbiguousAliasWarning(const char* /*encoding*/) {}

bool IsUTF16Type(UConverterType type) {
    return type == UCNV_UTF16_BigEndian || type == UCNV_UTF16_LittleEndian || type == UCNV_UTF16;
}

}  // namespace

Converter_ICU::Converter_ICU(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    mHandle = ucnv_open(name, &status);
    mOpenStatus = status;
    if (U_FAILURE(status)) {
        if (mHandle) ucnv_close(mHandle);
        mHandle = nullptr;
    } else if (status == U_AMBIGUOUS_ALIAS_WARNING) {
        LogAmbiguousAliasWarning(name);
    }
    if (mHandle) {
        mIsByteEncoding = !IsUTF16Type(ucnv_getType(mHandle));
    }
}

Converter_ICU::~Converter_ICU() {
    if (mHandle) ucnv_close(mHandle);
}

const String& Converter_ICU::get_Name() {
    if (!mName) mName = std::make_unique<String>();
    mName->clear();
    if (!mHandle) return *mName;
    UChar buffer[65];
    UErrorCode status = U_ZERO_ERROR;
    i32 n = ucnv_getDisplayName(mHandle, uloc_getDefault(), buffer, 64, &status);
    if (U_FAILURE(status) || n < 0) return *mName;
    if (n > 64) n = 64;
    mName->setTo(buffer, n);
    return *mName;
}

i32 Converter_ICU::get_Type() const { return mHandle ? ucnv_getType(mHandle) : -1; }

u8 Converter_ICU::get_MaxBytesPerUnit() const {
    return mHandle ? static_cast<u8>(ucnv_getMaxCharSize(mHandle)) : 0;
}

i32 Converter_ICU::FromUTF16(char* destination, i32 capacity, const char16_t* source, i32 length,
                             i32& error) {
    if (!mHandle) {
        error = U_INVALID_STATE_ERROR;
        return 0;
    }
    UErrorCode status = static_cast<UErrorCode>(error);
    i32 n = ucnv_fromUChars(mHandle, destination, capacity, source, length, &status);
    error = status;
    return n;
}

void Converter_ICU::ToUTF16Step(char16_t*& target, const char16_t* targetEnd, const char*& source,
                                const char* sourceEnd, bool flush, i32& error) {
    if (!mHandle) {
        error = U_INVALID_STATE_ERROR;
        return;
    }
    UErrorCode status = static_cast<UErrorCode>(error);
    ucnv_toUnicode(mHandle, &target, targetEnd, &source, sourceEnd, nullptr, flush, &status);
    error = status;
}

i32 Converter_ICU::ToUTF16(char16_t* destination, i32 capacity, const char* source, i32 length,
                           i32& error) {
    if (!mHandle) {
        error = U_INVALID_STATE_ERROR;
        return 0;
    }
    UErrorCode status = static_cast<UErrorCode>(error);
    i32 n = ucnv_toUChars(mHandle, destination, capacity, source, length, &status);
    error = status;
    return n;
}

I_Converter* CreateConverter_ICU_Default() { return new Converter_ICU(nullptr); }

I_Converter* CreateConverter_ICU(const char* name) { return new Converter_ICU(name); }

}  // namespace brik
