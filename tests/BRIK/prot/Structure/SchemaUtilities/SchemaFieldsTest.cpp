// Field-level utilities over a real table: compound index field names, dirty fields and the fields a
// dump lists.
#include <gtest/gtest.h>

#include "Files/File.h"
#include "Indexes/Compound/Index_Compound.h"
#include "Structure/SchemaLists/SchemaLists.h"
#include "Structure/SchemaUtilities/SchemaUtilities.h"
#include "Sets/BitSet.h"
#include "TableTestKit.h"
#include "Values/Compound/Value_Compound.h"
#include "Values/Value_Numeric.h"
#include "Values/Value_string.h"

namespace brik::fieldutil_test {

namespace {

using test::FieldEx;

std::u16string Text(const String& text) {
    const char16_t* p = text.c_str();
    return p ? std::u16string(p) : std::u16string();
}

class TableFields : public ::testing::Test {
  protected:
    void SetUp() override {
        db = smart_ptr<test::TableTestDatabase>(new test::TableTestDatabase());
        table = test::MakeMemoryTable(db.get(), "t", 3);
        b = table->CreateField(String("b"), kTypeLong, 0, nullptr);
        a = table->CreateField(String("a"), kTypeLong, 0, nullptr);
        temp = table->CreateField(String("tmp"), kTypeLong, 0x0100, nullptr);
    }
    void TearDown() override { table = nullptr; }

    smart_ptr<test::TableTestDatabase> db;
    smart_ptr<Table> table;
    smart_ptr<I_Field> b, a, temp;
};

// A (long, text) compound key: the compound index takes variable-length keys.
smart_ptr<I_Value> PairKey() {
    smart_ptr<ValueParts> parts(new ValueParts());
    smart_ptr<I_Value> first(new Value_long_null());
    smart_ptr<I_Value> second(new Value_string_null(20, nullptr));
    parts->AddItem(first.get());
    parts->AddItem(second.get());
    return smart_ptr<I_Value>(CreateValueCompound(parts));
}

std::vector<std::u16string> Names(const smart_ptr<ArrayOfFieldsForDump>& fields) {
    std::vector<std::u16string> out;
    for (u32 i = 0; i < fields->get_Count(); ++i) out.push_back(Text(dynamic_cast<I_Field*>((*fields)[i])->get_Name()));
    return out;
}

}  // namespace

TEST_F(TableFields, CompoundIndexFieldNamesRoundTrip) {
    smart_ptr<I_Value> key = PairKey();
    smart_ptr<Index_Compound> index(new Index_Compound(key.get(), std::vector<I_FieldEx*>{FieldEx(a), FieldEx(b)},
                                                       smart_ptr<I_File>(new File_RAM()), 9, String("c"), false));
    String quoted("(");
    IndexFieldNamesText(index.get(), quoted, true);
    EXPECT_EQ(Text(quoted), u"(\"a\",\"b\"");
    String plain;
    IndexFieldNamesText(index.get(), plain, false);
    EXPECT_EQ(Text(plain), u"a,b,");
    std::vector<smart_ptr<I_Field>> read = ParseFieldNameList(table.get(), plain);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].get(), a.get());
    EXPECT_EQ(read[1].get(), b.get());
}

TEST_F(TableFields, DirtyFieldsAreTheChangedOnes) {
    EXPECT_FALSE(CollectDirtyFields(table.get(), 1, true));
    // Prepared for update but unchanged: cleaned and skipped in mode 1, kept in mode 0.
    FieldEx(a)->get_Value(kForUpdate);
    EXPECT_FALSE(CollectDirtyFields(table.get(), 1, true));
    EXPECT_FALSE(FieldEx(a)->get_IsDirty());
    FieldEx(a)->get_Value(kForUpdate);
    smart_ptr<BitSet> all = CollectDirtyFields(table.get(), 0, false);
    ASSERT_TRUE(all);
    EXPECT_TRUE(all->Include(2));
    EXPECT_EQ(all->get_Count(), 1u);
    // A changed value is kept at its position.
    FieldEx(a)->get_Value(kForUpdate)->put_Long(7);
    smart_ptr<BitSet> changed = CollectDirtyFields(table.get(), 1, true);
    ASSERT_TRUE(changed);
    EXPECT_TRUE(changed->Include(2));
    EXPECT_FALSE(changed->Include(1));
    // Strict update mode refuses a value made dirty for an insert.
    FieldEx(b)->get_Value(kForAdd)->put_Long(1);
    try {
        CollectDirtyFields(table.get(), 1, true);
        ADD_FAILURE() << "an unprepared value passed";
    } catch (xFieldError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x8050Eu);
        EXPECT_EQ(Text(e.get_ErrorString()), u"Field \"b\": value was not prepared for Update.");
    }
    EXPECT_TRUE(CollectDirtyFields(table.get(), 1, false));
}

TEST_F(TableFields, LoadVerticalReadsEveryValueOfEveryField) {
    for (i32 i = 1; i <= 5; ++i) {
        test::AddThroughBuffer(*table, [&] {
            FieldEx(a)->get_Value(kForAdd)->put_Long(i);
            FieldEx(b)->get_Value(kForAdd)->put_Long(10 * i);
        });
    }
    table->get_TableStorage()->RemoveRecord(3);
    const long long before = test::FieldImp(a)->get_Statistics().Get(3);
    LoadVertical_Table(smart_ptr<I_Table>(table.get()));
    // The four live records, once each.
    EXPECT_EQ(test::FieldImp(a)->get_Statistics().Get(3) - before, 4);
    EXPECT_EQ(FieldEx(a)->get_Value(kUndefined)->get_Long(), 5);  // the record buffer is untouched
}

TEST_F(TableFields, DumpListsNoTemporaryField) {
    const EDumpSortOrder saved = gDumpSortOrder.load();
    gDumpSortOrder = kSchemaDefined;
    EXPECT_EQ(Names(CollectFieldsForDump(table.get())), (std::vector<std::u16string>{u"b", u"a"}));
    gDumpSortOrder = kSorted;
    EXPECT_EQ(Names(CollectFieldsForDump(table.get())), (std::vector<std::u16string>{u"a", u"b"}));
    gDumpSortOrder = saved;
}

}  // namespace brik::fieldutil_test
