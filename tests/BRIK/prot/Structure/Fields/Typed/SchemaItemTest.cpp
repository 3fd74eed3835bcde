// The typed fields' schema items: what a field stores beside the base's properties comes back when a
// field object is loaded from the item, so a reopened table needs no definition in code.
#include <gtest/gtest.h>

#include "Structure/Fields/ZField_Binary.h"
#include "Structure/Fields/ZField_String.h"
#include "TypedFieldKit.h"

namespace brik::test {
namespace schema_items {

class SchemaItems : public ::testing::Test {
  protected:
    void SetUp() override { schema->Create(); }
    // A new object of class F over the item of source, bound to the second table and loaded.
    template <class F>
    smart_ptr<Schemed<F>> Reload(const Field_Imp& source) {
        smart_ptr<Schemed<F>> again(new Schemed<F>(Utf8(source.get_Name()).c_str(), schema,
                                                   dynamic_cast<const Schemed<F>&>(source).get_ItemID()));
        again->BindToTable(t.other.get());
        again->LoadSchemaItem();
        return again;
    }
    u32 Stored(u32 item, i32 property) {
        bool found = false;
        const u32 v = schema->GetIntProperty(item, property, &found);
        return found ? v : 0xFFFFFFFF;
    }
    ~SchemaItems() override {
        for (const smart_ptr<Table>& table : {t.table, t.other}) {
            I_Record* record = table->get_RecordPtr();
            while (record->get_FieldCount() > 0) record->RemoveField(record->get_Field(1));
        }
    }

    TypedTable t;
    smart_ptr<MemorySchema> schema{new MemorySchema()};
};

TEST_F(SchemaItems, StringKeepsLengthAndLanguage) {
    smart_ptr<Schemed<ZString>> s = MakeTyped(smart_ptr<Schemed<ZString>>(new Schemed<ZString>("s", schema)),
                                              *t.table, kTypeString, 1, Props({{u"maxlen", 12}}));
    s->put_LocaleName("de");
    s->SaveSchemaItem();
    EXPECT_EQ(Stored(s->get_ItemID(), kFieldAttrMaxLength), 12u);
    auto again = Reload<ZString>(*s);
    EXPECT_EQ(again->get_Type(), u32(kTypeString));
    EXPECT_EQ(again->get_MaxLength(), 12u);
    EXPECT_TRUE(again->get_Nullable());
    EXPECT_STREQ(again->get_LocaleName(), "de");
}

TEST_F(SchemaItems, BinaryKeepsItsLength) {
    auto f = MakeTyped(smart_ptr<Schemed<ZFixedBinary>>(new Schemed<ZFixedBinary>("b", schema)), *t.table,
                       kTypeFixedBinary, 0, Props({{u"maxLen", 40}}));
    f->SaveSchemaItem();
    EXPECT_EQ(Stored(f->get_ItemID(), kFieldAttrMaxLength), 40u);
    EXPECT_EQ(Reload<ZFixedBinary>(*f)->get_MaxLength(), 40u);
}

// A temporary table's field writes nothing: the schema only counts the change, once.
TEST_F(SchemaItems, TemporaryFieldOnlyCountsAChange) {
    smart_ptr<Schemed<ZString>> s(new Schemed<ZString>("s", schema));
    s->mPersistent = false;
    MakeTyped(s, *t.table, kTypeString, kFldTemporary, Props({{u"maxlen", 12}}));
    const u64 before = schema->get_ChangeCount();
    s->SaveSchemaItem();
    EXPECT_EQ(schema->get_ChangeCount(), before + 1);
    EXPECT_EQ(Stored(s->get_ItemID(), kFieldAttrMaxLength), 0xFFFFFFFFu);
}

}  // namespace schema_items
}  // namespace brik::test
