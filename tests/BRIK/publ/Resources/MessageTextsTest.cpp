#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Resources/MessageTexts.h"

namespace brik {
namespace {

std::u16string Units(const String& s) {
    return s.c_str() ? std::u16string(s.c_str(), static_cast<std::size_t>(s.length())) : std::u16string();
}

std::vector<std::u16string> Items(const smart_ptr<ArrayOfClasses<String>>& array) {
    std::vector<std::u16string> out;
    for (u32 i = 0; i < array->get_Count(); ++i) out.push_back(Units((*array)[i]));
    return out;
}

TEST(SchemaMessages, ExactLine) {
    struct Case {
        ActionType action;
        ObjectType object;
        std::u16string name, line;
    };
    const Case cases[] = {
        {kCreateActionType, kTableObjectType, u"T1",
         u"{ \"Action\": \"kCreateActionType\", \"ObjectType\": \"kTableObjectType\", \"ObjectName\": \"T1\" }"},
        {kDeleteActionType, kKeyValueObjectType, u"kv",
         u"{ \"Action\": \"kDeleteActionType\", \"ObjectType\": \"kKeyValueObjectType\", \"ObjectName\": \"kv\" }"},
        {kAlterActionType, kUDF_AggrObjectType, u"a\"b\nc/\\",
         u"{ \"Action\": \"kAlterActionType\", \"ObjectType\": \"kUDF_AggrObjectType\", "
         u"\"ObjectName\": \"a\\\"b\\u000ac\\/\\\\\" }"},
    };
    for (const Case& c : cases) {
        String name(c.name.c_str(), static_cast<int>(c.name.size()));
        EXPECT_EQ(Units(CreateMessage(c.action, c.object, name)), c.line);
        EXPECT_EQ(Units(name), c.name) << "the caller's name is not changed";
    }
}

const char kExample[] = "('red','green','blue'), 'de':('rot','gr\xC3\xBCn','blau'), 'fr':('rouge','vert','bleu')";

TEST(EnumerationLocales, LocalesAndItems) {
    const String text(kExample, -1, "UTF-8");
    EXPECT_EQ(Items(EnumType_GetLocales(text)), (std::vector<std::u16string>{u"en", u"de", u"fr"}));
    struct Case {
        const char16_t* locale;
        std::vector<std::u16string> items;
    };
    const Case cases[] = {
        {u"de", {u"rot", u"gr\u00fcn", u"blau"}},
        {u"en", {u"red", u"green", u"blue"}},
        {u"fr", {u"rouge", u"vert", u"bleu"}},
        {u"it", {}},
        {u"DE", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Items(EnumType_GetLocaleItems(text, String(c.locale))), c.items) << Units(String(c.locale)).size();
}

TEST(EnumerationLocales, TextWithoutParentheses) {
    const String text("'a', 'b'");
    EXPECT_EQ(Items(EnumType_GetLocales(text)), (std::vector<std::u16string>{u"en", u"b"}));
    EXPECT_EQ(Items(EnumType_GetLocaleItems(text, String(u"en"))), (std::vector<std::u16string>{u"a"}));
}

TEST(EnumerationLocales, BadTextsNameThePosition) {
    struct Case {
        const char* text;
        const char16_t* position;
    };
    const Case cases[] = {{"('a': 'b')", u"5"}, {"('a", u"3"}, {"", u"0"}, {"('a'), 'de':('x", u"15"}};
    for (const Case& c : cases) {
        for (int locales = 0; locales < 2; ++locales) {
            try {
                if (locales)
                    EnumType_GetLocales(String(c.text));
                else
                    EnumType_GetLocaleItems(String(c.text), String(u"de"));
                ADD_FAILURE() << "accepted " << c.text;
            } catch (const xExternalError& e) {
                EXPECT_EQ(e.get_ErrorCode(), 0x54501u) << c.text;
                EXPECT_TRUE(e.get_Param(1) == c.position) << c.text << " at " << Units(e.get_Param(1)).size();
            }
        }
    }
}

}  // namespace
}  // namespace brik
