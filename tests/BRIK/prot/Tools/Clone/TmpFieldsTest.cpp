// Temporary key and pointer fields: names, types, flags and companions, the single key field per
// table, the pointer field losing its uniqueness, and quiet lookups.
#include <gtest/gtest.h>

#include "CloneDataKit.h"
#include "FieldHelpers/FieldHelpers.h"
#include "Tools/Clone/TmpFields.h"

namespace brik::clonetest {
namespace {

class TmpFieldsTest : public ::testing::Test {
  protected:
    void SetUp() override { db = NewDatabase(folder, "tmp.zdb"); }
    void TearDown() override {
        if (db) db->Close();
    }

    test::ScratchFolder folder{"ztmpfields"};
    smart_ptr<I_Database> db;
};

TEST_F(TmpFieldsTest, OneKeyFieldPerTableWithTheMarker) {
    Table* t = MakeTable(db, "t");
    MakeField(t, "v", kTypeLong);
    EXPECT_FALSE(FindTmpKeyField(smart_ptr<I_Table>(t)));

    smart_ptr<I_FieldEx> first = GetOrCreateTmpKeyField(smart_ptr<I_Table>(t));
    smart_ptr<I_FieldEx> second = GetOrCreateTmpKeyField(smart_ptr<I_Table>(t));
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(FindTmpKeyField(smart_ptr<I_Table>(t)).get(), first.get());
    EXPECT_EQ(FieldNames(t), (std::vector<std::string>{"v", "_TMP_KEY_FIELD_ZELORA2"}));

    auto* key = dynamic_cast<Field_Imp*>(first.get());
    EXPECT_EQ(key->get_Type(), 9u);
    EXPECT_TRUE(key->HasFlags(0x0100));
    EXPECT_FALSE(key->get_Nullable());
    EXPECT_FALSE(key->get_Unique());
    EXPECT_FALSE(key->get_IsMethod());
    EXPECT_TRUE(IsTmpKeyFieldMarker(key->get_UserPointer()));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(key->get_UserPointer()), 0xFFFFu);

