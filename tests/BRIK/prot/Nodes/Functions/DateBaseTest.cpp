#include "DateTimeTestKit.h"
#include "Nodes/Expressions/Constants/ENodeValueText.h"
#include "Nodes/Functions/ENode_Func_DateParts.h"

namespace brik {
namespace dt_base {

using namespace datetest;

TEST(DateFunctionBase, PacksAndWritesDatesAndNumbers) {
    EXPECT_EQ(PackDate(2024, 3, 5), 1036389);
    EXPECT_EQ(PackTime(13, 45, 30, 250), (13u << 27) | (45u << 21) | (30u << 15) | 250u);

    smart_ptr<FormatDatabase> db(new FormatDatabase);
    smart_ptr<ENode_Func> date = Fn("getdate", {Str("2024-03-05")}, db.get());
    ASSERT_EQ(date->get_Type(), kExpr_DATE);
    char16_t buffer[32];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    char16_t* end = date->get_String(0, buffer, 4);
    EXPECT_EQ(end, buffer + 4);
    EXPECT_EQ(std::u16string(buffer, 4), u"2024");
    EXPECT_EQ(buffer[4], u'\0');
    end = date->get_String(0, buffer, 11);
    EXPECT_EQ(std::u16string(buffer, static_cast<size_t>(end - buffer)), u"2024-03-05");

    ENode_Int minus(-42);
    EXPECT_EQ(Narrow(ENodeValue2String(0, -1, minus, nullptr)), "-42");
    EXPECT_EQ(Narrow(ENodeValue2String(0, 2, minus, nullptr)), "-4");
    end = ENodeValue2Buffer(0, buffer, 20, minus, nullptr);
    EXPECT_EQ(std::u16string(buffer, static_cast<size_t>(end - buffer)), u"-42");

    // The value carries the database's format.
    smart_ptr<I_Value> value = date->get_Value();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->get_Type(), static_cast<u32>(kTypeDate));
    EXPECT_EQ(Narrow(value->get_String(-1)), "2024-03-05");
}

// Each argument form read for its date and its time parts.
TEST(DateFunctionBase, ReadsDateAndTimePartsInEveryForm) {
    smart_ptr<FormatDatabase> db(new FormatDatabase);
    struct Case {
        smart_ptr<I_ENode> arg;
        const char* date;  // getdate
        const char* time;  // gettime
    };
    const Case cases[] = {
        {Str("2024-03-05 13:45:30:250"), "2024-03-05", "13:45:30:250"},
        {Str("2024-03-05"), "2024-03-05", "00:00:00:000"},
        // No date separator, the time separator third: a time on the empty date.
        {Str("12:30:00"), "1900-01-01", "12:30:00:000"},
        {Str("hello"), "NULL", "NULL"},
        {Str("20240305"), "NULL", "NULL"},
        // A year read as 0 is the empty date.
        {Str("0-05-07"), "1900-01-01", "00:00:00:000"},
        {PackedDate(0, 0, 0), "1900-01-01", "00:00:00:000"},
        {PackedDate(2024, 3, 5), "2024-03-05", "00:00:00:000"},
        {PackedTime(7, 8, 9, 10), "1900-01-01", "07:08:09:010"},
        {PackedDateTime(2024, 3, 5, 7, 8, 9, 10), "2024-03-05", "07:08:09:010"},
        {smart_ptr<I_ENode>(new Packed(kExpr_DATE, 1036389, true)), "NULL", "NULL"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        smart_ptr<ENode_Func> date = Fn("getdate", {cases[i].arg}, db.get());
        smart_ptr<ENode_Func> time = Fn("gettime", {cases[i].arg}, db.get());
        EXPECT_EQ(Text(*date), cases[i].date) << "case " << i;
        EXPECT_EQ(Text(*time), cases[i].time) << "case " << i;
    }
}

TEST(DateFunctionBase, ReadsEveryDateOrderOfTheFormat) {
    smart_ptr<FormatDatabase> db(new FormatDatabase);
    db->mFormat.mDateSep = u'.';
    struct Case {
        EDateFormat order;
        const char* text;
        const char* date;
    };
    const Case cases[] = {
        {kMDY, "3.5.2024", "03.05.2024"},   {kDMY, "5.3.2024", "05.03.2024"},
        {kYMD, "2024.3.5", "2024.03.05"},   {kMYD, "3.2024.5", "03.2024.05"},
        {kDYM, "5.2024.3", "05.2024.03"},   {kYDM, "2024.5.3", "2024.05.03"},
        {kMYD, "3.2024", "NULL"},           {kYDM, "2024.x.3", "NULL"},
    };
    for (const Case& c : cases) {
        db->mFormat.mDateFormat = c.order;
        smart_ptr<ENode_Func> date = Fn("getdate", {Str(c.text)}, db.get());
        EXPECT_EQ(Text(*date), c.date) << c.text;
        smart_ptr<ENode_Func> year = Fn("year", {Str(c.text)}, db.get());
        EXPECT_EQ(year->get_Long(0), std::string(c.date) == "NULL" ? 0 : 2024) << c.text;
        EXPECT_EQ(year->get_IsNull(), std::string(c.date) == "NULL") << c.text;
    }
}

TEST(DateFunctionBase, ChecksDateLikeArgumentsAtBinding) {
    smart_ptr<FormatDatabase> db(new FormatDatabase);
    {
        FieldTypes seam;
        smart_ptr<I_ENode> varchar = FieldOf(kTypeVarChar, u"2024-03-05");
        smart_ptr<I_ENode> string = FieldOf(kTypeString, u"2024-03-05");
        EXPECT_EQ(ErrorOf([&] { Fn("year", {varchar}, db.get()); }), "9050B:year:1");
        smart_ptr<ENode_Func> year = Fn("year", {string}, db.get());
        EXPECT_EQ(year->get_Long(0), 2024);
        EXPECT_EQ(ErrorOf([&] { Fn("datediff", {string, varchar, Str("day")}, db.get()); }), "9050B:datediff:2");
    }
    // Without the field nodes behind their seam, a field argument cannot be checked.
    SetFieldNodeTypeReader(nullptr);
    smart_ptr<I_ENode> field = FieldOf(kTypeString, u"2024-03-05");
    EXPECT_EQ(ErrorOf([&] { Fn("year", {field}, db.get()); }), "A000:Field node:");
    FieldTypes back;
    EXPECT_EQ(ErrorOf([&] { Fn("month", {Int(5)}, db.get()); }), "9050B:month:1");
    EXPECT_EQ(ErrorOf([&] { Fn("from_days", {Str("739315")}, db.get()); }), "9050B:from_days:1");
    for (const char* part : {"Month", "DAY", "dayofweek", "days"}) {
        EXPECT_EQ(ErrorOf([&] { Fn("datepart", {Str("2024-03-05"), Str(part)}, db.get()); }), "9050B:datepart:2")
            << part;
        EXPECT_EQ(ErrorOf([&] { Fn("dateadd", {Str("2024-03-05"), Str(part), Int(1)}, db.get()); }),
                  "9050B:dateadd:2")
            << part;
    }
    EXPECT_EQ(ErrorOf([&] { Fn("dateadd", {Str("2024-03-05"), Str("day"), Str("1")}, db.get()); }), "9050B:dateadd:3");
    EXPECT_EQ(ErrorOf([&] { Fn("datediff", {Str("2024-03-05"), Str("2024-03-01"), Str("Day")}, db.get()); }),
              "9050B:datediff:3");
}

// A cloned tree reads as its source, its inner nodes and calendars its own.
TEST(DateFunctionBase, ClonesReadLikeTheirSource) {
    smart_ptr<FormatDatabase> db(new FormatDatabase);
    smart_ptr<I_ENode> column(new TextColumn({u"2024-03-04", u"2024-12-25 10:00:00", std::nullopt}));
    const std::pair<const char*, std::vector<smart_ptr<I_ENode>>> trees[] = {
        {"dayname", {column}},
        {"datename", {column, Str("month")}},
        {"datepart", {column, Str("weekday")}},
        {"datediff", {column, Str("2024-01-01"), Str("hour")}},
        {"dateadd", {column, Str("month"), Int(1)}},
        {"datetrunc", {column, Str("day")}},
        {"week", {column, Int(1)}},
    };
    for (const auto& [name, args] : trees) {
        smart_ptr<FuncArgs> list(new FuncArgs(static_cast<u32>(args.size())));
        for (const auto& a : args) list->AddItem(a.get());
        smart_ptr<ENode_Func> node = MakeFunction(name, list);
        Environment env(smart_ptr<I_Database>(db.get()), nullptr, nullptr);
        node->Preprocess(env);
        smart_ptr<I_ENode> copy = static_cast<I_ENode*>(node.get())->Clone();
        ASSERT_TRUE(copy) << name;
        for (REC_ID r = 1; r <= 3; ++r) EXPECT_EQ(Text(*copy, r), Text(*node, r)) << name << " record " << r;
    }
}

}  // namespace dt_base
}  // namespace brik
