#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Exceptions/Exceptions.h"
#include "Services/Errors/ErrorTexts.h"
#include "Services/Properties/GlobalProperties.h"

namespace brik {
namespace {

std::u16string Text(const String& s) { return std::u16string(s.c_str(), static_cast<std::size_t>(s.length())); }

std::u16string Format(u32 code, const char16_t* p1 = nullptr, const char16_t* p2 = nullptr,
                      u32 language = 1) {
    const char16_t* params[4] = {p1, p2, nullptr, nullptr};
    return Text(FormatErrorMessageForLanguage(code, params, language));
}

size_t CountMarks(const char* text) {
    size_t n = 0;
    for (const char* p = text; *p; ++p)
        if (p[0] == '%' && p[1] == 'S') ++n;
    return n;
}

void CheckTable(const ErrorTextRow* table, u32 count, u32 expectedCount) {
    ASSERT_EQ(count, expectedCount);
    std::set<std::string> names;
    for (u32 i = 0; i < count; ++i) {
        if (i > 0) {
            EXPECT_LT(table[i - 1].code, table[i].code) << "row " << i;
        }
        ASSERT_NE(table[i].name, nullptr);
        EXPECT_EQ(std::string(table[i].name).rfind("ERR_", 0), 0u) << table[i].name;
        EXPECT_TRUE(names.insert(table[i].name).second) << table[i].name;
        ASSERT_NE(table[i].english, nullptr);
        EXPECT_NE(table[i].english[0], '\0') << table[i].name;
        bool picture = table[i].code >= 0x65000 && table[i].code <= 0x65502;
        if (picture) {
            EXPECT_EQ(table[i].russian, nullptr) << table[i].name;
        } else {
            ASSERT_NE(table[i].russian, nullptr) << table[i].name;
            EXPECT_EQ(CountMarks(table[i].russian), CountMarks(table[i].english)) << table[i].name;
        }
        // The binary search finds every row, and only that row.
        EXPECT_EQ(FindErrorTextRow(table, count, table[i].code), &table[i]);
        EXPECT_EQ(FindErrorTextRow(table, count, table[i].code + 0x100000), nullptr);
    }
}

TEST(ErrorTexts, KernelTableWholeSortedAndSearchable) {
    CheckTable(gKernelErrorTexts, gKernelErrorTextCount, 469);
    EXPECT_EQ(gKernelErrorTexts[0].code, 0x00000u);
    EXPECT_EQ(gKernelErrorTexts[gKernelErrorTextCount - 1].code, 0xF0000u);
}

TEST(ErrorTexts, SqlTableWholeSortedAndSearchable) {
    CheckTable(gSqlErrorTexts, gSqlErrorTextCount, 90);
    EXPECT_EQ(gSqlErrorTexts[0].code, 0x07000u);
    EXPECT_EQ(gSqlErrorTexts[gSqlErrorTextCount - 1].code, 0x74500u);
}

TEST(ErrorTexts, CodesBetweenRowsAreNotFound) {
    for (u32 code : {0x00001u, 0x0A505u, 0x70500u, 0x93502u, 0xF0001u, 0x74501u, 0x12345u})
        EXPECT_EQ(FindErrorText(code), nullptr) << std::hex << code;
}

struct QuotedCase {
    u32 code;
    const char16_t* english;
};

TEST(ErrorTexts, QuotedEnglishTextsAreExact) {
    const QuotedCase cases[] = {
        {0x00000, u"Successful completion."},
        {0x0A504, u"\"%S\" is not supported. Use \"%S\"."},
        {0x23503, u"Unique constraint violation occurred, object \"%S\", unique index \"%S\"."},
        {0x51502, u"Database version is \"%S\". But the current version is \"%S\"."},
        {0x59509, u"File \"%S\" is not Zelora2 database."},
        {0x83000, u"Index error. Please reindex."},
        {0x93504, u"Zelora is already initialized."},
        {0x99000, u"\"%S\" Internal error \"%S\"."},
        {0xF0000, u"Error in configuration file."},
        {0x42501, u"Row %S. Incorrect syntax near \"%S\". "},
        {0x71000, u"%S"},
        {0x74500, u"No admin credentials found required to create master db."},
    };
    for (const auto& c : cases) EXPECT_EQ(Format(c.code), c.english) << std::hex << c.code;
}

TEST(ErrorTexts, ParametersFillPlaceholdersLeftToRight) {
    EXPECT_EQ(Format(0x70503, u"T"), u"Table \"T\" not found.");
    EXPECT_EQ(Format(0x51502, u"1"), u"Database version is \"1\". But the current version is \"%S\".");
    EXPECT_EQ(Format(0x51502, nullptr, u"2"),
              u"Database version is \"%S\". But the current version is \"2\".");
    EXPECT_EQ(Format(0x71000, u"parse failed"), u"parse failed");
}

TEST(ErrorTexts, FifthPlaceholderStays) {
    const char16_t* params[4] = {u"a", u"b", u"c", u"d"};
    EXPECT_EQ(Text(FormatErrorMessageForLanguage(0x9952D, params, 1)),
              u"Journal page not unique. Page type: \"a\", Volume: \"b\", File: \"c\", "
              u"FileOffset: \"d\", JournalOffset: \"%S\".");
}

TEST(ErrorTexts, UnknownCodeGivesFirstParameter) {
    EXPECT_EQ(Format(0x12345, u"as is %S"), u"as is %S");
    EXPECT_EQ(Format(0x12345), u"");
}

TEST(ErrorTexts, LanguageSelectsRussianOrEnglish) {
    EXPECT_EQ(Format(0x70503, u"T", nullptr, 2), u"Таблица \"T\" не найдена.");
    EXPECT_EQ(Format(0x65000, nullptr, nullptr, 2), u"Picture error.");
    EXPECT_EQ(Format(0x70503, u"T", nullptr, 3), u"Table \"T\" not found.");
}

TEST(ErrorTexts, FormatErrorMessageUFollowsGlobalLanguage) {
    auto props = GetGlobalProperties();
    const char16_t* params[4] = {u"T", nullptr, nullptr, nullptr};
    EXPECT_EQ(Text(FormatErrorMessageU(0x70503, params)), u"Table \"T\" not found.");
    props->put_Language(String("ru"));
    EXPECT_EQ(Text(FormatErrorMessageU(0x70503, params)), u"Таблица \"T\" не найдена.");
    props->put_Language(String("en"));
}

TEST(ErrorTexts, ExceptionTextThroughInstalledFormatter) {
    ErrorFormatter saved = gpFormatErrorMessage;
    gpFormatErrorMessage = &FormatErrorMessageU;
    xTableError e(0x70503, "T");
    EXPECT_EQ(Text(e.get_ErrorString()), u"Table \"T\" not found.");
    gpFormatErrorMessage = saved;
}

}  // namespace
}  // namespace brik

