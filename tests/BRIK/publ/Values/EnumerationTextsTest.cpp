#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Values/EnumerationTexts.h"
#include "Resources/TextConversions.h"
#include "Strings/String.h"

namespace brik {
namespace {

struct ParseCase {
    const char* text;
    i64 value;
};

template <class Parse>
void ExpectParses(Parse parse, const std::vector<ParseCase>& cases, const char* what) {
    for (const ParseCase& c : cases)
        EXPECT_EQ(static_cast<i64>(parse(c.text)), c.value) << what << " of " << (c.text ? c.text : "(null)");
}

TEST(EnumerationTexts, ParsersTakeTheWritersNamesAndTheirDefaults) {
    ExpectParses([](const char* t) { return String2StorageType(t); },
                 {{"KSTORAGE_DISK", 1}, {"kstorage_ram", 2}, {"disk", 0}, {nullptr, 0}, {"kStorage_Disk ", 0}},
                 "String2StorageType");
    ExpectParses([](const char* t) { return static_cast<u32>(String2DatabaseMode(t)); },
                 {{nullptr, 0xFFFFFFFF}, {"x", 0xFFFFFFFF}, {"KDSC_DATIND_BLB", 8}, {"kDscDatBlbInd", 1},
                  {"kDscDatBlbIn", 0xFFFFFFFF}},
                 "String2DatabaseMode");
    ExpectParses([](const char* t) { return String2ColAttribValue(t); },
                 {{"kDefault", -1}, {"kNoSuchValue", -1}, {nullptr, -1}, {"KIDENTICAL", 15}, {"kUpperFirst", 25}},
                 "String2ColAttribValue");
    ExpectParses([](const char* t) { return String2TypeCategory(t); },
                 {{"zcCollectionType", 13}, {"zcMoneyType", 12}, {"zc", 0}, {nullptr, 0}}, "String2TypeCategory");
    ExpectParses([](const char* t) { return static_cast<i32>(String2DateFormat(t)); },
                 {{"kydm", 5}, {"kMDY", 0}, {"MDY", -1}, {nullptr, -1}}, "String2DateFormat");
    ExpectParses([](const char* t) { return String2SP_Language(t); },
                 {{"ZELORA_JS", 2}, {"builtin", 4}, {"python", 0}, {nullptr, 0}}, "String2SP_Language");
}

// Whatever a writer produces reads back as the value it was written from.
TEST(EnumerationTexts, EveryWrittenNameReadsBack) {
    for (u32 v = 0; v < 20; ++v)
        if (const char* t = TypeCategory2String(v)) { EXPECT_EQ(static_cast<u32>(String2TypeCategory(t)), v) << t; }
    for (u32 v = 0; v < 20; ++v)
        if (const char* t = DatabaseMode2String(v)) { EXPECT_EQ(static_cast<u32>(String2DatabaseMode(t)), v) << t; }
    for (i32 v = -3; v < 10; ++v)
        if (const char* t = DateFormat2String(v)) { EXPECT_EQ(static_cast<i32>(String2DateFormat(t)), v) << t; }
    for (i32 v = -3; v < 40; ++v)
        if (const char* t = ColAttribValue2String(v)) { EXPECT_EQ(String2ColAttribValue(t), v) << t; }
    for (u32 v = 0; v < 5; ++v)
        if (const char* t = StorageType2String(v)) { EXPECT_EQ(static_cast<u32>(String2StorageType(t)), v) << t; }
    for (u32 v = 0; v < 10; ++v) {
        const char* t = SP_Language2String(static_cast<SP_Language>(v));
        EXPECT_EQ(t != nullptr, v <= 4);
        if (t) { EXPECT_EQ(static_cast<u32>(String2SP_Language(t)), v) << t; }
    }
    u32 named = 0;
    for (u32 code = 0; code <= 120; ++code) {
        String name = Type2String(code);
        if (name.isEmpty()) continue;
        ++named;
        EXPECT_EQ(String2Type(name), code);
    }
    EXPECT_EQ(named, 44u);
}

TEST(EnumerationTexts, TypeNames) {
    EXPECT_TRUE(Type2String(27) == u"Movie");
    EXPECT_TRUE(Type2String(42).isEmpty());
    EXPECT_TRUE(Type2String(100) == u"UserDefined");
    EXPECT_EQ(String2Type(String(u"jsonb")), 41u);
    EXPECT_EQ(String2Type(String(u"Nothing")), 0u);
    EXPECT_EQ(String2Type(String(u"Long ")), 0u);
    EXPECT_EQ(String2Type(String(u"COMPOUND")), 99u);
}

TEST(EnumerationTexts, SqliteAffinityByDeclaredType) {
    struct Case {
        const char* declared;
        const char16_t* affinity;
    };
    const Case cases[] = {
        {"VARCHAR(20)", u"text"},   {"BIGINT", u"integer"},  {"DOUBLE PRECISION", u"real"},
        {"DECIMAL(10,2)", u"numeric"}, {"", u"numeric"},     {"POINT", u"integer"},
        {"CHARBLOB", u"blob"},      {"clob", u"text"},        {"Floating", u"real"},
        {"blob", u"blob"},          {"TEXT", u"text"},
    };
    for (const Case& c : cases) EXPECT_TRUE(GetSqliteAffinityTypeByName(c.declared) == c.affinity) << c.declared;
    // One object per affinity for the life of the process.
    EXPECT_EQ(&GetSqliteAffinityTypeByName("INT"), &GetSqliteAffinityTypeByName("SMALLINT"));
}

}  // namespace
}  // namespace brik
