#include <gtest/gtest.h>

#include <set>
#include <string>

#include "MemorySchema.h"
#include "Properties/Properties.h"
#include "SchemaTestDatabase.h"
#include "SchemaTestNodes.h"
#include "Structure/Properties/StoredProperty.h"

namespace brik {
namespace {

using test::MemorySchema;
using test::SchemaTestDatabase;

TEST(SchemaItemList, RowsAndTheirKinds) {
    const SchemaItemDescription* rows = GetSchemaItemDescriptions();
    std::set<i32> ids;
    for (u32 i = 0; i < kSchemaItemCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(rows[i].id, 0);
        ids.insert(rows[i].id);
        if (i <= 21) {
            EXPECT_EQ(rows[i].parentNumber, 0u);
            EXPECT_EQ(rows[i].type, kTypeEmpty);
            EXPECT_EQ(rows[i].id, -static_cast<i32>(i) - 1);
        } else {
            // A property belongs to a kind row (1-based) other than "Role".
            EXPECT_GE(rows[i].parentNumber, 1u);
            EXPECT_LE(rows[i].parentNumber, 22u);
            EXPECT_NE(rows[i].parentNumber, 14u);
        }
    }
    EXPECT_EQ(ids.size(), kSchemaItemCount);
    struct Row {
        u32 number;
        i32 id;
        const char* name;
        VALUE_TYPE type;
        u32 parent;
    };
    const Row pinned[] = {
        {0, -1, "Database", kTypeEmpty, 0},
        {56, -139, "DbSchemaChangesCounter", kTypeLLong, 1},
        {152, -1301, "ID", kTypeULong, 17},
        {156, -1601, "ID", kTypeULong, 16},
        {159, -1501, "ID", kTypeULong, 15},
        {176, -2002, "SequenceName", kTypeVarChar, 20},
        {200, -2212, "UDF_AggrFuncDesc", kTypeVarChar, 22},
    };
    for (const Row& row : pinned) {
        SCOPED_TRACE(row.number);
        EXPECT_EQ(rows[row.number].id, row.id);
        EXPECT_EQ(std::string(rows[row.number].name), row.name);
        EXPECT_EQ(rows[row.number].type, row.type);
        EXPECT_EQ(rows[row.number].parentNumber, row.parent);
    }
}

// A stored object whose own load can be made to fail.
class Item : public I_SchemaStorable_Impl {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(Item)
        BRIK_INTERFACE(I_SchemaStorable, iid::I_SchemaStorable)
    BRIK_INTERFACE_TABLE_END()

  public:
    Item(I_SchemaStorable* parent, i32 kind) : I_SchemaStorable_Impl(parent, kind) {}
    bool get_IsPersistent() const override { return persistent; }
    void SaveSchemaItem() override {
        get_Schema()->PutStringProperty(this, 58, name, true);
    }
    void LoadSchemaItem() override {
        name = get_Schema()->GetStringProperty(this, 58, nullptr);
        loadingSeen = get_IsLoading();
        if (name == "bad") throw xTableError(0x70506, name.c_str());
    }
    // Tables are its children here; the ones made are kept.
    smart_ptr<I_SchemaStorable> CreateChild(i32 kind, u32) override {
        if (kind != schema_kind::kTable) return nullptr;
        smart_ptr<Item> child(new Item(nullptr, kind));
        children.push_back(child);
        return smart_ptr<I_SchemaStorable>(child.get());
    }

