#include "DateTimeTestKit.h"
#include "Nodes/Functions/ENode_Func_DateArith.h"

namespace brik {
namespace dt_arith {

using namespace datetest;

struct ShiftCase {
    const char* date;
    const char* part;
    i64 delta;
    const char* answer;
};

TEST(DateArithmetic, DateAddClampsMonthEndsAndKeepsMilliseconds) {
    ZoneScope utc(u"UTC");
    smart_ptr<FormatDatabase> db(new FormatDatabase);
    const ShiftCase cases[] = {
        {"2024-01-31", "month", 1, "2024-02-29 00:00:00:000"},
        {"2023-01-31", "month", 1, "2023-02-28 00:00:00:000"},
        {"2024-01-31", "quarter", 1, "2024-04-30 00:00:00:000"},
        {"2024-01-31", "week", -1, "2024-01-24 00:00:00:000"},
        {"2024-01-31", "weekday", 1, "2024-02-01 00:00:00:000"},
        {"2024-02-29", "year", 1, "2025-02-28 00:00:00:000"},
        {"2024-03-05 13:45:30:250", "second", 31, "2024-03-05 13:46:01:250"},
        {"2024-03-05 23:59:00:007", "minute", 2, "2024-03-06 00:01:00:007"},
        {"2024-03-05 13:45:30", "hour", -14, "2024-03-04 23:45:30:000"},
        // A delta past 32 bits does not wrap into a small one.
        {"2024-03-05", "day", 4294967297, "NULL"},
        {"2024-03-05", "quarter", 800000000, "NULL"},
        // A year beyond the packed field has no value.
        {"4194303-12-31", "year", 1, "NULL"},
        {"4194303-12-31", "day", 1, "NULL"},
        {"garbage", "day", 1, "NULL"},
    };
    for (const ShiftCase& c : cases) {
        SCOPED_TRACE(c.date);
        SCOPED_TRACE(c.part);
        smart_ptr<ENode_Func> node = Fn("dateadd", {Str(c.date), Str(c.part), Int(c.delta)}, db.get());
        EXPECT_EQ(node->get_Type(), kExpr_DATETIME);
        EXPECT_EQ(Text(*node), c.answer) << c.date << " + " << c.delta << " " << c.part;
    }
    EXPECT_EQ(Text(*Fn("dateadd", {Str("2024-03-05"), Str("day"), smart_ptr<I_ENode>(new Packed(kExpr_INT, 1, true))}, db.get())),
              "NULL");
}

TEST(DateArithmetic, DateAddAcrossDaylightSavingChanges) {
    ZoneScope newYork(u"America/New_York");
    smart_ptr<FormatDatabase> db(new FormatDatabase);
    const ShiftCase cases[] = {
        {"2024-03-10 01:30:00", "hour", 1, "2024-03-10 03:30:00:000"},
        {"2024-03-09 02:30:00", "day", 1, "2024-03-10 03:30:00:000"},
        {"2024-03-09 12:00:00", "day", 1, "2024-03-10 12:00:00:000"},
        {"2024-11-03 00:30:00", "hour", 2, "2024-11-03 01:30:00:000"},
    };
    for (const ShiftCase& c : cases)
        EXPECT_EQ(Text(*Fn("dateadd", {Str(c.date), Str(c.part), Int(c.delta)}, db.get())), c.answer)
            << c.date << " + " << c.delta << " " << c.part;
}

TEST(DateArithmetic, DateDiffIsStartMinusEnd) {
    smart_ptr<FormatDatabase> db(new FormatDatabase);
    const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
        {"2024-03-05", "2024-03-01", "day", "4"},
        {"2024-03-01", "2024-03-05", "day", "-4"},
        {"2024-03-05 10:00:30", "2024-03-05 10:00:00", "minute", "1"},
        {"2024-03-05 10:00:00", "2024-03-05 10:00:30", "minute", "-1"},
        {"2024-03-05 10:01:00", "2024-03-05 10:00:00", "minute", "1"},
        {"2024-03-05 11:00:01", "2024-03-05 10:00:00", "hour", "2"},
        {"2024-03-05 00:00:01", "2024-03-04 23:59:59", "second", "2"},
        {"2024-03-08", "2024-03-01", "week", "1"},
        {"2024-03-09", "2024-03-01", "week", "2"},
        {"2024-03-01", "2024-01-01", "quarter", "0"},
        {"2024-04-01", "2024-01-31", "quarter", "1"},
        {"2024-03-01", "2023-12-31", "month", "3"},
        {"2024-01-01", "2023-12-31", "year", "1"},
        {"2024-03-05", "garbage", "day", "NULL"},
    };
    for (const auto& [start, end, part, answer] : cases) {
        smart_ptr<ENode_Func> node = Fn("datediff", {Str(start), Str(end), Str(part)}, db.get());
        EXPECT_EQ(node->get_Type(), kExpr_INT);
        EXPECT_EQ(Text(*node), answer) << start << " - " << end << " in " << part;
    }
}

TEST(DateArithmetic, RoundAndTruncateResetTheNextLargerUnit) {
    ZoneScope utc(u"UTC");
    smart_ptr<FormatDatabase> db(new FormatDatabase);
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"second", "2024-03-05 13:45:00:000", "2024-03-05 13:46:00:000"},
        {"minute", "2024-03-05 13:00:00:000", "2024-03-05 14:00:00:000"},
        {"hour", "2024-03-05 00:00:00:000", "2024-03-06 00:00:00:000"},
        {"day", "2024-03-01 00:00:00:000", "2024-04-01 00:00:00:000"},
        {"month", "2024-01-01 00:00:00:000", "2025-01-01 00:00:00:000"},
        {"quarter", "2024-01-01 00:00:00:000", "2025-01-01 00:00:00:000"},
        {"year", "2000-01-01 00:00:00:000", "2100-01-01 00:00:00:000"},
        {"weekday", "2024-03-03 00:00:00:000", "2024-03-10 00:00:00:000"},
    };
    for (const auto& [part, truncated, rounded] : cases) {
        EXPECT_EQ(Text(*Fn("datetrunc", {Str("2024-03-05 13:45:30:250"), Str(part)}, db.get())), truncated) << part;
        EXPECT_EQ(Text(*Fn("dateround", {Str("2024-03-05 13:45:30:250"), Str(part)}, db.get())), rounded) << part;
    }
    // Always forward, also from a boundary.
    EXPECT_EQ(Text(*Fn("dateround", {Str("2024-03-05 13:00:00"), Str("minute")}, db.get())),
              "2024-03-05 14:00:00:000");
    // A Sunday goes back to the Monday six days before when weeks start on Monday.
    db->mFormat.mWeekStartsOnMonday = 1;
    EXPECT_EQ(Text(*Fn("datetrunc", {Str("2024-03-10 09:00:00"), Str("weekday")}, db.get())),
              "2024-03-04 00:00:00:000");
    // The part is looked at when evaluated.
    smart_ptr<ENode_Func> bad = Fn("datetrunc", {Str("2024-03-05"), Str("Day")}, db.get());
    EXPECT_EQ(ErrorOf([&] { bad->get_LLong(0); }), "9050B:datetrunc:2");
}

