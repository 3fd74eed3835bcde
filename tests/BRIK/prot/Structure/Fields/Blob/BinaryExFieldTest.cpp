// Array and variant fields: short values in the var-char entry, long ones in chains named by
// "101 + varint" entries, deflated unless they hold pictures, chains freed exactly once, layouts
// converted, and the self-check.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "BlobFieldKit.h"
#include "Structure/Fields/FieldFactory.h"
#include "Structure/Fields/ZField_BinaryEx.h"
#include "Values/Binary/Value_Raw.h"
#include "Values/I_ValueArray.h"
#include "Values/I_ValueVariant.h"
#include "Values/Value_Registry.h"

namespace brik::test {
namespace binaryex_fields {

smart_ptr<I_Value> Variant(u32 innerType, const std::string& bytes) {
    smart_ptr<I_Value> inner;
    if (innerType == kTypePicture) inner = smart_ptr<I_Value>(new Value_picture(bytes.data(), bytes.data() + bytes.size()));
    else inner = smart_ptr<I_Value>(new Value_varbinary(bytes.data(), bytes.data() + bytes.size()));
    smart_ptr<I_Value> v(internal::CreateValue(kTypeVariant, 1, nullptr));
    QueryInterfaceAs<I_ValueVariant>(v.get(), iid::I_ValueVariant)->put_VariantValue(smart_ptr<const I_Value>(inner.get()));
    return v;
}

// Bytes of the variant's binary form beyond its inner bytes.
u32 VariantOverhead() { return Variant(kTypeVarBinary, std::string(100, 'x'))->get_ByteLength() - 100; }

// A variant whose binary form is exactly n bytes.
smart_ptr<I_Value> VariantOfLength(u32 n, u32 innerType = kTypeVarBinary, u32 seed = 1) {
    return Variant(innerType, Pattern(n - VariantOverhead(), seed));
}

std::string BytesOf(I_Value* v) { return std::string(v->begin(), v->get_ByteLength()); }

template <class F>
REC_ID AddValue(BlobTable<F>& t, smart_ptr<I_Value> value) {
    return AddRecordInOrder(*t.table, [&] { t.field->get_Value(kForAdd)->Assign(*value); });
}

template <class F>
std::string StoredAt(BlobTable<F>& t, REC_ID r) {
    t.Go(r);
    return BytesOf(t.field->get_Value().get());
}

TEST(VariantField, EntriesHoldUpTo2048BytesThenNameAChain) {
    BlobTable<ZVariant> t(38);
    const smart_ptr<I_Value> atLimit = VariantOfLength(2048);
    const smart_ptr<I_Value> over = VariantOfLength(2049, kTypeVarBinary, 2);
    ASSERT_EQ(atLimit->get_ByteLength(), 2048u);
    const REC_ID a = AddValue(t, atLimit);
    const REC_ID b = AddValue(t, over);
    EXPECT_EQ(t.field->ReadEntry(a).size(), 2048u);
    EXPECT_EQ(t.field->ReadSegmentRef(a), 0u);
    const std::vector<u8> entry = t.field->ReadEntry(b);
    ASSERT_EQ(entry.size(), 2u);
    EXPECT_EQ(entry[0], kBinaryExChainMark);
    EXPECT_EQ(entry[1], 1u);  // the first segment of the file
    EXPECT_EQ(StoredAt(t, a), BytesOf(atLimit.get()));
    EXPECT_EQ(StoredAt(t, b), BytesOf(over.get()));
    EXPECT_TRUE(t.field->DiagnoseToStream(nullptr, 4));
}

TEST(VariantField, SegmentNumbersFrom128TakeMoreBytes) {
    BlobTable<ZVariant> t(38);
    AddValue(t, VariantOfLength(140000, kTypeVarBinary, 3));  // segments 1 to 142
    const REC_ID r = AddValue(t, VariantOfLength(3000, kTypeVarBinary, 4));
    const std::vector<u8> entry = t.field->ReadEntry(r);
    ASSERT_EQ(entry.size(), 3u);
    EXPECT_EQ(entry[0], kBinaryExChainMark);
    EXPECT_GE(t.field->ReadSegmentRef(r), 128u);
    EXPECT_EQ(StoredAt(t, r), BytesOf(VariantOfLength(3000, kTypeVarBinary, 4).get()));
}

TEST(VariantField, RewritesFreeTheChainTheyReplace) {
    BlobTable<ZVariant> t(38);
    const REC_ID r = AddValue(t, VariantOfLength(5000, kTypeVarBinary, 5));
    for (u32 i = 0; i < 6; ++i) {
        t.Go(r);
        t.field->get_Value(kForUpdate)->Assign(*VariantOfLength(5000, kTypeVarBinary, 10 + i));
        t.table->get_RecordPtr()->StoreValues();
    }
    // One chain in use and at most one freed chain's worth of segments.
    EXPECT_LE(t.field->get_SegmentFile()->get_SegmentCount(), 12u);
    EXPECT_EQ(StoredAt(t, r), BytesOf(VariantOfLength(5000, kTypeVarBinary, 15).get()));
    // A short value over a long one frees its chain too.
    t.Go(r);
    t.field->get_Value(kForUpdate)->Assign(*VariantOfLength(100, kTypeVarBinary, 6));
    t.table->get_RecordPtr()->StoreValues();
    SegmentFile* file = t.field->get_SegmentFile();
    file->LoadHeader();
    EXPECT_EQ(file->get_DeletedSegments()->get_Count(), file->get_SegmentCount());
    EXPECT_TRUE(t.field->DiagnoseToStream(nullptr, 4));
}

TEST(VariantField, CompressedFieldLeavesPicturesPlain) {
    BlobTable<ZVariant> t(38, 0x0010);
    const std::string bytes = Pattern(9000, 7);
    const REC_ID pic = AddValue(t, Variant(kTypePicture, bytes));
    const REC_ID bin = AddValue(t, Variant(kTypeVarBinary, bytes));
    SegmentFile* file = t.field->get_SegmentFile();
    EXPECT_FALSE(file->get_IsCompressed(t.field->ReadSegmentRef(pic)));
    EXPECT_TRUE(file->get_IsCompressed(t.field->ReadSegmentRef(bin)));
    EXPECT_EQ(StoredAt(t, pic), BytesOf(Variant(kTypePicture, bytes).get()));
    EXPECT_EQ(StoredAt(t, bin), BytesOf(Variant(kTypeVarBinary, bytes).get()));
    t.field->put_Compressed(false);
    EXPECT_FALSE(file->get_IsCompressed(t.field->ReadSegmentRef(bin)));
    EXPECT_EQ(StoredAt(t, bin), BytesOf(Variant(kTypeVarBinary, bytes).get()));
    t.field->put_FailCompressionAt(bin);
    EXPECT_THROW(t.field->put_Compressed(true), xException);
    EXPECT_FALSE(t.field->get_Compressed());
    EXPECT_EQ(StoredAt(t, bin), BytesOf(Variant(kTypeVarBinary, bytes).get()));
}

TEST(VariantField, NullsAndRemovedRecords) {
    BlobTable<ZVariant> t(38, 0x0001);
    const REC_ID a = AddValue(t, VariantOfLength(4000, kTypeVarBinary, 8));
    const REC_ID b = AddRecordInOrder(*t.table, [&] { t.field->put_IsNull(true, kForAdd); });
    t.Go(b);
    EXPECT_TRUE(t.field->get_IsNull());
    t.table->get_TableStorage()->RemoveRecord(a);
    SegmentFile* file = t.field->get_SegmentFile();
    file->LoadHeader();
    EXPECT_EQ(file->get_DeletedSegments()->get_Count(), file->get_SegmentCount());
    EXPECT_TRUE(t.field->DiagnoseToStream(nullptr, 4));
}

TEST(VariantField, OtherValuesAreRefused) {
    BlobTable<ZVariant> t(38);
    smart_ptr<I_Value> number(internal::CreateValue(kTypeLong, 0));
    try {
        t.field->WriteValue(1, number.get());
        FAIL();
    } catch (xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
        EXPECT_NE(MessageOf(e).find("Writing Variant-field with not Variant-type value "), std::string::npos);
    }
}

TEST(ArrayField, NewFieldHasLongItemsAndTwentyOfThem) {
    smart_ptr<I_FieldEx> made = NewFieldOfType(String("a"), 39);
    auto* array = QueryInterfaceAs<I_FldArray>(made.get(), iid::I_FldArray);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->get_ItemsType(), 8u);
    EXPECT_EQ(array->get_DimSize(), 20u);
    BlobTable<ZArray> t(39);
    EXPECT_EQ(t.field->get_ItemsType(), 8u);
    EXPECT_EQ(t.field->get_DimSize(), 20u);
    EXPECT_EQ(QueryInterfaceAs<I_ValueArray>(t.field->get_Value().get(), iid::I_ValueArray)->get_DimSize(), 20u);
}

TEST(ArrayField, NonArrayValuesAreRefused) {
    BlobTable<ZArray> t(39);
    smart_ptr<I_Value> text(internal::CreateValue(kTypeLong, 0));
    try {
        t.field->WriteValue(1, text.get());
        FAIL();
    } catch (xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
        EXPECT_NE(MessageOf(e).find("Writing Array-field with not Array-type value "), std::string::npos);
    }
}

TEST(ArrayField, ValuesRoundTripAndFollowANewDimension) {
  try {
    BlobTable<ZArray> t(39, 0, Props({{u"arrayitemtype", 8}, {u"arrayitemcount", 1000}}));
    std::map<REC_ID, std::vector<i32>> model;
    for (u32 k = 0; k < 3; ++k) {
        std::vector<i32> items(1000);
        const REC_ID r = AddRecordInOrder(*t.table, [&] {
            auto* array = QueryInterfaceAs<I_ValueArray>(t.field->get_Value(kForAdd).get(), iid::I_ValueArray);
            t.field->get_ValuePtr()->put_IsNull(false);
            for (u32 i = 0; i < 1000; ++i) {
                items[i] = static_cast<i32>(i * 7 + k);
                smart_ptr<I_Value> v(internal::CreateValue(kTypeLong, 0));
                v->put_Long(items[i]);
                array->put_ValueAt(i + 1, v);  // items are numbered from 1
            }
        });
        model[r] = items;
    }
    // 1000 Long items take more than 2048 bytes: a chain.
    EXPECT_NE(t.field->ReadSegmentRef(2), 0u);
    t.field->put_DimSize(10);
    EXPECT_EQ(t.field->get_DimSize(), 10u);
    for (const auto& [r, items] : model) {
        t.Go(r);
        auto* array = QueryInterfaceAs<I_ValueArray>(t.field->get_Value().get(), iid::I_ValueArray);
        ASSERT_EQ(array->get_DimSize(), 10u);
        EXPECT_EQ(array->get_ValueAt(10)->get_Long(), items[9]);
        EXPECT_EQ(array->get_ValueAt(1)->get_Long(), items[0]);
        EXPECT_EQ(t.field->ReadSegmentRef(r), 0u);
    }
    SegmentFile* file = t.field->get_SegmentFile();
    file->LoadHeader();
    EXPECT_EQ(file->get_DeletedSegments()->get_Count(), file->get_SegmentCount());
    EXPECT_TRUE(t.field->DiagnoseToStream(nullptr, 4));
  } catch (xException& e) { FAIL() << MessageOf(e); }
}

}  // namespace binaryex_fields
}  // namespace brik::test

