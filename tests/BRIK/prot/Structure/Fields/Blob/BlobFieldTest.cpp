// BLOB fields: values in chains of the segment file, the old and new data rules through the record
// buffer (copy on add, a chain freed exactly once), sizes, files, and the blanking after a failed
// deletion.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "BlobFieldKit.h"
#include "Files/Location.h"
#include "ScratchFolder.h"
#include "Sets/ArraySet.h"
#include "Sets/RowSet.h"
#include "Structure/Fields/FieldFactory.h"
#include "Structure/Fields/ZField_Text.h"
#include "Values/Binary/Value_Raw.h"

namespace brik::test {
namespace blob_fields {

smart_ptr<I_Location> Loc(const std::string& path) {
    const String text(path.c_str());
    return smart_ptr<I_Location>(new Location(&text));
}

TEST(BlobField, EmptyDataIsAValueWithAFirstSegment) {
    BlobTable<> t;
    t.field->WriteData(nullptr, 0);
    EXPECT_FALSE(t.field->get_IsNull());
    EXPECT_EQ(t.field->get_DataSize(), 0u);
    EXPECT_NE(t.field->get_FirstSegment(), 0u);
}

TEST(BlobField, FamilyAnswersItsTypesAndFlags) {
  try {
    BlobTable<> blob;
    EXPECT_EQ(blob.field->get_Type(), 23u);
    EXPECT_EQ(Utf8(blob.field->get_TypeString()), "BLOB");
    EXPECT_TRUE(blob.field->get_Nullable());
    EXPECT_FALSE(blob.field->get_Indexed());
    BlobTable<ZJSONB> jsonb(41);
    EXPECT_EQ(jsonb.field->get_Type(), 41u);
    EXPECT_EQ(Utf8(jsonb.field->get_TypeString()), "JSONB");
    // The factory makes both now.
    EXPECT_EQ(NewFieldOfType(String("x"), 23)->get_Type(), 23u);
    EXPECT_NE(dynamic_cast<ZJSONB*>(NewFieldOfType(String("y"), 41).get()), nullptr);
  } catch (xException& e) { FAIL() << MessageOf(e); }
}

TEST(BlobField, PutValueWritesTheValuesBytes) {
    BlobTable<> t;
    const std::string bytes = "\x01\x02 raw bytes";
    t.field->put_Value(smart_ptr<I_Value>(new Value_varbinary(bytes.data(), bytes.data() + bytes.size())));
    EXPECT_EQ(BlobBytes(*t.field), bytes);
    t.field->put_Value(nullptr);
    EXPECT_TRUE(t.field->get_IsNull());
}

TEST(BlobField, NullBufferWithALengthIsRefused) {
    BlobTable<> t;
    try {
        t.field->WriteData(nullptr, 5);
        FAIL();
    } catch (xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x54501u);
        EXPECT_EQ(Utf8(e.get_Param(1)), "1");
    }
    EXPECT_TRUE(t.field->get_IsNull());
}

TEST(BlobField, AddingWithThePreviousCleanValueStoresACopy) {
    BlobTable<> t;
    const REC_ID first = t.Add("first record's data");
    t.Go(first);
    // The buffer still holds record 1's value when record 2 is added without touching the field.
    const REC_ID second = AddRecordInOrder(*t.table, [] {});
    t.Go(second);
    const u32 copy = t.field->get_FirstSegment();
    EXPECT_EQ(BlobBytes(*t.field), "first record's data");
    t.Go(first);
    EXPECT_NE(t.field->get_FirstSegment(), copy);
    t.table->get_TableStorage()->RemoveRecord(second);
    t.Go(first);
    EXPECT_EQ(BlobBytes(*t.field), "first record's data");
    std::string report;
    EXPECT_TRUE(t.field->DiagnoseToStream(nullptr, 4));
}

TEST(BlobField, UpdateFreesTheFirstNewChainThenThePreviousOne) {
    BlobTable<> t;
    const REC_ID r = t.Add("original");
    t.Go(r);
    EXPECT_EQ(DeletedCount(*t.field), 0u);
    PutBlob(*t.field, "first try");
    EXPECT_EQ(t.field->get_SegmentFile()->get_SegmentCount(), 2u);
    // The first new chain is freed before the second is written, which takes its segment.
    PutBlob(*t.field, "second try");
    EXPECT_EQ(t.field->get_SegmentFile()->get_SegmentCount(), 2u);
    EXPECT_EQ(DeletedCount(*t.field), 0u);
    t.table->get_RecordPtr()->StoreValues();
    EXPECT_EQ(DeletedCount(*t.field), 1u);  // the record's previous chain
    t.Go(r);
    EXPECT_EQ(BlobBytes(*t.field), "second try");
    EXPECT_FALSE(t.field->Compact(0));
}

TEST(BlobField, AddThroughAnEarlyRecIdNeverFreesTheSourceRecord) {
    BlobTable<> t;
    const REC_ID first = t.Add("keep me");
    t.Go(first);
    const REC_ID second = AddThroughBuffer(*t.table, [&] { PutBlob(*t.field, "new one"); });
    t.Go(first);
    EXPECT_EQ(BlobBytes(*t.field), "keep me");
    t.Go(second);
    EXPECT_EQ(BlobBytes(*t.field), "new one");
    EXPECT_EQ(DeletedCount(*t.field), 0u);
}

TEST(BlobField, LoadingOverUnsavedDataFreesItAndWarns) {
    BlobTable<> t;
    const REC_ID r = t.Add("stored");
    t.Go(r);
    PutBlob(*t.field, "never stored");
    const u32 orphan = t.field->get_FirstSegment();
    WarningsCapture warnings;
    t.field->LoadValue(r);
    EXPECT_EQ(DeletedCount(*t.field), 1u);
    EXPECT_EQ(BlobBytes(*t.field), "stored");
    const std::vector<std::string> lines = warnings.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Delete orphan BLOB data "), std::string::npos);
    EXPECT_NE(lines[0].find("b First segment in chain: " + std::to_string(orphan)), std::string::npos) << lines[0];
}

TEST(BlobField, SegmentSizeHasAFloorAndIsFixedOnceTheFileExists) {
    smart_ptr<ZBlob> loose(new ZBlob(String("loose")));
    loose->put_SegmentSize(100);
    EXPECT_EQ(loose->get_SegmentSize(), 128u);
    loose->put_SegmentSize(4096);
    EXPECT_EQ(loose->get_SegmentSize(), 4096u);
    BlobTable<> t;
    WarningsCapture warnings;
    t.field->put_SegmentSize(4096);
    EXPECT_EQ(t.field->get_SegmentSize(), 1024u);
    ASSERT_EQ(warnings.Lines().size(), 1u);
    EXPECT_NE(warnings.Lines()[0].find("t.b. Do not have affect because SegmentFile already exists."), std::string::npos);
    // The creation property is read before the file is made.
    BlobTable<> sized(23, 0, Props({{u"segmentSize", 256}}));
    EXPECT_EQ(sized.field->get_SegmentSize(), 256u);
    EXPECT_EQ(sized.field->get_SegmentFile()->get_SegmentSize(), 256u);
}

TEST(BlobField, DataSizeCutsFreesAndExtendsWithZeros) {
    BlobTable<> t;
    const std::string data = Pattern(5000, 1);
    const REC_ID r = t.Add(data);
    t.Go(r);
    t.field->put_DataSize(100);
    EXPECT_EQ(t.field->get_DataSize(), 100u);
    EXPECT_GT(DeletedCount(*t.field), 0u);
    t.Go(r);
    EXPECT_EQ(BlobBytes(*t.field), data.substr(0, 100));
    t.field->put_DataSize(3000);
    t.Go(r);
    EXPECT_EQ(BlobBytes(*t.field), data.substr(0, 100) + std::string(2900, '\0'));
    const u32 before = t.field->get_FirstSegment();
    t.field->put_DataSize(3000);
    EXPECT_EQ(t.field->get_FirstSegment(), before);
}

TEST(BlobField, ReadingPastTheChainFails) {
    BlobTable<> t;
    PutBlob(*t.field, "short");
    std::string out(50, '\0');
    try {
        t.field->ReadData(out.data(), 50);
        FAIL();
    } catch (xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x99518u);
    }
}

