// The database's schema in its system tables: a new database's rows, tables restored at open,
// objects declared in code against loaded ones, and the end-to-end run over the database modes.
// ZELORA_DB_RECORDS sets the end-to-end record count (100,000 in optimised builds).
#include <gtest/gtest.h>

#include "FieldHelpers/FieldHelpers.h"
#include "JournaledTable.h"
#include "OnDiskKit.h"
#include "ScratchFolder.h"
#include "Structure/Fields/ZField_ObjectPtr.h"
#include "Structure/Tables/SchemaItems.h"
#include "TableTestKit.h"
#include "Values/Value_Numeric.h"

namespace brik::dbdisk {

using test::ErrorCodeOf;
using test::Utf8;

namespace {

Schema_OnSysTables* StoreOf(const smart_ptr<I_Database>& db) {
    return dynamic_cast<Schema_OnSysTables*>(Imp(db)->get_Schema().get());
}

Field_Imp* FieldOf(Table* table, u16 position) { return dynamic_cast<Field_Imp*>(table->get_Field(position).get()); }

}  // namespace

TEST(DatabaseSchema, NewDatabaseHoldsTheVocabularyAndItsOwnItem) {
    test::ScratchFolder folder("zdbschema");
    smart_ptr<I_Database> db = DatabaseAt(folder.path() + "/v.zdb");
    db->Create();
    Schema_OnSysTables* store = StoreOf(db);
    ASSERT_TRUE(store);
    Table& descriptions = *store->get_SysItemDescription()->get_Table();
    ASSERT_EQ(descriptions.get_RecordCount(), 201u);
    const SchemaItemDescription* rows = GetSchemaItemDescriptions();
    for (REC_ID r = 1; r <= 201; r += 20) {
        ASSERT_TRUE(descriptions.put_RecID(r));
        EXPECT_EQ(FieldOf(&descriptions, 1)->get_Value()->get_Long(), rows[r - 1].id) << "record " << r;
    }
    EXPECT_EQ(Imp(db)->get_ItemID(), 1u);
    bool found = false;
    EXPECT_EQ(store->GetStringProperty(1u, kPropDbID, &found), Imp(db)->get_UUID());
    EXPECT_TRUE(found);
    EXPECT_EQ(db->get_TableCount(), 0u);
    EXPECT_EQ(db->get_IndexCount(), 0u) << "the system tables' indexes are not counted";
    EXPECT_EQ(db->get_LinkCount(), 0u);
    db->Close();
}

TEST(DatabaseSchema, TablesComeBackAtOpenAndLeaveAtClose) {
    test::ScratchFolder folder("zdbschema");
    const std::string path = folder.path() + "/o.zdb";
    String uuid;
    {
        smart_ptr<I_Database> db = DatabaseAt(path);
        db->Create();
        uuid = Imp(db)->get_UUID();
        smart_ptr<I_Table> t = db->CreateTable(String("t"), kTblPermanent, kStorage_Default, 0);
        CreateNumericField(t, String("n"), 8, kFldIndexed | kFldUnique, String());
        CreateVarCharField(t, String("s"), 40, kFldIndexed, String());
        for (i32 i = 1; i <= 30; ++i) {
            AsTable(t)->SetBlank(kForAdd);
            FieldOf(AsTable(t), 1)->get_Value(kForAdd)->put_Long(i * 3);
            FieldOf(AsTable(t), 2)->get_Value(kForAdd)->put_String(String(("s" + std::to_string(i)).c_str()));
            AsTable(t)->AddRecord();
        }
        db->Close();
        EXPECT_EQ(db->get_TableCount(), 0u) << "a loaded table leaves memory with the close";
        EXPECT_FALSE(db->CheckRollback());
    }
    smart_ptr<I_Database> db = DatabaseAt(path);
    db->Open();
    EXPECT_EQ(Imp(db)->get_UUID(), uuid);
    EXPECT_FALSE(Imp(db)->get_RolledBack());
    ASSERT_EQ(db->get_TableCount(), 1u);
    Table* t = AsTable(db->get_Table(String("t")));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->get_RecordCount(), 30u);
    EXPECT_EQ(db->get_IndexCount(), 2u);
    for (REC_ID r = 1; r <= 30; ++r) {
        ASSERT_TRUE(t->put_RecID(r));
        EXPECT_EQ(FieldOf(t, 1)->get_Value()->get_Long(), static_cast<i32>(r * 3));
        EXPECT_EQ(Utf8(FieldOf(t, 2)->get_Value()->get_String()), "s" + std::to_string(r));
    }
    // A new table continues after the stored ones.
    smart_ptr<I_Table> u = db->CreateTable(String("u"), kTblPermanent, kStorage_Default, 0);
    EXPECT_GT(u->get_ID(), t->get_ID());
    db->Close();
}

