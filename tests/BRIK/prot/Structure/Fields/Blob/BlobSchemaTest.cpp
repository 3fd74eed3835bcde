// The schema attributes of the long-value fields: the segment size (82) and the compressed flag
// (78) written with each change, read back at a load, and refused on a read-only schema.
#include <gtest/gtest.h>

#include "BlobFieldKit.h"
#include "Properties/Properties.h"
#include "Structure/Fields/ZField_BinaryEx.h"
#include "Values/I_ValueArray.h"
#include "Values/Value_Registry.h"

namespace brik::test {
namespace blob_schema {

// A BLOB field with a schema face that still answers its BLOB faces (its storage asks for them).
class SchemedBlob : public Schemed<ZBlob> {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(SchemedBlob)
    BRIK_FIELD_BASE_INTERFACES()
    BRIK_INTERFACE(I_SchemaStorable, ::brik::iid::I_SchemaStorable)
    BRIK_INTERFACE(I_FldBlob, ::brik::iid::I_FldBlob)
    BRIK_INTERFACE(I_FldBlobEx, ::brik::iid::I_FldBlobEx)
    BRIK_INTERFACE_TABLE_END()
  public:
    using Schemed<ZBlob>::Schemed;
};

class BlobSchema : public ::testing::Test {
  protected:
    void SetUp() override { schema->Create(); }
    u32 Stored(u32 item, i32 property, bool* found = nullptr) {
        bool seen = false;
        const u32 v = schema->GetIntProperty(item, property, &seen);
        if (found) *found = seen;
        return v;
    }
    smart_ptr<TypedTestDatabase> db{new TypedTestDatabase()};
    smart_ptr<Table> table{MakeMemoryTable(db.get(), "s", 5)};
    smart_ptr<MemorySchema> schema{new MemorySchema()};
};

TEST_F(BlobSchema, SegmentSizeAndCompressionAreWrittenAndLoaded) {
  try {
    smart_ptr<SchemedBlob> loose(new SchemedBlob("b", schema));
    loose->put_SegmentSize(100);
    EXPECT_EQ(Stored(loose->get_ItemID(), kFieldAttrSegment), 128u);
    smart_ptr<SchemedBlob> f = MakeTyped(loose, *table, 23, 0);
    f->put_Compressed(true);
    EXPECT_EQ(Stored(f->get_ItemID(), kFieldAttrCompressed), 1u);
    f->put_Compressed(false);
    bool found = false;
    EXPECT_EQ(Stored(f->get_ItemID(), kFieldAttrCompressed, &found), 0u);
    EXPECT_TRUE(found);
    f->put_Compressed(true);
    // A field made again over the same schema item takes both back.
    smart_ptr<SchemedBlob> again(new SchemedBlob("b", schema, f->get_ItemID()));
    again->FinishCreate(table.get(), 23, 0, nullptr);
    again->LoadBlobSchema();
    EXPECT_EQ(again->get_SegmentSize(), 128u);
    EXPECT_TRUE(again->get_Compressed());
    EXPECT_NE(again->get_Compressor(), nullptr);
    again = nullptr;
    f = nullptr;
  } catch (xException& e) { FAIL() << MessageOf(e); }
}

TEST_F(BlobSchema, ReadOnlySchemaRefusesChanges) {
    smart_ptr<SchemedBlob> blob = MakeTyped(smart_ptr<SchemedBlob>(new SchemedBlob("b", schema)), *table, 23, 0);
    smart_ptr<Schemed<ZVariant>> variant =
        MakeTyped(smart_ptr<Schemed<ZVariant>>(new Schemed<ZVariant>("v", schema)), *table, 38, 0);
    schema->put_IsReadOnly(true);
    for (auto call : std::vector<std::function<void()>>{[&] { blob->put_Compressed(true); },
                                                         [&] { blob->put_SegmentSize(4096); },
                                                         [&] { variant->put_Compressed(true); }}) {
        try {
            call();
            ADD_FAILURE() << "no refusal";
        } catch (xException& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x51503u);
        }
    }
    EXPECT_FALSE(blob->get_Compressed());
    EXPECT_FALSE(variant->get_Compressed());
    blob = nullptr;
    variant = nullptr;
}

// The whole item: a field loaded from it takes the segment size and the compression back.
TEST_F(BlobSchema, ItemStoreAndLoadCarrySegmentAndCompression) {
    smart_ptr<SchemedBlob> f(new SchemedBlob("b", schema));
    f->put_SegmentSize(2048);
    MakeTyped(f, *table, 23, 0x0010);
    f->SaveSchemaItem();
    EXPECT_EQ(Stored(f->get_ItemID(), kFieldAttrSegment), 2048u);
    EXPECT_EQ(Stored(f->get_ItemID(), kFieldAttrCompressed), 1u);
    smart_ptr<Table> other = MakeMemoryTable(db.get(), "o", 6);
    smart_ptr<SchemedBlob> again(new SchemedBlob("b", schema, f->get_ItemID()));
    again->BindToTable(other.get());
    again->LoadSchemaItem();
    EXPECT_EQ(again->get_Type(), 23u);
    EXPECT_EQ(again->get_SegmentSize(), 2048u);
    EXPECT_TRUE(again->get_Compressed());
    EXPECT_NE(again->get_Compressor(), nullptr);
    table->get_RecordPtr()->RemoveField(f.get());
    other->get_RecordPtr()->RemoveField(again.get());
}

// An array item keeps the layout and the default value (as hexadecimal text); a field made in code
// with another layout does not match it.
TEST_F(BlobSchema, ArrayItemKeepsLayoutAndDefault) {
    auto arrayOf = [](i32 type, i32 count) {
        smart_ptr<PropertyContainer> props(new PropertyContainer());
        props->Add(smart_ptr<I_Property>(new Prop_ArrayItemType(static_cast<u32>(type))));
        props->Add(smart_ptr<I_Property>(new Prop_ArrayItemCount(static_cast<u32>(count))));
        return smart_ptr<I_PropertyContainer>(props.get());
    };
    auto f = MakeTyped(smart_ptr<Schemed<ZArray>>(new Schemed<ZArray>("a", schema)), *table, 39, 1, arrayOf(8, 3));
    smart_ptr<I_Value> def = f->get_Value()->Clone(false);
    def->put_IsNull(false);
    auto* items = QueryInterfaceAs<I_ValueArray>(def.get(), iid::I_ValueArray);
    for (u32 i = 1; i <= 3; ++i) {
        smart_ptr<I_Value> v(internal::CreateValue(kTypeLong, 0));
        v->put_Long(static_cast<i32>(10 * i));
        items->put_ValueAt(i, v);
    }
    f->put_DefaultValue(def);
    f->SaveSchemaItem();
    EXPECT_EQ(Stored(f->get_ItemID(), kFieldAttrItemType), 8u);
    EXPECT_EQ(Stored(f->get_ItemID(), kFieldAttrItemCount), 3u);

    smart_ptr<Table> other = MakeMemoryTable(db.get(), "o", 6);
    smart_ptr<Schemed<ZArray>> again(new Schemed<ZArray>("a", schema, f->get_ItemID()));
    again->BindToTable(other.get());
    again->LoadSchemaItem();
    EXPECT_EQ(again->get_ItemsType(), 8u);
    EXPECT_EQ(again->get_DimSize(), 3u);
    smart_ptr<I_Value> loaded = static_cast<Field_Imp*>(again.get())->get_DefaultValue();
    ASSERT_TRUE(loaded);
    auto* back = QueryInterfaceAs<I_ValueArray>(loaded.get(), iid::I_ValueArray);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->get_ValueAt(3)->get_Long(), 30);

    auto other4 = MakeTyped(smart_ptr<Schemed<ZArray>>(new Schemed<ZArray>("a", schema, f->get_ItemID())), *other,
                            39, 1, arrayOf(8, 4));
    try {
        other4->VerifySchemaAttributes();
        ADD_FAILURE() << "a layout that differs passed";
    } catch (xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x8050Fu);
        EXPECT_NE(MessageOf(e).find("ItemCount"), std::string::npos) << MessageOf(e);
    }
    for (Table* t : {table.get(), other.get()}) {
        I_Record* record = t->get_RecordPtr();
        while (record->get_FieldCount() > 0) record->RemoveField(record->get_Field(1));
    }
}

}  // namespace blob_schema
}  // namespace brik::test
