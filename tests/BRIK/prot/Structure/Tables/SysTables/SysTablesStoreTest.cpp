// The schema store over the two system tables: the description rows of a new and of an older
// database, property rows written, counted and removed.
#include <gtest/gtest.h>

#include "CrashSeeds.h"
#include "ScratchFolder.h"
#include "SysTablesDatabase.h"

namespace brik::test {
namespace systablesstore {

// A plain stored object of some kind under a parent.
class PlainItem : public I_SchemaStorable_Impl {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(PlainItem)
    BRIK_INTERFACE(I_SchemaStorable, iid::I_SchemaStorable)
    BRIK_INTERFACE_TABLE_END()

  public:
    PlainItem(I_SchemaStorable* parent, i32 kind) : I_SchemaStorable_Impl(parent, kind) {}
    bool get_IsPersistent() const override { return true; }
};

struct DescriptionRecord {
    i32 kind;
    std::string name;
    u32 type;
    u32 parent;
};

DescriptionRecord ReadDescription(SysTablesDatabase& db, REC_ID r) {
    SysItemDescription* d = db.schema->get_SysItemDescription();
    Table& t = db.Descriptions();
    EXPECT_TRUE(t.put_RecID(r));
    return {d->Kind()->get_Value()->get_Long(), Utf8(d->ColumnName()->get_Value()->get_String()),
            d->ColumnType()->get_Value()->get_ULong(), d->ParentPtr()->get_Value()->get_ULong()};
}

// The rows of one property of one item.
u32 RowCount(SysTablesDatabase& db, u32 item, i32 property) {
    smart_ptr<ArraySet> rows = db.schema->get_SysItem()->FindItemRows(item, property);
    return rows ? rows->get_Count() : 0;
}

u64 Counter(SysTablesDatabase& db) {
    return static_cast<u64>(db.schema->GetLLongProperty(1u, schema_prop::kDbSchemaChangesCounter, nullptr));
}

class SysTablesStore : public ::testing::Test {
  protected:
    void SetUp() override {
        db = smart_ptr<SysTablesDatabase>(new SysTablesDatabase());
        db->Create();
        table = smart_ptr<PlainItem>(new PlainItem(db.get(), schema_kind::kTable));
        table->Store(false, false);
    }
    void TearDown() override {
        table = nullptr;
        db->Close();
        db = nullptr;
    }

