#include "Values/EnumerationTexts.h"

#include <cstring>
#include <string>

#include "Resources/TextConversions.h"
#include "Strings/String.h"

namespace brik {

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameAsciiNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (LowerAscii(*a) != LowerAscii(*b)) return false;
    return *a == *b;
}

// The value in [first, last] whose written name matches, else fallback.
template <class T, class Writer>
T ParseByWriter(const char* name, i64 first, i64 last, Writer writer, T fallback) {
    if (!name) return fallback;
    for (i64 v = first; v <= last; ++v) {
        const char* text = writer(v);
        if (text && SameAsciiNoCase(name, text)) return static_cast<T>(v);
    }
    return fallback;
}

const char* const kSPLanguages[] = {"SQL", "zelora_python", "zelora_JS", "extension", "builtin"};

struct TypeText {
    u32 code;
    const char* name;
};

const TypeText kTypeTexts[] = {
    {0, "Empty"},        {1, "Enum"},         {2, "Boolean"},      {3, "Byte"},         {4, "Short"},
    {5, "UShort"},       {6, "Medium"},       {7, "UMedium"},      {8, "Long"},         {9, "ULong"},
    {10, "LLong"},       {11, "ULLong"},      {12, "Float"},       {13, "Double"},      {14, "LDouble"},
    {15, "Decimal"},     {16, "Date"},        {17, "Time"},        {18, "DateTime"},    {19, "String"},
    {20, "VarChar"},     {21, "FixedBinary"}, {22, "VarBinary"},   {23, "BLOB"},        {24, "Text"},
    {25, "Picture"},     {26, "Sound"},       {27, "Movie"},       {28, "RecID"},       {29, "OID"},
    {30, "ObjectPtr"},   {31, "ObjectsPtr"},  {32, "TimeStamp"},   {33, "Enum8"},       {34, "Enum16"},
    {35, "Serial32"},    {36, "Serial64"},    {37, "Money"},       {38, "Variant"},     {39, "Array"},
    {40, "JSON"},        {41, "JSONB"},       {99, "Compound"},    {100, "UserDefined"},
};

// Made once, on first use (thread-safe), destroyed at process exit.
struct Affinities {
    String integer{"integer"}, blob{"blob"}, text{"text"}, real{"real"}, numeric{"numeric"};
};

const Affinities& TheAffinities() {
    static const Affinities affinities;
    return affinities;
}

}  // namespace

TYPE_CATEGORY String2TypeCategory(const char* name) {
    return ParseByWriter<TYPE_CATEGORY>(
        name, 0, 13, [](i64 v) { return TypeCategory2String(static_cast<u32>(v)); }, zcUnknownType);
}

DbMode String2DatabaseMode(const char* name) {
    return ParseByWriter<DbMode>(
        name, 1, 8, [](i64 v) { return DatabaseMode2String(static_cast<u32>(v)); }, static_cast<DbMode>(0xFFFFFFFFu));
}

EDateFormat String2DateFormat(const char* name) {
    return ParseByWriter<EDateFormat>(
        name, 0, 5, [](i64 v) { return DateFormat2String(static_cast<i32>(v)); }, static_cast<EDateFormat>(-1));
}

i32 String2ColAttribValue(const char* name) {
    return ParseByWriter<i32>(name, -1, 25, [](i64 v) { return ColAttribValue2String(static_cast<i32>(v)); }, -1);
}

EStorageType String2StorageType(const char* name) {
    return ParseByWriter<EStorageType>(
        name, 0, 2, [](i64 v) { return StorageType2String(static_cast<u32>(v)); }, kStorage_Default);
}

SP_Language String2SP_Language(const char* name) {
    return ParseByWriter<SP_Language>(
        name, 0, 4, [](i64 v) { return SP_Language2String(static_cast<SP_Language>(v)); }, kSP_SQL);
}

const char* SP_Language2String(SP_Language language) {
    const u32 n = static_cast<u32>(language);
    return n < sizeof kSPLanguages / sizeof *kSPLanguages ? kSPLanguages[n] : nullptr;
}

String Type2String(u32 type) {
    for (const TypeText& entry : kTypeTexts)
        if (entry.code == type) return String(entry.name);
    return String::sEmpty();
}

u32 String2Type(const String& name) {
    for (const TypeText& entry : kTypeTexts)
        if (name.caseCompare(entry.name, -1, 0) == 0) return entry.code;
    return 0;
}

const String& GetSqliteAffinityTypeByName(const char* declaredType) {
    const Affinities& a = TheAffinities();
    std::string lower(declaredType ? declaredType : "");
    for (char& c : lower) c = LowerAscii(c);
    auto has = [&lower](const char* part) { return lower.find(part) != std::string::npos; };
    if (has("int")) return a.integer;
    if (has("blob")) return a.blob;
    if (has("char") || has("clob") || has("text")) return a.text;
    if (has("real") || has("floa") || has("doub")) return a.real;
    return a.numeric;
}

}  // namespace brik
