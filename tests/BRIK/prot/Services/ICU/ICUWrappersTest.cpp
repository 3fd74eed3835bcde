#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Localization/Localization.h"
#include "Services/ICU/ICU_Wrappers.h"

using namespace brik;

namespace {

std::u16string Units(const String& s) {
    return std::u16string(s.c_str() ? s.c_str() : u"", static_cast<std::size_t>(s.length()));
}

std::unique_ptr<I_Collator> CollatorFor(const char* locale) {
    std::unique_ptr<I_Locale> l(CreateLocale(locale));
    return std::unique_ptr<I_Collator>(l->CreateCollator());
}

// ICU collation values.
constexpr i32 kPrimary = 0;
constexpr i32 kTertiary = 2;

}  // namespace

TEST(Converter_ICU, UnknownEncodingHasNoHandle) {
    std::unique_ptr<I_Converter> c(CreateConverter("bogus"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->get_Type(), -1);
    EXPECT_EQ(c->get_MaxBytesPerUnit(), 0);
    EXPECT_TRUE(c->get_Name().isEmpty());
    char out[8];
    i32 error = 0;
    c->FromUTF16(out, 8, u"a", 1, error);
    EXPECT_GT(error, 0);
    char16_t back[8];
    error = 0;
    c->ToUTF16(back, 8, "a", 1, error);
    EXPECT_GT(error, 0);
}

TEST(Converter_ICU, KindsAndNames) {
    struct Case {
        const char* name;
        bool byteEncoding;
        u8 maxBytes;
        const char16_t* displayName;
    };
    for (Case c :
         {Case{"UTF-8", true, 3, u"UTF-8"}, Case{"UTF-16LE", false, 2, u"UTF-16LE"},
          Case{"UTF-16BE", false, 2, u"UTF-16BE"}, Case{"ISO-8859-1", true, 1, u"ISO-8859-1"}}) {
        std::unique_ptr<I_Converter> conv(CreateConverter(c.name));
        EXPECT_NE(conv->get_Type(), -1) << c.name;
        EXPECT_EQ(conv->get_IsByteEncoding(), c.byteEncoding) << c.name;
        EXPECT_EQ(conv->get_MaxBytesPerUnit(), c.maxBytes) << c.name;
        EXPECT_EQ(Units(conv->get_Name()), std::u16string(c.displayName)) << c.name;
    }
    // The default converter (pinned to UTF-8 at kernel load).
    std::unique_ptr<I_Converter> def(CreateConverter());
    EXPECT_EQ(Units(def->get_Name()), u"UTF-8");
}

TEST(Converter_ICU, ConvertsBothWaysAndReportsNeededLength) {
    std::unique_ptr<I_Converter> utf8(CreateConverter("UTF-8"));
    char bytes[16];
    i32 error = 0;
    i32 n = utf8->FromUTF16(bytes, sizeof bytes, u"a\u00E9\u20AC", -1, error);
    EXPECT_LE(error, 0);
    ASSERT_EQ(n, 6);
    EXPECT_EQ(std::string(bytes, 6), "a\xC3\xA9\xE2\x82\xAC");

    error = 0;
    n = utf8->FromUTF16(bytes, 2, u"a\u00E9\u20AC", -1, error);
    EXPECT_EQ(error, kConverterBufferOverflow);
    EXPECT_EQ(n, 6);

    char16_t units[8];
    error = 0;
    n = utf8->ToUTF16(units, 8, "a\xC3\xA9\xE2\x82\xAC", 6, error);
    EXPECT_LE(error, 0);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(std::u16string(units, 3), u"a\u00E9\u20AC");
    EXPECT_EQ(units[3], 0);
}

TEST(Converter_ICU, StreamingStepAcrossASplitSequence) {
    std::unique_ptr<I_Converter> utf8(CreateConverter("UTF-8"));
    const char text[] = "x\xE2\x82\xACy";
    char16_t out[8];
    char16_t* target = out;
    const char* source = text;
    i32 error = 0;
    utf8->ToUTF16Step(target, out + 8, source, text + 2, false, error);
    ASSERT_LE(error, 0);
    EXPECT_EQ(target - out, 1);
    EXPECT_EQ(source, text + 2);
    utf8->ToUTF16Step(target, out + 8, source, text + 5, true, error);
    ASSERT_LE(error, 0);
    EXPECT_EQ(std::u16string(out, static_cast<std::size_t>(target - out)), u"x\u20ACy");
}

TEST(Locale_ICU, NamesAndDefault) {
    std::unique_ptr<I_Locale> def(CreateLocale(nullptr));
    EXPECT_STREQ(def->get_Name(), "en_US");
    std::unique_ptr<I_Locale> de(CreateLocale("de_DE"));
    EXPECT_STREQ(de->get_Name(), "de_DE");
}

TEST(Locale_ICU, CaseMappingFollowsTheLocale) {
    std::unique_ptr<I_Locale> en(CreateLocale("en_US"));
    char16_t out[16];
    i32 error = 0;
    i32 n = en->ToUpper(out, 16, u"stra\u00DFe", 6, error);
    EXPECT_LE(error, 0);
    ASSERT_EQ(n, 7);
    EXPECT_EQ(std::u16string(out, 7), u"STRASSE");

    error = 0;
    n = en->ToUpper(out, 3, u"stra\u00DFe", 6, error);
    EXPECT_EQ(error, kConverterBufferOverflow);
    EXPECT_EQ(n, 7);

    std::unique_ptr<I_Locale> tr(CreateLocale("tr_TR"));
    error = 0;
    n = tr->ToLower(out, 16, u"I", 1, error);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(out[0], u'\u0131');  // dotless i
    error = 0;
    n = en->ToLower(out, 16, u"I", 1, error);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(out[0], u'i');
}

TEST(Collator_ICU, ComparesByLocaleAndAttributes) {
    auto en = CollatorFor("en_US");
    ASSERT_TRUE(en);
    i32 error = 0;
    EXPECT_EQ(en->Compare(u"a", -1, u"B", -1, error), -1);  // binary order would say B < a
    EXPECT_EQ(en->Compare(u"a", 1, u"A", 1, error), -1);
    EXPECT_EQ(en->Compare(u"abc", 3, u"abc", -1, error), 0);
    EXPECT_EQ(en->Compare(nullptr, -1, u"", 0, error), 0);

    auto sv = CollatorFor("sv_SE");
    EXPECT_EQ(en->Compare(u"\u00E4", 1, u"z", 1, error), -1);
    EXPECT_EQ(sv->Compare(u"\u00E4", 1, u"z", 1, error), 1);

    en->put_Attribute(kStrength, kPrimary, error);
    EXPECT_LE(error, 0);
    EXPECT_EQ(en->get_Attribute(kStrength, error), kPrimary);
    EXPECT_EQ(en->Compare(u"a", 1, u"A", 1, error), 0);

    error = 0;
    en->get_Attribute(99, error);
    EXPECT_GT(error, 0);
}

TEST(Collator_ICU, FindAnswersTheFirstMatchOrNull) {
    auto en = CollatorFor("en_US");
    const char16_t text[] = u"one two three two";
    i32 error = 0;
    EXPECT_EQ(en->Find(text, -1, u"two", -1, error), text + 4);
    EXPECT_EQ(en->Find(text, -1, u"four", -1, error), nullptr);
    EXPECT_EQ(en->Find(text, -1, u"", 0, error), nullptr);
    EXPECT_EQ(en->Find(text, -1, u"TWO", -1, error), nullptr);
    en->put_Attribute(kStrength, kPrimary, error);
    EXPECT_EQ(en->Find(text, -1, u"TWO", -1, error), text + 4);
}

TEST(Collator_ICU, IsEqual) {
    auto a = CollatorFor("en_US");
    auto b = CollatorFor("en_US");
    auto de = CollatorFor("de_DE@collation=phonebook");
    EXPECT_TRUE(a->IsEqual(a.get()));
    EXPECT_FALSE(a->IsEqual(nullptr));
    EXPECT_TRUE(a->IsEqual(b.get()));
    EXPECT_FALSE(a->IsEqual(de.get()));  // other rules
    i32 error = 0;
    b->put_Attribute(kStrength, kPrimary, error);
    EXPECT_FALSE(a->IsEqual(b.get()));
    b->put_Attribute(kStrength, kTertiary, error);
    EXPECT_TRUE(a->IsEqual(b.get()));
}

TEST(BreakIterator_ICU, WordBoundaries) {
    smart_ptr<I_Localizable> sys = GetLocalizableSys_Exclusive();
    smart_ptr<I_BreakIterator> it = CreateBreakIterator(sys.get());
    ASSERT_TRUE(it);
    EXPECT_EQ(QueryInterfaceAs<I_BreakIterator>(it.get(), iid::I_BreakIterator), it.get());
    EXPECT_EQ(it->First(), -1);  // no text yet
    std::u16string text = u"hello world";
    it->SetText(text.data(), text.data() + text.size());
    EXPECT_EQ(it->First(), 0);
    EXPECT_EQ(it->Next(), 5);
    EXPECT_EQ(it->Next(), 6);
    EXPECT_EQ(it->Next(), 11);
    EXPECT_EQ(it->Next(), -1);

    std::u16string two = u"ab cd";
    it->SetText(two.data(), two.data() + two.size());
    EXPECT_EQ(it->First(), 0);
    EXPECT_EQ(it->Next(), 2);
    EXPECT_EQ(it->Next(), 3);
    EXPECT_EQ(it->Next(), 5);
    EXPECT_EQ(it->Next(), -1);

    std::u16string other = u"ab";
    it->SetText(other.data(), other.data() + other.size());
    EXPECT_EQ(it->First(), 0);
    EXPECT_EQ(it->Next(), 2);
    EXPECT_EQ(it->Next(), -1);
}

TEST(GetAvailableEncodings, ListsNamesOfTheStandard) {
    smart_ptr<ArrayOfClasses<String>> mime = GetAvailableEncodings("MIME");
    ASSERT_TRUE(mime);
    ASSERT_GT(mime->get_Count(), 10u);
    bool hasUtf8 = false;
    for (const String& name : *mime) {
        EXPECT_FALSE(name.isEmpty());
        if (name == u"UTF-8") hasUtf8 = true;
    }
    EXPECT_TRUE(hasUtf8);
    smart_ptr<ArrayOfClasses<String>> none = GetAvailableEncodings("no-such-standard");
    EXPECT_EQ(none->get_Count(), 0u);
}