    CrashKernel kernel;
    smart_ptr<SysTablesDatabase> db;
    smart_ptr<PlainItem> table;
};

TEST_F(SysTablesStore, ANewDatabaseHoldsTheWholeListInOrder) {
    ASSERT_EQ(db->Descriptions().get_RecordCount(), kSchemaItemCount);
    const SchemaItemDescription* rows = GetSchemaItemDescriptions();
    for (u32 n = 0; n < kSchemaItemCount; ++n) {
        const DescriptionRecord record = ReadDescription(*db, n + 1);
        EXPECT_EQ(record.kind, rows[n].id) << n;
        EXPECT_EQ(record.name, rows[n].name) << n;
        EXPECT_EQ(record.type, static_cast<u32>(rows[n].type)) << n;
        // The parent number is the RecID of the kind's record.
        EXPECT_EQ(record.parent, rows[n].parentNumber) << n;
        if (rows[n].parentNumber != 0) {
            EXPECT_EQ(ReadDescription(*db, rows[n].parentNumber).parent, 0u);
        }
    }
    EXPECT_EQ(db->get_ItemID(), 1u);
}

TEST_F(SysTablesStore, APropertyWrittenTwiceIsOneRowUnlessStoringNew) {
    const u32 item = table->get_ItemID();
    db->schema->PutStringProperty(table.get(), 58, String("a"), true);
    db->schema->PutStringProperty(table.get(), 58, String("b"), true);
    EXPECT_EQ(RowCount(*db, item, 58), 1u);
    EXPECT_EQ(db->schema->GetStringProperty(item, 58, nullptr), String("b"));
    db->schema->put_IsStoringNew(true);
    db->schema->PutStringProperty(table.get(), 58, String("c"), true);
    db->schema->put_IsStoringNew(false);
    EXPECT_EQ(RowCount(*db, item, 58), 2u);
    // The first row answers.
    EXPECT_EQ(db->schema->GetStringProperty(item, 58, nullptr), String("b"));
}

TEST_F(SysTablesStore, ANullTextStoresANullValueAndClearsTheText) {
    SysItem* items = db->schema->get_SysItem();
    db->schema->PutTextProperty(table.get(), 62, String("long text"), true);
    smart_ptr<ArraySet> rows = items->FindItemRows(table->get_ItemID(), 62);
    ASSERT_TRUE(rows);
    const REC_ID r = rows->front();
    EXPECT_EQ(items->ReadRow(r, true), String("long text"));
    db->schema->PutStringProperty(table.get(), 62, static_cast<const char16_t*>(nullptr), true);
    ASSERT_TRUE(db->Items().put_RecID(r));
    EXPECT_TRUE(items->Value()->get_Value()->get_IsNull());
    EXPECT_TRUE(items->TextValue()->get_Value()->get_IsNull());
    EXPECT_EQ(RowCount(*db, table->get_ItemID(), 62), 1u);
    bool found = false;
    EXPECT_TRUE(db->schema->GetStringProperty(table.get(), 62, &found).isEmpty());
    EXPECT_TRUE(found);
}

TEST_F(SysTablesStore, CountedChangesRaiseTheCounterByOne) {
    const u64 counter = Counter(*db);
    ASSERT_GT(counter, 0u);
    db->schema->PutStringProperty(table.get(), 58, String("a"), true);
    EXPECT_EQ(Counter(*db), counter + 1);
    db->schema->PutIntProperty(table.get(), 59, 7, true);
    EXPECT_EQ(Counter(*db), counter + 2);
    db->schema->PutStringProperty(table.get(), 58, String("b"), false);
    EXPECT_EQ(Counter(*db), counter + 2);
    db->schema->put_IsStoringNew(true);
    db->schema->PutIntProperty(table.get(), 64, 1, true);
    db->schema->put_IsStoringNew(false);
    EXPECT_EQ(Counter(*db), counter + 2);
    db->schema->RemoveProperty(table.get(), 64);
    EXPECT_EQ(Counter(*db), counter + 3);
    // One counter row only.
    EXPECT_EQ(RowCount(*db, 1, schema_prop::kDbSchemaChangesCounter), 1u);
}

TEST_F(SysTablesStore, ItemZeroReadsEmpty) {
    bool found = true;
    EXPECT_TRUE(db->schema->GetStringProperty(0u, 58, &found).isEmpty());
    EXPECT_TRUE(found);
    smart_ptr<PlainItem> rowless(new PlainItem(db.get(), schema_kind::kTable));
    EXPECT_TRUE(db->schema->GetStringProperty(rowless.get(), 58, &found).isEmpty());
    EXPECT_TRUE(found);
    EXPECT_EQ(db->schema->GetIntProperty(rowless.get(), 58, nullptr), 0u);
    // Writing under item 0 writes nothing.
    const u32 before = db->Items().get_RecordCount();
    db->schema->PutStringProperty(rowless.get(), 58, String("x"), false);
    EXPECT_EQ(db->Items().get_RecordCount(), before);
}

TEST_F(SysTablesStore, ChildItemsAreFoundByKindUnderTheirParent) {
    smart_ptr<PlainItem> f1(new PlainItem(table.get(), schema_kind::kField));
    smart_ptr<PlainItem> f2(new PlainItem(table.get(), schema_kind::kField));
    smart_ptr<PlainItem> c(new PlainItem(table.get(), schema_kind::kConstraint));
    f1->Store(false, false);
    f2->Store(false, false);
    c->Store(false, false);
    smart_ptr<ArraySet> fields = db->schema->FindChildItems(table->get_ItemID(), schema_kind::kField);
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->get_Count(), 2u);
    EXPECT_TRUE(fields->Include(f1->get_ItemID()));
    EXPECT_TRUE(fields->Include(f2->get_ItemID()));
    smart_ptr<ArraySet> none = db->schema->FindChildItems(f1->get_ItemID(), schema_kind::kField);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->get_Count(), 0u);
    db->schema->Close();
    EXPECT_FALSE(db->schema->FindChildItems(table->get_ItemID(), schema_kind::kField));
}

