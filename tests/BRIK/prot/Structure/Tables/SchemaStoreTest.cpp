#include <gtest/gtest.h>

#include <functional>

#include "MemorySchema.h"
#include "SchemaTestDatabase.h"

// The rules every schema store keeps, written against I_Schema: the real store over the system
// tables runs the same cases.
namespace brik {
namespace {

using test::SchemaTestDatabase;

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

struct StoreFactory {
    const char* name;
    std::function<smart_ptr<I_Schema>()> make;
};

class SchemaStore : public ::testing::TestWithParam<StoreFactory> {
  protected:
    void SetUp() override {
        schema = GetParam().make();
        schema->Create();
        db = smart_ptr<SchemaTestDatabase>(new SchemaTestDatabase(schema));
        db->Store(false, false);
        table = smart_ptr<PlainItem>(new PlainItem(db.get(), schema_kind::kTable));
        table->Store(false, false);
    }
    u64 Counter() { return static_cast<u64>(schema->GetLLongProperty(1u, schema_prop::kDbSchemaChangesCounter, nullptr)); }
    u32 Children(u32 parent, i32 kind) {
        smart_ptr<ArraySet> items = schema->FindChildItems(parent, kind);
        return items ? items->get_Count() : 0;
    }

    smart_ptr<I_Schema> schema;
    smart_ptr<SchemaTestDatabase> db;
    smart_ptr<PlainItem> table;
};

constexpr i32 kName = 58;  // "Name" of a table
constexpr i32 kKind = 64;  // "TableKind"

TEST_P(SchemaStore, ObjectsAreRowsUnderTheirParents) {
    EXPECT_EQ(db->get_ItemID(), 1u);
    EXPECT_NE(table->get_ItemID(), 0u);
    smart_ptr<ArraySet> tables = schema->FindChildItems(db->get_ItemID(), schema_kind::kTable);
    ASSERT_TRUE(tables);
    ASSERT_EQ(tables->get_Count(), 1u);
    EXPECT_EQ(tables->front(), table->get_ItemID());
    EXPECT_EQ(Children(db->get_ItemID(), schema_kind::kField), 0u);
    EXPECT_EQ(Children(table->get_ItemID(), schema_kind::kTable), 0u);
}

TEST_P(SchemaStore, PropertyValuesReadBackInEveryForm) {
    schema->PutStringProperty(table.get(), kName, String("t1"), true);
    schema->PutIntProperty(table.get(), kKind, -7, true);
    schema->PutLLongProperty(table.get(), 63, i64{-5000000000}, true);
    bool found = false;
    EXPECT_EQ(schema->GetStringProperty(table.get(), kName, &found), String("t1"));
    EXPECT_TRUE(found);
    EXPECT_EQ(schema->GetStringProperty(table->get_ItemID(), kName, nullptr), String("t1"));
    EXPECT_EQ(static_cast<i32>(schema->GetIntProperty(table.get(), kKind, nullptr)), -7);
    EXPECT_EQ(schema->GetLLongProperty(table.get(), 63, nullptr), i64{-5000000000});
    // Missing: empty and not found; an object without a row: empty, found untouched.
    found = true;
    EXPECT_TRUE(schema->GetStringProperty(table.get(), 59, &found).isEmpty());
    EXPECT_FALSE(found);
    smart_ptr<PlainItem> rowless(new PlainItem(db.get(), schema_kind::kTable));
    found = true;
    EXPECT_TRUE(schema->GetStringProperty(rowless.get(), kName, &found).isEmpty());
    EXPECT_TRUE(found);
    EXPECT_EQ(schema->GetLLongProperty(rowless.get(), kName, nullptr), 0);
}

TEST_P(SchemaStore, WritesUpdateOneRowUnlessStoringNew) {
    auto* memory = dynamic_cast<test::MemorySchema*>(schema.get());
    schema->PutStringProperty(table.get(), kName, String("a"), true);
    schema->PutStringProperty(table.get(), kName, String("b"), true);
    EXPECT_EQ(schema->GetStringProperty(table.get(), kName, nullptr), String("b"));
    if (memory) {
        EXPECT_EQ(memory->CountPropertyRows(table->get_ItemID(), kName), 1u);
    }
    schema->put_IsStoringNew(true);
    schema->PutStringProperty(table.get(), kName, String("c"), true);
    schema->put_IsStoringNew(false);
    if (memory) {
        EXPECT_EQ(memory->CountPropertyRows(table->get_ItemID(), kName), 2u);
    }

    // A null text stores null; a text value and a plain value share the property's row.
    schema->PutStringProperty(table.get(), 62, static_cast<const char16_t*>(nullptr), true);
    if (memory) {
        EXPECT_TRUE(memory->IsNullValue(table->get_ItemID(), 62));
    }
    schema->PutTextProperty(table.get(), 62, String("long"), true);
    EXPECT_EQ(schema->GetTextProperty(table.get(), 62, nullptr), String("long"));
    EXPECT_TRUE(schema->GetStringProperty(table.get(), 62, nullptr).isEmpty());
    schema->PutStringProperty(table.get(), 62, String("short"), true);
    EXPECT_TRUE(schema->GetTextProperty(table.get(), 62, nullptr).isEmpty());
    EXPECT_EQ(schema->GetStringProperty(table.get(), 62, nullptr), String("short"));
    schema->RemoveProperty(table.get(), 62);
    bool found = true;
    schema->GetStringProperty(table.get(), 62, &found);
    EXPECT_FALSE(found);
}

TEST_P(SchemaStore, CountedChangesRaiseTheDatabaseCounter) {
    const u64 counter = Counter();
    const u64 changes = schema->get_ChangeCount();
    EXPECT_GT(counter, 0u);
    schema->PutStringProperty(table.get(), kName, String("a"), true);
    EXPECT_EQ(Counter(), counter + 1);
    schema->PutStringProperty(table.get(), kName, String("b"), false);
    EXPECT_EQ(Counter(), counter + 1);
    schema->put_IsStoringNew(true);
    schema->PutIntProperty(table.get(), kKind, 1, true);
    schema->put_IsStoringNew(false);
    EXPECT_EQ(Counter(), counter + 1);
    schema->RemoveProperty(table.get(), kKind);
    EXPECT_EQ(Counter(), counter + 2);
    EXPECT_EQ(schema->get_ChangeCount(), changes + 2);
    schema->AddChange();
    EXPECT_EQ(schema->get_ChangeCount(), changes + 3);
    EXPECT_EQ(Counter(), counter + 2);
}

TEST_P(SchemaStore, RemovingAnObjectRemovesItsPropertiesAndChildren) {
    smart_ptr<PlainItem> field(new PlainItem(table.get(), schema_kind::kField));
    field->Store(false, false);
    schema->PutStringProperty(field.get(), 68, String("f"), true);
    schema->PutStringProperty(table.get(), kName, String("t"), true);
    const u32 tableId = table->get_ItemID();
    const u32 fieldId = field->get_ItemID();
    ASSERT_EQ(Children(tableId, schema_kind::kField), 1u);
    schema->RemoveItem(table.get());
    EXPECT_EQ(table->get_ItemID(), 0u);
    EXPECT_EQ(Children(db->get_ItemID(), schema_kind::kTable), 0u);
    EXPECT_EQ(Children(tableId, schema_kind::kField), 0u);
    bool found = true;
    schema->GetStringProperty(fieldId, 68, &found);
    EXPECT_FALSE(found);
    found = true;
    schema->GetStringProperty(tableId, kName, &found);
    EXPECT_FALSE(found);
}

TEST_P(SchemaStore, ClosedAndReadOnlyStoresKeepWhatTheyHave) {
    schema->PutStringProperty(table.get(), kName, String("kept"), true);
    const u64 counter = Counter();
    auto* memory = dynamic_cast<test::MemorySchema*>(schema.get());
    ASSERT_TRUE(memory);
    memory->put_IsReadOnly(true);
    EXPECT_TRUE(schema->get_IsReadOnly());
    schema->PutStringProperty(table.get(), kName, String("lost"), true);
    schema->RemoveProperty(table.get(), kName);
    smart_ptr<PlainItem> extra(new PlainItem(db.get(), schema_kind::kTable));
    extra->Store(false, false);
    EXPECT_EQ(extra->get_ItemID(), 0u);
    memory->put_IsReadOnly(false);
    EXPECT_EQ(schema->GetStringProperty(table.get(), kName, nullptr), String("kept"));
    EXPECT_EQ(Counter(), counter);

    schema->Close();
    EXPECT_FALSE(schema->get_IsOpen());
    EXPECT_TRUE(schema->GetStringProperty(table.get(), kName, nullptr).isEmpty());
    EXPECT_FALSE(schema->FindChildItems(db->get_ItemID(), schema_kind::kTable));
    schema->PutStringProperty(table.get(), kName, String("lost"), true);
    schema->Open();
    EXPECT_EQ(schema->GetStringProperty(table.get(), kName, nullptr), String("kept"));
    EXPECT_EQ(Counter(), counter);
}

INSTANTIATE_TEST_SUITE_P(Stores, SchemaStore,
                         ::testing::Values(StoreFactory{"Memory", [] {
                             return smart_ptr<I_Schema>(new test::MemorySchema());
                         }}),
                         [](const ::testing::TestParamInfo<StoreFactory>& info) { return info.param.name; });

}  // namespace
}  // namespace brik