    EXPECT_FALSE(GetOrCreateTmpKeyField(nullptr));
    EXPECT_FALSE(FindTmpKeyField(nullptr));
}

// A field with a chosen id in a table with a chosen id.
class NamedTable : public I_Table {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(NamedTable)
    BRIK_INTERFACE(I_Table, iid::I_Table)
    BRIK_INTERFACE_TABLE_END()
  public:
    explicit NamedTable(u32 id) : mID(id) {}
    smart_ptr<I_Field> CreateField(const String&, u32, u16, smart_ptr<I_PropertyContainer>) override { return nullptr; }
    smart_ptr<I_Field> get_Field(u16) const override { return nullptr; }
    u16 get_FieldCount() const override { return 0; }
    u32 get_ID() const override { return mID; }
    u32 mID;
};

class NamedField : public I_Field {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(NamedField)
    BRIK_INTERFACE(I_Field, iid::I_Field)
    BRIK_INTERFACE_TABLE_END()
  public:
    NamedField(I_Table* table, u16 id) : mTable(table), mID(id) {}
    u32 get_Type() const override { return 9; }
    smart_ptr<I_Value> get_Value() const override { return nullptr; }
    u16 get_ID() const override { return mID; }
    I_Table* get_Table() const override { return mTable; }
    I_Table* mTable;
    u16 mID;
};

TEST(TmpPtrFieldName, TableIdSignedThenFieldId) {
    struct Case {
        u32 table;
        u16 field;
        const char* name;
    } cases[] = {
        {12, 3, "_TMP_PTR_FIELD_ZELORA2_12_3"},
        {1, 65535, "_TMP_PTR_FIELD_ZELORA2_1_65535"},
        // Temporary tables count their ids down from the top: read as signed.
        {0xFFFFFFFBu, 7, "_TMP_PTR_FIELD_ZELORA2_-5_7"},
    };
    for (const Case& c : cases) {
        smart_ptr<NamedTable> table(new NamedTable(c.table));
        smart_ptr<NamedField> field(new NamedField(table.get(), c.field));
        EXPECT_EQ(Text(TmpPtrFieldName(field.get())), c.name);
    }
}

TEST_F(TmpFieldsTest, PointerFieldFlagsFollowThePointer) {
    struct Case {
        u16 pointerFlags;
        bool unique;
        bool nullable;
    } cases[] = {
        {0x0000, false, false},
        {0x0001, false, true},
        {0x0006, true, false},
        {0x0007, true, true},
    };
    Table* keys = MakeTable(db, "keys");
    smart_ptr<I_FieldEx> key = GetOrCreateTmpKeyField(smart_ptr<I_Table>(keys));
    Table* ptrs = MakeTable(db, "ptrs");
    u16 n = 0;
    for (const Case& c : cases) {
        const std::string name = "p" + std::to_string(++n);
        Field_Imp* pointer = MakeField(ptrs, name.c_str(), kTypeULong, c.pointerFlags);
        ASSERT_EQ(pointer->get_Unique(), c.unique);
        smart_ptr<I_FieldEx> tmp = CreateTmpPtrField(smart_ptr<I_FieldEx>(pointer), key);
        ASSERT_TRUE(tmp) << name;
        auto* made = dynamic_cast<Field_Imp*>(tmp.get());
        EXPECT_EQ(Text(made->get_Name()), Text(TmpPtrFieldName(pointer))) << name;
        EXPECT_EQ(made->get_Type(), 9u);
        EXPECT_TRUE(made->HasFlags(0x0100)) << name;
        EXPECT_EQ(made->get_Unique(), c.unique) << name;
        EXPECT_EQ(made->get_Nullable(), c.nullable) << name;
        EXPECT_EQ(made->get_UserPointer(), static_cast<void*>(key.get())) << name;
        // The pointer field is unique again only once the rewrite fills it.
        EXPECT_FALSE(pointer->get_Unique()) << name;
        EXPECT_EQ(pointer->get_UserPointer(), nullptr) << name;
    }
}

TEST_F(TmpFieldsTest, NothingMadeWithoutBothFields) {
    Table* t = MakeTable(db, "t");
    Field_Imp* pointer = MakeField(t, "p", kTypeULong, 0x0006);
    smart_ptr<I_FieldEx> key = GetOrCreateTmpKeyField(smart_ptr<I_Table>(t));
    const u16 fields = t->get_FieldCount();
    EXPECT_FALSE(CreateTmpPtrField(smart_ptr<I_FieldEx>(pointer), nullptr));
    EXPECT_FALSE(CreateTmpPtrField(nullptr, key));
    EXPECT_EQ(t->get_FieldCount(), fields);
    EXPECT_TRUE(pointer->get_Unique());
}

TEST_F(TmpFieldsTest, AFailedCreationLeavesThePointerUnique) {
    Table* t = MakeTable(db, "t");
    Field_Imp* pointer = MakeField(t, "p", kTypeULong, 0x0006);
    smart_ptr<I_FieldEx> key = GetOrCreateTmpKeyField(smart_ptr<I_Table>(t));
    // The name is taken: the table's refusal passes on before the pointer changes.
    MakeField(t, Text(TmpPtrFieldName(pointer)).c_str(), kTypeLong);
    const unsigned short mode = gWarningsMode.get();
    u32 code = 0;
    try {
        CreateTmpPtrField(smart_ptr<I_FieldEx>(pointer), key);
    } catch (xException& e) {
        code = e.get_ErrorCode();
    }
    EXPECT_EQ(code, 0x80501u);
    EXPECT_TRUE(pointer->get_Unique());
    EXPECT_EQ(gWarningsMode.get(), mode);
}

TEST_F(TmpFieldsTest, ObjectPointerGetsItsTargetsKeyField) {
    Table* target = MakeTable(db, "target");
    MakeField(target, "v", kTypeLong);
    Table* owner = MakeTable(db, "owner");
    smart_ptr<I_Field> ptr = CreateObjectPtr(smart_ptr<I_Table>(owner), String("p"), smart_ptr<I_Table>(target),
                                             kOnDelete_SetNull, 0x0001, String("owner_target"));
    smart_ptr<I_FieldEx> tmp = CreateTmpFieldsForObjectPtr(smart_ptr<I_FieldEx>(AsField(ptr)));
    ASSERT_TRUE(tmp);
    smart_ptr<I_FieldEx> key = FindTmpKeyField(smart_ptr<I_Table>(target));
    ASSERT_TRUE(key);
    EXPECT_EQ(tmp->get_UserPointer(), static_cast<void*>(key.get()));
    EXPECT_EQ(tmp->get_Table(), static_cast<I_Table*>(owner));
    EXPECT_EQ(Text(tmp->get_Name()), Text(TmpPtrFieldName(ptr.get())));
    // The caller makes the answer the pointer's companion.
    EXPECT_EQ(AsField(ptr)->get_UserPointer(), nullptr);
    // A second object pointer into the same table shares its key field.
    smart_ptr<I_Field> ptr2 = CreateObjectPtr(smart_ptr<I_Table>(owner), String("q"), smart_ptr<I_Table>(target),
                                              kOnDelete_SetNull, 0x0001, String("owner_target2"));
    smart_ptr<I_FieldEx> tmp2 = CreateTmpFieldsForObjectPtr(smart_ptr<I_FieldEx>(AsField(ptr2)));
    EXPECT_EQ(tmp2->get_UserPointer(), static_cast<void*>(key.get()));
    EXPECT_EQ(FieldNames(target), (std::vector<std::string>{"v", "_TMP_KEY_FIELD_ZELORA2"}));
}

// A table that warns on every look at its fields and on every field made: the lookup of the
// temporary key field must not let those warnings through.
class WarningTable : public I_Table {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(WarningTable)
    BRIK_INTERFACE(I_Table, iid::I_Table)
    BRIK_INTERFACE_TABLE_END()
  public:
    explicit WarningTable(Table* real) : mReal(real) {}
    smart_ptr<I_Field> CreateField(const String& name, u32 type, u16 flags,
                                   smart_ptr<I_PropertyContainer> properties) override {
        WarnIfOn("CreateField");
        return mReal->CreateField(name, type, flags, properties);
    }
    smart_ptr<I_Field> get_Field(u16 index) const override {
        WarnIfOn("get_Field");
        return mReal->get_Field(index);
    }
    u16 get_FieldCount() const override {
        WarnIfOn("get_FieldCount");
        return mReal->get_FieldCount();
    }
    // As the kernel's own warnings do: only with the thread's mode on.
    static void WarnIfOn(const char* what) {
        if (gWarningsMode.get() != 0) LogWarning("Lookup warning", what);
    }
    smart_ptr<Table> mReal;
};

TEST_F(TmpFieldsTest, WarningsOfTheLookupAreNotLogged) {
    Table* real = MakeTable(db, "t");
    MakeField(real, "v", kTypeLong);
    smart_ptr<WarningTable> table(new WarningTable(real));
    WarningsCapture capture;
    WarningTable::WarnIfOn("before");
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_TRUE(GetOrCreateTmpKeyField(smart_ptr<I_Table>(table.get())));
    EXPECT_TRUE(GetOrCreateTmpKeyField(smart_ptr<I_Table>(table.get())));
    EXPECT_TRUE(FindTmpKeyField(smart_ptr<I_Table>(table.get())));
    EXPECT_EQ(capture.Entries().size(), 1u);
    // The mode is back afterwards.
    EXPECT_EQ(gWarningsMode.get(), kLogToList);
    EXPECT_EQ(FieldNames(real), (std::vector<std::string>{"v", "_TMP_KEY_FIELD_ZELORA2"}));
}

}  // namespace
}  // namespace brik::clonetest