TEST_F(SysTablesStore, AReadOnlyDatabaseWritesNothing) {
    db->schema->PutStringProperty(table.get(), 58, String("kept"), true);
    const u64 counter = Counter(*db);
    const u32 rows = db->Items().get_RecordCount();
    db->readOnly = true;
    EXPECT_TRUE(db->schema->get_IsReadOnly());
    db->schema->PutStringProperty(table.get(), 58, String("lost"), true);
    db->schema->RemoveProperty(table.get(), 58);
    smart_ptr<PlainItem> extra(new PlainItem(db.get(), schema_kind::kTable));
    extra->Store(false, false);
    EXPECT_EQ(extra->get_ItemID(), 0u);
    db->readOnly = false;
    EXPECT_EQ(db->Items().get_RecordCount(), rows);
    EXPECT_EQ(Counter(*db), counter);
    EXPECT_EQ(db->schema->GetStringProperty(table.get(), 58, nullptr), String("kept"));
}


TEST_F(SysTablesStore, RemovingAnObjectRemovesItsPropertiesAndChildren) {
    smart_ptr<PlainItem> field(new PlainItem(table.get(), schema_kind::kField));
    field->Store(false, false);
    smart_ptr<PlainItem> property(new PlainItem(field.get(), schema_kind::kProperty));
    property->Store(false, false);
    db->schema->PutStringProperty(field.get(), 68, String("f"), true);
    db->schema->PutStringProperty(property.get(), 168, String("p"), true);
    db->schema->PutStringProperty(table.get(), 58, String("t"), true);
    db->schema->PutTextProperty(table.get(), 62, String("text"), true);
    smart_ptr<PlainItem> other(new PlainItem(db.get(), schema_kind::kTable));
    other->Store(false, false);
    db->schema->PutStringProperty(other.get(), 58, String("kept"), true);
    const u32 before = db->Items().get_RecordCount();
    const u32 tableId = table->get_ItemID();
    const u32 fieldId = field->get_ItemID();
    // The table's row, its 2 properties, the field's row and property, the property's row and value.
    db->schema->RemoveItem(table.get());
    EXPECT_EQ(table->get_ItemID(), 0u);
    // One row less for each of the seven; the counter row stays one row.
    EXPECT_EQ(db->Items().get_RecordCount(), before - 7);
    EXPECT_EQ(RowCount(*db, tableId, 58), 0u);
    EXPECT_EQ(RowCount(*db, fieldId, 68), 0u);
    EXPECT_FALSE(db->Items().get_RecordExists(fieldId));
    EXPECT_FALSE(db->Items().get_RecordExists(property->get_ItemID()));
    EXPECT_EQ(db->schema->GetStringProperty(other.get(), 58, nullptr), String("kept"));
    smart_ptr<ArraySet> tables = db->schema->FindChildItems(1, schema_kind::kTable);
    ASSERT_TRUE(tables);
    EXPECT_EQ(tables->get_Count(), 1u);
}

