// Tables kept in the system tables: flushed, closed and opened again without their definitions in
// code, or with them (bound to their stored items), and the checks that guard a loaded schema.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "CrashSeeds.h"
#include "FileBytes.h"
#include "Interfaces/I_KeyValue.h"
#include "Properties/Properties.h"
#include "ScratchFolder.h"
#include "Services/Seams/TableWriteRules.h"
#include "SysTablesKit.h"

namespace brik::test {
namespace tablepersistence {

constexpr u32 kRecords = 300;

i32 LongAt(Table& t, const char* field, REC_ID r) {
    EXPECT_TRUE(t.put_RecID(r));
    return t.get_Field(String(field))->get_Value()->get_Long();
}

std::string TextAt(Table& t, const char* field, REC_ID r) {
    EXPECT_TRUE(t.put_RecID(r));
    smart_ptr<I_Value> v = t.get_Field(String(field))->get_Value();
    return v->get_IsNull() ? "<null>" : Utf8(v->get_String());
}

// The code and first parameter of the error loading the table raises; {0, ""} when it loads.
std::pair<u32, std::string> LoadError(Table& t) {
    try {
        t.Load();
    } catch (xException& e) {
        return {e.get_ErrorCode(), Utf8(e.get_Param(1))};
    }
    return {0u, ""};
}

void AddRow(Table& t, u32 i) {
    t.SetBlank(kForAdd);
    FieldImp(t.get_Field(String("a")))->get_Value(kForAdd)->put_Long(static_cast<i32>(i));
    if (i % 3 != 0) FieldImp(t.get_Field(String("s")))->get_Value(kForAdd)->put_String(("s" + std::to_string(i)).c_str());
    t.AddRecord();
}

// Table "t": a (Long, indexed), s (VarChar 40, nullable), x (Long, nullable), kRecords records.
void MakeTable(SysTablesDatabase& db) {
    smart_ptr<Table> t = db.CreateTable("t");
    smart_ptr<I_PropertyContainer> len(new PropertyContainer());
    len->Add(smart_ptr<I_Property>(new Prop_MaxLen(40)));
    t->CreateField(String("a"), kTypeLong, kFldIndexed, nullptr);
    t->CreateField(String("s"), kTypeVarChar, kFldNullable, len);
    t->CreateField(String("x"), kTypeLong, kFldNullable, nullptr);
    for (u32 i = 1; i <= kRecords; ++i) AddRow(*t, i);
}

// The fields of t as code defines them, made while the database opens.
void DefineInCode(SysTablesDatabase& db, bool withX, bool withExtra) {
    smart_ptr<Table> t = db.CreateTable("t");
    smart_ptr<I_PropertyContainer> len(new PropertyContainer());
    len->Add(smart_ptr<I_Property>(new Prop_MaxLen(40)));
    t->CreateField(String("a"), kTypeLong, kFldIndexed, nullptr);
    t->CreateField(String("s"), kTypeVarChar, kFldNullable, len);
    if (withX) t->CreateField(String("x"), kTypeLong, kFldNullable, nullptr);
    if (withExtra) t->CreateField(String("extra"), kTypeLong, 0, nullptr);
}

class TablePersistence : public ::testing::Test {
  protected:
    void SetUp() override {
        path = folder.path() + "/db.zdb";
        db = smart_ptr<SysTablesDatabase>(new SysTablesDatabase());
        db->CreateOnDisk(path);
        MakeTable(*db);
        db->Flush();
        db->Close();
        db = smart_ptr<SysTablesDatabase>(new SysTablesDatabase());
    }

