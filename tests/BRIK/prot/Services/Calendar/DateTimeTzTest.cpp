#include <gtest/gtest.h>

#include <string>

#include "CalendarTestSupport.h"
#include "Exceptions/Exceptions.h"
#include "Services/Calendar/DateTimeTz.h"

namespace brik::test {
namespace {

std::string Text(const String& s) {
    std::string out;
    for (i32 i = 0; i < s.length(); ++i) out.push_back(static_cast<char>(s.c_str()[i]));
    return out;
}

DateTimeEncoded When(int year, u16 month, u16 day, u16 hour, u16 minute, u16 second, u16 ms = 0) {
    return DateTimeEncoded(At(year, month, day, hour, minute, second, ms));
}

// The default zone is the one the test environment set for the process.
TEST(DateTimeTz, DefaultZoneIsReadAtConstruction) {
    DateTimeTz tz;
    EXPECT_EQ(Text(tz.get_DefaultTZ()), "America/New_York");
}

struct ConversionCase {
    const char* zone;
    DateTimeEncoded utc;
    DateTimeEncoded local;
};

TEST(DateTimeTz, ConvertsBothWaysKeepingMilliseconds) {
    const ConversionCase cases[] = {
        {"Europe/Berlin", When(2024, 7, 1, 12, 0, 0, 250), When(2024, 7, 1, 14, 0, 0, 250)},
        {"Europe/Berlin", When(2024, 1, 1, 12, 0, 0), When(2024, 1, 1, 13, 0, 0)},
        {"Asia/Tokyo", When(2024, 12, 31, 20, 30, 15, 7), When(2025, 1, 1, 5, 30, 15, 7)},
        {"America/Los_Angeles", When(2024, 3, 1, 3, 0, 0), When(2024, 2, 29, 19, 0, 0)},
        {"", When(2024, 7, 1, 12, 0, 0, 999), When(2024, 7, 1, 8, 0, 0, 999)},
        {"", When(2024, 1, 15, 12, 0, 0), When(2024, 1, 15, 7, 0, 0)},
        {"GMT", When(2024, 1, 15, 12, 0, 0), When(2024, 1, 15, 12, 0, 0)},
    };
    DateTimeTz tz;
    for (const ConversionCase& c : cases) {
        const String zone(c.zone);
        EXPECT_EQ(tz.UTC_To_Local(c.utc, zone).encoded, c.local.encoded) << c.zone;
        EXPECT_EQ(tz.Local_To_UTC(c.local, zone).encoded, c.utc.encoded) << c.zone;
    }
}

TEST(DateTimeTz, UnknownZoneIsRefusedByName) {
    DateTimeTz tz;
    const String bad("Foo/Bar");
    EXPECT_FALSE(tz.Is_TZ_ValidName(bad));
    EXPECT_TRUE(tz.Get_TZ_CanonicalName(bad).isEmpty());
    for (bool toLocal : {true, false}) {
        try {
            if (toLocal)
                tz.UTC_To_Local(When(2024, 1, 1, 0, 0, 0), bad);
            else
                tz.Local_To_UTC(When(2024, 1, 1, 0, 0, 0), bad);
            ADD_FAILURE() << "no error";
        } catch (xFeatureError& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x0A000u);
            EXPECT_EQ(Text(e.get_Param(1)),
                      "\"Foo/Bar\" as TimeZone string param of DateTimeTz::Check_TZ()");
        }
    }
}

TEST(DateTimeTz, CanonicalNames) {
    const struct {
        const char* name;
        const char* canonical;
    } cases[] = {
        {"US/Pacific", "America/Los_Angeles"},
        {"Europe/Berlin", "Europe/Berlin"},
        {"GMT", "Etc/GMT"},
        {"", ""},
        {"Europe/", ""},
    };
    DateTimeTz tz;
    for (const auto& c : cases) {
        EXPECT_EQ(Text(tz.Get_TZ_CanonicalName(String(c.name))), c.canonical) << c.name;
        EXPECT_EQ(tz.Is_TZ_ValidName(String(c.name)), *c.canonical != 0) << c.name;
    }
}

TEST(DateTimeTz, UnopenedCalendarRaisesTheSetValueError) {
    // Texts are made before the lent locale, whose converter they would otherwise go through.
    const String berlin(u"Europe/Berlin");
    const String empty;
    UnopenableSystemLocale lent;
    DateTimeTz tz;
    // Name checks need no calendar.
    EXPECT_TRUE(tz.Is_TZ_ValidName(berlin));
    for (const String* zone : {&berlin, &empty}) {
        try {
            tz.UTC_To_Local(When(2024, 1, 1, 0, 0, 0), *zone);
            ADD_FAILURE() << "no error";
        } catch (xFeatureError& e) {
            EXPECT_EQ(Text(e.get_Param(1)), "\"inValue\" as param of DateTimeTz::Set_Value()");
        }
        EXPECT_THROW(tz.Local_To_UTC(When(2024, 1, 1, 0, 0, 0), *zone), xFeatureError);
    }
}

}  // namespace
}  // namespace brik::test