#include "Interfaces/I_ClientHandler.h"
#include "Services/Client/ClientContext.h"

namespace brik {
namespace {

class RussianClient : public I_ClientHandler {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(RussianClient)
  public:
    u32 get_ClientLanguageID() const override { return 2; }
    smart_ptr<I_Location> get_BackupLocation() const override { return nullptr; }
    bool get_CanTakeNotifications() const override { return false; }
    void SendNotification(Notification*) override {}
};

TEST(ErrorTexts, ClientLanguageWinsOverGlobalProperties) {
    smart_ptr<RussianClient> client(new RussianClient);
    GetClientContext()->clientHandler = client.get();
    const char16_t* params[4] = {u"T", nullptr, nullptr, nullptr};
    String text = FormatErrorMessageU(0x70503, params);
    ClearCurrentClientContext();
    EXPECT_EQ(std::u16string(text.c_str(), static_cast<std::size_t>(text.length())), u"Таблица \"T\" не найдена.");
}

}  // namespace
}  // namespace brik

namespace brik {
namespace {

TEST(ErrorTexts, DoubleBlankTextsStayAsWritten) {
    const char* phrases[] = {"already  unique", "position.  Current", "is can  not",
                             "must be  recursive", "\"%S\"  values",
                             "more than once in the result column list. "};
    for (const char* phrase : phrases) {
        bool found = false;
        for (u32 i = 0; i < gKernelErrorTextCount; ++i)
            found = found || std::string(gKernelErrorTexts[i].english).find(phrase) != std::string::npos;
        for (u32 i = 0; i < gSqlErrorTextCount; ++i)
            found = found || std::string(gSqlErrorTexts[i].english).find(phrase) != std::string::npos;
        EXPECT_TRUE(found) << phrase;
    }
}

}  // namespace
}  // namespace brik