    CrashKernel kernel;
    ScratchFolder folder{"zsystables"};
    std::string path;
    smart_ptr<SysTablesDatabase> db;
};

TEST_F(TablePersistence, ATableComesBackWithoutDefinitionsInCode) {
    db->OpenOnDisk(path);
    Table* t = db->TableNamed("t");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->get_ID(), 3u);
    ASSERT_EQ(t->get_FieldCount(), 3u);
    const char* names[] = {"a", "s", "x"};
    const u32 types[] = {kTypeLong, kTypeVarChar, kTypeLong};
    const bool indexed[] = {true, false, false};
    const bool nullable[] = {false, true, true};
    for (u16 i = 1; i <= 3; ++i) {
        smart_ptr<I_Field> f = t->get_Field(i);
        EXPECT_EQ(Utf8(f->get_Name()), names[i - 1]);
        EXPECT_EQ(f->get_Type(), types[i - 1]);
        EXPECT_EQ(FieldImp(f)->get_Indexed(), indexed[i - 1]);
        EXPECT_EQ(f->get_Nullable(), nullable[i - 1]);
    }
    EXPECT_EQ(t->get_Field(String("s"))->get_MaxLength(), 40u);
    ASSERT_EQ(t->get_RecordCount(), kRecords);
    for (REC_ID r = 1; r <= kRecords; r += 7) {
        EXPECT_EQ(LongAt(*t, "a", r), static_cast<i32>(r));
        EXPECT_EQ(TextAt(*t, "s", r), r % 3 != 0 ? "s" + std::to_string(r) : "<null>");
        EXPECT_EQ(TextAt(*t, "x", r), "<null>");
    }
    // The index answers from the reopened file.
    smart_ptr<I_Value> key(new Value_long());
    key->put_Long(77);
    EXPECT_EQ(FieldImp(t->get_Field(String("a")))->FindSingleValue(key, nullptr, 0), 77u);
    // Writes go on.
    AddRow(*t, kRecords + 1);
    EXPECT_EQ(t->get_RecordCount(), kRecords + 1);
    db->Close();
}

TEST_F(TablePersistence, TheNextFieldIdIsOneAboveTheHighestLoaded) {
    db->OpenOnDisk(path);
    Table* t = db->TableNamed("t");
    ASSERT_TRUE(t);
    const u16 highest = t->get_Field(String("x"))->get_ID();
    EXPECT_EQ(t->get_NextFieldID(), highest + 1);
    t->DropField(t->get_Field(String("s")));
    db->Flush();
    db->Close();
    db = smart_ptr<SysTablesDatabase>(new SysTablesDatabase());
    db->OpenOnDisk(path);
    t = db->TableNamed("t");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->get_FieldCount(), 2u);
    EXPECT_EQ(t->get_NextFieldID(), highest + 1);
    smart_ptr<I_Field> y = t->CreateField(String("y"), kTypeLong, 0, nullptr);
    EXPECT_EQ(y->get_ID(), highest + 1);
    db->Close();
}

TEST_F(TablePersistence, FieldsDefinedInCodeAreBoundToTheirItems) {
    db->OpenOnDisk(path, [](SysTablesDatabase& d) { DefineInCode(d, true, false); });
    Table* t = db->TableNamed("t");
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->get_IsCreatedOnLoad());
    ASSERT_EQ(t->get_FieldCount(), 3u);
    ASSERT_EQ(t->get_RecordCount(), kRecords);
    EXPECT_EQ(LongAt(*t, "a", 10), 10);
    EXPECT_EQ(TextAt(*t, "s", 10), "s10");
    for (u16 i = 1; i <= 3; ++i) EXPECT_NE(FieldImp(t->get_Field(i))->get_ItemID(), 0u);
    db->Close();
}

TEST_F(TablePersistence, AFieldStoredButNotInCodeIsMadeFromItsItem) {
    WarningsCapture warnings;
    db->OpenOnDisk(path, [](SysTablesDatabase& d) { DefineInCode(d, false, false); });
    Table* t = db->TableNamed("t");
    ASSERT_TRUE(t);
    ASSERT_EQ(t->get_FieldCount(), 3u);
    EXPECT_EQ(t->get_Field(String("x"))->get_Type(), kTypeLong);
    EXPECT_EQ(TextAt(*t, "x", 4), "<null>");
    const std::vector<std::string> lines = warnings.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Static model : t.x was missed in static-way definitions."),
              lines.end());
    db->Close();
}

TEST_F(TablePersistence, AFieldInCodeMissingFromTheSchemaStopsTheTable) {
    WarningsCapture warnings;
    db->OpenOnDisk(path, [](SysTablesDatabase& d) { DefineInCode(d, true, true); });
    // The table is not opened; its load fails again the same way.
    Table* t = db->TableNamed("t");
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->get_TableStorage()->get_IsOpen());
    EXPECT_EQ(LoadError(*t), std::make_pair(0x99000u, std::string("Field extra is absent in the schema.")));
    bool warned = false;
    for (const std::string& line : warnings.Lines())
        warned = warned || line.find("Exception caught during read of system tables.") == 0;
    EXPECT_TRUE(warned);
    db->Close();
}

TEST_F(TablePersistence, MoreStoredFieldsThanTheTableCanHoldFail) {
    // The third field's item names a type no field class has: it cannot be made.
    db->OpenOnDisk(path);
    Table* t = db->TableNamed("t");
    ASSERT_TRUE(t);
    I_SchemaStorable* x = FieldImp(t->get_Field(String("x")));
    db->schema->PutIntProperty(x, 69, 200, false);
    db->Flush();
    db->Close();
    db = smart_ptr<SysTablesDatabase>(new SysTablesDatabase());
    db->OpenOnDisk(path, [](SysTablesDatabase& d) { DefineInCode(d, false, false); });
    t = db->TableNamed("t");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->get_FieldCount(), 2u);
    EXPECT_EQ(LoadError(*t), std::make_pair(0x99000u, std::string("Schema's field count is greater than actual table field count.")));
    db->Close();
}

