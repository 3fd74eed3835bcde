#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CalendarTestSupport.h"
#include "Exceptions/Exceptions.h"
#include "Services/Calendar/CalendarFacilities.h"

namespace brik::test {
namespace {

const ::testing::Environment* const gZone = ::testing::AddGlobalTestEnvironment(new FixedTimeZone);

std::string Narrow(const String& s) {
    std::string out;
    for (i32 i = 0; i < s.length(); ++i) out.push_back(static_cast<char>(s.c_str()[i]));
    return out;
}

TEST(CalendarFacilities, AddAsSecondsCarriesIntoTheNextYear) {
    CalendarFacilities calendar;
    ASSERT_TRUE(calendar.get_IsOpen());
    EXPECT_EQ(Narrow(calendar.Add_AsSeconds(At(2024, 12, 31, 23, 59, 30, 999), 45)),
              "2025-01-01 00:00:15:000");
    EXPECT_EQ(Narrow(calendar.Add_AsSeconds(At(2024, 3, 1, 0, 0, 5), -10)), "2024-02-29 23:59:55:000");
}

struct SoonestCase {
    const char* what;
    i64 now;
    i64 start;
    u16 count;
    u16 unit;
    i64 expected;
};

TEST(CalendarFacilities, SoonestDateTime) {
    const SoonestCase cases[] = {
        {"hour steps from the past", At(2024, 1, 5, 7, 30), At(2024, 1, 1), 2, kTimeInterval_Hour,
         At(2024, 1, 5, 8)},
        {"a step landing on now is due now", At(2024, 1, 5, 8), At(2024, 1, 1), 2, kTimeInterval_Hour,
         At(2024, 1, 5, 8)},
        // 00:00 EST + 2 h is 03:00 EDT: hours are lengths of time, not wall-clock steps.
        {"hour steps across the spring change", At(2024, 3, 10, 5, 30), At(2024, 3, 10), 2,
         kTimeInterval_Hour, At(2024, 3, 10, 7)},
        {"second steps over decades", At(2024, 6, 1, 12, 0, 0, 500), At(1990, 1, 1), 7,
         kTimeInterval_Second, At(2024, 6, 1, 12, 0, 4)},
        {"start in the future takes one step", At(2024, 1, 1), At(2024, 2, 1), 1, kTimeInterval_Day,
         At(2024, 2, 2)},
        {"month from 31 January lands on 29 February", At(2024, 2, 15), At(2024, 1, 31), 1,
         kTimeInterval_Month, At(2024, 2, 29)},
        {"and counts on from there", At(2024, 3, 1), At(2024, 1, 31), 1, kTimeInterval_Month,
         At(2024, 3, 29)},
        {"weeks keep the weekday", At(2024, 1, 20), At(2024, 1, 1, 9), 1, kTimeInterval_Week,
         At(2024, 1, 22, 9)},
        {"years", At(2030, 5, 5), At(2020, 5, 5, 1), 3, kTimeInterval_Year, At(2032, 5, 5, 1)},
        {"milliseconds of start are dropped", At(2024, 1, 1), At(2023, 12, 31, 23, 59, 59, 900), 1,
         kTimeInterval_Minute, At(2024, 1, 1, 0, 0, 59)},
        {"unit 0 answers start when not before now", At(2024, 1, 1), At(2024, 1, 1, 0, 0, 1), 0,
         kTimeInterval_Unknown, At(2024, 1, 1, 0, 0, 1)},
        {"unit 0 with start before now", At(2024, 1, 1), At(2023, 1, 1), 5, kTimeInterval_Unknown,
         kNeverDateTime},
        {"unit 0 with start 0", At(2024, 1, 1), 0, 0, kTimeInterval_Unknown, kNeverDateTime},
        {"now before 1", 0, At(2024, 1, 1), 1, kTimeInterval_Day, kNeverDateTime},
        // Stepping by 0, or by a unit the calendar does not know, never reaches now.
        {"step count 0", At(2024, 1, 1), At(2023, 1, 1), 0, kTimeInterval_Hour, kNeverDateTime},
        {"step count 0, start after now", At(2024, 1, 1), At(2025, 1, 1), 0, kTimeInterval_Day,
         kNeverDateTime},
        {"unit 8", At(2024, 1, 1), At(2023, 1, 1), 1, 8, kNeverDateTime},
        {"unit 0xFFFF", At(2024, 1, 1), At(2023, 1, 1), 1, 0xFFFF, kNeverDateTime},
    };
    CalendarFacilities calendar;
    for (const SoonestCase& c : cases) {
        EXPECT_EQ(calendar.GetSoonestDateTime(c.now, c.start, c.count,
                                              static_cast<ETimeIntervalType>(c.unit)),
                  c.expected)
            << c.what;
    }
}

TEST(CalendarFacilities, FixedLengthStepsFromFarAndNearStartsAgree) {
    // Both starts are 22:17:03 EST and whole days apart, so they begin the same series; now is
    // 04:00 EDT, after the spring change.
    const i64 now = At(2024, 3, 10, 4);
    const i64 starts[] = {At(2024, 3, 9, 22, 17, 3), At(2001, 3, 9, 22, 17, 3)};
    const struct {
        u16 unit;
        i64 expected;
    } cases[] = {
        {kTimeInterval_Hour, At(2024, 3, 10, 5, 17, 3)},
        {kTimeInterval_Minute, At(2024, 3, 10, 4, 2, 3)},
        {kTimeInterval_Second, At(2024, 3, 10, 4, 0, 0)},
    };
    CalendarFacilities calendar;
    for (const auto& c : cases) {
        for (i64 start : starts) {
            EXPECT_EQ(calendar.GetSoonestDateTime(now, start, 3, static_cast<ETimeIntervalType>(c.unit)),
                      c.expected)
                << "unit " << c.unit << " start " << start;
        }
    }
}

TEST(CalendarFacilities, UnopenedCalendarIsNeverUsed) {
    UnopenableSystemLocale lent;
    CalendarFacilities calendar;
    EXPECT_FALSE(calendar.get_IsOpen());
    EXPECT_NE(calendar.get_Status(), 0);
    EXPECT_EQ(calendar.GetSoonestDateTime(At(2024, 1, 1), At(2025, 1, 1), 0, kTimeInterval_Unknown),
              kNeverDateTime);
    EXPECT_EQ(calendar.GetSoonestDateTime(At(2024, 1, 1), At(2023, 1, 1), 1, kTimeInterval_Day),
              kNeverDateTime);
    EXPECT_THROW(calendar.Add_AsSeconds(At(2024, 1, 1), 1), xFeatureError);
    EXPECT_THROW(calendar.Add_Seconds(0, 1), xFeatureError);
}

u32 SecondsOfDay(i64 dateTime) {
    const TimeEncoded t = DateTimeEncoded(dateTime).time();
    return t.hours() * 3600u + t.minutes() * 60u + t.seconds();
}

TEST(CalendarFacilities, AddSecondsCountsFromTheClockNotTheArgument) {
    CalendarFacilities calendar;
    const u32 before = SecondsOfDay(GetCurrentDateTime());
    const u32 answer = calendar.Add_Seconds(At(1999, 1, 1, 5), 90);
    const u32 after = SecondsOfDay(GetCurrentDateTime());
    if (after < before || after + 90 >= 86400) GTEST_SKIP() << "the clock passed midnight";
    EXPECT_GE(answer, before + 90);
    EXPECT_LE(answer, after + 90);
}

class FakeField : public I_EventField {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(FakeField)

