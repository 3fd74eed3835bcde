// Enumerated fields: values of their type per record, search arguments converted onto the type's
// identifiers, the type kept by ID across a reopen, and the field among the type's consumers.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "Interfaces/I_Type.h"
#include "Sets/Range.h"
#include "Structure/Fields/Dependencies.h"
#include "Structure/Fields/ZField_Enum.h"
#include "TypedFieldKit.h"
#include "Values/Value_Registry.h"
#include "Values/Value_enum.h"

namespace brik::test {
namespace enum_fields {

// A stand-in for the database's enumerated types: identifiers numbered from 1, an ID, consumers.
class TestEnum : public I_Type_Enumerated, public I_Type, public Goods_Imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(TestEnum)
    BRIK_INTERFACE(I_Type_Enumerated, ::brik::iid::I_Type_Enumerated)
    BRIK_INTERFACE(I_Type, ::brik::iid::I_Type)
    BRIK_INTERFACE(I_Goods, ::brik::iid::I_Goods)
    BRIK_INTERFACE_TABLE_END()
  public:
    TestEnum(u32 id, std::vector<std::string> idents) : mID(id), mIdents(std::move(idents)) {}
    u16 get_MaxIdentCount() const override { return 255; }
    void put_MaxIdentCount(u16) override {}
    u16 get_IdentCount() const override { return static_cast<u16>(mIdents.size()); }
    String get_IdentAsString(u16 n) const override {
        return n >= 1 && n <= mIdents.size() ? String(mIdents[n - 1u].c_str()) : String();
    }
    u16 get_IdentAsLong(const String& ident) const override {
        for (size_t i = 0; i < mIdents.size(); ++i)
            if (Utf8(ident) == mIdents[i]) return static_cast<u16>(i + 1);
        return 0;
    }
    void AddIdent(const String& ident) override { mIdents.push_back(Utf8(ident)); }
    String get_TypeName() const override { return String("colour"); }
    u32 get_MaxChars() const override { return 20; }
    String get_DefaultValue() const override { return String(); }
    u32 get_ID() const override { return mID; }
    ESchemaObjectKind get_Kind() const override { return ESchemaObjectKind::kType; }
    String get_Description() const override { return String("type 'colour'"); }

    u32 mID;
    std::vector<std::string> mIdents;
};

class EnumDatabase : public TypedTestDatabase {
  public:
    smart_ptr<I_Type> GetTypeByID(u32 id) const override {
        auto it = types.find(id);
        return it == types.end() ? nullptr : smart_ptr<I_Type>(static_cast<I_Type*>(it->second.get()));
    }
    std::map<u32, smart_ptr<TestEnum>> types;
};

class EnumFields : public ::testing::Test {
  protected:
    void SetUp() override {
        schema->Create();
        db->types[7] = colours;
        table = MakeMemoryTable(db.get(), "t", 3);
    }
    void TearDown() override { table = nullptr; }

    smart_ptr<I_PropertyContainer> WithType(smart_ptr<I_Type_Enumerated> type) {
        smart_ptr<PropertyContainer> props(new PropertyContainer());
        props->Add(smart_ptr<I_Property>(new Prop_EnumType(type)));
        return smart_ptr<I_PropertyContainer>(props.get());
    }
    smart_ptr<Schemed<ZEnum8>> Make(const char* name = "e", u32 item = 0, bool typed = true) {
        smart_ptr<Schemed<ZEnum8>> f(new Schemed<ZEnum8>(name, schema, item));
        return MakeTyped(f, *table, kTypeEnum8, 1,
                         typed ? WithType(smart_ptr<I_Type_Enumerated>(colours.get())) : nullptr);
    }
    smart_ptr<I_Value> Text(const char* text) {
        smart_ptr<I_Value> v(internal::CreateValue_String(0, 20, nullptr, false));
        v->put_String(String(text));
        return v;
    }

