// The field's life cycle: names, conversion targets, clones, the maximum length, and its row in
// the schema store.
#include <gtest/gtest.h>

#include "Structure_Storage/FieldStorage/FldStorage.h"
#include "UpkeepKit.h"

namespace brik::test::upkeep {
namespace {

u32 CodeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (xException& e) {
        return e.get_ErrorCode();
    }
    return 0;
}

// A Long field that fails as it takes the encryption of the field it replaces.
class FailingTarget : public ZLong {
  public:
    using ZLong::ZLong;
    void ChangeEncryptors(smart_ptr<I_Encryptor>, smart_ptr<I_Encryptor>) override {
        throw xFeatureError(0xA000, "failing target");
    }
};

smart_ptr<I_Field> MakeFailingTarget(const String& name, u32) { return smart_ptr<I_Field>(new FailingTarget(name)); }

using FieldLifeCycle = SchemaUpkeepTest;

TEST_F(FieldLifeCycle, NameRules) {
    ZLong& f = Stored(AddLong("f", 0));
    struct Row {
        std::string name;
        u32 code;
    };
    const Row rows[] = {
        {std::string(128, 'a'), 0}, {std::string(129, 'a'), 0x80502}, {"_a", 0}, {"1a", 0},
        {"-a", 0x80502},            {"", 0x80502},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string before = Utf8(f.get_Name());
        EXPECT_EQ(CodeOf([&] { f.put_Name(String(row.name.c_str())); }), row.code);
        EXPECT_EQ(Utf8(f.get_Name()), row.code ? before : row.name);
    }
    AddLong("other", 0);
    EXPECT_EQ(CodeOf([&] { f.put_Name(String("other")); }), 0x80501u);
    // The table finds the field under its new name.
    EXPECT_EQ(table->get_Field(String("1a")).get(), static_cast<I_Field*>(&f));
    bool found = false;
    EXPECT_EQ(Utf8(schema->GetStringProperty(f.get_ItemID(), 68, &found)), "1a");
}

TEST_F(FieldLifeCycle, SameNameInOtherCaseChangesNothing) {
    ZLong& f = Stored(AddLong("Name", 0));
    const u64 changes = schema->get_ChangeCount();
    f.put_Name(String("NAME"));
    EXPECT_EQ(Utf8(f.get_Name()), "Name");
    EXPECT_EQ(schema->get_ChangeCount(), changes);
}

TEST_F(FieldLifeCycle, CloneRenamesInAReadOnlyDatabase) {
    ZLong& f = Stored(AddLong("f", 0));
    smart_ptr<Table> other = MakeMemoryTable(db.get(), "u", 4);
    smart_ptr<ZLong> clone(new ZLong(String("f")));
    clone->InitCloned(&f, other.get());
    schema->put_IsReadOnly(true);
    EXPECT_EQ(CodeOf([&] { f.put_Name(String("g")); }), 0x51503u);
    EXPECT_EQ(CodeOf([&] { clone->put_Name(String("g")); }), 0u);
    EXPECT_EQ(Utf8(clone->get_Name()), "g");
    EXPECT_EQ(clone->get_FldStorage(), f.get_FldStorage());
    schema->put_IsReadOnly(false);
    other->get_RecordPtr()->RemoveField(clone.get());
}

TEST_F(FieldLifeCycle, ConversionTargetIsNotRegistered) {
    const u16 fieldsBefore = table->get_FieldCount();
    smart_ptr<ZLong> target(new ZLong(String("x")));
    target->FinishConvert(table.get(), 8, kFldNullable | kFldIndexed, nullptr);
    EXPECT_EQ(target->get_ID(), 0xFFFFu);
    EXPECT_EQ(table->get_FieldCount(), fieldsBefore);
    EXPECT_FALSE(table->get_Field(String("x")));
    EXPECT_TRUE(target->get_Nullable());
}

TEST_F(FieldLifeCycle, SchemaRowsRoundTrip) {
    ZLong& f = Add(new ZLong(String("f")), 8, kFldNullable | kFldUnique);
    smart_ptr<I_Value> five = Long(5);
    f.put_DefaultValue(five);
    Stored(f);
    const u32 item = f.get_ItemID();
    bool found = false;
    EXPECT_EQ(Utf8(schema->GetStringProperty(item, 69, &found)), "8");
    EXPECT_EQ(Utf8(schema->GetStringProperty(item, 73, &found)), "1");
    EXPECT_EQ(Utf8(schema->GetStringProperty(item, 75, &found)), "1");
    EXPECT_EQ(Utf8(schema->GetStringProperty(item, 89, &found)), "5");

    // A field loaded from the row finishes itself from it.
    smart_ptr<ZLong> loaded(new ZLong(String("f")));
    loaded->put_ParentStorable(table.get());
    loaded->put_InheritedState(false);
    loaded->put_ItemID(item);
    loaded->Load();
    EXPECT_TRUE(loaded->get_Nullable());
    EXPECT_TRUE(loaded->get_Unique());
    EXPECT_EQ(loaded->get_ID(), f.get_ID());
    ASSERT_TRUE(loaded->get_DefaultValue());
    EXPECT_EQ(loaded->get_DefaultValue()->get_Long(), 5);
    table->get_RecordPtr()->RemoveField(loaded.get());
}

TEST_F(FieldLifeCycle, BoundFieldLoadChecksTypeAndAttributes) {
    ZLong& f = Stored(AddLong("f", kFldNullable));
    const u32 item = f.get_ItemID();
    f.put_InheritedState(true);

    schema->PutIntProperty(&f, 69, 13, true);
    try {
        f.Load();
        FAIL() << "loaded a row of another type";
    } catch (xFieldError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x8050Au);
        EXPECT_EQ(MessageOf(e), "Field \"f\" - wrong type \"" + Utf8(f.get_TypeString("en_US")) + "\".");
    }
    schema->PutIntProperty(&f, 69, 8, true);
    schema->PutIntProperty(&f, 73, 0, true);
    try {
        f.Load();
        FAIL() << "loaded a row of other attributes";
    } catch (xFieldError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x8050Fu);
        EXPECT_EQ(MessageOf(e), "Field \"f\", attribute \"Nullable\" is not matched with schema-stored attribute.");
    }
    // IsMethod is compared first.
    schema->PutIntProperty(&f, 80, 1, true);
    try {
        f.Load();
        FAIL();
    } catch (xFieldError& e) {
        EXPECT_EQ(MessageOf(e), "Field \"f\", attribute \"IsMethod\" is not matched with schema-stored attribute.");
    }
    (void)item;
}

