#include "DateTimeTestKit.h"
#include "Nodes/Functions/ENode_Func_DateParts.h"

namespace brik {
namespace dt_parts {

using namespace datetest;

struct PartCase {
    const char* function;
    const char* argument;
    const char* answer;
};

TEST(DateExtractors, AnswerThePartsOfTextDates) {
    ZoneScope utc(u"UTC");
    smart_ptr<FormatDatabase> db(new FormatDatabase);
    const PartCase cases[] = {
        {"year", "2024-03-05", "2024"},
        {"month", "2024-03-05", "3"},
        {"quarter", "2024-04-01", "2"},
        {"quarter", "2024-12-31", "4"},
        {"day", "2024-03-05", "5"},
        {"dayofmonth", "2024-03-05", "5"},
        {"hour", "2024-03-05 13:45:30", "13"},
        {"minute", "2024-03-05 13:45:30", "45"},
        {"second", "2024-03-05 13:45:30", "30"},
        {"time_to_sec", "01:02:03:999", "3723"},
        {"weekday", "2024-03-03", "1"},   // a Sunday
        {"dayofweek", "2024-03-09", "7"},  // a Saturday
        {"weekday", "2024-02-30", "6"},   // lenient: 2024-03-01, a Friday
        {"dayofyear", "2024-12-31", "366"},
        {"dayofyear", "2023-12-31", "365"},
        {"week", "2024-01-07", "2"},
        {"week", "2024-01-06", "1"},
        {"dayname", "2024-03-04", "Monday"},
        {"dayname", "2024-03-03", "Sunday"},
        {"monthname", "2024-03-04", "March"},
        {"to_days", "2024-03-05", "739315"},
        {"to_days", "1900-01-01", "693961"},
        {"year", "garbage", "NULL"},
        {"dayname", "garbage", "NULL"},
    };
    for (const PartCase& c : cases) {
        smart_ptr<ENode_Func> node = Fn(c.function, {Str(c.argument)}, db.get());
        EXPECT_EQ(Text(*node), c.answer) << c.function << "('" << c.argument << "')";
    }
}

TEST(DateExtractors, WeeksFollowTheFirstWeekday) {
    ZoneScope utc(u"UTC");
    smart_ptr<FormatDatabase> db(new FormatDatabase);
    EXPECT_EQ(Fn("week", {Str("2024-01-07"), Int(1)}, db.get())->get_Long(0), 1);
    EXPECT_EQ(Fn("week", {Str("2024-01-07"), Int(0)}, db.get())->get_Long(0), 2);
    // At least four days in the first week: 2021-01-01 (a Friday) is still in the last week of 2020.
    EXPECT_EQ(Fn("week", {Str("2021-01-01"), Int(1), Int(4)}, db.get())->get_Long(0), 53);
    EXPECT_EQ(ErrorOf([&] { Fn("week", {Str("2024-01-07"), Int(7)}, db.get()); }), "9050B:Week:7");
    EXPECT_EQ(ErrorOf([&] { Fn("week", {Str("2024-01-07"), Int(-1)}, db.get()); }), "9050B:Week:-1");

    // The weekday number does not depend on where weeks start.
    db->mFormat.mWeekStartsOnMonday = 1;
    EXPECT_EQ(Fn("weekday", {Str("2024-03-03")}, db.get())->get_Long(0), 1);
    EXPECT_EQ(Fn("week", {Str("2024-01-07")}, db.get())->get_Long(0), 1);
}

TEST(DateExtractors, DayNumbersAndSecondsConvertBothWays) {
    smart_ptr<FormatDatabase> db(new FormatDatabase);
    // Packed answers; -1 for NULL.
    const std::pair<i64, i64> days[] = {
        {365, -1}, {366, PackDate(1, 1, 1)}, {730544, PackDate(2000, 2, 29)}, {739315, PackDate(2024, 3, 5)},
        {3652499, PackDate(10000, 3, 15)}, {3652500, -1}, {-5, -1},
    };
    for (const auto& [n, date] : days) {
        smart_ptr<ENode_Func> node = Fn("from_days", {Int(n)}, db.get());
        const i32 answer = node->get_Long(0);
        EXPECT_EQ(node->get_IsNull() ? -1 : answer, date) << n;
    }
    EXPECT_EQ(Text(*Fn("from_days", {Int(730544)}, db.get())), "2000-02-29");
    EXPECT_EQ(Fn("from_days", {Int(739315)}, db.get())->get_Type(), kExpr_DATE);

    // Two-digit and three-digit years below 200 are widened.
    const i32 y2050 = Fn("to_days", {Str("2050-06-01")}, db.get())->get_Long(0);
    EXPECT_EQ(Fn("to_days", {Str("50-06-01")}, db.get())->get_Long(0), y2050);
    EXPECT_EQ(Fn("to_days", {Str("150-06-01")}, db.get())->get_Long(0), y2050);

    // Every day number from year 200 on comes back from its date.
    for (i64 n = 73050; n <= 3652499; n += 997) {
        i32 year = 0;
        u16 month = 0;
        u16 day = 0;
        ASSERT_TRUE(DateOfDayNumber(n, year, month, day)) << n;
        ASSERT_EQ(DayNumberOf(year, month, day), n) << year << "-" << month << "-" << day;
    }

    const std::pair<i64, const char*> seconds[] = {
        {0, "00:00:00:000"}, {86399, "23:59:59:000"}, {3723, "01:02:03:000"}, {86400, "NULL"}, {-1, "NULL"}};
    for (const auto& [s, time] : seconds) EXPECT_EQ(Text(*Fn("sec_to_time", {Int(s)}, db.get())), time) << s;
}

TEST(DateExtractors, PartsByNameAndMonthsWithoutName) {
    ZoneScope utc(u"UTC");
    smart_ptr<FormatDatabase> db(new FormatDatabase);
    smart_ptr<I_ENode> monday = Str("2024-03-04 10:20:30");
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"weekday", "2", "Monday"}, {"month", "3", "March"}, {"year", "2024", "2024"}, {"day", "4", "4"},
        {"hour", "10", "10"},       {"minute", "20", "20"},  {"second", "30", "30"},  {"dayofyear", "64", "64"},
        {"week", "10", "10"},       {"quarter", "1", "1"},
    };
    for (const auto& [part, number, name] : cases) {
        smart_ptr<ENode_Func> byNumber = Fn("datepart", {monday, Str(part)}, db.get());
        smart_ptr<ENode_Func> byName = Fn("datename", {monday, Str(part)}, db.get());
        EXPECT_EQ(byNumber->get_Type(), kExpr_INT);
        EXPECT_EQ(byName->get_Type(), kExpr_STRING);
        EXPECT_EQ(Text(*byNumber), number) << part;
        EXPECT_EQ(Text(*byName), name) << part;
    }
    EXPECT_EQ(ErrorOf([&] { Fn("datepart", {monday, smart_ptr<I_ENode>(new TextColumn({u"day"}))}, db.get()); }),
              "9050B:datepart:2");

