// The schema attributes of the long-value fields: the segment size (82) and the compressed flag
// (78) written with each change, read back at a load, and refused on a read-only schema.
#include <gtest/gtest.h>

#include "BlobFieldKit.h"
#include "Structure/Fields/ZField_BinaryEx.h"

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

}  // namespace blob_schema
}  // namespace brik::test
