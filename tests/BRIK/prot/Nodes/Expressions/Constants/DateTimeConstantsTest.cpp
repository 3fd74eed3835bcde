#include <gtest/gtest.h>

#include <string>

#include "ConstantsTestKit.h"
#include "Nodes/Expressions/Constants/ENodeValueText.h"
#include "Nodes/Expressions/Constants/ENode_DateTime.h"
#include "Nodes/Expressions/Constants/ENode_Numeric.h"
#include "Nodes/Expressions/Constants/ENode_Str.h"
#include "Nodes/Expressions/Environment/Environment.h"
#include "Values/DateTime/DateTimeText.h"
#include "Values/DateTime/I_ValueDate.h"
#include "Values/DateTime/Value_date.h"

namespace brik::constants_test {
namespace datetime_constants {

constexpr i32 kFeb29 = 2024 * 512 + 2 * 32 + 29;  // 1036381
constexpr u32 k103015 = (10u << 27) | (30u << 21) | (15u << 15);

class DateTimeConstants : public ConstantsTest {
  protected:
    void SetUp() override { SetCurrentDb(nullptr); }
    void TearDown() override { SetCurrentDb(nullptr); }

    smart_ptr<I_ENode> Prepared(I_ENode* node, I_Database* database) {
        Environment env(smart_ptr<I_Database>(database), nullptr, nullptr);
        smart_ptr<I_ENode> replacement = node->Preprocess(env);
        EXPECT_FALSE(replacement);
        return smart_ptr<I_ENode>(node);
    }

