#include <string>

#include "Interfaces/I_ClientHandler.h"
#include "Services/Client/ClientContext.h"
#include "Services/Errors/ErrorTexts.h"
#include "Services/Properties/GlobalProperties.h"

namespace brik {

namespace {

// The tables are our own UTF-8, so a plain decoder is enough; bad bytes become U+FFFD.
std::u16string DecodeUtf8(const char* text) {
    std::u16string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        u32 c = *p++;
        int more = 0;
        if (c >= 0xF0) { c &= 0x07; more = 3; }
        else if (c >= 0xE0) { c &= 0x0F; more = 2; }
        else if (c >= 0xC0) { c &= 0x1F; more = 1; }
        else if (c >= 0x80) { c = 0xFFFD; }
        for (; more > 0; --more) {
            if ((*p & 0xC0) != 0x80) { c = 0xFFFD; break; }
            c = (c << 6) | (*p++ & 0x3F);
        }
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

u32 CurrentLanguageId() {
    ClientContext* context = GetClientContext();
    if (context->clientHandler) return context->clientHandler->get_ClientLanguageID();
    return GetGlobalProperties()->get_LanguageID();
}

}  // namespace

const ErrorTextRow* FindErrorTextRow(const ErrorTextRow* table, u32 count, u32 code) {
    u32 first = 0;
    u32 n = count;
    while (n > 0) {
        u32 half = n / 2;
        if (table[first + half].code < code) {
            first += half + 1;
            n -= half + 1;
        } else {
            n = half;
        }
    }
    if (first < count && table[first].code == code) return &table[first];
    return nullptr;
}

const ErrorTextRow* FindErrorText(u32 code) {
    if (const ErrorTextRow* row = FindErrorTextRow(gKernelErrorTexts, gKernelErrorTextCount, code))
        return row;
    return FindErrorTextRow(gSqlErrorTexts, gSqlErrorTextCount, code);
}

String FormatErrorMessageForLanguage(u32 code, const char16_t* const* params, u32 languageId) {
    const char16_t* none[4] = {nullptr, nullptr, nullptr, nullptr};
    if (!params) params = none;
    const ErrorTextRow* row = FindErrorText(code);
    if (!row) return params[0] ? String(params[0]) : String();

    const char* utf8 = (languageId == 2 && row->russian) ? row->russian : row->english;
    std::u16string text = DecodeUtf8(utf8);
    if (!params[0] && !params[1] && !params[2] && !params[3])
        return String(text.c_str(), static_cast<int>(text.size()));

    std::u16string out;
    size_t pos = 0;
    u32 n = 0;
    while (pos < text.size()) {
        size_t mark = text.find(u'%', pos);
        if (mark == std::u16string::npos) break;
        if (mark + 1 < text.size() && text[mark + 1] == u'S') {
            out.append(text, pos, mark - pos);
            if (n < 4 && params[n])
                out.append(params[n]);
            else
                out.append(u"%S");
            ++n;
            pos = mark + 2;
        } else {
            // A lone '%' is ordinary text.
            out.append(text, pos, mark + 1 - pos);
            pos = mark + 1;
        }
    }
    out.append(text, pos, std::u16string::npos);
    return String(out.c_str(), static_cast<int>(out.size()));
}

String FormatErrorMessageU(u32 code, const char16_t* const* params) {
    return FormatErrorMessageForLanguage(code, params, CurrentLanguageId());
}

}  // namespace brik