// An item that fails to load is skipped, but its id stays taken: a new table must not land on
// the files of one still on disk.
TEST(DatabaseSchema, CountersPassTheIdsOfItemsThatFailedToLoad) {
    test::ScratchFolder folder("zdbschema");
    const std::string path = folder.path() + "/m6.zdb";
    u32 brokenID = 0;
    {
        smart_ptr<I_Database> db = DatabaseAt(path);
        db->Create();
        smart_ptr<I_Table> a = db->CreateTable(String("a"), kTblPermanent, kStorage_Default, 0);
        CreateNumericField(a, String("n"), 8, 0, String());
        smart_ptr<I_Table> b = db->CreateTable(String("b"), kTblPermanent, kStorage_Default, 0);
        CreateNumericField(b, String("n"), 8, 0, String());
        brokenID = b->get_ID();
        // The field's stored type becomes one no field has: the table's item cannot load.
        auto* field = QueryInterfaceAs<I_SchemaStorable>(b->get_Field(u16(1)).get(), iid::I_SchemaStorable);
        ASSERT_TRUE(field);
        StoreOf(db)->PutIntProperty(field, 69, 250, false);
        bool found = false;
        EXPECT_EQ(StoreOf(db)->GetIntProperty(field, 69, &found), 250u);
        EXPECT_NE(field->get_ItemID(), 0u);
        db->Flush();
        EXPECT_EQ(StoreOf(db)->GetIntProperty(field, 69, &found), 250u);
        db->Close();
    }
    smart_ptr<I_Database> db = DatabaseAt(path);
    db->Open();
    EXPECT_TRUE(db->get_Table(String("a")));
    EXPECT_FALSE(db->get_Table(String("b")));
    EXPECT_EQ(db->get_TableCount(), 1u);
    EXPECT_GT(Imp(db)->PeekNextTableID(false), brokenID);
    db->Close();
}

TEST(DatabaseSchema, DeclaredTablesStayAndMustBeStored) {
    test::ScratchFolder folder("zdbschema");
    const std::string path = folder.path() + "/d.zdb";
    {
        smart_ptr<I_Database> db = DatabaseAt(path);
        smart_ptr<I_Table> t = db->CreateTable(String("declared"), kTblPermanent, kStorage_Default, 0);
        CreateNumericField(t, String("n"), 8, 0, String());
        db->Create();
        AddLongs(AsTable(t), {42});
        db->Close();
        EXPECT_EQ(db->get_TableCount(), 1u) << "a declared table stays over the close";
        EXPECT_FALSE(db->get_Table(String("declared"))) << "names are back at the next open";
        db->Open();
        Table* again = AsTable(db->get_Table(String("declared")));
        ASSERT_EQ(again, t.get());
        EXPECT_EQ(LongAt(again, 1, 1), 42);
        db->Close();
    }
    // A table declared in code that the file lacks stops the open, which writes nothing.
    const auto before = FolderBytes(folder.path());
    smart_ptr<I_Database> db = DatabaseAt(path);
    smart_ptr<I_Table> t = db->CreateTable(String("declared"), kTblPermanent, kStorage_Default, 0);
    CreateNumericField(t, String("n"), 8, 0, String());
    smart_ptr<I_Table> extra = db->CreateTable(String("missing"), kTblPermanent, kStorage_Default, 0);
    CreateNumericField(extra, String("n"), 8, 0, String());
    EXPECT_EQ(ErrorCodeOf([&] { db->Open(); }), ERR_TABLE_NOT_FOUND);
    EXPECT_FALSE(db->get_IsOpen());
    const auto after = FolderBytes(folder.path());
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [name, content] : before) EXPECT_TRUE(after.count(name) && after.at(name) == content) << name;
}

