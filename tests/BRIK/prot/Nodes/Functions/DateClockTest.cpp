#include <set>

#include "DateTimeTestKit.h"
#include "Nodes/Functions/ENode_Func_DateRandom.h"

namespace brik {
namespace dt_clock {

using namespace datetest;

TEST(DateClockAndZones, UnixSecondsIgnoreZones) {
    ZoneScope berlin(u"Europe/Berlin");
    smart_ptr<FormatDatabase> db(new FormatDatabase);
    const std::pair<const char*, i64> stamps[] = {
        {"1970-01-01 00:00:00", 0}, {"1970-01-02 00:00:00", 86400}, {"1969-12-31 23:59:59", -1},
        {"2024-03-05 13:45:30:999", 1709646330},
    };
    for (const auto& [text, seconds] : stamps) {
        smart_ptr<ENode_Func> node = Fn("unix_timestamp", {Str(text)}, db.get());
        EXPECT_EQ(node->get_LLong(0), seconds) << text;
        EXPECT_FALSE(node->get_IsNull());
    }
    const std::pair<i64, const char*> dates[] = {
        {0, "1970-01-01 00:00:00:000"}, {-1, "1969-12-31 23:59:59:000"}, {86399, "1970-01-01 23:59:59:000"}};
    for (const auto& [seconds, text] : dates)
        EXPECT_EQ(Text(*Fn("from_unix_timestamp", {Int(seconds)}, db.get())), text) << seconds;
    // Both ways over four centuries.
    for (i64 n = -6000000000; n < 6000000000; n += 7777777) {
        smart_ptr<I_ENode> back(Fn("from_unix_timestamp", {Int(n)}, db.get()).get());
        ASSERT_EQ(Fn("unix_timestamp", {back}, db.get())->get_LLong(0), n);
    }
    // A NULL record reads as NULL, the next one as itself (the column is a field node: its type
    // comes through the seam).
    FieldTypes seam;
    smart_ptr<I_ENode> column = StoredLLongField({86399, std::nullopt, 0});
    smart_ptr<ENode_Func> fromColumn = Fn("from_unix_timestamp", {column}, db.get());
    EXPECT_EQ(Text(*fromColumn, 1), "1970-01-01 23:59:59:000");
    EXPECT_EQ(Text(*fromColumn, 2), "NULL");
    EXPECT_EQ(Text(*fromColumn, 3), "1970-01-01 00:00:00:000");
}

TEST(DateClockAndZones, ConvertsBetweenZonesAndUtc) {
    ZoneScope berlin(u"Europe/Berlin");
    smart_ptr<FormatDatabase> db(new FormatDatabase);
    const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
        {"to_utc", "2024-07-01 12:00:00:125", "Europe/Berlin", "2024-07-01 10:00:00:125"},
        {"to_utc", "2024-01-01 12:00:00", "Europe/Berlin", "2024-01-01 11:00:00:000"},
        {"to_utc", "2024-07-01 12:00:00", "", "2024-07-01 10:00:00:000"},
        {"to_utc", "2024-07-01 12:00:00", "America/New_York", "2024-07-01 16:00:00:000"},
        {"to_utc", "2024-07-01 12:00:00", "Nowhere/Special", "NULL"},
        {"from_utc", "2024-07-01 10:00:00:125", "Europe/Berlin", "2024-07-01 12:00:00:125"},
        {"from_utc", "2024-07-01 16:00:00", "America/New_York", "2024-07-01 12:00:00:000"},
        {"from_utc", "bad", "Europe/Berlin", "NULL"},
    };
    for (const auto& [name, value, zone, answer] : cases)
        EXPECT_EQ(Text(*Fn(name, {Str(value), Str(zone)}, db.get())), answer) << name << " " << value << " " << zone;
    EXPECT_EQ(Text(*Fn("to_utc", {Str("2024-07-01 12:00:00")}, db.get())), "2024-07-01 10:00:00:000");
    smart_ptr<I_ENode> zones(new TextColumn({u"Europe/Berlin", std::nullopt, u"UTC"}));
    smart_ptr<ENode_Func> perRecord = Fn("to_utc", {Str("2024-07-01 12:00:00"), zones}, db.get());
    EXPECT_EQ(Text(*perRecord, 1), "2024-07-01 10:00:00:000");
    EXPECT_EQ(Text(*perRecord, 2), "NULL");
    EXPECT_EQ(Text(*perRecord, 3), "2024-07-01 12:00:00:000");
}

TEST(DateClockAndZones, ChecksAndCanonicalisesZoneNames) {
    smart_ptr<FormatDatabase> db(new FormatDatabase);
    const std::pair<const char*, const char*> valid[] = {{"Europe/Berlin", "1"}, {"", "0"}, {"Nowhere/Special", "0"}};
    for (const auto& [zone, answer] : valid) EXPECT_EQ(Text(*Fn("isvalidtimezonename", {Str(zone)}, db.get())), answer);
    EXPECT_EQ(Text(*Fn("isvalidtimezonename", {Null()}, db.get())), "NULL");
    EXPECT_EQ(Text(*Fn("getcanonicaltimezonename", {Str("US/Eastern")}, db.get())), "America/New_York");
    EXPECT_EQ(Text(*Fn("getcanonicaltimezonename", {Str("Nowhere/Special")}, db.get())), "NULL");
    EXPECT_EQ(Fn("getcanonicaltimezonename", {Str("US/Eastern")}, db.get())->get_String(0, 7).length(), 7);
    EXPECT_EQ(Fn("isvalidtimezonename", {Str("UTC")}, db.get())->get_Level(), kImmutable);
}

TEST(DateClockAndZones, ClockFunctionsChangeBetweenReadings) {
    smart_ptr<FormatDatabase> db(new FormatDatabase);
    smart_ptr<ENode_Func> now = Fn("now", {}, db.get());
    EXPECT_EQ(now->get_Level(), kVolatile);
    EXPECT_EQ(now->get_Type(), kExpr_DATETIME);
    const i64 first = now->get_LLong(1);
    i64 later = first;
    for (u32 i = 0; i < 100000000 && later == first; ++i) later = now->get_LLong(2);
    EXPECT_GT(later, first);
    smart_ptr<ENode_Func> date = Fn("curdate", {}, db.get());
    EXPECT_EQ(date->get_Type(), kExpr_DATE);
    EXPECT_EQ(date->get_Level(), kVolatile);
    const std::string text = Text(*date);
    ASSERT_EQ(text.size(), 10u);
    EXPECT_EQ(text[4], '-');
    EXPECT_EQ(Fn("curtime", {}, db.get())->get_Type(), kExpr_TIME);
}

TEST(RandomDates, DrawRealValuesBetweenTheBounds) {
    smart_ptr<FormatDatabase> db(new FormatDatabase);
    smart_ptr<ENode_Func> same = Fn("rand_date", {Str("2024-03-05"), Str("2024-03-05")}, db.get());
    EXPECT_EQ(same->get_Level(), kVolatile);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(same->get_Long(0), 1036389);

    smart_ptr<ENode_Func> year = Fn("next_date_rand", {Str("2024-01-01"), Str("2024-12-31")}, db.get());
    std::set<i32> months;
    for (int i = 0; i < 10000; ++i) {
        const DateEncoded d(year->get_Long(0));
        ASSERT_FALSE(year->get_IsNull());
        ASSERT_TRUE(IsRealDate(d.year(), d.month(), d.day())) << d.month() << "-" << d.day();
        ASSERT_EQ(d.year(), 2024);
        months.insert(d.month());
    }
    EXPECT_EQ(months.size(), 12u);

    smart_ptr<ENode_Func> late = Fn("rand_time", {Str("23:59:59:990"), Str("24:00:00")}, db.get());
    for (int i = 0; i < 1000; ++i) {
        const TimeEncoded t(static_cast<u32>(late->get_Long(0)));
        ASSERT_TRUE(t.encoded >= PackTime(23, 59, 59, 990) && t.encoded <= PackTime(24, 0, 0, 0)) << t.encoded;
        ASSERT_TRUE(t.hours() == 24 ? t.encoded == PackTime(24, 0, 0, 0) : t.milliseconds() <= 999);
    }

    smart_ptr<ENode_Func> span = Fn("rand_datetime", {Str("2024-02-28 23:59:00"), Str("2024-03-01 00:00:30")}, db.get());
    for (int i = 0; i < 1000; ++i) {
        const DateTimeEncoded v(span->get_LLong(0));
        ASSERT_TRUE(v.encoded >= PackDateTime(2024, 2, 28, 23, 59, 0, 0) &&
                    v.encoded <= PackDateTime(2024, 3, 1, 0, 0, 30, 0));
        ASSERT_TRUE(IsRealDate(v.date().year(), v.date().month(), v.date().day()));
        ASSERT_LE(v.time().hours(), 23);
    }
}

TEST(RandomDates, RefusesBoundsThatAreNoValuesOrOutOfOrder) {
    smart_ptr<FormatDatabase> db(new FormatDatabase);
    EXPECT_EQ(ErrorOf([&] { Fn("rand_date", {Str("2024-03-05"), Str("2024-03-01")}, db.get())->get_Long(0); }),
              "9050B:rand_date:1036389, 1036385");
    EXPECT_EQ(Text(*Fn("rand_date", {Str("2024-02-30"), Str("2024-03-31")}, db.get())), "NULL");
    EXPECT_EQ(Text(*Fn("rand_date", {Str("2024-02-01"), Str("2024-13-01")}, db.get())), "NULL");
    EXPECT_EQ(Text(*Fn("rand_time", {Str("10:00:00"), Str("24:00:01")}, db.get())), "NULL");
    EXPECT_EQ(Text(*Fn("rand_time", {Str("10:60:00"), Str("11:00:00")}, db.get())), "NULL");
    EXPECT_EQ(Text(*Fn("rand_datetime", {Str("2023-02-29 10:00:00"), Str("2024-01-01")}, db.get())), "NULL");
    EXPECT_EQ(ErrorOf([&] { Fn("rand_date", {Str("2024-03-05"), Int(3)}, db.get()); }), "9050B:rand_date:2");

    // Per-record bounds: a NULL one makes only its record NULL.
    smart_ptr<I_ENode> lows(new TextColumn({u"2024-03-05", std::nullopt, u"2024-03-07"}));
    smart_ptr<ENode_Func> draw = Fn("rand_date", {lows, lows}, db.get());
    EXPECT_EQ(Text(*draw, 1), "2024-03-05");
    EXPECT_EQ(Text(*draw, 2), "NULL");
    EXPECT_EQ(Text(*draw, 3), "2024-03-07");
}

// One tree over a column of text dates, prepared once and read per record.
TEST(DateFunctionsEndToEnd, OneTreeReadPerRecord) {
    ZoneScope utc(u"UTC");
    smart_ptr<FormatDatabase> db(new FormatDatabase);
    smart_ptr<I_ENode> column(new TextColumn({u"2024-03-05", std::nullopt, u"2023-12-31 08:00:00", u"junk", u"2025-01-31"}));
    smart_ptr<I_ENode> year = MakeFunction("year", Args({column}));
    smart_ptr<I_ENode> shifted = MakeFunction("dateadd", Args({column, Str("day"), year}));
    smart_ptr<ENode_Func> name = MakeFunction("datename", Args({shifted, Str("month")}));
    smart_ptr<ENode_Func> diff = MakeFunction("datediff", Args({shifted, column, Str("day")}));
    Environment env(smart_ptr<I_Database>(db.get()), nullptr, nullptr);
    name->Preprocess(env);
    diff->Preprocess(env);
    const std::tuple<const char*, const char*, const char*> expected[] = {
        {"September", "2024", "2029-09-19 00:00:00:000"},
        {"NULL", "NULL", "NULL"},
        {"July", "2023", "2029-07-15 08:00:00:000"},
        {"NULL", "NULL", "NULL"},
        {"August", "2025", "2030-08-18 00:00:00:000"},
    };
    for (REC_ID r = 1; r <= 5; ++r) {
        const auto& [month, days, date] = expected[r - 1];
        EXPECT_EQ(Text(*name, r), month) << r;
        EXPECT_EQ(Text(*diff, r), days) << r;
        EXPECT_EQ(Text(*shifted, r), date) << r;
    }
}

}  // namespace dt_clock
}  // namespace brik
