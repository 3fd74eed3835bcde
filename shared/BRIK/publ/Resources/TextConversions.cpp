#include "Resources/TextConversions.h"

#include <locale.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Util_classes/NumberText.h"

namespace brik {

namespace {

locale_t NeutralLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

char* Put(char* buffer, const char* text) {
    size_t n = std::strlen(text);
    std::memcpy(buffer, text, n + 1);
    return buffer + n;
}

}  // namespace

// A 32-bit long saturates where the text does not fit.
i32 za_atol(const char* text) {
    if (!text) return 0;
    long long v = std::strtoll(text, nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<i32>(v);
}

char* za_ltoa(i32 value, char* buffer) { return Put(buffer, ToCharPtr(value).c_str()); }

// As a 32-bit strtoul: a negative number wraps, a magnitude beyond 32 bits saturates.
u32 za_atoul(const char* text) {
    if (!text) return 0;
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;
    errno = 0;
    unsigned long long magnitude = std::strtoull(p, nullptr, 10);
    if (errno == ERANGE || magnitude > UINT32_MAX) return UINT32_MAX;
    u32 v = static_cast<u32>(magnitude);
    return negative ? static_cast<u32>(0u - v) : v;
}

char* za_ultoa(u32 value, char* buffer) { return Put(buffer, ToCharPtr(value).c_str()); }

double za_atof(const char* text) {
    if (!text) return 0;
    return strtod_l(text, nullptr, NeutralLocale());
}

char* za_ftoa(double value, char* buffer) {
    char b[40];
    auto r = std::to_chars(b, b + sizeof b - 1, value, std::chars_format::general, 6);
    *r.ptr = 0;
    return Put(buffer, b);
}

i64 za_atoll(const char* text) {
    if (!text) return 0;
    return static_cast<i64>(std::strtoll(text, nullptr, 0));
}

char* za_lltoa(i64 value, char* buffer) { return Put(buffer, ToCharPtr(value).c_str()); }

u64 za_atoull(const char* text) {
    if (!text) return 0;
    unsigned long long v = 0;
    if (std::sscanf(text, "%llu", &v) != 1) return 0;
    return static_cast<u64>(v);
}

char* za_ulltoa(u64 value, char* buffer) { return Put(buffer, ToCharPtr(value).c_str()); }

void SplitHostPort(char* text, MemPtr<char>* host, int& port) {
    if (!host || !host->get() || host->get_Size() == 0) return;
    char* out = host->get();
    size_t room = host->get_Size();
    std::memset(out, 0, room);
    if (!text) return;
    const char* colon = std::strrchr(text, ':');
    size_t n = colon ? static_cast<size_t>(colon - text) : std::strlen(text);
    if (n > room - 1) n = room - 1;
    std::memcpy(out, text, n);
    if (colon) port = za_atol(colon + 1);
}

const char* TypeCategory2String(u32 category) {
    static const char* const kNames[] = {"zcUnknownType",  "zcIntegerType", "zcUIntegerType",  "zcRealType",
                                         "zcStringType",   "zcDateType",    "zcTimeType",      "zcDateTimeType",
                                         "zcBinaryType",   "zcScalarType",  "zcCompositeType", "zcEnumeratedType",
                                         "zcMoneyType",    "zcCollectionType"};
    return category < sizeof kNames / sizeof *kNames ? kNames[category] : nullptr;
}

const char* DatabaseMode2String(u32 mode) {
    static const char* const kNames[] = {nullptr,           "kDscDatBlbInd",    "kDsc_DatBlbInd",  "kDsc_DatBlb_Ind",
                                         "kDsc_Dat_Blb_Ind", "kDscDatBlb_Ind",  "kDscDat_Blb_Ind", "kDscDatInd_Blb",
                                         "kDsc_DatInd_Blb"};
    return mode < sizeof kNames / sizeof *kNames ? kNames[mode] : nullptr;
}

const char* Bool2String(bool value) { return value ? "true" : "false"; }

const char* StorageType2String(u32 storage) {
    static const char* const kNames[] = {"kStorage_Default", "kStorage_Disk", "kStorage_RAM"};
    return storage < 3 ? kNames[storage] : nullptr;
}

const char* DateFormat2String(i32 format) {
    static const char* const kNames[] = {"kMDY", "kDMY", "kYMD", "kMYD", "kDYM", "kYDM"};
    return format >= 0 && format < 6 ? kNames[format] : nullptr;
}

const char* ColAttribValue2String(i32 value) {
    switch (value) {
        case -1: return "kDefault";
        case 0: return "kPrimary";
        case 1: return "kSecondary";
        case 2: return "kTertiary";
        case 3: return "kQuaternary";
        case 15: return "kIdentical";
        case 16: return "kOff";
        case 17: return "kOn";
        case 20: return "kShifted";
        case 21: return "kNonIgnorable";
        case 24: return "kLowerFirst";
        case 25: return "kUpperFirst";
        default: return nullptr;
    }
}

const char* TableKind2String(u32 kind) {
    static const char* const kNames[] = {"kTblPermanent", "kTblTemporary", "kTblSystem", "kTblResultTable"};
    return kind < 4 ? kNames[kind] : nullptr;
}

const char* LinkType2String(u16 type) {
    return type == 0 ? "Many" : type == 1 ? "One" : nullptr;
}

const char* OnDelete2String(u32 action) {
    static const char* const kNames[] = {nullptr, "SetNull", "Cascade", "Restrict", "Default"};
    return action < 5 ? kNames[action] : nullptr;
}

const char* OnUpdate2String(u32 action) { return OnDelete2String(action); }

const char* LinkKind2String(u32 kind) {
    static const char* const kNames[] = {"ObjectPtr",     "ObjectsPtr",    "BinaryLink",
                                         "RdbLink",       "PredicateLink", "BinaryWithOrderLink"};
    return kind < 6 ? kNames[kind] : nullptr;
}

const char* GetClientInfoKindAsString(u32 kind) {
    static const char* const kNames[] = {"Unknown", "Zelora", "Fake", "REST", "zSqlite", "zDuckDB"};
    return kind < 6 ? kNames[kind] : nullptr;
}

const char* GetZObjectKindAsString(u32 kind) {
    static const char* const kNames[] = {"ZDB", "ZSP", "SQLITE", "DUCKDB"};
    return kind < 4 ? kNames[kind] : nullptr;
}

}  // namespace brik
