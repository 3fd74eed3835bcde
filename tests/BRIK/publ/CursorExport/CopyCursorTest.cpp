#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CursorExport/CopyCursor.h"
#include "ExportDoubles.h"
#include "Properties/Properties.h"

namespace brik::test {
namespace {

using zsql::CopyCursorToNewTable;

smart_ptr<I_Value> LongValue(i32 v) {
    smart_ptr<I_Value> value = NullValue(kTypeLong);
    value->put_Long(v);
    return value;
}

smart_ptr<I_Value> TextValue(const char16_t* text) {
    smart_ptr<I_Value> value = NullValue(kTypeText);
    value->put_String(String(text));
    return value;
}

// ID (Long, identity in the new table), Name (String, computed), Photo (Picture); two records.
class CopyCursor : public ExportTest {
  protected:
    void SetUp() override {
        cursor = smart_ptr<TestTable>(new TestTable());
        TestField& id = cursor->AddField(u"ID", kTypeLong);
        id.nullable = false;
        TestField& name = cursor->AddField(u"Name", kTypeString);
        name.isMethod = true;
        name.properties = smart_ptr<I_PropertyContainer>(new PropertyContainer());
        name.properties->Add(smart_ptr<I_Property>(new Prop_MethodSql(u"'n' + ID")));
        name.properties->Add(smart_ptr<I_Property>(new PropertyString(u"METHOD_TREE", u"tree")));
        name.properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(40)));
        TestField& photo = cursor->AddField(u"Photo", kTypePicture);
        photo.maxLength = 7;
        cursor->AddRow({LongValue(1), TextValue(u"n1"), BytesValue(std::string(300, 'p'))});
        cursor->AddRow({LongValue(2), NullValue(kTypeText), NullValue(kTypeText)});
        base = smart_ptr<TestDatabase>(new TestDatabase());
        base->identityNames = {u"ID"};
        sql = smart_ptr<TestSqlDatabase>(new TestSqlDatabase(smart_ptr<I_Database>(base.get())));
    }
    smart_ptr<I_Table> Copy(bool records) {
        return CopyCursorToNewTable(smart_ptr<zsql::I_Cursor>(cursor.get()), smart_ptr<zsql::I_SqlDatabase>(sql.get()),
                                    String(u"Kept"), kStorage_RAM, records);
    }
    TestTable& Made() { return *base->tables.at(0); }

    smart_ptr<TestTable> cursor;
    smart_ptr<TestDatabase> base;
    smart_ptr<TestSqlDatabase> sql;
};

TEST_F(CopyCursor, NullCursorOrDatabaseMakesNothing) {
    const smart_ptr<zsql::I_Cursor> source(cursor.get());
    const smart_ptr<zsql::I_SqlDatabase> database(sql.get());
    EXPECT_FALSE(CopyCursorToNewTable(source, nullptr, String(u"T"), kStorage_Disk, true));
    EXPECT_FALSE(CopyCursorToNewTable(nullptr, database, String(u"T"), kStorage_Disk, true));
    EXPECT_TRUE(base->tables.empty());
}

TEST_F(CopyCursor, StructureBecomesStoredFields) {
    smart_ptr<I_Table> table = Copy(false);
    ASSERT_TRUE(table);
    ASSERT_EQ(base->calls.size(), 1u);
    EXPECT_EQ(base->calls[0].kind, static_cast<u32>(kTblPermanent));
    EXPECT_EQ(base->calls[0].storage, static_cast<u32>(kStorage_RAM));
    EXPECT_EQ(base->calls[0].flag, 1u);
    TestTable& made = Made();
    EXPECT_EQ(made.name, String(u"Kept"));
    ASSERT_EQ(made.fields.size(), 3u);
    EXPECT_EQ(made.createdFlags, (std::vector<u16>{0, 1, 1}));
    const u32 types[] = {kTypeLong, kTypeString, kTypePicture};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(made.fields[i]->name, cursor->fields[i]->name);
        EXPECT_EQ(made.fields[i]->type, types[i]);
    }
    // The computed field keeps its other properties but loses its formula.
    smart_ptr<I_PropertyContainer> computed = made.fields[1]->properties;
    ASSERT_TRUE(computed);
    EXPECT_FALSE(computed->get_Property(String(u"METHOD_TEXT")));
    EXPECT_FALSE(computed->get_Property(String(u"METHOD_TREE")));
    ASSERT_TRUE(computed->get_Property(String(u"maxlen")));
    EXPECT_EQ(computed->get_Property(String(u"maxlen"))->get_Long(), 40);
    // A field without properties gets its maximum length.
    smart_ptr<I_PropertyContainer> photo = made.fields[2]->properties;
    ASSERT_TRUE(photo);
    ASSERT_EQ(photo->get_Count(), 1u);
    EXPECT_EQ(photo->get_Property(String(u"maxlen"))->get_Long(), 7);
    EXPECT_TRUE(made.rows.empty());
    EXPECT_TRUE(cursor->forceReadCalls.empty());
}

