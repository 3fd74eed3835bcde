// Enumerated types: identifier rules, room, locales (translated lists) and the lists property.
#include <gtest/gtest.h>

#include <string>

#include "SchemaObjectsKit.h"
#include "Structure/Database/Type_Enum.h"

namespace brik::schematest {
namespace {

smart_ptr<Type_Enum> NewEnum(const SchemaDb& s, const char* name, bool stored = true) {
    smart_ptr<Type_Enum> type(new Type_Enum(4, s.db.get()));
    type->SetNameUnchecked(String(name));
    if (stored) type->Store(false, false);
    return type;
}

String Repeat(char16_t c, int n) { return String(std::u16string(static_cast<std::size_t>(n), c).c_str()); }

smart_ptr<Type_Enum> Reload(const SchemaDb& s, const Type_Enum& type) {
    smart_ptr<Type_Enum> loaded(new Type_Enum(0, s.db.get()));
    loaded->put_ItemID(type.get_ItemID());
    loaded->LoadSchemaItem();
    return loaded;
}

}  // namespace

TEST(EnumType, IdentifierRules) {
    SchemaDb s;
    const struct {
        String ident;
        u32 code;
    } cases[] = {{Repeat(u'a', 128), 0},         {Repeat(u'b', 129), 0x62509}, {String(""), 0x62509},
                 {String("a,b"), 0x62509},       {String("a:b"), 0x62509},     {String(u"a\"b"), 0x62509},
                 {String(u"a\\b"), 0x62509},     {String("a'b"), 0x62509}};
    for (const auto& c : cases) {
        smart_ptr<Type_Enum> type = NewEnum(s, "t");
        SCOPED_TRACE(c.ident.length());
        EXPECT_EQ(CodeOf([&] { type->AddIdent(c.ident); }), c.code);
        EXPECT_EQ(type->get_IdentCount(), c.code ? 0u : 1u);
        EXPECT_EQ(CodeOf([&] { type->AddIdents(List({u"x", c.ident.c_str()})); }), c.code ? c.code : 0x51508u);
        EXPECT_EQ(type->get_IdentCount(), c.code ? 0u : 1u);
    }
}

TEST(EnumType, RoomIsCheckedBeforeAnythingIsAdded) {
    SchemaDb s;
    smart_ptr<Type_Enum> type = NewEnum(s, "t", false);
    for (int i = 0; i < 254; ++i) {
        String ident("v");
        ident.addInt(i);
        type->AddIdent(ident);
    }
    EXPECT_EQ(CodeOf([&] { type->AddIdents(List({u"p", u"q"})); }), 0x96512u);
    EXPECT_EQ(type->get_IdentCount(), 254u);
    EXPECT_EQ(CodeOf([&] { type->AddIdents(List({u"p"})); }), 0u);
    EXPECT_EQ(CodeOf([&] { type->AddIdent(String("last")); }), 0x96512u);
    EXPECT_EQ(ParamOf([&] { type->AddIdent(String("last")); }, 2), u"255");
    EXPECT_EQ(ParamOf([&] { type->AddIdent(String("last")); }, 3), u"256");

    // A duplicate inside the list refuses the whole list.
    smart_ptr<Type_Enum> other = NewEnum(s, "o", false);
    EXPECT_EQ(CodeOf([&] { other->AddIdents(List({u"p", u"q", u"p"})); }), 0x51508u);
    EXPECT_EQ(other->get_IdentCount(), 0u);
}

TEST(EnumType, MaximumCountRules) {
    SchemaDb s;
    smart_ptr<Type_Enum> type = NewEnum(s, "big", false);
    type->put_MaxIdentCount(65535);
    for (int i = 0; i < 300; ++i) {
        String ident("v");
        ident.addInt(i);
        type->AddIdent(ident);
    }
    try {
        type->put_MaxIdentCount(1000);
        ADD_FAILURE();
    } catch (xFeatureError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
        EXPECT_NE(U(e.get_ErrorString()).find(u"Not enum8 or enum16"), std::u16string::npos);
    }
    EXPECT_EQ(CodeOf([&] { type->put_MaxIdentCount(255); }), 0x96512u);
    EXPECT_EQ(ParamOf([&] { type->put_MaxIdentCount(255); }, 2), u"255");
    EXPECT_EQ(ParamOf([&] { type->put_MaxIdentCount(255); }, 3), u"300");
    EXPECT_EQ(type->get_MaxIdentCount(), 65535u);
}

TEST(EnumType, LocalesFollowTheDefaultList) {
    SchemaDb s;
    smart_ptr<Type_Enum> type = NewEnum(s, "color");
    type->AddIdents(List({u"red", u"green"}));
    EXPECT_EQ(CodeOf([&] { type->AddLocale(String("en"), List({u"a", u"b"})); }), 0x96513u);
    EXPECT_EQ(CodeOf([&] { type->AddLocale(String("de"), List({u"rot"})); }), 0x96514u);
    EXPECT_EQ(CodeOf([&] { type->AddLocale(String("de"), List({u"rot", u"rot"})); }), 0x51508u);
    EXPECT_EQ(CodeOf([&] { type->AddLocale(String("de"), List({u"rot", u"gr,n"})); }), 0x62509u);
    EXPECT_FALSE(type->get_LocaleList());
    type->AddLocale(String("de"), List({u"rot", u"grün"}));
    type->AddLocale(String("ca"), List({u"vermell", u"verd"}));
    EXPECT_EQ(CodeOf([&] { type->AddLocale(String("de"), List({u"x", u"y"})); }), 0x96513u);
    EXPECT_EQ(CodeOf([&] { type->DropLocale(String("en")); }), 0x96515u);
    EXPECT_EQ(CodeOf([&] { type->DropLocale(String("fr")); }), 0x96515u);

    smart_ptr<ArrayOfClasses<String>> locales = type->get_LocaleList();
    ASSERT_TRUE(locales);
    ASSERT_EQ(locales->get_Count(), 2u);
    EXPECT_EQ(U((*locales)[0]), u"ca");
    EXPECT_EQ(U((*locales)[1]), u"de");

    type->AddIdent(String("blue"));
    EXPECT_EQ(U(type->get_LocaleIdentAsString(String("de"), 3)), u"blue");
    EXPECT_EQ(type->get_LocaleIdentAsLong(String("de"), String("grün")), 2u);
    EXPECT_EQ(U(type->get_LocaleIdentAsString(String("xx"), 1)), u"red");
    EXPECT_EQ(type->get_LocaleIdentList(String("en")).get(), type->get_IdentList().get());
    // A locale's identifier is taken for the whole type.
    EXPECT_EQ(CodeOf([&] { type->AddIdent(String("rot")); }), 0x51508u);

    type->ChangeLocaleIdent(String("de"), String("blue"), String("blau"));
    EXPECT_EQ(U(type->get_LocaleIdentAsString(String("de"), 3)), u"blau");
    EXPECT_EQ(U(type->get_IdentAsString(3)), u"blue");
    EXPECT_EQ(CodeOf([&] { type->ChangeIdent(String("nope"), String("x")); }), 0x51500u);
    EXPECT_EQ(CodeOf([&] { type->ChangeIdent(String("red"), String("green")); }), 0x51508u);
    EXPECT_EQ(CodeOf([&] { type->ChangeLocaleIdent(String("fr"), String("red"), String("x")); }), 0x96515u);
    type->ChangeIdent(String("red"), String("crimson"));
    EXPECT_EQ(type->get_IdentAsLong(String("crimson")), 1u);
    EXPECT_EQ(type->get_MaxChars(), 7u);

    type->DropLocale(String("ca"));
    EXPECT_EQ(s.schema->GetStringProperty(type.get(), kPropTypeEnumIdents, nullptr),
              String(u":en:crimson,green,blue,:de:rot,grün,blau,"));
}

// A locale name is written between colons and read back up to the next colon.
TEST(EnumType, LocaleNamesThatWouldSplitTheListsAreRefused) {
    SchemaDb s;
    smart_ptr<Type_Enum> type = NewEnum(s, "t");
    type->AddIdents(List({u"a", u"b"}));
    for (const char16_t* name : {u"", u"d:e", u"d,e"}) {
        SCOPED_TRACE(std::u16string(name).size());
        EXPECT_EQ(CodeOf([&] { type->AddLocale(String(name), List({u"c", u"d"})); }), 0x62509u);
        EXPECT_EQ(ParamOf([&] { type->AddLocale(String(name), List({u"c", u"d"})); }, 2), u"t");
    }
    EXPECT_FALSE(type->get_LocaleList());
    EXPECT_EQ(s.schema->GetStringProperty(type.get(), kPropTypeEnumIdents, nullptr), String(":en:a,b,"));
}

TEST(EnumType, ListsPropertyRoundTrips) {
    SchemaDb s;
    smart_ptr<Type_Enum> type = NewEnum(s, "color");
    type->AddIdents(List({u"red", u"green"}));
    type->AddLocale(String("de"), List({u"rot", u"grün"}));
    EXPECT_EQ(s.schema->GetStringProperty(type.get(), kPropTypeEnumIdents, nullptr),
              String(u":en:red,green,:de:rot,grün,"));
    smart_ptr<Type_Enum> loaded = Reload(s, *type);
    EXPECT_EQ(U(loaded->get_LocaleIdentAsString(String("de"), 2)), u"grün");
    EXPECT_EQ(loaded->get_IdentCount(), 2u);

    // A stored text read as it stands.
    s.schema->PutStringProperty(type.get(), kPropTypeEnumIdents, String(":en:a,b,:fr:c,d,"));
    loaded = Reload(s, *type);
    ASSERT_EQ(loaded->get_IdentCount(), 2u);
    EXPECT_EQ(U(loaded->get_IdentAsString(1)), u"a");
    EXPECT_EQ(U(loaded->get_IdentAsString(2)), u"b");
    EXPECT_EQ(U(loaded->get_LocaleIdentAsString(String("fr"), 1)), u"c");
    EXPECT_EQ(U(loaded->get_LocaleIdentAsString(String("fr"), 2)), u"d");
    EXPECT_EQ(loaded->get_LocaleList()->get_Count(), 1u);
    // What follows a segment's last comma is no identifier.
    s.schema->PutStringProperty(type.get(), kPropTypeEnumIdents, String(":en:a,b,c"));
    loaded = Reload(s, *type);
    EXPECT_EQ(loaded->get_IdentCount(), 2u);
    EXPECT_FALSE(loaded->get_LocaleList());

    // Beyond 503 units the text column carries it.
    smart_ptr<Type_Enum> wide = NewEnum(s, "wide");
    for (int i = 0; i < 20; ++i) {
        String ident("identifier_number_");
        ident.addInt(i + 10);
        wide->AddIdent(ident);
    }
    EXPECT_FALSE(s.schema->IsTextValue(wide->get_ItemID(), kPropTypeEnumIdents));
    smart_ptr<ArrayOfClasses<String>> translated(new ArrayOfClasses<String>(20));
    for (int i = 0; i < 20; ++i) {
        String ident("bezeichner_nummer_");
        ident.addInt(i + 10);
        translated->AddItem(ident);
    }
    wide->AddLocale(String("de"), translated.get());
    EXPECT_TRUE(s.schema->IsTextValue(wide->get_ItemID(), kPropTypeEnumIdents));
    loaded = Reload(s, *wide);
    EXPECT_EQ(loaded->get_IdentCount(), 20u);
    EXPECT_EQ(U(loaded->get_LocaleIdentAsString(String("de"), 20)), u"bezeichner_nummer_29");
}

TEST(EnumType, DefaultValueByNumberOrIdentifier) {
    SchemaDb s;
    smart_ptr<Type_Enum> type = NewEnum(s, "t");
    type->AddIdents(List({u"a", u"b", u"c"}));
    type->put_DefaultValue(String("2"));
    EXPECT_EQ(U(type->get_DefaultValue()), u"b");
    EXPECT_EQ(s.schema->GetStringProperty(type.get(), kPropTypeDefaultValue, nullptr), String("b"));
    EXPECT_EQ(CodeOf([&] { type->put_DefaultValue(String("9")); }), 0x96510u);
    EXPECT_EQ(U(type->get_DefaultValue()), u"b");
    type->put_DefaultValue(String("c"));
    EXPECT_EQ(U(type->get_DefaultValue()), u"c");
}

TEST(EnumType, ReadOnlySchemaRefusesEveryChange) {
    SchemaDb s;
    smart_ptr<Type_Enum> type = NewEnum(s, "t");
    type->AddIdents(List({u"a", u"b"}));
    type->AddLocale(String("de"), List({u"c", u"d"}));
    s.schema->put_IsReadOnly(true);
    const std::function<void()> changes[] = {
        [&] { type->AddIdent(String("x")); },
        [&] { type->AddIdents(List({u"x"})); },
        [&] { type->AddLocale(String("fr"), List({u"x", u"y"})); },
        [&] { type->DropLocale(String("de")); },
        [&] { type->ChangeIdent(String("a"), String("x")); },
        [&] { type->ChangeLocaleIdent(String("de"), String("c"), String("x")); }};
    for (const auto& change : changes) EXPECT_EQ(CodeOf(change), 0x51503u);
    EXPECT_EQ(U(type->get_IdentAsString(1)), u"a");
    EXPECT_EQ(type->get_LocaleList()->get_Count(), 1u);
}

}  // namespace brik::schematest