TEST(BlobField, CompactAnswersWhetherNoSegmentIsFree) {
    smart_ptr<ZBlob> loose(new ZBlob(String("loose")));
    EXPECT_TRUE(loose->Compact(0));
    BlobTable<> t;
    const REC_ID r = t.Add("x");
    EXPECT_TRUE(t.field->Compact(0));
    t.Go(r);
    t.field->DeleteData();
    t.table->get_RecordPtr()->StoreValues();
    EXPECT_FALSE(t.field->Compact(0));
    t.Go(r);
    EXPECT_TRUE(t.field->get_IsNull());
}

// A record blanked after a failed deletion is NULL whatever number its old value had.
TEST(BlobField, StoreNullValueAlwaysWritesNull) {
    BlobTable<> t;
    const REC_ID r = t.Add("a");  // record 1, its chain starts at segment 1
    t.Go(r);
    ASSERT_EQ(t.field->get_FirstSegment(), static_cast<u32>(r));
    t.field->StoreNullValue(r);
    t.Go(r);
    EXPECT_TRUE(t.field->get_IsNull());
}

TEST(BlobField, RemovedRecordsFreeTheirChainOnce) {
    BlobTable<> t;
    const REC_ID a = t.Add(Pattern(3000, 2));
    const REC_ID b = t.Add(Pattern(10, 3));
    t.Go(a);
    t.table->get_TableStorage()->RemoveRecord(a);
    const u32 freed = DeletedCount(*t.field);
    EXPECT_EQ(freed, 4u);  // 3000 bytes in segments of 988
    t.Go(b);
    EXPECT_EQ(BlobBytes(*t.field), Pattern(10, 3));
    EXPECT_TRUE(t.field->DiagnoseToStream(nullptr, 4));
}

