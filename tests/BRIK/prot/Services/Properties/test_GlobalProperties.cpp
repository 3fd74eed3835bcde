#include <gtest/gtest.h>

#include "Exceptions/Exceptions.h"
#include "Services/Properties/GlobalProperties.h"

namespace brik {
namespace {

TEST(GlobalProperties, FreshObjectIsEnglish) {
    auto props = CreateGlobalProperties();
    EXPECT_TRUE(props->get_Language() == "en");
    EXPECT_EQ(props->get_LanguageID(), 1u);
    auto names = props->get_AvailableLanguages();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_TRUE(names[0] == "en");
    EXPECT_TRUE(names[1] == "ru");
}

TEST(GlobalProperties, PutLanguageIgnoresCaseAndTakesListSpelling) {
    auto props = CreateGlobalProperties();
    props->put_Language(String("RU"));
    EXPECT_EQ(props->get_LanguageID(), 2u);
    EXPECT_TRUE(props->get_Language() == "ru");
    props->put_Language(String("ru"));
    EXPECT_EQ(props->get_LanguageID(), 2u);
    props->put_Language(String("En"));
    EXPECT_EQ(props->get_LanguageID(), 1u);
    EXPECT_TRUE(props->get_Language() == "en");
}

TEST(GlobalProperties, UnknownLanguageThrowsAndChangesNothing) {
    auto props = CreateGlobalProperties();
    props->put_Language(String("ru"));
    try {
        props->put_Language(String("de"));
        FAIL() << "no exception";
    } catch (const xExternalError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x54501u);
        EXPECT_TRUE(e.get_Param(1) == "de");
    }
    EXPECT_EQ(props->get_LanguageID(), 2u);
    EXPECT_TRUE(props->get_Language() == "ru");
}

TEST(GlobalProperties, LanguageIdFor) {
    auto props = CreateGlobalProperties();
    EXPECT_EQ(props->get_LanguageIDFor(String("En")), 1u);
    EXPECT_EQ(props->get_LanguageIDFor(String("RU")), 2u);
    EXPECT_THROW(props->get_LanguageIDFor(String("fr")), xExternalError);
    EXPECT_EQ(GlobalProperties::FindLanguageEntry(String("fr")).id, 0u);
}

TEST(GlobalProperties, ProcessObjectIsShared) {
    auto a = GetGlobalProperties();
    auto b = GetGlobalProperties();
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(a.get(), CreateGlobalProperties().get());
    EXPECT_NE(a->QueryInterface(iid::I_ForeignPlugin), nullptr);
    EXPECT_EQ(a->QueryInterface(iid::I_GlobalPropertiesEx), static_cast<void*>(a.get()));
}

}  // namespace
}  // namespace brik