TEST(DatabaseSchema, SequencesAreCheckedStoredAndRestored) {
    test::ScratchFolder folder("zdbschema");
    const std::string path = folder.path() + "/seq.zdb";
    u32 firstID = 0;
    {
        smart_ptr<I_Database> db = DatabaseAt(path);
        db->Create();
        Database_imp* imp = Imp(db);
        EXPECT_EQ(ErrorCodeOf([&] { imp->CreateSequence(String("bad"), 0, false, 1, 100, 0, false, 1); }), 0x52507u);
        EXPECT_EQ(imp->get_SequenceCount(), 0u) << "a refused sequence is not registered";
        smart_ptr<I_Sequence> unnamed = imp->CreateSequence(String(), 0, false, 1, 1000, 5, false, 10);
        firstID = unnamed->get_ID();
        EXPECT_EQ(Utf8(unnamed->get_Name()), "Sequence_" + std::to_string(firstID));
        smart_ptr<I_Sequence> s = imp->CreateSequence(String("s"), 0, false, 1, 1000, 5, false, 10);
        EXPECT_EQ(s->NextValue(), 10);
        EXPECT_EQ(s->NextValue(), 15);
        imp->DropSequence(unnamed.get());
        db->Close();
    }
    smart_ptr<I_Database> db = DatabaseAt(path);
    db->Open();
    Database_imp* imp = Imp(db);
    ASSERT_EQ(imp->get_SequenceCount(), 1u);
    smart_ptr<I_Sequence> s = imp->get_Sequence(String("s"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->get_IncrementValue(), 5);
    EXPECT_EQ(s->NextValue(), 20);
    smart_ptr<I_Sequence> next = imp->CreateSequence(String("t"), 0, false, 1, 10, 1, false, 1);
    EXPECT_GT(next->get_ID(), s->get_ID());
    EXPECT_GT(next->get_ID(), firstID) << "the dropped sequence's id is not handed out again";
    db->Close();
}

TEST(DatabaseSchema, VersionAboveTheCurrentFormatIsRefused) {
    test::ScratchFolder folder("zdbschema");
    const std::string path = folder.path() + "/ver.zdb";
    {
        smart_ptr<I_Database> db = DatabaseAt(path);
        db->Create();
        auto* storage = dynamic_cast<DbStorage*>(Imp(db)->get_Storage());
        storage->Header().put_FormatVersion(801);
        storage->Header().MarkDirty();
        db->Close();
    }
    smart_ptr<I_Database> db = DatabaseAt(path);
    EXPECT_EQ(ErrorCodeOf([&] { db->Open(); }), ERR_DB_VERSION);
    EXPECT_FALSE(db->get_IsOpen());
}

// ---------------------------------------------------------------- end to end

namespace {

struct PersonRow {
    i32 id;
    std::string name;
    std::string note;
};

PersonRow PersonFor(u32 i) {
    return {static_cast<i32>(i) * 7 - 1000, "p" + std::to_string(i % 997), std::string(i % 300, char('a' + i % 26))};
}

u32 OwnerFor(u32 i, u32 n) { return i % 5 == 0 ? 0 : (i * 31) % n + 1; }

void AddPerson(Table* t, const PersonRow& row) {
    t->SetBlank(kForAdd);
    FieldOf(t, 1)->get_Value(kForAdd)->put_Long(row.id);
    FieldOf(t, 2)->get_Value(kForAdd)->put_String(String(row.name.c_str()));
    FieldOf(t, 3)->get_Value(kForAdd)->put_String(String(row.note.c_str()));
    t->AddRecord();
}

}  // namespace

class DatabaseEndToEnd : public ::testing::TestWithParam<u16> {};

TEST_P(DatabaseEndToEnd, TwoLinkedTablesReadBackEqualAfterReopen) {
    const u16 mode = GetParam();
    const u32 n = test::RecordCountFromEnv("ZELORA_DB_RECORDS", 100000, 3000);
    test::ScratchFolder folder("zdbe2e");
    const std::string path = folder.path() + "/e.zdb";
    {
        smart_ptr<I_Database> db = DatabaseAt(path, mode);
        db->Create();
        smart_ptr<I_Table> person = db->CreateTable(String("person"), kTblPermanent, kStorage_Default, 0);
        CreateNumericField(person, String("id"), 8, kFldIndexed | kFldUnique, String());
        CreateVarCharField(person, String("name"), 60, kFldIndexed, String());
        CreateTextField(person, String("note"), 128, kFldNullable, String());
        smart_ptr<I_Table> item = db->CreateTable(String("item"), kTblPermanent, kStorage_Default, 0);
        CreateNumericField(item, String("id"), 8, kFldIndexed | kFldUnique, String());
        CreateVarCharField(item, String("name"), 60, kFldIndexed, String());
        CreateTextField(item, String("note"), 128, kFldNullable, String());
        CreateObjectPtr(item, String("owner"), person, kOnDelete_SetNull, kFldNullable, String("owns"));
        for (u32 i = 1; i <= n; ++i) AddPerson(AsTable(person), PersonFor(i));
        Table* it = AsTable(item);
        for (u32 i = 1; i <= n; ++i) {
            it->SetBlank(kForAdd);
            const PersonRow row = PersonFor(n + i);
            FieldOf(it, 1)->get_Value(kForAdd)->put_Long(row.id);
            FieldOf(it, 2)->get_Value(kForAdd)->put_String(String(row.name.c_str()));
            FieldOf(it, 3)->get_Value(kForAdd)->put_String(String(row.note.c_str()));
            const u32 owner = OwnerFor(i, n);
            auto* pointer = FieldOf(it, 4);
            if (owner == 0) pointer->put_IsNull(true, kForAdd);
            else pointer->put_Value(smart_ptr<I_Value>(new Value_objectptr(owner)));
            it->AddRecord();
        }
        EXPECT_EQ(db->get_LinkCount(), 1u);
        db->Close();
        EXPECT_FALSE(db->CheckRollback());
    }
    smart_ptr<I_Database> db = DatabaseAt(path);
    db->Open();
    EXPECT_EQ(db->get_Mode(), mode);
    Table* person = AsTable(db->get_Table(String("person")));
    Table* item = AsTable(db->get_Table(String("item")));
    ASSERT_TRUE(person && item);
    ASSERT_EQ(person->get_RecordCount(), n);
    ASSERT_EQ(item->get_RecordCount(), n);
    EXPECT_EQ(db->get_LinkCount(), 1u);
    EXPECT_EQ(db->get_IndexCount(), 5u);
    for (u32 i = 1; i <= n; ++i) {
        const PersonRow row = PersonFor(i);
        ASSERT_TRUE(person->put_RecID(i));
        ASSERT_EQ(FieldOf(person, 1)->get_Value()->get_Long(), row.id) << i;
        ASSERT_EQ(Utf8(FieldOf(person, 2)->get_Value()->get_String()), row.name) << i;
        ASSERT_EQ(Utf8(FieldOf(person, 3)->get_Value()->get_String()), row.note) << i;
        ASSERT_TRUE(item->put_RecID(i));
        const u32 owner = OwnerFor(i, n);
        auto* pointer = FieldOf(item, 4);
        if (owner == 0) ASSERT_TRUE(pointer->get_IsNull()) << i;
        else ASSERT_EQ(pointer->get_Value()->get_ULong(), owner) << i;
    }
    EXPECT_TRUE(person->get_TableStorage()->Diagnose(nullptr));
    EXPECT_TRUE(item->get_TableStorage()->Diagnose(nullptr));
    EXPECT_TRUE(Imp(db)->get_Storage()->Diagnose(nullptr, 4));
    db->Close();
    EXPECT_FALSE(db->CheckRollback());
}

INSTANTIATE_TEST_SUITE_P(Modes, DatabaseEndToEnd, ::testing::Values(u16(1), u16(2), u16(4), u16(8)),
                         [](const auto& info) { return "Mode" + std::to_string(info.param); });

}  // namespace brik::dbdisk