TEST_F(TablePersistence, CompoundIndexesOpenTheirOwnFilesWhateverTheirRowsOrder) {
    db->OpenOnDisk(path);
    Table* t = db->TableNamed("t");
    ASSERT_TRUE(t);
    I_Field* a = t->get_Field(String("a")).get();
    I_Field* x = t->get_Field(String("x")).get();
    smart_ptr<I_Field> spare = t->CreateField(String("spare"), kTypeLong, 0, nullptr);
    t->CreateIndex(String("ix_first"), {a, x}, false);
    t->CreateIndex(String("ix_a_x"), {a, x}, false);
    // The dropped field's rows leave room before the indexes' that the next index's rows take.
    t->DropField(spare);
    t->CreateIndex(String("ix_x_a"), {x, a}, false);
    t->DropIndex(t->get_Index(1));
    db->Flush();
    db->Close();
    db = smart_ptr<SysTablesDatabase>(new SysTablesDatabase());
    db->OpenOnDisk(path);
    t = db->TableNamed("t");
    ASSERT_TRUE(t);
    ASSERT_EQ(t->get_IndexCount(), 2u);
    EXPECT_EQ(Utf8(t->get_Index(1)->get_Name()), "ix_a_x");
    EXPECT_EQ(Utf8(t->get_Index(2)->get_Name()), "ix_x_a");
    for (u32 i = 1; i <= 2; ++i) {
        Index_Imp* index = t->get_Index(i);
        EXPECT_EQ(index->get_RecordCount(), kRecords);
        EXPECT_TRUE(index->Diagnose(nullptr, 4)) << Utf8(index->get_Name());
    }
    EXPECT_EQ(Utf8(t->get_Index(2)->get_Field(1)->get_Name()), "x");
    db->Close();
}

TEST(TableItem, HoldsItsIdNameKindAndStructureAndItsChildren) {
    CrashKernel kernel;
    systables::SchemaObjectMakers makers;
    smart_ptr<SysTablesDatabase> db(new SysTablesDatabase());
    db->Create();
    smart_ptr<Table> t = db->CreateTable("items");
    smart_ptr<I_Field> a = t->CreateField(String("a"), kTypeLong, 0, nullptr);
    t->CreateField(String("b"), kTypeLong, 0, nullptr);
    t->CreateConstraint(String("pk_items"), kConstraintPrimaryKey, false,
                        systables::Properties({smart_ptr<I_Property>(new Prop_PrimaryKey(a))}));
    I_Schema* schema = db->schema.get();
    const u32 item = t->get_ItemID();
    ASSERT_NE(item, 0u);
    EXPECT_EQ(schema->GetIntProperty(item, 59, nullptr), t->get_ID());
    EXPECT_EQ(Utf8(schema->GetStringProperty(item, 58, nullptr)), "items");
    EXPECT_EQ(schema->GetIntProperty(item, 64, nullptr), 0u);
    EXPECT_EQ(schema->GetIntProperty(item, 60, nullptr), 1u);
    smart_ptr<ArraySet> fields = schema->FindChildItems(item, schema_kind::kField);
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->get_Count(), 2u);
    smart_ptr<ArraySet> constraints = schema->FindChildItems(item, schema_kind::kConstraint);
    ASSERT_TRUE(constraints);
    EXPECT_EQ(constraints->get_Count(), 1u);
    // Storing the table again rewrites its rows in place: no second row of any child.
    t->Store(false, false);
    EXPECT_EQ(schema->FindChildItems(item, schema_kind::kField)->get_Count(), 2u);
    EXPECT_EQ(schema->FindChildItems(item, schema_kind::kConstraint)->get_Count(), 1u);
    EXPECT_EQ(schema->FindChildItems(1, schema_kind::kTable)->get_Count(), 1u);
    db->Close();
}

TEST(TableKeyValuesLoad, TheNextKeyValueIdIsOneAboveTheHighestLoaded) {
    CrashKernel kernel;
    systables::SchemaObjectMakers makers;
    smart_ptr<SysTablesDatabase> db(new SysTablesDatabase());
    db->Create();
    smart_ptr<Table> t = db->CreateTable("kv");
    t->CreateField(String("a"), kTypeLong, 0, nullptr);
    for (u32 id : {1u, 4u, 2u}) {
        smart_ptr<systables::KeyValueStub> stored(new systables::KeyValueStub(id, String(("k" + std::to_string(id)).c_str())));
        stored->put_ParentStorable(t.get());
        stored->Store(false, false);
    }
    t->put_IsLoading(true);
    t->LoadChildren();
    t->put_IsLoading(false);
    EXPECT_EQ(t->get_KeyValueCount(), 3u);
    EXPECT_EQ(t->get_NextKeyValueID(), 5u);
    ASSERT_TRUE(t->GetKeyValueByID(4));
    EXPECT_EQ(Utf8(t->GetKeyValueByID(4)->get_Name()), "k4");
    db->Close();
}

}  // namespace tablepersistence
}  // namespace brik::test
