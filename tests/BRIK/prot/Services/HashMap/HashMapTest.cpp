#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Services/HashMap/HashMap.h"

namespace brik {
namespace {

int gA, gB, gC;

u32 Utf16Hash(const std::u16string& text) { return SuperFastHash(text.data(), static_cast<u32>(text.size() * 2)); }

// Known answers of the first published SuperFastHash (closing steps <<3 >>5 <<2 >>15 <<10),
// covering every tail length and a signed tail byte.
TEST(HashMap, SuperFastHashKnownAnswers) {
    struct Case {
        std::string bytes;
        u32 hash;
    };
    const Case cases[] = {
        {"", 0},
        {"a", 0x4866210b},
        {"abc", 0x1d272c17},
        {"abcde", 0x257dc0da},
        {std::string("\x01\x02\xff", 3), 0xbda5cd9f},
        {std::string("\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8a\x8b\x8c\x8d\x8e\x8f", 16), 0x9947889f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SuperFastHash(c.bytes.data(), static_cast<u32>(c.bytes.size())), c.hash) << c.bytes.size();
    }
    EXPECT_EQ(Utf16Hash(u"customers"), 0xff81cfb3u);
}

TEST(HashMap, NameHashLowersOnlyWhenNeeded) {
    HashMap map;
    EXPECT_EQ(map.HashOf(String(u"Customers")), Utf16Hash(u"customers"));
    EXPECT_EQ(map.HashOf(String(u"STRASSE_1")), Utf16Hash(u"strasse_1"));
    // Cyrillic capitals lower as ICU lowers them.
    EXPECT_EQ(map.HashOf(String(u"ГОРОД")), Utf16Hash(u"город"));
    // Whatever way a name is lowered, it hashes as ICU's lowering of it.
    for (const char16_t* name : {u"ID_Index", u"MIXED_case_1", u"A_Z@[`{", u"Stra\u00DFe_\u0130", u"\u0391\u03A3"}) {
        String lowered(name);
        lowered.toLower();
        EXPECT_EQ(map.HashOf(String(name)), Utf16Hash(lowered.c_str())) << std::u16string(name).size();
    }
    map.put_CaseSensitive(1);
    EXPECT_EQ(map.HashOf(String(u"Customers")), Utf16Hash(u"Customers"));
}

TEST(HashMap, FindIgnoresCaseAndMissesOthers) {
    HashMap map;
    EXPECT_EQ(map.Find(String(u"customers")), nullptr);
    map.Add(String(u"customers"), &gA);
    map.Add(String(u"Orders"), &gB);
    EXPECT_EQ(map.Find(String(u"Customers")), &gA);
    EXPECT_EQ(map.Find(String(u"CUSTOMERS")), &gA);
    EXPECT_EQ(map.Find(String(u"orders")), &gB);
    EXPECT_EQ(map.Find(String(u"customer")), nullptr);
    // Names beyond ASCII compare with ICU's case folding.
    map.Add(String(u"STRASSE"), &gC);
    EXPECT_EQ(map.Find(String(u"Stra\u00DFe")), nullptr);  // another hash: never reached
    map.Add(String(u"\u0393\u03A1\u0391\u039C"), &gC);
    EXPECT_EQ(map.Find(String(u"\u03B3\u03C1\u03B1\u03BC")), &gC);
}

TEST(HashMap, ItemsStaySortedByHashNewestFirst) {
    HashMap map;
    std::vector<std::u16string> names;
    for (int i = 0; i < 200; ++i) names.push_back(u"name_" + std::u16string(1, char16_t(u'a' + i % 26)) + char16_t(u'0' + i / 26));
    for (size_t i = 0; i < names.size(); ++i) map.Add(String(names[i].c_str()), &names[i]);
    map.Add(String(u"name_a0"), &gC);
    ASSERT_EQ(map.get_Count(), 201u);
    for (u32 i = 1; i < map.get_Count(); ++i) ASSERT_LE(map[i - 1]->hash, map[i]->hash);
    // The newest of equal names is found first.
    EXPECT_EQ(map.Find(String(u"NAME_A0")), &gC);
    for (size_t i = 1; i < names.size(); ++i) ASSERT_EQ(map.Find(String(names[i].c_str())), &names[i]);
}

// "nevll" and "nmqdr" have the same hash.
TEST(HashMap, EqualHashesAreTellApartAndRemovedOneByOne) {
    ASSERT_EQ(Utf16Hash(u"nevll"), Utf16Hash(u"nmqdr"));
    HashMap map;
    map.Add(String(u"nevll"), &gA);
    map.Add(String(u"NMQDR"), &gB);
    EXPECT_EQ(map.Find(String(u"Nevll")), &gA);
    EXPECT_EQ(map.Find(String(u"nmqdr")), &gB);

    // An object not stored under the name, even one stored under a name of the same hash:
    // nothing changes.
    EXPECT_FALSE(map.Remove(String(u"nevll"), &gB));
    EXPECT_FALSE(map.Remove(String(u"nmqdr"), &gA));
    EXPECT_FALSE(map.Remove(String(u"other"), &gA));
    EXPECT_EQ(map.get_Count(), 2u);

    EXPECT_TRUE(map.Remove(String(u"nmqdr"), &gB));
    EXPECT_EQ(map.Find(String(u"nmqdr")), nullptr);
    EXPECT_EQ(map.Find(String(u"nevll")), &gA);
    EXPECT_EQ(map.get_Count(), 1u);
}

TEST(HashMap, EmptyNameIsNotAdded) {
    HashMap map;
    map.Add(String(u""), &gA);
    EXPECT_EQ(map.get_Count(), 0u);
    EXPECT_EQ(map.Find(String(u"")), nullptr);
}

TEST(HashMap, FindDuplicateFollowsTheCaseRule) {
    HashMap map;
    map.Add(String(u"a"), &gA);
    map.Add(String(u"b"), &gB);
    EXPECT_EQ(map.FindDuplicate(false), nullptr);
    map.Add(String(u"A"), &gC);
    EXPECT_NE(map.FindDuplicate(false), nullptr);
    EXPECT_EQ(map.FindDuplicate(true), nullptr);
    // Only neighbours count: the newest "A" stands in front of the other "A".
    map.Add(String(u"A"), &gB);
    EXPECT_EQ(map.FindDuplicate(true), &gB);
}

// A long name whose lowered text is longer than the name (U+0130 lowers to two units) takes
// the retry with ICU's length; its lowered spelling finds it.
TEST(HashMap, LongNameThatGrowsWhenLowered) {
    const std::u16string capital(130, u'\u0130');
    std::u16string lowered;
    for (int i = 0; i < 130; ++i) lowered += u"i\u0307";
    HashMap map;
    EXPECT_EQ(map.HashOf(String(capital.c_str())), Utf16Hash(lowered));
    map.Add(String(capital.c_str()), &gA);
    EXPECT_EQ(map.Find(String(lowered.c_str())), &gA);
    EXPECT_EQ(map.Find(String(capital.c_str())), &gA);
}

}  // namespace
}  // namespace brik