    smart_ptr<TestDatabase> mDb{new TestDatabase()};
};

TEST_F(DateTimeConstants, LiteralParsedWhenPrepared) {
    smart_ptr<ENode_Date> date(new ENode_Date("2024-02-29", nullptr));
    EXPECT_EQ(date->get_Long(0), 0);
    Prepared(date.get(), mDb.get());
    EXPECT_EQ(date->get_Long(0), kFeb29);
    EXPECT_EQ(date->get_LLong(0), kFeb29);
    smart_ptr<I_Value> value = date->get_Value();
    auto* face = QueryInterfaceAs<I_ValueDate>(value.get(), iid::I_ValueDate);
    ASSERT_TRUE(face);
    int year = 0;
    u16 month = 0, day = 0;
    face->get_Date(year, month, day);
    EXPECT_EQ(year, 2024);
    EXPECT_EQ(month, 2);
    EXPECT_EQ(day, 29);
    EXPECT_EQ(U(date->get_String(0, -1)), u"2024-02-29");
    char16_t buffer[12] = {};
    EXPECT_EQ(date->get_String(0, buffer, 4), buffer + 4);
    EXPECT_EQ(std::u16string(buffer), u"2024");
    EXPECT_EQ(DumpOf(*date), u"2024-02-29\n");
}

TEST_F(DateTimeConstants, DateTimeAndTimeHalves) {
    smart_ptr<ENode_DateTime> dt(new ENode_DateTime("2024-02-29 10:30:15", smart_ptr<I_Database>(mDb.get())));
    EXPECT_EQ(dt->get_Long(0), static_cast<i32>(k103015));
    EXPECT_EQ(dt->get_LLong(0), 4451223906779136);
    EXPECT_EQ(U(dt->get_String(0, -1)), u"2024-02-29 10:30:15:000");
    EXPECT_EQ(U(dt->get_String(0, 10)), u"2024-02-29");

    smart_ptr<ENode_Time> time(new ENode_Time("10:30:15", smart_ptr<I_Database>(mDb.get())));
    EXPECT_EQ(time->get_LLong(0), static_cast<i64>(k103015));
    EXPECT_EQ(time->get_Type(), kExpr_TIME);
    EXPECT_EQ(time->get_ValueType(), static_cast<i32>(kTypeTime));
}

TEST_F(DateTimeConstants, AssignTakesTheMatchingHalf) {
    smart_ptr<ENode_Date> date(new ENode_Date("2023-01-01", smart_ptr<I_Database>(mDb.get())));
    smart_ptr<ENode_Time> time(new ENode_Time("10:30:15", smart_ptr<I_Database>(mDb.get())));
    smart_ptr<ENode_DateTime> dt(new ENode_DateTime("2024-02-29 10:30:15", smart_ptr<I_Database>(mDb.get())));
    smart_ptr<ENode_Date> feb29(new ENode_Date("2024-02-29", smart_ptr<I_Database>(mDb.get())));

    date->Assign(smart_ptr<I_ENode>(time.get()));
    EXPECT_EQ(date->get_Long(0), 0);
    date->Assign(smart_ptr<I_ENode>(dt.get()));
    EXPECT_EQ(date->get_Long(0), kFeb29);
    dt->Assign(smart_ptr<I_ENode>(feb29.get()));
    EXPECT_EQ(dt->get_LLong(0), static_cast<i64>(kFeb29) << 32);
    time->Assign(smart_ptr<I_ENode>(feb29.get()));
    EXPECT_EQ(time->get_Long(0), 0);
    // A text source is read with the node's format.
    date->Assign(smart_ptr<I_ENode>(new ENode_Str("2024-02-29")));
    EXPECT_EQ(date->get_Long(0), kFeb29);
    // A null source sets the flag and leaves the value.
    date->Assign(smart_ptr<I_ENode>(new ENode_Null()));
    EXPECT_TRUE(date->get_IsNull());
    EXPECT_EQ(date->get_Long(0), kFeb29);
    EXPECT_TRUE(date->get_Value()->get_IsNull());
    EXPECT_EQ(date->get_String(0, -1).length(), 0);
}

// With no database given, none from preparation and no current one, the literal still parses
// and prints, with the fallback formats (it read a null format).
TEST_F(DateTimeConstants, NoDatabaseAnywhereUsesTheFallbackFormats) {
    smart_ptr<ENode_Date> date(new ENode_Date("2024-02-29", nullptr));
    Prepared(date.get(), nullptr);
    EXPECT_EQ(date->get_Long(0), kFeb29);
    EXPECT_EQ(date->get_DateFormat(), internal::GetFallbackDateFormat());
    EXPECT_EQ(U(date->get_String(0, -1)), u"2024-02-29");

    smart_ptr<ENode_DateTime> dt(new ENode_DateTime("2024-02-29 10:30:15", nullptr));
    Prepared(dt.get(), nullptr);
    EXPECT_EQ(dt->get_DateFormat(), internal::GetFallbackDateTimeFormat());
    EXPECT_EQ(dt->get_LLong(0), 4451223906779136);
}

// The format comes from the database given, else the one of preparation, else the current one.
TEST_F(DateTimeConstants, FormatOfTheDatabaseInUse) {
    smart_ptr<TestDatabase> dmy(new TestDatabase());
    dmy->format.mDateFormat = kDMY;
    dmy->format.mDateSep = u'/';
    smart_ptr<ENode_Date> given(new ENode_Date("29/02/2024", smart_ptr<I_Database>(dmy.get())));
    EXPECT_EQ(given->get_Long(0), kFeb29);

    smart_ptr<ENode_Date> prepared(new ENode_Date("29/02/2024", nullptr));
    Prepared(prepared.get(), dmy.get());
    EXPECT_EQ(prepared->get_Long(0), kFeb29);

    ServedClient served(nullptr, dmy.get());
    smart_ptr<ENode_Date> current(new ENode_Date("29/02/2024", nullptr));
    Prepared(current.get(), nullptr);
    EXPECT_EQ(current->get_Long(0), kFeb29);
    EXPECT_EQ(U(current->get_String(0, -1)), u"29/02/2024");
}

// A value made from a node whose format is its own keeps a format that outlives the node.
TEST_F(DateTimeConstants, ValueOutlivesTheNodeItCameFrom) {
    DTFormat dotted;
    dotted.mDateFormat = kDMY;
    dotted.mDateSep = u'.';
    smart_ptr<I_Value> source(new Value_date_null(2024, 2, 29, &dotted));
    smart_ptr<ENode_Date> node(new ENode_Date(source));
    EXPECT_EQ(node->get_Long(0), kFeb29);
    EXPECT_EQ(U(node->get_String(0, -1)), u"29.02.2024");
    smart_ptr<I_Value> made = node->get_Value();
    node = nullptr;
    EXPECT_EQ(U(made->get_String(-1)), u"29.02.2024");

    // A clone keeps the value but not the own format.
    smart_ptr<ENode_Date> again(new ENode_Date(source));
    smart_ptr<I_ENode> clone = static_cast<I_ENode*>(again.get())->Clone();
    EXPECT_EQ(clone->get_Long(0), kFeb29);
    EXPECT_EQ(clone->get_DateFormat(), internal::GetFallbackDateFormat());
}

TEST_F(DateTimeConstants, ClockAndIntervals) {
    smart_ptr<ENode_Current_TimeStamp> now(new ENode_Current_TimeStamp());
    EXPECT_EQ(now->get_Level(), kVolatile);
    EXPECT_GT(now->get_LLong(0), 0);
    EXPECT_EQ(DumpOf(*now), u"Current_Date\n");

    smart_ptr<ENode_TimeInterval> hours(new ENode_TimeInterval(5, String("HOUR")));
    EXPECT_EQ(hours->get_IntervalType(), kTimeInterval_Hour);
    EXPECT_EQ(DumpOf(*hours), u"TimeInterval\n\t5\n\tEnumTimeType = 5\n");
    EXPECT_EQ(ENode_TimeInterval(1, String("fortnight")).get_IntervalType(), kTimeInterval_None);
}

TEST_F(DateTimeConstants, TextOfOtherNodes) {
    smart_ptr<ENode_Int> number(new ENode_Int(-42));
    EXPECT_EQ(U(ENodeValue2String(0, -1, *number, nullptr)), u"-42");
    EXPECT_EQ(U(ENodeValue2String(0, 2, *number, nullptr)), u"-4");
    char16_t buffer[8] = {};
    EXPECT_EQ(ENodeValue2Buffer(0, buffer, 7, *number, nullptr), buffer + 3);
    smart_ptr<ENode_DateTime> dt(new ENode_DateTime("2024-02-29 10:30:15", nullptr));
    dt->SetNull();
    EXPECT_EQ(ENodeValue2Buffer(0, buffer, 7, *dt, nullptr), nullptr);
    EXPECT_EQ(ENodeValue2String(0, -1, *dt, nullptr).length(), 0);
}

}  // namespace datetime_constants
}  // namespace brik::constants_test
