// Date, time and date-time fields: values bound to the database's format, search arguments given as
// text, and the default kept as the integer form so a format change does not alter it.
#include <gtest/gtest.h>

#include "Sets/Range.h"
#include "Structure/Fields/ZField_DateTime.h"
#include "TypedFieldKit.h"
#include "Values/DateTime/I_ValueDate.h"
#include "Values/Value_Registry.h"

namespace brik::test {
namespace datetime_fields {

constexpr i32 kDefault = 89;

class DateTimeFields : public ::testing::Test {
  protected:
    void SetUp() override {
        schema->Create();
        t.db->format.mDateFormat = kDMY;
        t.db->format.mDateSep = u'/';
    }
    template <class F>
    smart_ptr<Schemed<F>> Make(u32 type, u32 item = 0, Table* table = nullptr) {
        smart_ptr<Schemed<F>> f(new Schemed<F>("d", schema, item));
        return MakeTyped(f, table ? *table : *t.table, type, 1);
    }
    smart_ptr<I_Value> Text(const char* text) {
        smart_ptr<I_Value> v(internal::CreateValue(kTypeString, 0, nullptr));
        if (!v) v = smart_ptr<I_Value>(internal::CreateValue_String(0, 40, nullptr, false));
        v->put_String(String(text));
        return v;
    }
    static void SetDate(I_Value* v, int y, u16 m, u16 d) {
        QueryInterfaceAs<I_ValueDate>(v, iid::I_ValueDate)->put_Date(y, m, d);
    }