TEST(DateArithmetic, DateTrunc2KeepsPartsDownToTheLevel) {
    smart_ptr<FormatDatabase> db(new FormatDatabase);
    const std::pair<const char*, const char*> cases[] = {
        {"second", "2024-03-05 13:45:30:000"}, {"minute", "2024-03-05 13:45:00:000"},
        {"hour", "2024-03-05 13:00:00:000"},   {"day", "2024-03-05 00:00:00:000"},
        {"month", "2024-03-01 00:00:00:000"},  {"year", "2024-01-01 00:00:00:000"},
    };
    for (const auto& [part, answer] : cases)
        EXPECT_EQ(Text(*Fn("datetrunc2", {Str("2024-03-05 13:45:30:250"), Str(part)}, db.get())), answer) << part;
    for (const char* part : {"week", "quarter", "weekday", "Day"}) {
        smart_ptr<ENode_Func> node = Fn("datetrunc2", {Str("2024-03-05"), Str(part)}, db.get());
        EXPECT_EQ(ErrorOf([&] { node->get_LLong(0); }), "9050B:datetrunc2:2") << part;
    }
}

// Per-record arguments: a NULL or unreadable record reads as NULL and the next one as itself.
TEST(DateArithmetic, PerRecordArgumentsDoNotLeakBetweenRecords) {
    ZoneScope utc(u"UTC");
    smart_ptr<FormatDatabase> db(new FormatDatabase);
    smart_ptr<I_ENode> dates(new TextColumn({u"2024-03-05 13:45:30", std::nullopt, u"2023-07-09", u"bad"}));
    smart_ptr<I_ENode> parts(new TextColumn({u"day", u"day", u"month", u"year"}));
    smart_ptr<ENode_Func> trunc = Fn("datetrunc", {dates, parts}, db.get());
    smart_ptr<ENode_Func> trunc2 = Fn("datetrunc2", {dates, parts}, db.get());
    const char* const truncated[] = {"2024-03-01 00:00:00:000", "NULL", "2023-01-01 00:00:00:000", "NULL"};
    const char* const truncated2[] = {"2024-03-05 00:00:00:000", "NULL", "2023-07-01 00:00:00:000", "NULL"};
    for (REC_ID r = 1; r <= 4; ++r) {
        EXPECT_EQ(Text(*trunc, r), truncated[r - 1]) << r;
        EXPECT_EQ(Text(*trunc2, r), truncated2[r - 1]) << r;
    }
}

}  // namespace dt_arith
}  // namespace brik
