// Float and Double fields: precision and scale from the creation properties, kept by the value,
// written to the schema only when they differ from the class's defaults, checked at load.
#include <gtest/gtest.h>

#include "Structure/Fields/ZField_Approx.h"
#include "TypedFieldKit.h"
#include "Values/I_Value.h"

namespace brik::test {
namespace approx_fields {

constexpr i32 kPrecision = 93;
constexpr i32 kScale = 94;

class ApproxFields : public ::testing::Test {
  protected:
    void SetUp() override { schema->Create(); }

    template <class F>
    smart_ptr<Schemed<F>> Make(u32 type, smart_ptr<I_PropertyContainer> props = nullptr, u32 item = 0) {
        smart_ptr<Schemed<F>> f(new Schemed<F>("f", schema, item));
        return MakeTyped(f, *t.table, type, 1, props);
    }
    bool Stored(u32 item, i32 property, u32* value = nullptr) {
        bool found = false;
        const u32 v = schema->GetIntProperty(item, property, &found);
        if (value) *value = v;
        return found;
    }

    TypedTable t;
    smart_ptr<MemorySchema> schema{new MemorySchema()};
};

TEST_F(ApproxFields, DefaultsPerClassAreNeverStored) {
    auto d = Make<ZDouble>(13);
    auto f = Make<ZFloat>(12);
    EXPECT_EQ(d->get_Precision(), 15u);
    EXPECT_EQ(d->get_Scale(), 6u);
    EXPECT_EQ(f->get_Precision(), 6u);
    EXPECT_EQ(f->get_Scale(), 5u);
    d->StoreSchemaFlags();
    f->StoreSchemaFlags();
    for (u32 item : {d->get_ItemID(), f->get_ItemID()}) {
        EXPECT_FALSE(Stored(item, kPrecision));
        EXPECT_FALSE(Stored(item, kScale));
    }
    smart_ptr<I_PropertyContainer> props = static_cast<ZDouble*>(d.get())->get_Properties();
    ASSERT_TRUE(props);
    EXPECT_EQ(props->get_Property(u"Precision")->get_Long(), 15);
    EXPECT_EQ(props->get_Property(u"Scale")->get_Long(), 6);
}

TEST_F(ApproxFields, FloatWithPrecisionStoresOnlyThatAndReopensWithIt) {
    auto f = Make<ZFloat>(12, Props({{u"Precision", 10}}));
    f->StoreSchemaFlags();
    u32 stored = 0;
    EXPECT_TRUE(Stored(f->get_ItemID(), kPrecision, &stored));
    EXPECT_EQ(stored, 10u);
    EXPECT_FALSE(Stored(f->get_ItemID(), kScale));

    // Reopen: a new object over the same schema item reads the attributes into its creation properties.
    smart_ptr<Table> other = MakeMemoryTable(t.db.get(), "t2", 4);
    smart_ptr<Schemed<ZFloat>> again(new Schemed<ZFloat>("f", schema, f->get_ItemID()));
    smart_ptr<PropertyContainer> props(new PropertyContainer());
    u16 flags = 0;
    again->ReadSchemaFlags(flags, props.get());
    EXPECT_EQ(flags, 1u);  // the base's Nullable comes back with the attributes
    MakeTyped(again, *other, 12, flags, smart_ptr<I_PropertyContainer>(props.get()));
    EXPECT_EQ(again->get_Precision(), 10u);
    EXPECT_EQ(again->get_Scale(), 5u);
    EXPECT_NO_THROW(again->VerifySchemaAttributes());
}

TEST_F(ApproxFields, StoredAttributeThatDiffersFailsTheLoad) {
    struct Row {
        i32 property;
        const char* name;
    };
    for (const Row& row : {Row{kPrecision, "Precision"}, Row{kScale, "Scale"}}) {
        SCOPED_TRACE(row.name);
        auto d = Make<ZDouble>(13);
        // The base's attributes on record, so the class's own are what differs.
        d->StoreSchemaFlags();
        schema->PutIntProperty(d.get(), row.property, 3, true);
        try {
            d->VerifySchemaAttributes();
            ADD_FAILURE() << "no error";
        } catch (xFieldError& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x8050Fu);
            EXPECT_EQ(MessageOf(e), std::string("Field \"f\", attribute \"") + row.name +
                                        "\" is not matched with schema-stored attribute.");
        }
        t.table->get_RecordPtr()->RemoveField(d.get());
    }
}

TEST_F(ApproxFields, TheBasesAttributesAreComparedFirst) {
    // Nullable live, nothing on record for it, and a differing precision: the base names its own.
    auto d = Make<ZDouble>(13);
    schema->PutIntProperty(d.get(), kPrecision, 3, true);
    try {
        d->VerifySchemaAttributes();
        ADD_FAILURE() << "no error";
    } catch (xFieldError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x8050Fu);
        EXPECT_EQ(MessageOf(e), "Field \"f\", attribute \"Nullable\" is not matched with schema-stored attribute.");
    }
}

