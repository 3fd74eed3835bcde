#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "Exceptions/Exceptions.h"
#include "Services/Formatter/ValueFormater.h"
#include "Start/KernelStart.h"
#include "Values/Value_Registry.h"

namespace brik {
namespace {

std::u16string Units(const String& s) { return std::u16string(s.c_str(), static_cast<size_t>(s.length())); }

std::string Ascii(const String& s) {
    std::string out;
    for (char16_t c : Units(s)) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// The raised error's code and first parameter.
template <class Call>
std::pair<u32, std::string> ErrorOf(Call call) {
    try {
        call();
    } catch (xException& e) {
        return {e.get_ErrorCode(), Ascii(e.get_Param(1))};
    }
    return {0, "no error"};
}

smart_ptr<I_ValueFormater> Make(EFormat format, const char* pattern = nullptr, const char* locale = "en_US") {
    const String p(pattern ? pattern : "");
    const String l(locale ? locale : "");
    return CreateValueFormater(pattern ? &p : nullptr, format, locale ? &l : nullptr);
}

TEST(ValueFormater, Numbers) {
    EXPECT_EQ(Ascii(Make(kNumberFormat)->FormatDouble(1234.5)), "1,234.5");
    EXPECT_EQ(Ascii(Make(kNumberFormat, nullptr, "de_DE")->FormatDouble(1234.5)), "1.234,5");
    EXPECT_EQ(Ascii(Make(kNumberFormat, "0.00")->FormatInteger(2)), "2.00");
    // An empty pattern is no pattern.
    EXPECT_EQ(Ascii(Make(kNumberFormat, "")->FormatInteger(1234567)), "1,234,567");
    EXPECT_EQ(Ascii(Make(kCurrencyFormat)->FormatDouble(3.5)), "$3.50");
    EXPECT_EQ(Ascii(Make(kPercentageFormat)->FormatDouble(0.25)), "25%");
    EXPECT_EQ(Ascii(Make(kScientificFormat)->FormatInteger(12345)), "1.2345E4");
    EXPECT_EQ(Ascii(Make(kRuleBasedFormat_SpellOut)->FormatInteger(21)), "twenty-one");
    EXPECT_EQ(Ascii(Make(kRuleBasedFormat_Ordinal)->FormatInteger(3)), "3rd");
    EXPECT_EQ(Ascii(Make(kRuleBasedFormat_Duration)->FormatInteger(3661)), "1:01:01");
    EXPECT_EQ(Ascii(Make(kRuleBasedFormat_Pattern, "%main: 0: zero; 1: one; 2: =#,##0=;")->FormatInteger(1)),
              "one");
    EXPECT_EQ(Ascii(Make(kNumberFormat)->FormatInteger(-9223372036854775807LL - 1)),
              "-9,223,372,036,854,775,808");
}

TEST(ValueFormater, DatesAndTimesOnOneFormatter) {
    smart_ptr<I_ValueFormater> f = Make(kDateFormatShort);
    EXPECT_EQ(Ascii(f->FormatDate(DateEncoded(2024, 7, 4))), "7/4/24");
    // ICU 72 puts a narrow no-break space before AM/PM, older ICU a plain one.
    const std::string time = Ascii(f->FormatTime(TimeEncoded(15, 5, 9, 0)));
    EXPECT_TRUE(time == "3:05?PM" || time == "3:05 PM") << time;
    const std::string both = Ascii(f->FormatDateTime(DateTimeEncoded(DateEncoded(2024, 7, 4), TimeEncoded(9, 30, 0, 0))));
    EXPECT_EQ(both.substr(0, 8), "7/4/24, ") << both;
    EXPECT_EQ(Ascii(Make(kDateFormatLong)->FormatDate(DateEncoded(2024, 12, 25))), "December 25, 2024");
    EXPECT_EQ(Ascii(Make(kDateFormatFull)->FormatDate(DateEncoded(2024, 12, 25))),
              "Wednesday, December 25, 2024");
    EXPECT_EQ(Ascii(Make(kDateFormatMedium)->FormatDate(DateEncoded(2024, 1, 2))), "Jan 2, 2024");
}

TEST(ValueFormater, PatternDatesUseThePatternForAllThree) {
    smart_ptr<I_ValueFormater> f = Make(kDateFormat_Pattern, "yyyy-MM-dd HH:mm:ss");
    const DateEncoded date(2024, 2, 29);
    const TimeEncoded time(23, 59, 58, 999);
    EXPECT_EQ(Ascii(f->FormatDate(date)), "2024-02-29 00:00:00");
    EXPECT_EQ(Ascii(f->FormatTime(time)), "1970-01-01 23:59:58");
    EXPECT_EQ(Ascii(f->FormatDateTime(DateTimeEncoded(date, time))), "2024-02-29 23:59:58");
}

TEST(ValueFormater, RefusalsAndIncompatibleCalls) {
    EXPECT_EQ(ErrorOf([] { Make(kDateFormat); }), std::make_pair(0x0A000u, std::string("This format")));
    EXPECT_EQ(ErrorOf([] { Make(static_cast<EFormat>(0)); }),
              std::make_pair(0x0A000u, std::string("This format")));

    const auto incompatible = std::make_pair(0x93505u, std::string("Incompatible format type"));
    smart_ptr<I_ValueFormater> dates = Make(kDateFormatLong);
    EXPECT_EQ(ErrorOf([&] { dates->FormatInteger(1); }), incompatible);
    EXPECT_EQ(ErrorOf([&] { dates->FormatDouble(1); }), incompatible);
    smart_ptr<I_ValueFormater> numbers = Make(kNumberFormat);
    EXPECT_EQ(ErrorOf([&] { numbers->FormatDate(DateEncoded(2024, 1, 1)); }), incompatible);
    EXPECT_EQ(ErrorOf([&] { numbers->FormatTime(TimeEncoded()); }), incompatible);

    smart_ptr<I_ValueFormater> none = Make(static_cast<EFormat>(20));
    EXPECT_EQ(ErrorOf([&] { none->FormatInteger(1); }), incompatible);
    EXPECT_EQ(ErrorOf([&] { none->FormatDouble(1); }), incompatible);
    EXPECT_EQ(ErrorOf([&] { none->FormatDate(DateEncoded(2024, 1, 1)); }), incompatible);
    EXPECT_EQ(ErrorOf([&] { none->FormatTime(TimeEncoded()); }), incompatible);
    EXPECT_EQ(ErrorOf([&] { none->FormatDateTime(DateTimeEncoded()); }), incompatible);

    // Setting a new format drops the old handles.
    dates->SetFormat(nullptr, kNumberFormat, nullptr);
    EXPECT_EQ(ErrorOf([&] { dates->FormatDate(DateEncoded(2024, 1, 1)); }), incompatible);
    EXPECT_FALSE(Units(dates->FormatInteger(7)).empty());
    EXPECT_EQ(ErrorOf([&] { dates->SetFormat(nullptr, kDateFormat, nullptr); }).first, 0x0A000u);
    EXPECT_EQ(ErrorOf([&] { dates->FormatInteger(7); }), incompatible);
}

TEST(ValueFormater, BadPatternNamesTheLocaleAndIcuError) {
    const struct {
        EFormat format;
        const char* pattern;
        const char* locale;
        const char* text;
    } cases[] = {
        {kNumberFormat, "0.0.0", "en_US", "en_US Error: U_UNQUOTED_SPECIAL"},
        {kRuleBasedFormat_Pattern, "x: ==;", "fr", "fr Error: U_PARSE_ERROR"},
        // The system locale is not named.
        {kNumberFormat, "0.0.0", nullptr, " Error: U_UNQUOTED_SPECIAL"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorOf([&] { Make(c.format, c.pattern, c.locale); }),
                  std::make_pair(0x93505u, std::string(c.text)))
            << c.pattern;
    }
}

TEST(ValueFormater, KernelStartInstallsTheFactory) {
    ZeloraShutDown();
    SetCreateValueFormaterFunction(nullptr);
    ZeloraInit(524288);
    const String pattern("0.0");
    const String locale("en_US");
    smart_ptr<I_ValueFormater> f = CreateLocalValueFormater(&pattern, kNumberFormat, &locale);
    ZeloraShutDown();
    ASSERT_TRUE(f);
    EXPECT_EQ(Ascii(f->FormatDouble(2.25)), "2.2");
    EXPECT_NE(f->QueryInterface(iid::I_ForeignPlugin), nullptr);
}

}  // namespace
}  // namespace brik