    String name;
    bool persistent = true;
    bool loadingSeen = false;
    std::vector<smart_ptr<Item>> children;
};

struct StoredTree {
    StoredTree() : schema(new MemorySchema()) {
        schema->Create();
        root = smart_ptr<Item>(new Item(nullptr, schema_kind::kDatabase));
        root->put_Schema(smart_ptr<I_Schema>(schema.get()));
        root->Store(false, false);
    }
    smart_ptr<Item> AddChild(const char* name) {
        smart_ptr<Item> child(new Item(root.get(), schema_kind::kTable));
        child->name = String(name);
        child->Store(false, false);
        return child;
    }
    smart_ptr<MemorySchema> schema;
    smart_ptr<Item> root;
};

TEST(SchemaStorable, StorageStateFollowsTheSchemaAndTheLoad) {
    StoredTree tree;
    smart_ptr<Item> child = tree.AddChild("t");
    SchemaStorageState state = child->get_StorageState();
    EXPECT_TRUE(state.CanWrite);
    EXPECT_TRUE(state.IsPersistent);
    EXPECT_EQ(state.schema.get(), tree.schema.get());

    // Loading is a state of the whole tree: set through a child, answered by the root.
    child->put_IsLoading(true);
    EXPECT_TRUE(tree.root->get_IsLoading());
    EXPECT_FALSE(child->get_StorageState().CanWrite);
    child->put_IsLoading(false);
    EXPECT_TRUE(child->get_StorageState().CanWrite);

    tree.schema->Close();
    EXPECT_FALSE(child->get_StorageState().CanWrite);
    tree.schema->Open();
    child->persistent = false;
    EXPECT_FALSE(child->get_StorageState().IsPersistent);

    smart_ptr<Item> loose(new Item(nullptr, schema_kind::kTable));
    state = loose->get_StorageState();
    EXPECT_FALSE(state.schema);
    EXPECT_FALSE(state.CanWrite);
    EXPECT_FALSE(state.IsPersistent);
    EXPECT_TRUE(loose->get_InheritedState());
}

TEST(SchemaStorable, StoreWritesOnlyWhereItMay) {
    StoredTree tree;
    smart_ptr<Item> child = tree.AddChild("t");
    const u32 id = child->get_ItemID();
    EXPECT_NE(id, 0u);
    EXPECT_EQ(tree.schema->GetStringProperty(id, 58, nullptr), String("t"));
    // Storing again keeps the row; as new appends the property rows.
    child->Store(false, true);
    EXPECT_EQ(child->get_ItemID(), id);
    EXPECT_EQ(tree.schema->CountPropertyRows(id, 58), 1u);
    EXPECT_EQ(tree.schema->get_FlushCount(), 1u);
    child->Store(true, false);
    EXPECT_EQ(tree.schema->CountPropertyRows(id, 58), 2u);
    EXPECT_FALSE(tree.schema->get_IsStoringNew());

    smart_ptr<Item> disabled(new Item(tree.root.get(), schema_kind::kTable));
    disabled->put_IsStoreDisabled(true);
    disabled->Store(false, false);
    EXPECT_EQ(disabled->get_ItemID(), 0u);
    tree.schema->put_IsReadOnly(true);
    smart_ptr<Item> readOnly(new Item(tree.root.get(), schema_kind::kTable));
    readOnly->Store(false, false);
    EXPECT_EQ(readOnly->get_ItemID(), 0u);
}

TEST(SchemaStorable, LoadRestoresTheFlagWhenItFails) {
    StoredTree tree;
    smart_ptr<Item> bad = tree.AddChild("bad");
    smart_ptr<Item> again(new Item(nullptr, schema_kind::kTable));
    again->put_Schema(smart_ptr<I_Schema>(tree.schema.get()));
    again->put_ItemID(bad->get_ItemID());
    EXPECT_THROW(again->Load(), xTableError);
    EXPECT_TRUE(again->loadingSeen);
    EXPECT_FALSE(again->get_IsLoading());
}

TEST(SchemaStorable, FailingChildIsSkippedWithAWarning) {
    StoredTree tree;
    tree.AddChild("a");
    tree.AddChild("bad");
    tree.AddChild("c");
    smart_ptr<Item> reloaded(new Item(nullptr, schema_kind::kDatabase));
    reloaded->put_Schema(smart_ptr<I_Schema>(tree.schema.get()));
    reloaded->put_ItemID(tree.root->get_ItemID());
    test::WarningCapture warnings;
    EXPECT_EQ(reloaded->LoadChildrenOfKind(schema_kind::kTable), 3u);
    ASSERT_EQ(reloaded->children.size(), 3u);
    EXPECT_EQ(reloaded->children[0]->name, String("a"));
    EXPECT_EQ(reloaded->children[2]->name, String("c"));
    EXPECT_EQ(reloaded->children[2]->get_ParentStorable(), reloaded.get());
    const auto entries = warnings.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].rfind("Exception caught during read of system tables.\n : ", 0), 0u) << entries[0];
    EXPECT_EQ(reloaded->LoadChildrenOfKind(schema_kind::kField), 0u);
}

TEST(SchemaStorable, UserPropertiesStoreAndLoadWithTheirObject) {
    StoredTree tree;
    smart_ptr<Item> child = tree.AddChild("t");
    smart_ptr<StoredProperty> note(new StoredProperty(String("note")));
    note->put_String(String("short"));
    smart_ptr<StoredProperty> big(new StoredProperty(String("big")));
    big->put_String(String(600, u'x', 600));
    child->get_Properties()->Add(smart_ptr<I_Property>(note.get()));
    child->get_Properties()->Add(smart_ptr<I_Property>(big.get()));
    child->Store(false, false);

    smart_ptr<Item> reloaded(new Item(nullptr, schema_kind::kTable));
    reloaded->put_Schema(smart_ptr<I_Schema>(tree.schema.get()));
    reloaded->put_ItemID(child->get_ItemID());
    reloaded->Load();
    smart_ptr<I_PropertyContainer> properties = reloaded->get_Properties();
    ASSERT_EQ(properties->get_Count(), 2u);
    EXPECT_EQ(properties->get_Property(String("note"))->get_String(), String("short"));
    EXPECT_EQ(properties->get_Property(String("big"))->get_String().length(), 600);
    // A second load replaces them rather than adding.
    reloaded->Load();
    EXPECT_EQ(reloaded->get_Properties()->get_Count(), 2u);
}

}  // namespace
}  // namespace brik
