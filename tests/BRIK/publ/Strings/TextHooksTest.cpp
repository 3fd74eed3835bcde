#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "Strings/String.h"
#include "Strings/TextHooks.h"

namespace brik {
namespace {

// zkernel is linked: its load filled every hook.
TEST(TextHooks, InstalledAtKernelLoad) {
    EXPECT_NE(pzu_strlen, nullptr);
    EXPECT_NE(pzu_a2u, nullptr);
    EXPECT_NE(pzu_u2a, nullptr);
    EXPECT_NE(pzu_isspace, nullptr);
    EXPECT_NE(pzu_strcoll_uu, nullptr);
    EXPECT_NE(pzu_toupper, nullptr);
    EXPECT_NE(pFromUnicodeToDefaultCP, nullptr);
}

TEST(TextHooks, CallingFormsWork) {
    EXPECT_EQ(zaz_strlen(u"abc"), 3);
    EXPECT_EQ(zaz_strlen(u""), 0);
    EXPECT_TRUE(zaz_isalpha(u'\u00e9'));
    EXPECT_FALSE(zaz_isalpha(u'1'));
    EXPECT_TRUE(zaz_isdigit(u'7'));
    EXPECT_TRUE(zaz_isspace(u' '));
    EXPECT_EQ(zaz_toupper(u'a'), u'A');
    char narrow[8];
    zaz_u2a(u"12ab", narrow, 4, true);
    EXPECT_STREQ(narrow, "12ab");
    char16_t wide[8];
    zaz_a2u("xy", wide, 2, true);
    EXPECT_EQ(std::u16string(wide), u"xy");
    EXPECT_EQ(zaz_strcmp_ua(u"abc", "abc"), 0);
    EXPECT_LT(zaz_strcmp_uu(u"abc", u"abd"), 0);
    EXPECT_EQ(zaz_stricmp_au("HeLLo", u"hello"), 0);
    EXPECT_EQ(zaz_strncmp_ua(u"abcX", "abcY", 3), 0);
    EXPECT_NE(zaz_strncmp_au("abcX", u"abcY", 4), 0);
}

TEST(TextHooks, A2uWithoutTerminateWritesOnlyCount) {
    char16_t wide[4] = {u'q', u'q', u'q', u'q'};
    zaz_a2u("ab", wide, 2, false);
    EXPECT_EQ(wide[2], u'q');
    zaz_a2u(nullptr, wide, 2, true);  // null source: nothing
    EXPECT_EQ(wide[0], u'a');
}

TEST(TextHooks, MissingHookIsReportedNotCalled) {
    auto saved = pzu_strlen;
    pzu_strlen = nullptr;
    try {
        zaz_strlen(u"x");
        ADD_FAILURE() << "a missing hook was called";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("pzu_strlen"), std::string::npos);
    }
    pzu_strlen = saved;
}

TEST(TextHooks, DetectsSignatures) {
    i32 length = -1, status = 0;
    const char* name = zaz_detectUnicodeSignature("\xEF\xBB\xBFz", 4, &length, &status);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "UTF-8");
    EXPECT_EQ(length, 3);
    EXPECT_EQ(zaz_detectUnicodeSignature("abcd", 4, &length, &status), nullptr);
    EXPECT_EQ(length, 0);
}

}  // namespace
}  // namespace brik