  public:
    static smart_ptr<I_EventField> Null() { return smart_ptr<I_EventField>(new FakeField(true, 0)); }
    static smart_ptr<I_EventField> Of(i64 value) {
        return smart_ptr<I_EventField>(new FakeField(false, value));
    }
    bool get_IsNull() const override { return mNull; }
    u16 get_UShort() const override { return static_cast<u16>(mValue); }
    i64 get_DateTime() const override { return mValue; }

  private:
    FakeField(bool isNull, i64 value) : mNull(isNull), mValue(value) {}
    bool mNull;
    i64 mValue;
};

struct EventCase {
    const char* what;
    bool oneTime;
    i64 executeAt;
    bool hasRun;
    i64 starts;
    i64 ends;
    u16 unit;
    u16 count;
    i64 now;
    i64 expected;
};

TEST(EffectiveStartTime, RecurringAndOneTimeEvents) {
    const i64 now = At(2024, 1, 5, 7, 30);
    const EventCase cases[] = {
        {"recurring, inside its window", false, 0, false, At(2024, 1, 1), At(2024, 2, 1),
         kTimeInterval_Hour, 2, now, At(2024, 1, 5, 8)},
        {"recurring, window ended", false, 0, false, At(2024, 1, 1), now, kTimeInterval_Hour, 2, now,
         kNeverDateTime},
        {"recurring, window not begun", false, 0, false, now, At(2024, 2, 1), kTimeInterval_Hour, 2,
         now, kNeverDateTime},
        {"recurring, ran before: still due", false, 0, true, At(2024, 1, 1), At(2024, 2, 1),
         kTimeInterval_Day, 1, now, At(2024, 1, 6)},
        {"one-time, has run", true, At(2024, 2, 1), true, 0, 0, kTimeInterval_Unknown, 0, now,
         kNeverDateTime},
        {"one-time, not run, at a later moment", true, At(2024, 2, 1), false, 0, 0,
         kTimeInterval_Unknown, 0, now, At(2024, 2, 1)},
        {"one-time, not run, moment passed", true, At(2024, 1, 1), false, 0, 0,
         kTimeInterval_Unknown, 0, now, kNeverDateTime},
    };
    CalendarFacilities calendar;
    for (const EventCase& c : cases) {
        u16 count = 99;
        ETimeIntervalType unit = kTimeInterval_Year;
        bool recurring = !c.oneTime;
        i64 starts = -1;
        i64 ends = -1;
        const i64 answer = GetEffectiveStartTime(
            FakeField::Of(c.count), FakeField::Of(c.unit),
            c.oneTime ? FakeField::Of(c.executeAt) : FakeField::Null(), FakeField::Of(c.starts),
            FakeField::Of(c.ends), c.hasRun ? FakeField::Of(At(2023, 12, 1)) : FakeField::Null(),
            c.now, calendar, count, unit, recurring, starts, ends);
        EXPECT_EQ(answer, c.expected) << c.what;
        EXPECT_EQ(recurring, !c.oneTime) << c.what;
        EXPECT_EQ(count, c.count) << c.what;
        EXPECT_EQ(unit, c.unit) << c.what;
        if (!c.oneTime) {
            EXPECT_EQ(starts, c.starts) << c.what;
            EXPECT_EQ(ends, c.ends) << c.what;
        }
    }
}

}  // namespace
}  // namespace brik::test