TEST_F(ApproxFields, SettersWriteEveryChangeEvenBackToTheDefault) {
    auto d = Make<ZDouble>(13);
    d->StoreSchemaFlags();
    const u64 before = schema->get_ChangeCount();
    d->put_Scale(6);  // the current scale: nothing
    EXPECT_EQ(schema->get_ChangeCount(), before);
    EXPECT_FALSE(Stored(d->get_ItemID(), kScale));

    d->put_Precision(20);
    u32 stored = 0;
    EXPECT_TRUE(Stored(d->get_ItemID(), kPrecision, &stored));
    EXPECT_EQ(stored, 20u);
    // Back to the class default: the stored 20 must not come back at the next load.
    d->put_Precision(15);
    EXPECT_TRUE(Stored(d->get_ItemID(), kPrecision, &stored));
    EXPECT_EQ(stored, 15u);
    EXPECT_NO_THROW(d->VerifySchemaAttributes());
    EXPECT_EQ(d->get_Value()->get_TypeString(), String("Double"));
}

TEST_F(ApproxFields, ReadOnlySchemaRefusesBeforeAnyChange) {
    auto d = Make<ZDouble>(13);
    schema->put_IsReadOnly(true);
    try {
        d->put_Precision(9);
        ADD_FAILURE() << "no error";
    } catch (xDBError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x51503u);
    }
    EXPECT_EQ(d->get_Precision(), 15u);
}

TEST_F(ApproxFields, FieldNotPersistentOnlyCountsAChange) {
    auto d = Make<ZDouble>(13);
    d->mPersistent = false;
    const u64 before = schema->get_ChangeCount();
    d->put_Scale(2);
    EXPECT_EQ(d->get_Scale(), 2u);
    EXPECT_EQ(schema->get_ChangeCount(), before + 1);
    EXPECT_FALSE(Stored(d->get_ItemID(), kScale));
}

TEST_F(ApproxFields, ValuesPerRecordWithNulls) {
    auto f = Make<ZFloat>(12, Props({{u"Precision", 8}, {u"Scale", 2}}));
    const float values[] = {1.5f, -2.25f, 0.0f};
    for (float v : values) AddThroughBuffer(*t.table, [&] { f->get_Value(kForAdd)->put_Float(v); });
    AddThroughBuffer(*t.table, [&] { f->put_IsNull(true, kForAdd); });
    for (u32 i = 0; i < 3; ++i) {
        f->LoadValue(i + 1);
        EXPECT_FALSE(f->get_IsNull());
        EXPECT_EQ(f->get_Value()->get_Float(), values[i]);
    }
    f->LoadValue(4);
    EXPECT_TRUE(f->get_IsNull());
    // The old value keeps the field's precision and scale: both print the same.
    f->LoadValue(2);
    EXPECT_EQ(Utf8(f->get_Value()->get_String()), "   -2.25");
}

TEST_F(ApproxFields, ValuesMadeAgainKeepTheirNumbers) {
    auto f = Make<ZFloat>(12, Props({{u"Precision", 10}, {u"Scale", 3}}));
    f->RecreateValues();
    EXPECT_EQ(f->get_Precision(), 10u);
    EXPECT_EQ(f->get_Scale(), 3u);
}

// The clone's precision is asked of its own current value, made by cloning.
TEST_F(ApproxFields, CloneAnswersItsOwnValuesPrecision) {
    auto f = Make<ZDouble>(13, Props({{u"Precision", 9}, {u"Scale", 3}}));
    ClonedOn<ZDouble> clone(*t.other, *f);
    EXPECT_EQ(clone->get_Precision(), 9u);
    EXPECT_EQ(clone->get_Scale(), 3u);
    clone->put_Precision(12);
    EXPECT_EQ(clone->get_Precision(), 12u);
    EXPECT_EQ(f->get_Precision(), 9u);
}

}  // namespace approx_fields
}  // namespace brik::test
