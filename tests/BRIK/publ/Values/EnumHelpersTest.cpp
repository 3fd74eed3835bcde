#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ValueTestSupport.h"
#include "Values/Value_enum.h"

namespace brik::test {
namespace {

// red, green, blue, with named locales of their own.
class LocalizedColours : public FakeEnumType {
  public:
    LocalizedColours() : FakeEnumType({u"red", u"green", u"blue"}) {
        mLocales[u"de"] = {u"rot", u"gr\u00fcn", u"blau"};
        mLocales[u"fr"] = {u"rouge", u"vert", u"bleu"};
    }
    u16 get_LocaleIdentAsLong(const String& locale, const String& ident) const override {
        const std::vector<std::u16string>& idents = Idents(locale);
        for (std::size_t i = 0; i < idents.size(); ++i)
            if (idents[i] == U(ident)) return static_cast<u16>(i + 1);
        return 0;
    }
    String get_LocaleIdentAsString(const String& locale, u16 number) const override {
        const std::vector<std::u16string>& idents = Idents(locale);
        if (number == 0 || number > idents.size()) return String(u"", 0);
        return String(idents[number - 1].c_str(), static_cast<int>(idents[number - 1].size()));
    }

  private:
    const std::vector<std::u16string>& Idents(const String& locale) const {
        static const std::vector<std::u16string> kNone;
        auto it = mLocales.find(U(locale));
        return it == mLocales.end() ? kNone : it->second;
    }
    std::map<std::u16string, std::vector<std::u16string>> mLocales;
};

class EnumHelpers : public RegisteredValues {
  protected:
    smart_ptr<I_Type_Enumerated> type{new LocalizedColours()};
};

// The error's code and first parameter, or 0 and empty when nothing was raised.
std::pair<u32, std::u16string> Failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const xException& e) {
        return {e.get_ErrorCode(), U(e.get_Param(1))};
    }
    return {0, u""};
}

TEST_F(EnumHelpers, NumbersOfDefaultAndLocaleIdentifiers) {
    struct Case {
        const char16_t* text;
        u16 number;
        u32 error;
    };
    const Case defaults[] = {
        {u"green", 2, 0}, {u"3", 3, 0}, {u"0", 0, 0}, {u"", 0, 0},       {u"4", 0, 0x62509},
        {u"violet", 0, 0x62509}, {u"65538", 0, 0x62509}, {u"65536", 0, 0x62509}, {u"rot", 0, 0x62509},
    };
    for (const Case& c : defaults) {
        u16 got = 0;
        auto [code, param] = Failure([&] { got = GetEnumValueAsInt(String(c.text), type); });
        EXPECT_EQ(code, c.error) << U(String(c.text)).size();
        EXPECT_EQ(got, c.number);
    }
    const Case german[] = {
        {u"gr\u00fcn", 2, 0}, {u"3", 3, 0}, {u"0", 0, 0}, {u"green", 0, 0x62509}, {u"65537", 0, 0x62509},
    };
    for (const Case& c : german) {
        u16 got = 0;
        auto [code, param] = Failure([&] { got = GetLocaleEnumValueAsInt(String(u"de"), String(c.text), type); });
        EXPECT_EQ(code, c.error);
        EXPECT_EQ(got, c.number);
    }
    // The failure names the number, not its low 16 bits.
    EXPECT_EQ(Failure([&] { GetEnumValueAsInt(String(u"65538"), type); }).second, u"65538");
}

TEST_F(EnumHelpers, IdentifierText) {
    EXPECT_EQ(U(GetEnumValueAsString(String(u"2"), type)), u"green");
    EXPECT_EQ(U(GetEnumValueAsString(String(u"green"), type)), u"green");
    EXPECT_EQ(U(GetEnumValueAsString(String(u"0"), type)), u"0");
    EXPECT_EQ(U(GetEnumValueAsString(String(u""), type)), u"");
    for (const char16_t* bad : {u"4", u"violet", u"65538"}) {
        auto [code, param] = Failure([&] { GetEnumValueAsString(String(bad), type); });
        EXPECT_EQ(code, 0x96510u);
        EXPECT_EQ(param, u"Colour") << "the type's name comes first";
    }
}

TEST_F(EnumHelpers, ConvertBetweenLocales) {
    EXPECT_EQ(U(ConvertEnumValueTo(String(u"de"), String(u"green"), type)), u"gr\u00fcn");
    EXPECT_EQ(U(ConvertEnumValueTo(String(u"fr"), String(u"3"), type)), u"bleu");
    EXPECT_EQ(U(ConvertEnumValueTo(String(u"de"), String(u"0"), type)), u"");
    EXPECT_EQ(U(ConvertEnumValueFrom(String(u"fr"), String(u"vert"), type)), u"green");
    EXPECT_EQ(U(ConvertEnumValueFrom(String(u"de"), String(u""), type)), u"");
    EXPECT_EQ(Failure([&] { ConvertEnumValueTo(String(u"de"), String(u"65537"), type); }).first, 0x62509u);
    EXPECT_EQ(Failure([&] { ConvertEnumValueFrom(String(u"de"), String(u"65539"), type); }).first, 0x62509u);
}

}  // namespace
}  // namespace brik::test
