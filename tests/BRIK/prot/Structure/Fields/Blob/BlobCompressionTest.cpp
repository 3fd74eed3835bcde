// Compressed BLOB fields: the streamed and buffered paths, switching a filled field on and off,
// a pass that fails half-way, resizing compressed data, and maintenance of the segment file.
#include <gtest/gtest.h>


#include <map>
#include <string>

#include "BlobFieldKit.h"
#include "Streams/Streams.h"

namespace brik::test {
namespace blob_compression {

TEST(BlobCompression, StreamedAndBufferedValuesReadBackEqual) {
    for (u32 length : {kStreamingThreshold, kStreamingThreshold - 1}) {
        BlobTable<> t(23, 0x0010, Props({{u"segmentSize", 32768}}));
        const std::string data = Repeated(length, length);
        const REC_ID r = t.Add(data);
        t.Go(r);
        EXPECT_EQ(t.field->get_DataSize(), length);
        EXPECT_LT(t.field->get_StoredDataSize(), length / 2);
        EXPECT_TRUE(BlobBytes(*t.field) == data) << length;
    }
}

TEST(BlobCompression, RoutinesWriteNothingForNoBytesAndRoundTrip) {
    BlobTable<> t;
    ZipCompressor compressor(9, 32768);
    u32 first = 0;
    EXPECT_EQ(WriteCompressedData(*t.field->get_SegmentFile(), compressor, "", 0, first), 0u);
    EXPECT_EQ(first, 0u);
    const std::string data = Pattern(70000, 9);
    const u32 stored = WriteCompressedData(*t.field->get_SegmentFile(), compressor, data.data(), 70000, first);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(t.field->get_SegmentFile()->get_RecordLength(first), stored);
    EXPECT_EQ(t.field->get_SegmentFile()->get_UncompressedLength(first), 70000u);
    std::string back(70000, '\0');
    ReadCompressedData(*t.field->get_SegmentFile(), compressor, first, back.data(), 70000);
    EXPECT_TRUE(back == data);
}

class FilledTable : public ::testing::Test {
  protected:
    void SetUp() override {
        for (u32 i = 1; i <= 12; ++i) {
            const std::string data = i % 4 == 0 ? std::string() : Pattern(300 * i * i, i);
            model[t.Add(data)] = data;
        }
        t.Go(5);
    }
    void ExpectModel() {
        for (const auto& [r, data] : model) {
            t.Go(r);
            EXPECT_TRUE(BlobBytes(*t.field) == data) << r;
        }
    }
    BlobTable<> t;
    std::map<REC_ID, std::string> model;
};

TEST_F(FilledTable, SwitchingOnKeepsSizesAndStoresDeflatedBytes) {
    std::map<REC_ID, u32> sizes;
    for (const auto& [r, data] : model) {
        t.Go(r);
        sizes[r] = t.field->get_DataSize();
    }
    t.Go(5);
    t.field->put_Compressed(true);
    EXPECT_TRUE(t.field->get_Compressed());
    // The current record's own data, not the last record handled by the pass.
    EXPECT_TRUE(BlobBytes(*t.field) == model[5]);
    for (const auto& [r, data] : model) {
        t.Go(r);
        EXPECT_EQ(t.field->get_DataSize(), sizes[r]);
        if (data.size() > 1000) {
            EXPECT_LT(t.field->get_StoredDataSize(), data.size());
        }
    }
    ExpectModel();
    t.Go(5);
    const u32 first = t.field->get_FirstSegment();
    t.field->put_Compressed(true);
    EXPECT_EQ(t.field->get_FirstSegment(), first);
    t.field->put_Compressed(false);
    EXPECT_FALSE(t.field->get_Compressed());
    t.Go(7);
    EXPECT_EQ(t.field->get_StoredDataSize(), model[7].size());
    ExpectModel();
    EXPECT_TRUE(t.field->DiagnoseToStream(nullptr, 4));
}

TEST_F(FilledTable, AFailureHalfWayLeavesEveryRecordPlain) {
    t.field->put_FailCompressionAt(7);
    EXPECT_THROW(t.field->put_Compressed(true), xException);
    EXPECT_FALSE(t.field->get_Compressed());
    EXPECT_EQ(t.field->get_Compressor(), nullptr);
    for (const auto& [r, data] : model) {
        t.Go(r);
        EXPECT_EQ(t.field->get_StoredDataSize(), data.size()) << r;
    }
    ExpectModel();
    EXPECT_TRUE(t.field->DiagnoseToStream(nullptr, 4));
    t.field->put_FailCompressionAt(0);
    t.field->put_Compressed(true);
    t.field->put_FailCompressionAt(6);
    EXPECT_THROW(t.field->put_Compressed(false), xException);
    EXPECT_TRUE(t.field->get_Compressed());
    ExpectModel();
}

// The length of a compressed value is the length of its plain bytes.
TEST(BlobCompression, ResizingCompressedDataKeepsItReadable) {
    BlobTable<> t(23, 0x0010);
    const std::string data = Pattern(9000, 11);
    const REC_ID r = t.Add(data);
    t.Go(r);
    t.field->put_DataSize(4000);
    t.Go(r);
    EXPECT_TRUE(BlobBytes(*t.field) == data.substr(0, 4000));
    t.field->put_DataSize(6000);
    t.Go(r);
    EXPECT_TRUE(BlobBytes(*t.field) == data.substr(0, 4000) + std::string(2000, '\0'));
    EXPECT_TRUE(t.field->DiagnoseToStream(nullptr, 4));
}

TEST(BlobCompression, EmptyValueOfACompressedFieldIsAPlainEmptyChain) {
    BlobTable<> t(23, 0x0010);
    t.field->WriteData("", 0);
    EXPECT_NE(t.field->get_FirstSegment(), 0u);
    EXPECT_EQ(t.field->get_DataSize(), 0u);
    EXPECT_FALSE(t.field->get_SegmentFile()->get_IsCompressed(t.field->get_FirstSegment()));
}

// ---- maintenance

TEST(BlobMaintenance, CompactFreesOrphansAndShortensTheFile) {
    BlobTable<> t;
    const REC_ID a = t.Add(Pattern(500, 1));
    t.Add(Pattern(500, 2));
    SegmentFile* file = t.field->get_SegmentFile();
    t.Go(a);
    PutBlob(*t.field, "dirty");  // segment 3
    // A chain no record names, at the file's end (segments 4 to 7).
    file->WriteRecord(Pattern(3000, 3).data(), 3000, 0);
    ASSERT_EQ(file->get_SegmentCount(), 7u);
    t.field->CompactData();
    EXPECT_EQ(file->get_SegmentCount(), 7u);  // a dirty field keeps every chain
    t.table->get_RecordPtr()->StoreValues();
    t.field->Compact();  // the field's maintenance entry reaches the segment file
    EXPECT_EQ(file->get_SegmentCount(), 3u);
    EXPECT_EQ(DeletedCount(*t.field), 1u);  // record 1's former chain, not at the end
    t.Go(a);
    EXPECT_EQ(BlobBytes(*t.field), "dirty");
    t.Go(2);
    EXPECT_TRUE(BlobBytes(*t.field) == Pattern(500, 2));
    EXPECT_TRUE(t.field->DiagnoseToStream(nullptr, 4));
}

TEST(BlobMaintenance, TwoRecordsNamingOneChainFailTheDiagnose) {
    BlobTable<> t;
    const REC_ID a = t.Add("one");
    const REC_ID b = t.Add("two");
    t.Go(a);
    const u32 shared = t.field->get_FirstSegment();
    FldStorage* storage = dynamic_cast<FldStorage*>(t.field->get_FldStorage());
    storage->get_ValueFile()->Write(reinterpret_cast<const char*>(&shared), u64(b - 1) * 4, 4);
    for (u32 level : {1u, 4u}) {
        String text;
        smart_ptr<String_Stream> stream(new String_Stream(&text));
        EXPECT_FALSE(t.field->DiagnoseToStream(stream.get(), level));
        const std::string report = Utf8(text);
        const std::string line = "\t.RecID: 2. Segment: " + std::to_string(shared) + ". already used in record(s): 1.";
        EXPECT_EQ(report.find(line) != std::string::npos, level == 4) << report;
    }
}

TEST(BlobMaintenance, RepairNullsReferencesPastTheEnd) {
    BlobTable<> t;
    const REC_ID a = t.Add("one");
    const REC_ID b = t.Add("two");
    const u32 far = 999;
    FldStorage* storage = dynamic_cast<FldStorage*>(t.field->get_FldStorage());
    storage->get_ValueFile()->Write(reinterpret_cast<const char*>(&far), u64(b - 1) * 4, 4);
    EXPECT_FALSE(t.field->DiagnoseToStream(nullptr, 4));
    t.field->RepairData(true);
    t.Go(b);
    EXPECT_TRUE(t.field->get_IsNull());
    t.Go(a);
    EXPECT_EQ(BlobBytes(*t.field), "one");
    EXPECT_TRUE(t.field->DiagnoseToStream(nullptr, 4));
}

TEST(BlobMaintenance, DiagnoseOfATableWithoutRecordsIsClean) {
    BlobTable<> t;
    EXPECT_TRUE(t.field->DiagnoseToStream(nullptr, 4));
}

}  // namespace blob_compression
}  // namespace brik::test