TEST(BlobField, FilesInAndOut) {
    ScratchFolder folder("zblobfiles");
    const std::string in = folder.path() + "/in.bin";
    const std::string data = Pattern(7000, 4);
    {
        FILE* f = std::fopen(in.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
    BlobTable<> t;
    smart_ptr<I_Location> from = Loc(in);
    t.field->FromFile(from.get());
    EXPECT_EQ(BlobBytes(*t.field), data);
    const std::string out = folder.path() + "/out.bin";
    smart_ptr<I_Location> to = Loc(out);
    t.field->ToFile(to.get());
    std::string back(data.size() + 10, '\0');
    FILE* f = std::fopen(out.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    back.resize(std::fread(back.data(), 1, back.size(), f));
    std::fclose(f);
    EXPECT_EQ(back, data);
}

// A file the u32 length cannot hold is refused; the value stays as it was.
TEST(BlobField, FileOverFourGigabytesIsRefused) {
    ScratchFolder folder("zblobhuge");
    const std::string path = folder.path() + "/huge.bin";
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(0x100000010ull)), 0);
    ::close(fd);
    BlobTable<> t;
    PutBlob(*t.field, "before");
    smart_ptr<I_Location> from = Loc(path);
    try {
        t.field->FromFile(from.get());
        FAIL();
    } catch (xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x54501u);
    }
    EXPECT_EQ(BlobBytes(*t.field), "before");
}

TEST(BlobField, StoredBytesCopyBetweenFields) {
    BlobTable<> source(23, 0x0010);
    const std::string data = Pattern(20000, 5);
    const REC_ID r = source.Add(data);
    BlobTable<> target;
    ASSERT_NE(source.field->LoadFirstSegment(r), 0u);
    std::string stored(source.field->get_StoredDataSize(), '\0');
    source.field->ReadStoredData(stored.data(), static_cast<u32>(stored.size()));
    EXPECT_LT(stored.size(), data.size());
    target.field->WriteStoredData(stored.data(), static_cast<u32>(stored.size()), source.field->get_DataSize());
    EXPECT_EQ(BlobBytes(*target.field), data);
}

// Clones share the source's storage and read its chains, compressed or not.
TEST(BlobField, ClonesReadTheSourcesChains) {
    BlobTable<> t(23, 0x0010);
    t.Add(Pattern(5000, 4));
    smart_ptr<Table> other = MakeMemoryTable(t.db.get(), "u", 4);
    {
        ClonedOn<ZBlob> clone(*other, *t.field);
        EXPECT_EQ(clone->get_SegmentFile(), t.field->get_SegmentFile());
        EXPECT_EQ(clone->get_Compressor(), t.field->get_Compressor());
        clone->LoadValue(1);
        EXPECT_TRUE(BlobBytes(*clone.field) == Pattern(5000, 4));
    }
    BlobTable<ZText> text(24);
    AddRecordInOrder(*text.table, [&] { text.field->get_Value(kForAdd)->put_String(String("ёж")); });
    smart_ptr<Table> textOther = MakeMemoryTable(text.db.get(), "u", 4);
    ClonedOn<ZText> clone(*textOther, *text.field);
    clone->LoadValue(1);
    EXPECT_EQ(Utf8(clone->get_Value()->get_String()), "ёж");
}

// BLOB-family references carry no null bits: the NULL searches read every record of the selection.
template <class F>
void ExpectNullSearchesReadTheRecords(u32 type, const std::function<void(F&, const char*)>& put) {
    BlobTable<F> t(type);
    for (const char* v : {"a", static_cast<const char*>(nullptr), "c", static_cast<const char*>(nullptr)})
        AddRecordInOrder(*t.table, [&] {
            if (v) put(*t.field, v);
            else t.field->put_IsNull(true, kForAdd);
        });
    const auto ids = [](const smart_ptr<I_RowSet>& rows) {
        std::vector<REC_ID> out;
        smart_ptr<I_SetIterator> it = rows ? rows->MakeNewIterator() : nullptr;
        for (REC_ID r = it ? it->FirstItem() : 0; r != 0; r = it->NextItem()) out.push_back(r);
        return out;
    };
    EXPECT_EQ(ids(t.field->FindNulls(nullptr, 0)), (std::vector<REC_ID>{2, 4}));
    EXPECT_EQ(ids(t.field->FindNotNulls(nullptr, 0)), (std::vector<REC_ID>{1, 3}));
    smart_ptr<ArraySet> some(new ArraySet(2));
    some->Append(3);
    some->Append(4);
    smart_ptr<I_RowSet> selection = MakeNewRowSet(smart_ptr<I_Set>(some.get()));
    EXPECT_EQ(ids(t.field->FindNulls(selection, 0)), (std::vector<REC_ID>{4}));
    EXPECT_EQ(ids(t.field->FindNotNulls(selection, 0)), (std::vector<REC_ID>{3}));
}

TEST(BlobField, NullSearchesReadTheRecords) {
    ExpectNullSearchesReadTheRecords<ZBlob>(23, [](ZBlob& f, const char* v) { PutBlob(f, v); });
    ExpectNullSearchesReadTheRecords<ZText>(24, [](ZText& f, const char* v) {
        f.get_Value(kForAdd)->put_String(String(v));
    });
}

}  // namespace blob_fields
}  // namespace brik::test