    TypedTable t;
    smart_ptr<MemorySchema> schema{new MemorySchema()};
};

TEST_F(DateTimeFields, ValuesPerRecordInTheirIntegerForms) {
    auto date = Make<ZDate>(kTypeDate);
    auto time = Make<ZTime>(kTypeTime);
    auto stamp = Make<ZDateTime>(kTypeDateTime);
    EXPECT_EQ(date->get_Value()->get_StorageSize(), 4u);
    EXPECT_EQ(time->get_Value()->get_StorageSize(), 4u);
    EXPECT_EQ(stamp->get_Value()->get_StorageSize(), 8u);
    AddThroughBuffer(*t.table, [&] {
        date->get_Value(kForAdd)->put_String(String("17/12/2026"));
        time->get_Value(kForAdd)->put_String(String("13:35:00"));
        stamp->get_Value(kForAdd)->put_String(String("17/12/2026 13:35:00"));
    });
    AddThroughBuffer(*t.table, [&] {
        date->put_IsNull(true, kForAdd);
        time->put_IsNull(true, kForAdd);
        stamp->put_IsNull(true, kForAdd);
    });
    for (Field_Imp* f : {static_cast<Field_Imp*>(date.get()), static_cast<Field_Imp*>(time.get()),
                         static_cast<Field_Imp*>(stamp.get())}) {
        f->LoadValue(1);
        EXPECT_FALSE(f->get_IsNull());
        f->LoadValue(2);
        EXPECT_TRUE(f->get_IsNull());
    }
    date->LoadValue(1);
    EXPECT_EQ(date->get_Value()->get_Long(), (2026 << 9) | (12 << 5) | 17);
    EXPECT_EQ(Utf8(date->get_Value()->get_String()), "17/12/2026");
}

TEST_F(DateTimeFields, TextInTheDatabaseFormatConvertsToTheFieldType) {
    auto date = Make<ZDate>(kTypeDate);
    smart_ptr<I_Value> same(date->get_Value()->Clone(false));
    SetDate(same.get(), 2026, 12, 17);
    EXPECT_EQ(date->ConvertToFieldType(same).get(), same.get());  // used without a copy

    smart_ptr<I_Value> fromText = date->ConvertToFieldType(Text("17/12/2026"));
    ASSERT_TRUE(fromText);
    EXPECT_EQ(fromText->get_Type(), u32(kTypeDate));
    EXPECT_EQ(fromText->Compare(*same), 0);

    // The database's format decides how the text is read.
    t.db->format.mDateFormat = kMDY;
    fromText = date->ConvertToFieldType(Text("12/17/2026"));
    EXPECT_EQ(fromText->Compare(*same), 0);
}

TEST_F(DateTimeFields, RangeOfTextsKeepsItsInclusionFlags) {
    auto stamp = Make<ZDateTime>(kTypeDateTime);
    for (bool left : {false, true})
        for (bool right : {false, true}) {
            smart_ptr<Range> texts(MakeNewRange(left, smart_ptr<I_Value const>(Text("01/01/2026 00:00:00").get()),
                                                smart_ptr<I_Value const>(Text("31/12/2026 23:59:59").get()), right));
            smart_ptr<Range> converted = stamp->ConvertRangeToFieldType(texts);
            ASSERT_TRUE(converted);
            EXPECT_EQ(converted->get_IsLeftIncluded(), left);
            EXPECT_EQ(converted->get_IsRightIncluded(), right);
            EXPECT_EQ(converted->get_LeftValue()->get_Type(), u32(kTypeDateTime));
            EXPECT_EQ(converted->get_RightValue()->get_Type(), u32(kTypeDateTime));
            EXPECT_LT(converted->get_LeftValue()->Compare(*converted->get_RightValue()), 0);
        }
    smart_ptr<Range> open(MakeNewRange(true, nullptr, smart_ptr<I_Value const>(Text("31/12/2026 00:00:00").get()), false));
    smart_ptr<Range> converted = stamp->ConvertRangeToFieldType(open);
    EXPECT_FALSE(converted->get_LeftValue());
    EXPECT_EQ(converted->get_RightValue()->get_Type(), u32(kTypeDateTime));
}

TEST_F(DateTimeFields, DefaultSurvivesAFormatChange) {
    auto date = Make<ZDate>(kTypeDate);
    smart_ptr<I_Value> d(date->get_Value()->Clone(false));
    SetDate(d.get(), 2026, 12, 17);
    date->put_DefaultValue(d);
    date->StoreDefaultValue();
    bool found = false;
    EXPECT_EQ(Utf8(schema->GetStringProperty(date->get_ItemID(), kDefault, &found)),
              std::to_string((2026 << 9) | (12 << 5) | 17));

    t.db->format.mDateFormat = kYMD;
    t.db->format.mDateSep = u'-';
    smart_ptr<Table> other = MakeMemoryTable(t.db.get(), "t2", 4);
    auto again = Make<ZDate>(kTypeDate, date->get_ItemID(), other.get());
    again->LoadDefaultValue();
    ASSERT_TRUE(again->get_DefaultValue());
    EXPECT_EQ(again->get_DefaultValue()->Compare(*d), 0);
    EXPECT_EQ(Utf8(again->get_DefaultValue()->get_String()), "2026-12-17");
}

TEST_F(DateTimeFields, TimeDefaultZeroIsStoredAsZero) {
    auto time = Make<ZTime>(kTypeTime);
    smart_ptr<I_Value> zero(time->get_Value()->Clone(false));
    zero->put_ULong(0);
    zero->put_IsNull(false);
    time->put_DefaultValue(zero);
    time->StoreDefaultValue();
    bool found = false;
    EXPECT_EQ(Utf8(schema->GetStringProperty(time->get_ItemID(), kDefault, &found)), "0");
    EXPECT_TRUE(found);
    // A field over the same item reads it back (a new default is itself stored).
    smart_ptr<Table> other = MakeMemoryTable(t.db.get(), "t2", 4);
    auto again = Make<ZTime>(kTypeTime, time->get_ItemID(), other.get());
    again->LoadDefaultValue();
    ASSERT_TRUE(again->get_DefaultValue());
    EXPECT_EQ(again->get_DefaultValue()->get_ULong(), 0u);
    EXPECT_FALSE(again->get_DefaultValue()->get_IsNull());

    // Without a default the property is written without text.
    time->put_DefaultValue(nullptr);
    time->StoreDefaultValue();
    EXPECT_EQ(Utf8(schema->GetStringProperty(time->get_ItemID(), kDefault, &found)), "");
}

TEST_F(DateTimeFields, StoredDefaultThatIsNoIntegerOfTheWidthLoadsAsNone) {
    const char* texts[] = {"", "17/12/2026", "12a", "-", "4294967296", "-1", " 5", "99999999999999999999"};
    auto time = Make<ZTime>(kTypeTime);
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        schema->PutStringProperty(time.get(), kDefault, String(text), true);
        time->put_DefaultValue(nullptr);
        time->LoadDefaultValue();
        EXPECT_FALSE(time->get_DefaultValue());
    }
    schema->PutStringProperty(time.get(), kDefault, String("4294967295"), true);
    time->LoadDefaultValue();
    ASSERT_TRUE(time->get_DefaultValue());
    EXPECT_EQ(time->get_DefaultValue()->get_ULong(), 4294967295u);

    auto stamp = Make<ZDateTime>(kTypeDateTime);
    schema->PutStringProperty(stamp.get(), kDefault, String("-9223372036854775808"), true);
    stamp->LoadDefaultValue();
    ASSERT_TRUE(stamp->get_DefaultValue());
    EXPECT_EQ(stamp->get_DefaultValue()->get_LLong(), INT64_MIN);
}

}  // namespace datetime_fields
}  // namespace brik::test
