// Text and JSON fields: a text value in front of a BLOB chain, stored as UTF-16 units or in the
// storage encoding, NULL texts freeing the record's chain, and a compressed JSON field converted
// from another column reading back what it wrote.
#include <gtest/gtest.h>

#include <string>

#include "BlobFieldKit.h"
#include "Structure/Fields/FieldFactory.h"
#include "Structure/Fields/ZField_Text.h"
#include "Structure_Storage/FieldStorage/FldStorage.h"

namespace brik::test {
namespace text_fields {

String Text(const char* utf8) { return String(utf8); }

template <class F>
REC_ID AddText(BlobTable<F>& t, const char* utf8) {
    return AddRecordInOrder(*t.table, [&] {
        if (utf8) t.field->get_Value(kForAdd)->put_String(Text(utf8));
        else t.field->put_IsNull(true, kForAdd);
    });
}

std::string StoredBytes(ZText& f) {
    std::string bytes(f.get_StoredDataSize(), '\0');
    if (!bytes.empty()) f.ReadStoredData(bytes.data(), static_cast<u32>(bytes.size()));
    return bytes;
}

TEST(TextField, UndefinedAccessAnswersNull) {
    BlobTable<ZText> t(24);
    EXPECT_EQ(t.field->get_Value(kUndefined), nullptr);
    EXPECT_EQ(t.field->get_Type(), 24u);
    EXPECT_EQ(Utf8(t.field->get_TypeString()), "Text");
    EXPECT_EQ(t.field->get_MaxLength(), 0xFFFFFFFFu);
    EXPECT_NE(dynamic_cast<ZJSON*>(NewFieldOfType(String("j"), 40).get()), nullptr);
}

TEST(TextField, WithoutConverterStoresUtf16Units) {
    BlobTable<ZText> t(24);
    const REC_ID r = AddText(t, "ёж and text");
    t.Go(r);
    EXPECT_EQ(Utf8(t.field->get_Value()->get_String()), "ёж and text");
    const std::u16string units = u"ёж and text";
    EXPECT_EQ(StoredBytes(*t.field), std::string(reinterpret_cast<const char*>(units.data()), units.size() * 2));
}

TEST(TextField, Utf8StorageStoresUtf8Bytes) {
    BlobTable<ZText> t(24);
    t.field->put_StorageEncoding("UTF-8");
    const REC_ID r = AddText(t, "день ü");
    t.Go(r);
    EXPECT_EQ(StoredBytes(*t.field), "день ü");
    EXPECT_EQ(Utf8(t.field->get_Value()->get_String()), "день ü");
}

TEST(TextField, ReadDataIntoASmallerBufferAnswersItsLength) {
    BlobTable<ZText> t(24);
    const REC_ID r = AddText(t, "abcdef");
    t.Go(r);
    char small[4] = {};
    EXPECT_EQ(t.field->ReadData(small, 4), 4u);
    EXPECT_EQ(std::string(small, 4), std::string("a\0b\0", 4));
    char room[64] = {};
    EXPECT_EQ(t.field->ReadData(room, 64), 14u);  // six units and a terminator
    const REC_ID n = AddText(t, nullptr);
    t.Go(n);
    EXPECT_EQ(t.field->ReadData(room, 64), 0u);
}

TEST(TextField, StoringNullFreesThePreviousChain) {
    BlobTable<ZText> t(24);
    const REC_ID r = AddText(t, "some text");
    t.Go(r);
    t.field->put_IsNull(true, kForUpdate);
    t.table->get_RecordPtr()->StoreValues();
    EXPECT_EQ(DeletedCount(*t.field), 1u);
    t.Go(r);
    EXPECT_TRUE(t.field->get_IsNull());
}

TEST(TextField, UpdatesAndAddsKeepEveryRecordsText) {
    BlobTable<ZText> t(24);
    const REC_ID a = AddText(t, "alpha");
    t.Go(a);
    // Added with the buffer still on record a and the field untouched: a copy.
    const REC_ID b = AddRecordInOrder(*t.table, [] {});
    t.Go(b);
    t.field->get_Value(kForUpdate)->put_String(Text("beta"));
    t.table->get_RecordPtr()->StoreValues();
    t.Go(a);
    EXPECT_EQ(Utf8(t.field->get_Value()->get_String()), "alpha");
    t.Go(b);
    EXPECT_EQ(Utf8(t.field->get_Value()->get_String()), "beta");
    EXPECT_TRUE(t.field->DiagnoseToStream(nullptr, 4));
    // b's copy of "alpha" went when "beta" replaced it; nothing else is free or orphaned.
    EXPECT_EQ(DeletedCount(*t.field), 1u);
    t.field->CompactData();
    EXPECT_EQ(DeletedCount(*t.field), 1u);
    EXPECT_EQ(t.field->get_SegmentFile()->get_SegmentCount(), 3u);
}

TEST(TextField, CompressedTextRoundTrips) {
    BlobTable<ZText> t(24, 0x0010);
    const std::string long_text = Pattern(20000, 3);
    const REC_ID r = AddText(t, long_text.c_str());
    t.Go(r);
    EXPECT_EQ(Utf8(t.field->get_Value()->get_String()), long_text);
    EXPECT_LT(t.field->get_StoredDataSize(), 40000u);
}

// A JSON field converted with the compressed flag has its compressor at once: what it writes is
// read back the same before and after its schema brings the flag again.
TEST(JsonField, ConvertedCompressedFieldMakesItsCompressor) {
    BlobTable<ZJSON> t(40);
    smart_ptr<ZJSON> converted(new ZJSON(String("j")));
    converted->FinishConvert(t.table.get(), 40, 0x0010, nullptr);
    converted->CreateStorageFiles();
    EXPECT_NE(converted->get_Compressor(), nullptr);
    const std::string json = "{\"k\": \"" + Pattern(3000, 8) + "\"}";
    const REC_ID r = AddRecordInOrder(*t.table, [&] {
        converted->get_Value(kForAdd)->put_String(Text(json.c_str()));
        t.field->put_IsNull(true, kForAdd);
    });
    t.Go(r);
    EXPECT_TRUE(converted->get_SegmentFile()->get_IsCompressed(converted->get_FirstSegment()));
    EXPECT_EQ(Utf8(converted->get_Value()->get_String()), json);
    converted = nullptr;
}

// An indexed Text field keeps its index in step with its texts through the table's adds, updates
// and deletes: every text is found through the index and the index checks clean.
TEST(TextField, IndexFollowsTheTableWrites) {
    BlobTable<ZText> t(24, kFldNullable | kFldIndexed);
    auto add = [&](const char* text) {
        t.table->SetBlank(kForAdd);
        t.field->get_Value(kForAdd)->put_String(Text(text));
        return t.table->AddRecord();
    };
    const REC_ID a = add("alpha");
    const REC_ID b = add("beta");
    const REC_ID c = add("alpha");
    ASSERT_TRUE(t.table->put_RecID(b));
    t.field->get_Value(kForUpdate)->put_String(Text("gamma"));
    t.table->UpdateRecord(0);
    t.table->DeleteRecord(c);
    const REC_ID d = add("delta");
    auto found = [&](const char* text) {
        std::vector<REC_ID> ids;
        smart_ptr<I_Value> value = t.field->get_Value()->Clone(false);
        value->put_String(Text(text));
        smart_ptr<I_RowSet> rows = t.field->FindValue(value, nullptr, 0);
        smart_ptr<I_SetIterator> it = rows ? rows->MakeNewIterator() : nullptr;
        for (REC_ID r = it ? it->FirstItem() : 0; r != 0; r = it->NextItem()) ids.push_back(r);
        return ids;
    };
    ASSERT_NE(dynamic_cast<FldStorage*>(t.field->get_FldStorage())->get_Index(), nullptr);
    EXPECT_EQ(found("alpha"), (std::vector<REC_ID>{a}));
    EXPECT_EQ(found("gamma"), (std::vector<REC_ID>{b}));
    EXPECT_EQ(found("delta"), (std::vector<REC_ID>{d}));
    EXPECT_TRUE(found("beta").empty());
    EXPECT_TRUE(t.field->DiagnoseIndex(nullptr, 4));
}

}  // namespace text_fields
}  // namespace brik::test