TEST_F(FieldLifeCycle, LongMethodTextIsStoredAsLongText) {
    const std::string text = "a + " + std::string(500, '1');
    ASSERT_EQ(text.size(), 504u);
    smart_ptr<PropertyContainer> props(new PropertyContainer());
    props->Add(smart_ptr<I_Property>(new Prop_MethodSql(String(text.c_str()))));
    ZLong& f = Stored(Add(new ZLong(String("m")), 8, 0, props));
    EXPECT_TRUE(schema->IsTextValue(f.get_ItemID(), 84));
    f.put_InheritedState(true);
    EXPECT_NO_THROW(f.Load());  // the stored text reads back equal to the method's

    smart_ptr<PropertyContainer> read(new PropertyContainer());
    u16 flags = 0;
    f.ReadSchemaFlags(flags, read.get());
    smart_ptr<I_Property> method = read->get_Property(u"METHOD_TEXT");
    ASSERT_TRUE(method);
    EXPECT_EQ(Utf8(method->get_String()), text);
}

TEST_F(FieldLifeCycle, MaxLengthKeepsTheValues) {
    ZLong& f = Stored(AddLong("f", kFldNullable));
    for (i32 v : {4, 8}) Write([&] { f.get_Value(kForAdd)->put_Long(v); });
    Write([&] { f.put_IsNull(true, kForAdd); });
    f.put_Indexed(true);
    const u16 id = f.get_ID();
    f.put_MaxLength(4);
    EXPECT_EQ(f.get_ID(), id);
    EXPECT_EQ(Ids(f.FindValue(Long(8), nullptr, 0)), std::vector<REC_ID>{2});
    EXPECT_EQ(Ids(f.FindNulls(nullptr, 0)), std::vector<REC_ID>{3});
    bool found = false;
    EXPECT_EQ(Utf8(schema->GetStringProperty(f.get_ItemID(), 81, &found)), "4");
}

TEST_F(FieldLifeCycle, FailedConversionKeepsTheColumn) {
    ZLong& f = Stored(AddLong("f", 0));
    for (i32 v : {4, 8}) Write([&] { f.get_Value(kForAdd)->put_Long(v); });
    LogicalFile_Imp* values = f.get_FldStorage()->get_ValueFile();
    SetFieldObjectMaker(&MakeFailingTarget);
    EXPECT_EQ(CodeOf([&] { f.put_MaxLength(4); }), 0xA000u);
    EXPECT_EQ(f.get_FldStorage()->get_ValueFile(), values);
    EXPECT_EQ(Ids(f.FindValue(Long(8), nullptr, 1)), std::vector<REC_ID>{2});
    bool found = false;
    EXPECT_FALSE(schema->GetStringProperty(f.get_ItemID(), 81, &found).getBufferUtf8() &&
                 found);
    // Without a field factory no conversion starts.
    SetFieldObjectMaker(nullptr);
    EXPECT_EQ(CodeOf([&] { f.put_MaxLength(4); }), 0xA000u);
    EXPECT_EQ(Ids(f.FindValue(Long(4), nullptr, 1)), std::vector<REC_ID>{1});
}

}  // namespace
}  // namespace brik::test::upkeep

namespace brik::test::upkeep {
namespace {

using FieldAttributes = SchemaUpkeepTest;

TEST_F(FieldAttributes, IdPositionAndIndexNamePersist) {
    ZLong& f = Stored(AddLong("f", 0));
    for (i32 v : {3, 9}) Write([&] { f.get_Value(kForAdd)->put_Long(v); });
    f.put_Indexed(true);
    const u32 item = f.get_ItemID();
    bool found = false;
    f.ChangeID(40);
    EXPECT_EQ(f.get_ID(), 40u);
    EXPECT_EQ(Utf8(schema->GetStringProperty(item, 70, &found)), "40");
    EXPECT_EQ(Ids(f.FindValue(Long(9), nullptr, 0)), std::vector<REC_ID>{2});
    f.put_Position(7);
    EXPECT_EQ(Utf8(schema->GetStringProperty(item, 71, &found)), "7");
    f.put_IndexName(String("by_f"));
    EXPECT_EQ(Utf8(schema->GetStringProperty(item, 96, &found)), "by_f");
    schema->put_IsReadOnly(true);
    EXPECT_EQ(CodeOf([&] { f.ChangeID(41); }), 0x51503u);
    EXPECT_EQ(f.get_ID(), 40u);
    schema->put_IsReadOnly(false);
}

}  // namespace
}  // namespace brik::test::upkeep