    CrashKernel kernel;
    smart_ptr<EnumDatabase> db{new EnumDatabase()};
    smart_ptr<Table> table;
    smart_ptr<MemorySchema> schema{new MemorySchema()};
    smart_ptr<TestEnum> colours{new TestEnum(7, {"red", "green", "blue"})};
};

TEST_F(EnumFields, IdentifiersPerRecordAndTextArgumentsFindThem) {
    auto f = Make();
    EXPECT_EQ(colours->get_ConsumerCount(), 1u);
    const char* cells[] = {"green", "blue", nullptr, "green"};
    for (const char* c : cells)
        AddThroughBuffer(*table, [&] {
            if (c) f->get_Value(kForAdd)->put_String(String(c));
            else f->put_IsNull(true, kForAdd);
        });
    // The records a String naming "green" finds: its converted value against every record.
    smart_ptr<I_Value> green = f->ConvertToFieldType(Text("green"));
    ASSERT_TRUE(green);
    EXPECT_EQ(green->get_Type(), u32(kTypeEnum8));
    std::vector<REC_ID> found;
    for (REC_ID r = 1; r <= 4; ++r) {
        f->LoadValue(r);
        if (!f->get_IsNull() && f->get_Value()->Compare(*green) == 0) found.push_back(r);
    }
    EXPECT_EQ(found, (std::vector<REC_ID>{1, 4}));
    f->LoadValue(2);
    EXPECT_EQ(Utf8(f->get_Value()->get_String()), "blue");
    EXPECT_EQ(f->get_Value()->get_Byte(), 3);
}

TEST_F(EnumFields, ValuesOfAnotherTypeAreConvertedOwnAreKept) {
    auto f = Make();
    smart_ptr<TestEnum> other(new TestEnum(8, {"blue", "red"}));
    smart_ptr<I_Value> foreign(internal::CreateValue_Enum(smart_ptr<I_Type_Enumerated>(other.get()), 0, false));
    foreign->put_String(String("blue"));
    ASSERT_EQ(foreign->get_Byte(), 1);
    smart_ptr<I_Value> converted = f->ConvertToFieldType(foreign);
    ASSERT_TRUE(converted);
    EXPECT_NE(converted.get(), foreign.get());
    // A value of the field's type now: its number names the field's identifier.
    const auto* face = dynamic_cast<const ValueEnumFace*>(converted.get());
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->get_EnumType().get(), static_cast<I_Type_Enumerated*>(colours.get()));
    EXPECT_EQ(converted->get_Byte(), 1);
    EXPECT_EQ(Utf8(converted->get_String()), "red");

    smart_ptr<I_Value> own = f->get_Value()->Clone(false);
    own->put_String(String("red"));
    EXPECT_EQ(f->ConvertToFieldType(own).get(), own.get());
    smart_ptr<Range> range(MakeNewRange(true, smart_ptr<I_Value const>(own.get()), smart_ptr<I_Value const>(own.get()), false));
    EXPECT_EQ(f->ConvertRangeToFieldType(range).get(), range.get());
    smart_ptr<Range> texts(MakeNewRange(false, smart_ptr<I_Value const>(Text("red").get()),
                                        smart_ptr<I_Value const>(Text("blue").get()), true));
    smart_ptr<Range> ids = f->ConvertRangeToFieldType(texts);
    EXPECT_NE(ids.get(), texts.get());
    EXPECT_FALSE(ids->get_IsLeftIncluded());
    EXPECT_TRUE(ids->get_IsRightIncluded());
    EXPECT_EQ(ids->get_RightValue()->get_Byte(), 3);
}

TEST_F(EnumFields, ReopenedFieldFindsItsTypeByID) {
    auto f = Make();
    f->SaveSchemaItem();
    bool found = false;
    EXPECT_EQ(schema->GetIntProperty(f->get_ItemID(), 95, &found), 7u);

    smart_ptr<Table> other = MakeMemoryTable(db.get(), "t2", 4);
    smart_ptr<Schemed<ZEnum8>> again(new Schemed<ZEnum8>("e", schema, f->get_ItemID()));
    again->BindToTable(other.get());
    again->LoadSchemaItem();
    EXPECT_EQ(again->get_EnumType().get(), static_cast<I_Type_Enumerated*>(colours.get()));
    again->FinishCreate(other.get(), kTypeEnum8, 0, nullptr);
    EXPECT_EQ(colours->get_ConsumerCount(), 2u);
    smart_ptr<I_PropertyContainer> props = static_cast<Field_Imp*>(again.get())->get_Properties();
    EXPECT_EQ(props->get_Property(u"EnumType")->get_I_Unknown().get(),
              static_cast<I_Unknown*>(static_cast<I_Type_Enumerated*>(colours.get())));
}

TEST_F(EnumFields, DroppingTheFieldLeavesTheTypesConsumers) {
    auto f = Make();
    ASSERT_EQ(colours->get_ConsumerCount(), 1u);
    table->DropField(smart_ptr<I_Field>(static_cast<I_Field*>(static_cast<Field_Imp*>(f.get()))));
    f = nullptr;
    EXPECT_EQ(colours->get_ConsumerCount(), 0u);
}

TEST_F(EnumFields, FieldWithoutItsTypeIsRefused) {
    EXPECT_THROW(Make("u", 0, false), xFeatureError);
}

TEST_F(EnumFields, CloneTakesTheTypeAndJoinsItsConsumers) {
    auto f = Make();
    AddThroughBuffer(*table, [&] { f->get_Value(kForAdd)->put_String(String("blue")); });
    smart_ptr<Table> other = MakeMemoryTable(db.get(), "u", 4);
    {
        ClonedOn<ZEnum8> clone(*other, *f);
        EXPECT_EQ(clone->get_EnumType().get(), static_cast<I_Type_Enumerated*>(colours.get()));
        EXPECT_EQ(colours->get_ConsumerCount(), 2u);
        clone->LoadValue(1);
        EXPECT_EQ(Utf8(clone->get_Value()->get_String()), "blue");
    }
    EXPECT_EQ(colours->get_ConsumerCount(), 1u);
}

}  // namespace enum_fields
}  // namespace brik::test
