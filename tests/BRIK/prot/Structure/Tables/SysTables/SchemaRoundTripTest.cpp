// A database of three tables (a target, an owner of a Cascade object pointer into it, and one with
// a primary key, a unique field, a default, a compound index, a key-value, BLOB and Text fields)
// flushed, closed and opened again with no definition in code: the whole schema and every record
// come back, and the pointer's link acts again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CrashSeeds.h"
#include "FileBytes.h"
#include "JournaledTable.h"
#include "ScratchFolder.h"
#include "Structure/Fields/ZField_Blob.h"
#include "SysTablesKit.h"

namespace brik::test {
namespace schemaroundtrip {

using systables::Properties;

constexpr u32 kParents = 500;

std::string BlobOf(u32 i) { return std::string(1 + i % 300, static_cast<char>('a' + i % 26)); }
std::string TextOf(u32 i) { return "text " + std::to_string(i * 7); }

void Put(Table& t, const char* field, i32 v) { FieldImp(t.get_Field(String(field)))->get_Value(kForAdd)->put_Long(v); }

void MakeSchema(SysTablesDatabase& db, u32 records) {
    smart_ptr<Table> parent = db.CreateTable("parent");
    smart_ptr<I_Field> code = parent->CreateField(String("code"), kTypeLong, 0, nullptr);
    parent->CreateConstraint(String("pk_parent"), kConstraintPrimaryKey, false,
                             Properties({smart_ptr<I_Property>(new Prop_PrimaryKey(code))}));

    smart_ptr<Table> child = db.CreateTable("child");
    child->CreateField(String("n"), kTypeLong, 0, nullptr);
    child->CreateField(String("ptr"), kTypeObjectPtr, 0,
                       Properties({smart_ptr<I_Property>(new Prop_Target(smart_ptr<I_Table>(parent.get()))),
                                   smart_ptr<I_Property>(new Prop_OnDeletion(kOnDelete_Cascade)),
                                   smart_ptr<I_Property>(new Prop_LinkName(String("child_parent")))}));

    smart_ptr<Table> rich = db.CreateTable("rich");
    smart_ptr<I_Field> id = rich->CreateField(String("id"), kTypeLong, 0, nullptr);
    rich->CreateConstraint(String("pk_rich"), kConstraintPrimaryKey, false,
                           Properties({smart_ptr<I_Property>(new Prop_PrimaryKey(id))}));
    smart_ptr<I_Field> u = rich->CreateField(String("u"), kTypeVarChar, kFldNullable,
                                             Properties({smart_ptr<I_Property>(new Prop_MaxLen(30))}));
    FieldImp(u)->put_Unique(true);
    smart_ptr<I_Field> d = rich->CreateField(String("d"), kTypeLong, 0, nullptr);
    smart_ptr<I_Value> seven = d->get_Value()->Clone(false);
    seven->put_Long(7);
    FieldImp(d)->put_DefaultValue(seven);
    rich->CreateField(String("b"), kTypeBLOB, kFldNullable, nullptr);
    rich->CreateField(String("x"), kTypeText, kFldNullable, nullptr);
    rich->CreateIndex(String("ix_d_id"), {d.get(), id.get()}, false);
    rich->CreateKeyValue(String("kv"), 0);

    for (u32 i = 1; i <= kParents; ++i) {
        parent->SetBlank(kForAdd);
        Put(*parent, "code", static_cast<i32>(i * 10));
        parent->AddRecord();
    }
    auto* pointer = FieldImp(child->get_Field(String("ptr")));
    for (u32 i = 1; i <= records; ++i) {
        child->SetBlank(kForAdd);
        Put(*child, "n", static_cast<i32>(i));
        pointer->get_Value(kForAdd)->put_ULong(1 + i % kParents);
        child->AddRecord();
    }
    auto* blob = dynamic_cast<ZBlob*>(rich->get_Field(String("b")).get());
    for (u32 i = 1; i <= records; ++i) {
        rich->SetBlank(kForAdd);
        Put(*rich, "id", static_cast<i32>(i));
        if (i % 4 != 0) FieldImp(u)->get_Value(kForAdd)->put_String(("u" + std::to_string(i)).c_str());
        Put(*rich, "d", static_cast<i32>(i % 9));
        if (i % 5 != 0) {
            const std::string data = BlobOf(i);
            blob->WriteData(data.data(), static_cast<u32>(data.size()));
        }
        FieldImp(rich->get_Field(String("x")))->get_Value(kForAdd)->put_String(TextOf(i).c_str());
        rich->AddRecord();
    }
}

struct FieldShape {
    const char* name;
    u32 type;
    bool nullable;
    bool indexed;
    bool unique;
};

void ExpectFields(Table& t, const std::vector<FieldShape>& shapes) {
    ASSERT_EQ(t.get_FieldCount(), shapes.size()) << Utf8(t.get_Name());
    for (u16 i = 1; i <= shapes.size(); ++i) {
        const FieldShape& s = shapes[i - 1u];
        Field_Imp* f = FieldImp(t.get_Field(i));
        ASSERT_TRUE(f);
        EXPECT_EQ(Utf8(f->get_Name()), s.name);
        EXPECT_EQ(f->get_Type(), s.type) << s.name;
        EXPECT_EQ(f->get_Nullable(), s.nullable) << s.name;
        EXPECT_EQ(f->get_Indexed(), s.indexed) << s.name;
        EXPECT_EQ(f->get_Unique(), s.unique) << s.name;
    }
}

TEST(SchemaRoundTrip, EveryObjectAndRecordComesBackWithoutCode) {
    CrashKernel kernel;
    systables::SchemaObjectMakers makers;
    const u32 records = RecordCountFromEnv("ZELORA_SCHEMA_RECORDS", 50000, 10000);
    ScratchFolder folder("zschemaroundtrip");
    const std::string path = folder.path() + "/three.zdb";
    u64 counter = 0;
    {
        smart_ptr<SysTablesDatabase> db(new SysTablesDatabase());
        db->CreateOnDisk(path);
        MakeSchema(*db, records);
        db->Flush();
        counter = static_cast<u64>(db->schema->GetLLongProperty(1u, schema_prop::kDbSchemaChangesCounter, nullptr));
        db->Close();
    }
    smart_ptr<SysTablesDatabase> db(new SysTablesDatabase());
    db->OpenOnDisk(path);
    EXPECT_EQ(static_cast<u64>(db->schema->GetLLongProperty(1u, schema_prop::kDbSchemaChangesCounter, nullptr)), counter);
    Table* parent = db->TableNamed("parent");
    Table* child = db->TableNamed("child");
    Table* rich = db->TableNamed("rich");
    ASSERT_TRUE(parent && child && rich);
    EXPECT_EQ(db->tables.size(), 3u);

    // Fields: type and flags (a primary key and a unique field are unique and indexed).
    ExpectFields(*parent, {{"code", kTypeLong, false, true, true}});
    ExpectFields(*child, {{"n", kTypeLong, false, false, false}, {"ptr", kTypeObjectPtr, false, true, false}});
    ExpectFields(*rich, {{"id", kTypeLong, false, true, true},
                         {"u", kTypeVarChar, true, true, true},
                         {"d", kTypeLong, false, false, false},
                         {"b", kTypeBLOB, true, false, false},
                         {"x", kTypeText, true, false, false}});
    EXPECT_EQ(rich->get_Field(String("u"))->get_MaxLength(), 30u);
    smart_ptr<I_Value> def = FieldImp(rich->get_Field(String("d")))->get_DefaultValue();
    ASSERT_TRUE(def);
    EXPECT_EQ(def->get_Long(), 7);

    // Constraints, compound index, key-value.
    ASSERT_TRUE(parent->get_Constraint(String("pk_parent")));
    EXPECT_EQ(parent->get_Constraint(String("pk_parent"))->get_Kind(), u32{kConstraintPrimaryKey});
    ASSERT_TRUE(rich->get_Constraint(String("pk_rich")));
    EXPECT_EQ(rich->get_PrimaryKey().get(), rich->get_Constraint(String("pk_rich")).get());
    ASSERT_EQ(rich->get_IndexCount(), 1u);
    EXPECT_EQ(Utf8(rich->get_Index(1)->get_Name()), "ix_d_id");
    EXPECT_EQ(rich->get_Index(1)->get_RecordCount(), records);
    ASSERT_EQ(rich->get_KeyValueCount(), 1u);
    EXPECT_EQ(Utf8(rich->get_KeyValueAt(1)->get_Name()), "kv");
    EXPECT_EQ(rich->get_NextKeyValueID(), 2u);

    // The pointer's link: its name, target and rule.
    auto* pointer = dynamic_cast<ZObjectPtr*>(child->get_Field(String("ptr")).get());
    ASSERT_TRUE(pointer);
    EXPECT_EQ(pointer->get_Target().get(), static_cast<I_Table*>(parent));
    EXPECT_EQ(pointer->get_OnDelete(), kOnDelete_Cascade);
    EXPECT_EQ(Utf8(pointer->get_LinkName()), "child_parent");
    ASSERT_TRUE(db->get_Link(String("child_parent")));

    // Records.
    ASSERT_EQ(parent->get_RecordCount(), kParents);
    ASSERT_EQ(child->get_RecordCount(), records);
    ASSERT_EQ(rich->get_RecordCount(), records);
    auto* blob = dynamic_cast<ZBlob*>(rich->get_Field(String("b")).get());
    ASSERT_TRUE(blob);
    for (REC_ID r = 1; r <= records; r += records / 97 + 1) {
        ASSERT_TRUE(child->put_RecID(r));
        EXPECT_EQ(child->get_Field(String("n"))->get_Value()->get_Long(), static_cast<i32>(r));
        EXPECT_EQ(pointer->get_Value()->get_ULong(), 1 + r % kParents);
        ASSERT_TRUE(rich->put_RecID(r));
        EXPECT_EQ(rich->get_Field(String("id"))->get_Value()->get_Long(), static_cast<i32>(r));
        smart_ptr<I_Value> u = rich->get_Field(String("u"))->get_Value();
        EXPECT_EQ(u->get_IsNull() ? std::string("<null>") : Utf8(u->get_String()),
                  r % 4 != 0 ? "u" + std::to_string(r) : "<null>");
        EXPECT_EQ(Utf8(rich->get_Field(String("x"))->get_Value()->get_String()), TextOf(r));
        std::string data(blob->get_DataSize(), '\0');
        if (!data.empty()) blob->ReadData(data.data(), static_cast<u32>(data.size()));
        EXPECT_EQ(data, r % 5 != 0 ? BlobOf(r) : "") << r;
    }

    // The keys hold: a duplicate primary key is refused.
    rich->SetBlank(kForAdd);
    Put(*rich, "id", 3);
    EXPECT_EQ(ErrorCodeOf([&] { rich->AddRecord(); }) != 0, true);
    EXPECT_EQ(rich->get_RecordCount(), records);

    // Deleting a target record deletes the records pointing to it.
    const u32 pointing = pointer->CountLinkedFrom1ToMany(5);
    EXPECT_GT(pointing, 0u);
    parent->DeleteRecord(5);
    EXPECT_EQ(child->get_RecordCount(), records - pointing);
    EXPECT_EQ(pointer->CountLinkedFrom1ToMany(5), 0u);
    db->Close();
}

}  // namespace schemaroundtrip
}  // namespace brik::test