    // A packed month field of 0 or 13 to 15 has no name.
    for (u16 month : {u16{0}, u16{13}, u16{15}}) {
        smart_ptr<I_ENode> odd(new Packed(kExpr_DATE, DateEncoded::Pack(2024, month, 5)));
        EXPECT_EQ(Text(*Fn("monthname", {odd}, db.get())), "NULL") << month;
        EXPECT_EQ(Text(*Fn("datename", {odd, Str("month")}, db.get())), "NULL") << month;
    }
    char16_t buffer[8];
    smart_ptr<ENode_Func> name = Fn("monthname", {Str("2024-09-01")}, db.get());
    char16_t* end = name->get_String(0, buffer, 3);
    EXPECT_EQ(std::u16string(buffer, static_cast<size_t>(end - buffer)), u"Sep");
}

TEST(DateExtractors, GetDateWithoutArgumentIsToday) {
    smart_ptr<FormatDatabase> db(new FormatDatabase);
    smart_ptr<ENode_Func> today = Fn("getdate", {}, db.get());
    EXPECT_EQ(today->get_Type(), kExpr_DATE);
    int year = 0;
    u16 month = 0;
    u16 day = 0;
    GetCurrentDate(year, month, day);
    const i32 before = PackDate(year, month, day);
    const i32 answer = today->get_Long(0);
    GetCurrentDate(year, month, day);
    EXPECT_FALSE(today->get_IsNull());
    EXPECT_TRUE(answer == before || answer == PackDate(year, month, day));
}

}  // namespace dt_parts
}  // namespace brik
