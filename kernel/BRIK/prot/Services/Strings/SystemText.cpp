#include "Services/Strings/SystemText.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <cstring>
#include <memory>

#include "Localization/Localization.h"
#include "Util_classes/StConverters.h"

namespace brik::internal {

namespace {

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// ICU's default converter is the system I/O encoding (pinned to UTF-8 at kernel load).
ConverterPtr OpenConverter(const char* encoding) {
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr c(ucnv_open(encoding, &status));
    if (U_FAILURE(status)) c.reset();
    return c;
}

// The foundation's converters need the localization hooks; before they are in place (early
// in kernel load) ICU's default converter, pinned to UTF-8, stands in for the system encoding.
bool FoundationConvertersReady(const char* encoding) {
    return encoding ? pCreateConverter_a != nullptr : pGetLocalizableSys_Exclusive != nullptr;
}

}  // namespace

std::u16string DecodeBytes(const char* bytes, i32 length, const char* encoding) {
    std::u16string out;
    if (!bytes) return out;
    if (FoundationConvertersReady(encoding)) {
        StToUTF16 converted(bytes, length, encoding);
        if (converted.c_str()) out.assign(converted.c_str(), static_cast<std::size_t>(converted.length()));
        return out;
    }
    if (length < 0) length = static_cast<i32>(std::strlen(bytes));
    if (length == 0) return out;
    ConverterPtr c = OpenConverter(encoding);
    if (!c) return out;
    UErrorCode status = U_ZERO_ERROR;
    // A byte never yields more than two units in any ICU encoding.
    out.resize(static_cast<std::size_t>(length) * 2 + 1);
    i32 n = ucnv_toUChars(c.get(), out.data(), static_cast<i32>(out.size()), bytes, length, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        out.resize(static_cast<std::size_t>(n) + 1);
        n = ucnv_toUChars(c.get(), out.data(), static_cast<i32>(out.size()), bytes, length, &status);
    }
    out.resize(U_FAILURE(status) ? 0 : static_cast<std::size_t>(n));
    return out;
}

std::string EncodeUnits(const char16_t* units, i32 length, const char* encoding) {
    std::string out;
    if (!units) return out;
    if (FoundationConvertersReady(encoding)) {
        StFromUTF16 converted(units, length, encoding);
        if (converted.c_str()) out.assign(converted.c_str(), static_cast<std::size_t>(converted.length()));
        return out;
    }
    if (length < 0) length = u_strlen(units);
    if (length == 0) return out;
    ConverterPtr c = OpenConverter(encoding);
    if (!c) return out;
    UErrorCode status = U_ZERO_ERROR;
    i32 n = ucnv_fromUChars(c.get(), nullptr, 0, units, length, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return out;
    status = U_ZERO_ERROR;
    out.resize(static_cast<std::size_t>(n) + 1);
    n = ucnv_fromUChars(c.get(), out.data(), static_cast<i32>(out.size()), units, length, &status);
    out.resize(U_FAILURE(status) ? 0 : static_cast<std::size_t>(n));
    return out;
}

}  // namespace brik::internal
