#include "Util_classes/NumberText.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace brik {

ToCharPtr::ToCharPtr(i16 value) {
    std::snprintf(mBuffer, sizeof mBuffer, "%" PRId32, static_cast<i32>(value));
}
ToCharPtr::ToCharPtr(i32 value) { std::snprintf(mBuffer, sizeof mBuffer, "%" PRId32, value); }
ToCharPtr::ToCharPtr(u16 value) {
    std::snprintf(mBuffer, sizeof mBuffer, "%" PRIu32, static_cast<u32>(value));
}
ToCharPtr::ToCharPtr(u32 value) { std::snprintf(mBuffer, sizeof mBuffer, "%" PRIu32, value); }
ToCharPtr::ToCharPtr(i64 value) { std::snprintf(mBuffer, sizeof mBuffer, "%" PRId64, value); }
ToCharPtr::ToCharPtr(u64 value) { std::snprintf(mBuffer, sizeof mBuffer, "%" PRIu64, value); }

void ToUCharPtr::Widen(const ToCharPtr& text) {
    const char* s = text.c_str();
    std::size_t i = 0;
    for (; s[i] != 0 && i + 1 < sizeof mBuffer / sizeof mBuffer[0]; ++i)
        mBuffer[i] = static_cast<char16_t>(s[i]);
    mBuffer[i] = 0;
}

ToUCharPtr::ToUCharPtr(i16 value) { Widen(ToCharPtr(value)); }
ToUCharPtr::ToUCharPtr(i32 value) { Widen(ToCharPtr(value)); }
ToUCharPtr::ToUCharPtr(u16 value) { Widen(ToCharPtr(value)); }
ToUCharPtr::ToUCharPtr(u32 value) { Widen(ToCharPtr(value)); }
ToUCharPtr::ToUCharPtr(i64 value) { Widen(ToCharPtr(value)); }
ToUCharPtr::ToUCharPtr(u64 value) { Widen(ToCharPtr(value)); }

namespace {
char* CutCopy(const ToCharPtr& text, char* buffer, i32 n) {
    if (n < 0) n = 0;
    std::size_t len = std::strlen(text.c_str());
    if (len > static_cast<std::size_t>(n)) len = static_cast<std::size_t>(n);
    std::memcpy(buffer, text.c_str(), len);
    buffer[len] = 0;
    return buffer + len;
}
}  // namespace

char* WriteDecimal(u64 value, char* buffer, i32 n) { return CutCopy(ToCharPtr(value), buffer, n); }
char* WriteDecimal(u32 value, char* buffer, i32 n) { return CutCopy(ToCharPtr(value), buffer, n); }
char* WriteDecimal(i64 value, char* buffer, i32 n) { return CutCopy(ToCharPtr(value), buffer, n); }
char* WriteDecimal(i32 value, char* buffer, i32 n) { return CutCopy(ToCharPtr(value), buffer, n); }

}  // namespace brik