// Opening a database whose description table lacks rows (written by an older version).
class SysTablesUpgrade : public ::testing::Test {
  protected:
    void SetUp() override {
        path = folder.path() + "/old.zdb";
        smart_ptr<SysTablesDatabase> db(new SysTablesDatabase());
        db->CreateOnDisk(path);
        Table& d = db->Descriptions();
        // Property rows first: the kind row is refused while its properties point to it.
        for (u32 n : {30u, 150u}) d.DeleteRecord(n + 1);
        for (u32 n = 200; n >= 189; --n) d.DeleteRecord(n + 1);
        d.DeleteRecord(21 + 1);
        ASSERT_EQ(d.get_RecordCount(), kSchemaItemCount - 15);
        counter = Counter(*db);
        db->Flush();
        db->Close();
    }

    CrashKernel kernel;
    ScratchFolder folder{"zsysupgrade"};
    std::string path;
    u64 counter = 0;
};

TEST_F(SysTablesUpgrade, TheMissingRowsAreAddedAndLinkedToTheirKinds) {
    smart_ptr<SysTablesDatabase> db(new SysTablesDatabase());
    db->OpenOnDisk(path);
    Table& d = db->Descriptions();
    ASSERT_EQ(d.get_RecordCount(), kSchemaItemCount);
    SysItemDescription* descriptions = db->schema->get_SysItemDescription();
    const SchemaItemDescription* rows = GetSchemaItemDescriptions();
    const REC_ID aggregates = descriptions->GetDescriptionRecID(rows[21].id);
    ASSERT_NE(aggregates, 0u);
    EXPECT_EQ(ReadDescription(*db, aggregates).parent, 0u);
    for (u32 n = 189; n <= 200; ++n) {
        const REC_ID r = descriptions->GetDescriptionRecID(rows[n].id);
        ASSERT_NE(r, 0u) << n;
        const DescriptionRecord record = ReadDescription(*db, r);
        EXPECT_EQ(record.name, rows[n].name);
        EXPECT_EQ(record.parent, aggregates) << n;
    }
    for (u32 n : {30u, 150u}) {
        const REC_ID r = descriptions->GetDescriptionRecID(rows[n].id);
        ASSERT_NE(r, 0u);
        EXPECT_EQ(ReadDescription(*db, r).parent, rows[n].parentNumber);
    }
    // The rows written before stay where they were; the counter is the flushed one.
    EXPECT_EQ(descriptions->GetDescriptionRecID(rows[58].id), 59u);
    EXPECT_EQ(Counter(*db), counter);
    db->Close();
}

TEST_F(SysTablesUpgrade, AReadOnlyOpenAddsNothing) {
    smart_ptr<SysTablesDatabase> db(new SysTablesDatabase());
    db->readOnly = true;
    db->OpenOnDisk(path);
    EXPECT_EQ(db->Descriptions().get_RecordCount(), kSchemaItemCount - 15);
    EXPECT_EQ(db->schema->get_SysItemDescription()->GetDescriptionRecID(GetSchemaItemDescriptions()[30].id), 0u);
    db->Close();
}

TEST_F(SysTablesStore, AValueLongerThanTheValueColumnIsKeptWhole) {
    const std::string longText(600, 'x');
    db->schema->PutStringProperty(table.get(), 150, String(longText.c_str()), true);
    EXPECT_EQ(Utf8(db->schema->GetStringProperty(table.get(), 150, nullptr)), longText);
    // Written short again, it is in "Value" and the long text is gone.
    db->schema->PutStringProperty(table.get(), 150, String("short"), true);
    EXPECT_EQ(Utf8(db->schema->GetStringProperty(table.get(), 150, nullptr)), "short");
    EXPECT_TRUE(db->schema->GetTextProperty(table.get(), 150, nullptr).isEmpty());
    EXPECT_EQ(RowCount(*db, table->get_ItemID(), 150), 1u);
    // A short text written as text is no string value.
    db->schema->PutTextProperty(table.get(), 150, String("as text"), true);
    EXPECT_TRUE(db->schema->GetStringProperty(table.get(), 150, nullptr).isEmpty());
}

}  // namespace systablesstore
}  // namespace brik::test