TEST_F(CopyCursor, RecordsAreCopiedAndIdentitiesMadeByTheTable) {
    smart_ptr<I_Table> table = Copy(true);
    TestTable& made = Made();
    ASSERT_EQ(made.rows.size(), 2u);
    EXPECT_EQ(made.rows[0][0]->get_Long(), 100);
    EXPECT_EQ(made.rows[1][0]->get_Long(), 101);
    EXPECT_EQ(U(made.rows[0][1]->get_String(-1)), u"n1");
    EXPECT_TRUE(made.rows[1][1]->get_IsNull());
    EXPECT_EQ(std::string(made.rows[0][2]->begin(), made.rows[0][2]->get_Length()), std::string(300, 'p'));
    EXPECT_TRUE(made.rows[1][2]->get_IsNull()) << "a NULL BLOB leaves the blank buffer as it is";
    EXPECT_EQ(made.blankModes, (std::vector<u32>{2, 2}));
    EXPECT_EQ(cursor->forceReadCalls, (std::vector<bool>{true, false}));
    // The copy took values, not the cursor's objects.
    EXPECT_NE(made.rows[0][1].get(), cursor->rows[0][1].get());
}

TEST_F(CopyCursor, FieldFailureDropsTheTable) {
    base->failOnField = u"Photo";
    EXPECT_THROW(Copy(true), xFeatureError);
    ASSERT_EQ(base->dropped.size(), 1u);
    EXPECT_EQ(base->dropped[0], static_cast<I_Table*>(base->tables[0].get()));
}

// A failure while BLOB data is copied reaches the caller; the records copied before stay.
TEST_F(CopyCursor, BlobFailurePassesOnAndKeepsTheTable) {
    cursor->rows[1][2] = BytesValue("second");
    base->blobWritesLeft = 1;  // the new Photo field takes one write, then fails
    EXPECT_THROW(Copy(true), xFeatureError);
    ASSERT_EQ(base->tables.size(), 1u);
    EXPECT_TRUE(base->dropped.empty());
    ASSERT_EQ(Made().rows.size(), 1u);
    EXPECT_EQ(std::string(Made().rows[0][2]->begin(), Made().rows[0][2]->get_Length()), std::string(300, 'p'));
    EXPECT_EQ(cursor->forceReadCalls, (std::vector<bool>{true, false}));
}

TEST_F(CopyCursor, CloneCurrentValue) {
    smart_ptr<TestField> from(new TestField(u"f", kTypePicture));
    smart_ptr<TestField> to(new TestField(u"t", kTypePicture));
    to->value = BytesValue("old");
    from->value = NullValue(kTypeText);
    Clone_Current_Value(kTypePicture, smart_ptr<I_Field>(from.get()), smart_ptr<I_Field>(to.get()));
    EXPECT_EQ(std::string(to->value->begin(), to->value->get_Length()), "old") << "a NULL BLOB changes nothing";
    from->value = BytesValue("");
    Clone_Current_Value(kTypePicture, smart_ptr<I_Field>(from.get()), smart_ptr<I_Field>(to.get()));
    EXPECT_EQ(to->value->get_Length(), 0u) << "empty data is written as empty";
    from->value = BytesValue("new");
    to->writesLeft = 0;
    EXPECT_THROW(Clone_Current_Value(kTypeMovie, smart_ptr<I_Field>(from.get()), smart_ptr<I_Field>(to.get())),
                 xFeatureError);
}

}  // namespace
}  // namespace brik::test
