// Error texts of the kernel and the SQL layer, and the formatter installed into xException.
#pragma once

#include "Base/Types.h"
#include "Strings/String.h"

namespace brik {

struct ErrorTextRow {
    u32 code;
    const char* name;     // "ERR_..."
    const char* english;  // UTF-8, "%S" marks a parameter
    const char* russian;  // UTF-8, null where the English text serves both languages
};

// Each sorted by code, no code twice.
extern const ErrorTextRow gKernelErrorTexts[];
extern const ErrorTextRow gSqlErrorTexts[];
extern const u32 gKernelErrorTextCount;
extern const u32 gSqlErrorTextCount;

// Binary search in one table; null when the code is not there.
const ErrorTextRow* FindErrorTextRow(const ErrorTextRow* table, u32 count, u32 code);
// The kernel table first, then the SQL table.
const ErrorTextRow* FindErrorText(u32 code);

// The text of code in the current language (1 English, 2 Russian) with params[0..3] put in
// for its "%S" marks; an unknown code gives params[0] (or an empty text).
String FormatErrorMessageU(u32 code, const char16_t* const* params);
// The same with the language given.
String FormatErrorMessageForLanguage(u32 code, const char16_t* const* params, u32 languageId);

}  // namespace brik
