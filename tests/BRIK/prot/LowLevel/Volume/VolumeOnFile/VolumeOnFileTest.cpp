#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "FileBytes.h"
#include "Files/File.h"
#include "LowLevel/Volume/VolumeOnFile/File_Embedded_OnFile.h"
#include "LowLevel/Volume/VolumeOnFile/VolumeOnFile.h"
#include "LowLevel/Volume/VolumeOnFile/prot_SegmentMap/Tree/SegmentMap_RBTree.h"
#include "Services/Logs/KernelLogs.h"
#include "ScratchFolder.h"

namespace brik {
namespace {

class TempDir : public test::ScratchFolder {
  public:
    TempDir() : ScratchFolder("zvol", Where::Disk) {}
    std::string File(const char* name) const { return *this / name; }
};

using test::ReadAll;
using test::At;
using test::ErrorCodeOf;

smart_ptr<VolumeOnFile> DiskVolume(const std::string& path) {
    return smart_ptr<VolumeOnFile>(new VolumeOnFile(1, smart_ptr<I_File>(CreateFile(path.c_str()))));
}

smart_ptr<VolumeOnFile> RamVolume(u32 segmentSize) {
    smart_ptr<VolumeOnFile> v(new VolumeOnFile(4, smart_ptr<I_File>(new File_RAM())));
    v->put_SegmentSize(segmentSize);
    v->Create();
    return v;
}

File_Embedded_OnFile* Emb(const smart_ptr<I_File>& f) {
    return static_cast<File_Embedded_OnFile*>(QueryInterfaceAs<I_File_Embedded>(f.get(), iid::I_File_Embedded));
}

TEST(VolumeOnFile, NewVolumeLayoutIsByteExact) {
    TempDir dir;
    const std::string path = dir.File("a.vol");
    {
        auto v = DiskVolume(path);
        v->put_SegmentSize(32768);
        v->Create();
        v->Close();
    }
    auto bytes = ReadAll(path);
    ASSERT_EQ(bytes.size(), 69632u);
    EXPECT_EQ(At<u16>(bytes, 0), 0);
    EXPECT_EQ(At<u16>(bytes, 2), 0);
    EXPECT_EQ(At<u32>(bytes, 4), 32768u);
    EXPECT_EQ(At<u32>(bytes, 8), 1u);
    EXPECT_EQ(At<u32>(bytes, 12), 1u);
    EXPECT_EQ(At<u32>(bytes, 16), 2u);
    EXPECT_EQ(At<u64>(bytes, 4104), 0x800007FFFFFFFFFFull);
    EXPECT_EQ(At<u64>(bytes, 4096), 0u);
    // Record 0 of the table at the start of segment 2.
    EXPECT_EQ(At<u32>(bytes, 36864), 2u);
    EXPECT_EQ(At<u32>(bytes, 36868), 1u);
    EXPECT_EQ(At<u64>(bytes, 36872), 24u);
    EXPECT_EQ(At<u64>(bytes, 36880), 0x100000000ull);
}

TEST(VolumeOnFile, ForeignByteOrderIsStoredReversedAndDetectedOnOpen) {
    TempDir dir;
    const std::string path = dir.File("f.vol");
    {
        auto v = DiskVolume(path);
        v->put_SegmentSize(32768);
        v->put_IsForeignByteOrder(true);
        v->Create();
        EXPECT_TRUE(v->get_NeedByteSwap());
        v->Close();
    }
    auto bytes = ReadAll(path);
    ASSERT_EQ(bytes.size(), 69632u);
    const u8 head[20] = {0xFF, 0xFF, 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2};
    EXPECT_EQ(0, std::memcmp(bytes.data(), head, 20));
    EXPECT_EQ(At<u64>(bytes, 4104), __builtin_bswap64(0x800007FFFFFFFFFFull));
    const u8 record[24] = {0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0x18, 0, 0, 0, 0, 0, 1, 0, 0};
    EXPECT_EQ(0, std::memcmp(bytes.data() + 36864, record, 24));

    auto v = DiskVolume(path);
    v->Open();
    EXPECT_TRUE(v->get_NeedByteSwap());
    EXPECT_TRUE(v->get_IsForeignByteOrder());
    EXPECT_EQ(v->get_SegmentSize(), 32768u);
    EXPECT_EQ(v->Header().tableFirstSegment, 2u);
    v->Close();
}

TEST(VolumeOnFile, StateErrors) {
    TempDir dir;
    auto v = DiskVolume(dir.File("s.vol"));
    v->put_SegmentSize(4096);
    v->Create();
    EXPECT_EQ(ErrorCodeOf([&] { v->Open(); }), 0x59504u);
    EXPECT_TRUE(v->get_IsOpen());
    EXPECT_EQ(ErrorCodeOf([&] { v->BeginOfSegment(0); }), 0x99000u);
    EXPECT_EQ(v->BeginOfSegment(3), 4096u + 2 * 4096);
    v->Close();
    EXPECT_FALSE(v->get_IsOpen());
    EXPECT_EQ(ErrorCodeOf([&] { v->Close(); }), 0x59505u);
}

TEST(VolumeOnFile, ReadOnlyVolumeNeverWritesItsHeaders) {
    TempDir dir;
    const std::string path = dir.File("ro.vol");
    {
        auto v = DiskVolume(path);
        v->put_SegmentSize(4096);
        v->Create();
        v->Close();
    }
    const std::vector<u8> before = ReadAll(path);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    auto v = DiskVolume(path);
    v->Open();
    EXPECT_TRUE(v->get_IsReadOnly());
    v->put_SegmentSize(8192);  // marks the header dirty
    v->Flush();
    v->FlushHeader();
    v->Close();
    EXPECT_EQ(ReadAll(path), before);
}

TEST(VolumeSegments, SuspiciousSegmentIsLoggedWhenWarningsAreOn) {
    auto v = RamVolume(4096);
    smart_ptr<ArrayOfClasses<String>> warnings(new ArrayOfClasses<String>());
    InitQueryOptions(warnings, nullptr, nullptr);
    // Mark segments 3 and 4 used in the map without growing the file: the next is 5, past 4096 + 2*S.
    v->Map().WriteEntry(3, segmap::kSingleEntry);
    v->Map().WriteEntry(4, segmap::kSingleEntry);
    const u32 n = v->AllocateVolumeSegment(v->Map());
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(v->get_StorageFile()->get_Length(), 4096u + 5 * 4096);
    InitQueryOptions(nullptr, nullptr, nullptr);
    ASSERT_EQ(warnings->get_Count(), 1u);
    std::string text;
    for (const char16_t* p = (*warnings)[0].c_str(); *p; ++p) text += static_cast<char>(*p);
    EXPECT_EQ(text, "Suspicious new segment number : Volume 4 last segment is 2 but SegmentMap suggest 5 as a "
                    "new one instead of 3. Please clone database.");
}

TEST(VolumeOnFile, DiagnoseChecksFilesNobodyHolds) {
    auto v = RamVolume(4096);
    u32 root = 0;
    {
        smart_ptr<I_File> f = v->CreateEmbeddedFile(0x61);
        f->Create();
        f->put_Length(3 * 4096);
        root = Emb(f)->get_Record()->firstSegment;
    }  // the object is gone; its record stays
    EXPECT_TRUE(v->Diagnose(nullptr, 0));
    v->Map().WriteEntry(root, v->Map().ReadEntry(root) | (u64(1) << 63));
    EXPECT_FALSE(v->Diagnose(nullptr, 0));
}

TEST(VolumeOnFile, DamagedHeaderIsRefused) {
    TempDir dir;
    const std::string path = dir.File("d.vol");
    {
        std::ofstream out(path, std::ios::binary);
        std::vector<char> zeros(8192, 0);
        out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    }
    auto v = DiskVolume(path);
    EXPECT_EQ(ErrorCodeOf([&] { v->Open(); }), 0x97000u);
}

TEST(EmbeddedFile, CreatedUnwrittenHasOneSegmentAndLengthRules) {
    auto v = RamVolume(4096);
    smart_ptr<I_File> f = v->CreateEmbeddedFile(0x0001000200000007ull);
    f->Create();
    f->Close();
    EXPECT_EQ(f->get_Length(), 0u);
    EXPECT_EQ(Emb(f)->get_Record()->segmentCount, 1u);
    f->Open();
    f->put_Length(4096 + 1);
    EXPECT_EQ(Emb(f)->get_Record()->segmentCount, 2u);
    f->put_Length(0);
    EXPECT_EQ(Emb(f)->get_Record()->segmentCount, 1u);
    char c = 0;
    EXPECT_EQ(ErrorCodeOf([&] { f->Read(&c, 0, 1); }), 0x99518u);
    f->put_Length(10);
    EXPECT_EQ(ErrorCodeOf([&] { f->Read(&c, 10, 1); }), 0x99518u);
    EXPECT_EQ(f->Read(&c, 9, 1), 1u);
    EXPECT_EQ(ErrorCodeOf([&] { f->put_IsReadOnly(true); }), 0xA000u);
    EXPECT_EQ(ErrorCodeOf([&] { f->Open(); }), 0x59504u);
}

// An embedded file's record that counts more segments (or a longer length) than the segment map has
// entries for is refused at open: cutting the file would free billions of chain positions.
TEST(EmbeddedFile, ARecordTheMapCannotHoldIsRefused) {
    struct Case {
        const char* what;
        u32 segmentCount;
        u64 length;
        u32 error;
    } cases[] = {
        {"as written", 2, 5000, 0},
        {"garbage segment count", 0xFFFFFFFE, 5000, 0x97000},
        {"segment count one past the map", 4096 / 8 + 1, 5000, 0x97000},
        {"garbage length", 2, u64(1) << 62, 0x97000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.File("r.vol");
        {
            auto v = DiskVolume(path);
            v->put_SegmentSize(4096);
            v->Create();
            smart_ptr<I_File> f = v->CreateEmbeddedFile(0x0001000200000007ull);
            f->Create();
            std::vector<char> bytes(5000, 'x');
            f->Write(bytes.data(), 0, static_cast<u32>(bytes.size()));
            f->Close();
            v->Close();
        }
        // Record 1 of the table, which starts segment 2: first segment, count, length, name.
        std::vector<u8> bytes = ReadAll(path);
        const size_t record = 4096 + 4096 + 24;
        ASSERT_EQ(At<u32>(bytes, record + 4), 2u);
        test::Put<u32>(bytes, record + 4, c.segmentCount);
        test::Put<u64>(bytes, record + 8, c.length);
        test::WriteAll(path, bytes);
        auto v = DiskVolume(path);
        v->Open();
        smart_ptr<I_File> f = v->CreateEmbeddedFile(0x0001000200000007ull);
        EXPECT_EQ(ErrorCodeOf([&] { f->Open(); }), c.error);
        if (c.error == 0) {
            f->put_Length(0);
            EXPECT_EQ(Emb(f)->get_Record()->segmentCount, 1u);
            f->Close();
        } else {
            EXPECT_FALSE(f->get_IsOpen());
        }
        v->Close();
    }
}

TEST(EmbeddedFile, MissingFileOpenFailsUnlessAllowed) {
    auto v = RamVolume(4096);
    smart_ptr<I_File> f = v->CreateEmbeddedFile(0x99);
    EXPECT_EQ(ErrorCodeOf([&] { f->Open(); }), 0x99507u);
    v->put_AllowMissingFiles(true);
    smart_ptr<I_File> g = v->CreateEmbeddedFile(0x98);
    g->Open();
    EXPECT_EQ(g->get_Length(), 0u);
}

TEST(EmbeddedFile, WriteAcrossSegmentsLandsWhereTheMapSays) {
    auto v = RamVolume(4096);
    smart_ptr<I_File> other = v->CreateEmbeddedFile(0x10);
    smart_ptr<I_File> f = v->CreateEmbeddedFile(0x11);
    f->Create();
    other->Create();  // interleaves the chains
    std::vector<char> data(6000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + 1);
    EXPECT_EQ(f->Write(data.data(), 3000, 3000), 3000u);
    EXPECT_EQ(f->get_Length(), 6000u);
    File_Embedded_OnFile* e = Emb(f);
    e->put_LastLookup(0, 0);
    const u32 s1 = v->Map().Search(e, 1, true);
    const u32 s2 = v->Map().Search(e, 2, true);
    EXPECT_NE(s2, s1 + 1);  // not adjacent: the other file took the next segment
    char a[1096], b[1904];
    v->get_StorageFile()->Read(a, v->BeginOfSegment(s1) + 3000, 1096);
    v->get_StorageFile()->Read(b, v->BeginOfSegment(s2), 1904);
    EXPECT_EQ(0, std::memcmp(a, data.data(), 1096));
    EXPECT_EQ(0, std::memcmp(b, data.data() + 1096, 1904));
    std::vector<char> back(3000);
    f->Read(back.data(), 3000, 3000);
    EXPECT_EQ(0, std::memcmp(back.data(), data.data(), 3000));
}

TEST(TableOfEmbeddedFiles, ThrowOutShortensOrLeavesZeroRecord) {
    auto v = RamVolume(4096);
    FilesTableEmb& table = v->Table();
    EXPECT_EQ(table.get_Length(), 24u);
    smart_ptr<I_File> a = v->CreateEmbeddedFile(0xA);
    smart_ptr<I_File> b = v->CreateEmbeddedFile(0xB);
    a->Create();
    b->Create();
    EXPECT_EQ(table.get_Length(), 72u);
    EXPECT_EQ(v->Header().fileCount, 3u);
    a->Close();
    a->ThrowOut();
    EXPECT_EQ(table.get_Length(), 72u);
    EmbFileRecord r;
    table.ReadFileRecord(1, &r);
    EXPECT_EQ(r.name, 0u);
    EXPECT_EQ(r.firstSegment, 0u);
    EXPECT_EQ(v->Header().fileCount, 2u);
    smart_ptr<I_File> c = v->CreateEmbeddedFile(0xC);
    c->Create();
    EXPECT_EQ(Emb(c)->get_RecordIndex(), 1u);
    EXPECT_EQ(table.get_Length(), 72u);
    b->Close();
    b->ThrowOut();  // the highest record
    EXPECT_EQ(table.get_Length(), 48u);
    EXPECT_FALSE(b->get_Exists());
    EXPECT_TRUE(c->get_Exists());
}

TEST(EmbeddedFile, RenameRefusesTakenNames) {
    auto v = RamVolume(4096);
    smart_ptr<I_File> a = v->CreateEmbeddedFile(0xA);
    smart_ptr<I_File> b = v->CreateEmbeddedFile(0xB);
    a->Create();
    b->Create();
    a->Close();
    EXPECT_FALSE(Emb(a)->Rename(0xB));
    EXPECT_TRUE(Emb(a)->Rename(0xD));
    EXPECT_EQ(Emb(a)->get_InternalName(), 0xDu);
    u32 index = 0;
    v->Table().FindByName(0xD, &index);
    EXPECT_EQ(index, 1u);
    v->Table().FindByName(0xA, &index);
    EXPECT_EQ(index, File_Embedded_OnFile::kUnknownIndex);
}

TEST(VolumeSegments, FreeingTheTailShrinksTheFile) {
    auto v = RamVolume(4096);
    smart_ptr<I_File> a = v->CreateEmbeddedFile(0xA);
    smart_ptr<I_File> b = v->CreateEmbeddedFile(0xB);
    a->Create();  // segment 3
    b->Create();  // segment 4
    a->put_Length(3 * 4096);  // 5, 6
    EXPECT_EQ(v->get_StorageFile()->get_Length(), 4096u + 6 * 4096);
    b->Close();
    b->ThrowOut();  // 4 is free but 5, 6 follow: nothing cut
    EXPECT_EQ(v->get_StorageFile()->get_Length(), 4096u + 6 * 4096);
    a->put_Length(1);  // frees 5, 6 -> 4, 5, 6 are a free tail
    EXPECT_EQ(v->get_StorageFile()->get_Length(), 4096u + 3 * 4096);
}

TEST(VolumeSegments, CompactSlidesUsedSegmentsIntoTheHole) {
    auto v = RamVolume(4096);
    std::vector<smart_ptr<I_File>> files;
    for (u64 n = 1; n <= 5; ++n) {
        files.push_back(v->CreateEmbeddedFile(0x100 + n));
        files.back()->Create();  // segments 3..7
    }
    const char d[] = "segment six", e[] = "segment seven";
    files[3]->Write(d, 0, sizeof d);
    files[4]->Write(e, 0, sizeof e);
    files[2]->Close();
    files[2]->ThrowOut();  // hole at 5
    ASSERT_EQ(v->get_StorageFile()->get_Length(), 4096u + 7 * 4096);
    v->Compact();
    EXPECT_EQ(Emb(files[3])->get_Record()->firstSegment, 5u);
    EXPECT_EQ(Emb(files[4])->get_Record()->firstSegment, 6u);
    EXPECT_EQ(v->get_StorageFile()->get_Length(), 4096u + 6 * 4096);
    EXPECT_EQ(v->Map().ReadEntry(7), 0u);
    char back[32] = {};
    files[3]->Read(back, 0, sizeof d);
    EXPECT_STREQ(back, d);
    files[4]->Read(back, 0, sizeof e);
    EXPECT_STREQ(back, e);
    EmbFileRecord r;
    v->Table().ReadFileRecord(Emb(files[4])->get_RecordIndex(), &r);
    EXPECT_EQ(r.firstSegment, 6u);
}

TEST(VolumeSegments, GrowingTheMapMovesTheTableSegment) {
    auto v = RamVolume(4096);
    smart_ptr<I_File> f = v->CreateEmbeddedFile(0x77);
    f->Create();                  // segment 3
    f->put_Length(510 * 4096);    // 3..512: segments 1..512 in use
    ASSERT_EQ(v->Header().mapSegments, 1u);
    const std::vector<u8> tableBefore = [&] {
        std::vector<u8> t(24);
        v->get_StorageFile()->Read(reinterpret_cast<char*>(t.data()), v->BeginOfSegment(2), 24);
        return t;
    }();
    f->put_Length(511 * 4096);  // one more: the map must grow
    EXPECT_EQ(v->Header().mapSegments, 2u);
    EXPECT_EQ(v->Header().tableFirstSegment, 513u);
    EXPECT_EQ(v->Table().get_Record()->firstSegment, 513u);
    std::vector<u8> t(24);
    v->get_StorageFile()->Read(reinterpret_cast<char*>(t.data()), v->BeginOfSegment(513), 24);
    EXPECT_EQ(t[0], 0x01);  // record 0 now names 513 = 0x201 as its first segment
    EXPECT_EQ(t[1], 0x02);
    EXPECT_EQ(0, std::memcmp(t.data() + 4, tableBefore.data() + 4, 20));
    EXPECT_EQ(segmap::Key(v->Map().ReadEntry(513)), 1u);
    File_Embedded_OnFile* e = Emb(f);
    e->put_LastLookup(0, 0);
    EXPECT_EQ(v->Map().Search(e, 511, true), 514u);
    // Segment 2 is now map space: it holds the entries of segments 513...
    EXPECT_EQ(v->get_StorageFile()->get_Length(), 4096u + 514 * 4096);
}

// Writes random content into several files, closes, reopens and compares.
class VolumeRoundTrip : public ::testing::TestWithParam<bool> {};

TEST_P(VolumeRoundTrip, ReopenedVolumeReadsBackIdenticalContent) {
    TempDir dir;
    const std::string path = dir.File("r.vol");
    std::mt19937 rng(77);
    std::vector<std::vector<char>> contents(6);
    {
        auto v = DiskVolume(path);
        v->put_SegmentSize(4096);
        v->put_IsForeignByteOrder(GetParam());
        v->Create();
        for (size_t i = 0; i < contents.size(); ++i) {
            smart_ptr<I_File> f = v->CreateEmbeddedFile(0x500 + i);
            f->Create();
            contents[i].resize(1 + rng() % 20000);
            for (char& c : contents[i]) c = static_cast<char>(rng());
            // Write in uneven pieces so chains of several files interleave.
            size_t done = 0;
            while (done < contents[i].size()) {
                const size_t n = std::min<size_t>(contents[i].size() - done, 1 + rng() % 3000);
                f->Write(contents[i].data() + done, done, static_cast<u32>(n));
                done += n;
            }
        }
        smart_ptr<I_File> gone = v->CreateEmbeddedFile(0x502);
        gone->ThrowOut();
        contents[2].clear();
        v->Close();
    }
    const std::vector<u8> first = ReadAll(path);
    auto v = DiskVolume(path);
    v->Open();
    EXPECT_EQ(v->get_NeedByteSwap(), GetParam());
    EXPECT_EQ(v->Header().fileCount, 6u);
    for (size_t i = 0; i < contents.size(); ++i) {
        smart_ptr<I_File> f = v->CreateEmbeddedFile(0x500 + i);
        if (contents[i].empty()) {
            EXPECT_FALSE(f->get_Exists());
            continue;
        }
        f->Open();
        ASSERT_EQ(f->get_Length(), contents[i].size());
        std::vector<char> back(contents[i].size());
        f->Read(back.data(), 0, static_cast<u32>(back.size()));
        EXPECT_EQ(back, contents[i]) << i;
        File_Embedded_OnFile* e = Emb(f);
        EXPECT_NO_THROW(v->Map().CheckTree(e->get_Record()->firstSegment, e->get_Record()->segmentCount));
    }
    EXPECT_TRUE(v->Diagnose(nullptr, 0));
    v->Close();
    // Reading changed nothing on disk.
    EXPECT_EQ(ReadAll(path), first);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, VolumeRoundTrip, ::testing::Values(false, true));

}  // namespace
}  // namespace brik

namespace brik {
namespace {

// A table of embedded files of many segments: its chain's root in the segment map is no longer the
// segment holding its first bytes, which the header names; the volume opens again and every file
// reads back.
TEST(TableOfEmbeddedFiles, ATableOfManySegmentsReopens) {
    TempDir dir;
    const std::string path = dir.File("many.vol");
    constexpr u64 kFiles = 1200;
    {
        auto v = DiskVolume(path);
        v->put_SegmentSize(4096);
        v->Create();
        for (u64 i = 1; i <= kFiles; ++i) {
            smart_ptr<I_File> f = v->CreateEmbeddedFile(0x1000 + i);
            f->Create();
            const u64 mark = i * 7;
            f->Write(reinterpret_cast<const char*>(&mark), 0, 8);
            f->Close();
        }
        v->Flush();
        v->Close();
    }
    auto v = DiskVolume(path);
    ASSERT_EQ(ErrorCodeOf([&] { v->Open(); }), 0u);
    EXPECT_EQ(v->Header().fileCount, kFiles + 1);
    for (u64 i = 1; i <= kFiles; i += 97) {
        smart_ptr<I_File> f = v->CreateEmbeddedFile(0x1000 + i);
        f->Open();
        u64 mark = 0;
        f->Read(reinterpret_cast<char*>(&mark), 0, 8);
        EXPECT_EQ(mark, i * 7) << i;
        f->Close();
    }
    v->Close();
}

}  // namespace
}  // namespace brik