namespace brik::test {
namespace binaryex_fields {

// A default of another layout is kept in the field's own layout.
TEST(ArrayField, DefaultOfAnotherLayoutTakesTheFieldsLayout) {
    BlobTable<ZArray> t(39);
    smart_ptr<I_Value> other(internal::CreateValue(kTypeArray, 1, nullptr));
    auto* array = QueryInterfaceAs<I_ValueArray>(other.get(), iid::I_ValueArray);
    array->put_DimSize(3);
    array->put_ItemsType(kTypeLong);
    smart_ptr<I_Value> item(internal::CreateValue(kTypeLong, 0));
    item->put_Long(42);
    array->put_ValueAt(2, item);
    t.field->put_DefaultValue(other);
    auto* kept = QueryInterfaceAs<I_ValueArray>(t.field->get_DefaultValue().get(), iid::I_ValueArray);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->get_DimSize(), 20u);
    EXPECT_EQ(kept->get_ValueAt(2)->get_Long(), 42);
}

// A clone (a joined table's column) reads its source's records in the source's layout.
TEST(ArrayField, CloneReadsTheSourceRecordsInItsLayout) {
    BlobTable<ZArray> t(39, 0, Props({{u"arrayitemtype", 8}, {u"arrayitemcount", 600}}));
    AddRecordInOrder(*t.table, [&] {
        auto* array = QueryInterfaceAs<I_ValueArray>(t.field->get_Value(kForAdd).get(), iid::I_ValueArray);
        t.field->get_ValuePtr()->put_IsNull(false);
        for (u32 i = 1; i <= 600; ++i) {
            smart_ptr<I_Value> v(internal::CreateValue(kTypeLong, 0));
            v->put_Long(static_cast<i32>(i * 3));
            array->put_ValueAt(i, v);
        }
    });
    ASSERT_NE(t.field->ReadSegmentRef(1), 0u);  // long enough for a chain
    smart_ptr<Table> other = MakeMemoryTable(t.db.get(), "u", 4);
    ClonedOn<ZArray> clone(*other, *t.field);
    EXPECT_EQ(clone->get_DimSize(), 600u);
    EXPECT_EQ(clone->get_ItemsType(), 8u);
    EXPECT_EQ(clone->get_SegmentSize(), t.field->get_SegmentSize());
    clone->LoadValue(1);
    auto* array = QueryInterfaceAs<I_ValueArray>(clone->get_Value().get(), iid::I_ValueArray);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->get_ValueAt(600)->get_Long(), 1800);
}

}  // namespace binaryex_fields
}  // namespace brik::test
