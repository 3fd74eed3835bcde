#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "FileIterators/FileIterator_Cached.h"
#include "LogicalFile/LogicalFile.h"
#include "RecordingIterator.h"
#include "StorageKinds.h"

namespace brik {
namespace {

using testing_storage::Held;
using testing_storage::RecordingIterator;
using testing_storage::Storage;

bool Swaps(Held h) { return testing_storage::IsForeign(h); }

std::vector<u8> RawBytes(I_LogicalFile& f, u64 at, u32 n) {
    std::vector<u8> out(n);
    f.Read(reinterpret_cast<char*>(out.data()), at, n);
    return out;
}

template <class T>
std::vector<u8> NativeBytes(T v) {
    std::vector<u8> out(sizeof v);
    std::memcpy(out.data(), &v, sizeof v);
    return out;
}

template <class T>
std::vector<u8> StoredBytes(T v, bool swapped) {
    std::vector<u8> out = NativeBytes(v);
    if (swapped) std::reverse(out.begin(), out.end());
    return out;
}

class LogicalFileOn : public ::testing::TestWithParam<Held> {
  protected:
    LogicalFileOn() : mStorage(GetParam()), mFile(new LogicalFile_Imp(mStorage.file, 1)) { mFile->Create(); }
    ~LogicalFileOn() override {
        mFile = nullptr;  // before the volume that hosts an embedded file
    }

    // Puts a recording iterator in front of the file's own one.
    RecordingIterator* Record() {
        smart_ptr<RecordingIterator> rec(new RecordingIterator(mFile->get_FileIterator()));
        mFile->put_FileIterator(rec);
        return rec.get();
    }

    Storage mStorage;
    smart_ptr<LogicalFile_Imp> mFile;
};

TEST_P(LogicalFileOn, FillByWritesWholeBytesInChunksOfAtMost4096) {
    const u64 o = 100;
    RecordingIterator* rec = Record();
    mFile->FillBy(o, 10000, 7);
    const std::vector<RecordingIterator::Span> expected = {{o, 4096}, {o + 4096, 4096}, {o + 8192, 1808}};
    EXPECT_EQ(rec->writes, expected);
    EXPECT_EQ(mFile->get_Length(), o + 10000);
    EXPECT_EQ(RawBytes(*mFile, o, 10000), std::vector<u8>(10000, 0xFF));

    // Zero acts as a bit: the same range cleared, in chunks again; a count of 0 writes nothing.
    rec->writes.clear();
    mFile->FillBy(o + 1, 9998, 0);
    mFile->FillBy(o, 0, 1);
    ASSERT_EQ(rec->writes.size(), 3u);
    EXPECT_EQ(rec->writes[2], (RecordingIterator::Span{o + 1 + 8192, 1806}));
    const std::vector<u8> back = RawBytes(*mFile, o, 10000);
    EXPECT_EQ(back.front(), 0xFF);
    EXPECT_EQ(back.back(), 0xFF);
    EXPECT_EQ(std::vector<u8>(back.begin() + 1, back.end() - 1), std::vector<u8>(9998, 0));
}

TEST_P(LogicalFileOn, SmallFillIsOneWrite) {
    RecordingIterator* rec = Record();
    mFile->FillBy(5, 10, 0x80);
    ASSERT_EQ(rec->writes.size(), 1u);
    EXPECT_EQ(rec->writes[0], (RecordingIterator::Span{5, 10}));
    EXPECT_EQ(RawBytes(*mFile, 5, 10), std::vector<u8>(10, 0xFF));
}

TEST_P(LogicalFileOn, ByteOrderFlagComesFromTheHostingVolume) {
    EXPECT_EQ(mFile->get_NeedByteSwap(), Swaps(GetParam()));
    mFile->Write_ulong(0, 0x11223344u);
    const std::vector<u8> big = {0x11, 0x22, 0x33, 0x44};
    const std::vector<u8> little = {0x44, 0x33, 0x22, 0x11};
    EXPECT_EQ(RawBytes(*mFile, 0, 4), Swaps(GetParam()) ? big : little);
    EXPECT_EQ(mFile->Read_ulong(0), 0x11223344u);
}

TEST_P(LogicalFileOn, TypedValuesRoundTripAndStandInTheFilesOrder) {
    const bool sw = Swaps(GetParam());
    // One value of each width with distinct bytes, and signed values that need extension.
    mFile->Write_char(0, -5);
    mFile->Write_uchar(1, 0xFE);
    mFile->Write_short(2, -2);
    mFile->Write_ushort(4, 0xA1B2);
    mFile->Write_long(6, -123456789);
    mFile->Write_ulong(10, 0xC1D2E3F4u);
    mFile->Write_llong(14, -1234567890123456789LL);
    mFile->Write_ullong(22, 0x0102030405060708ull);
    mFile->Write_float(30, -1.5f);
    mFile->Write_double(34, 3.141592653589793);

    EXPECT_EQ(mFile->Read_char(0), -5);
    EXPECT_EQ(mFile->Read_uchar(1), 0xFE);
    EXPECT_EQ(mFile->Read_short(2), -2);
    EXPECT_EQ(mFile->Read_ushort(4), 0xA1B2);
    EXPECT_EQ(mFile->Read_long(6), -123456789);
    EXPECT_EQ(mFile->Read_ulong(10), 0xC1D2E3F4u);
    EXPECT_EQ(mFile->Read_llong(14), -1234567890123456789LL);
    EXPECT_EQ(mFile->Read_ullong(22), 0x0102030405060708ull);
    EXPECT_EQ(mFile->Read_float(30), -1.5f);
    EXPECT_EQ(mFile->Read_double(34), 3.141592653589793);
    // Signed and unsigned reads of one width see the same bytes.
    EXPECT_EQ(mFile->Read_ushort(2), 0xFFFE);
    EXPECT_EQ(mFile->Read_uchar(0), 0xFB);

    EXPECT_EQ(RawBytes(*mFile, 4, 2), StoredBytes<u16>(0xA1B2, sw));
    EXPECT_EQ(RawBytes(*mFile, 10, 4), StoredBytes<u32>(0xC1D2E3F4u, sw));
    EXPECT_EQ(RawBytes(*mFile, 22, 8), StoredBytes<u64>(0x0102030405060708ull, sw));
    EXPECT_EQ(RawBytes(*mFile, 30, 4), StoredBytes(-1.5f, sw));
    EXPECT_EQ(RawBytes(*mFile, 34, 8), StoredBytes(3.141592653589793, sw));
}

TEST_P(LogicalFileOn, SwappedFloatBitsSurviveExactly) {
    // Values whose reversed bytes read as a NaN must still come back bit for bit.
    const u32 floats[] = {0x0000807Fu, 0x01008080u, 0x7F800001u, 0xFFC00000u};
    const u64 doubles[] = {0x000000000000F07Full, 0x7FF0000000000001ull, 0x123456789ABCDEF0ull};
    u64 at = 0;
    for (u32 bits : floats) {
        mFile->Write_float(at, std::bit_cast<float>(bits));
        EXPECT_EQ(std::bit_cast<u32>(mFile->Read_float(at)), bits) << std::hex << bits;
        EXPECT_EQ(RawBytes(*mFile, at, 4), StoredBytes(bits, Swaps(GetParam())));
        at += 4;
    }
    for (u64 bits : doubles) {
        mFile->Write_double(at, std::bit_cast<double>(bits));
        EXPECT_EQ(std::bit_cast<u64>(mFile->Read_double(at)), bits) << std::hex << bits;
        at += 8;
    }
}

TEST_P(LogicalFileOn, RawReadAndWriteNeverSwap) {
    const char bytes[] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(mFile->Write(bytes, 3, 8), 8u);
    char back[8] = {};
    EXPECT_EQ(mFile->Read(back, 3, 8), 8u);
    EXPECT_EQ(0, std::memcmp(back, bytes, 8));
    u32 native = 0;
    std::memcpy(&native, bytes, 4);
    EXPECT_EQ(mFile->Read_ulong(3), Swaps(GetParam()) ? __builtin_bswap32(native) : native);
}

TEST_P(LogicalFileOn, LengthGoesToTheIteratorBeforeTheFile) {
    mFile->FillBy(0, 9000, 1);
    RecordingIterator* rec = Record();
    u64 fileLengthSeen = 0;
    rec->onLength = [&](u64) { fileLengthSeen = mFile->get_FileStorage()->get_Length(); };
    mFile->put_Length(100);
    EXPECT_EQ(rec->lengths, std::vector<u64>{100});
    EXPECT_EQ(fileLengthSeen, 9000u);
    EXPECT_EQ(mFile->get_Length(), 100u);
    EXPECT_FALSE(mFile->get_IsEmpty());
    mFile->put_Length(0);
    EXPECT_TRUE(mFile->get_IsEmpty());
}

TEST_P(LogicalFileOn, ContentsSurviveCloseAndReopen) {
    mFile->Write_ulong(4096 - 2, 0xDEADBEEFu);  // across a page boundary
    mFile->Write_llong(20000, -7);
    RecordingIterator* rec = Record();
    mFile->Close();
    EXPECT_EQ(rec->flushes, 1u);
    EXPECT_EQ(rec->pageReleases, 1u);
    EXPECT_FALSE(mFile->get_IsOpen());

    smart_ptr<LogicalFile_Imp> again(new LogicalFile_Imp(mStorage.Reopened(GetParam()), 1));
    again->Open();
    EXPECT_TRUE(again->get_IsOpen());
    EXPECT_EQ(again->get_NeedByteSwap(), Swaps(GetParam()));
    // A reopened RAM file knows only its whole pages.
    EXPECT_EQ(again->get_Length(), GetParam() == Held::Ram ? 20480u : 20008u);
    EXPECT_EQ(again->Read_ulong(4096 - 2), 0xDEADBEEFu);
    EXPECT_EQ(again->Read_llong(20000), -7);
    again->Close();
}

TEST_P(LogicalFileOn, ForwardsStorageQueries) {
    EXPECT_TRUE(mFile->get_Exists());
    EXPECT_TRUE(mFile->get_IsOpen());
    EXPECT_TRUE(mFile->get_IsEmpty());
    mFile->FillBy(0, 300, 1);
    mFile->Flush();
    EXPECT_EQ(mFile->get_Length(), 300u);
    EXPECT_EQ(mFile->get_FileStorage()->get_Length(), 300u);
    EXPECT_EQ(mFile->get_FileIterator()->get_File().get(), mStorage.file.get());
    const bool cached = GetParam() == Held::Cached || GetParam() == Held::CachedForeign;
    EXPECT_EQ(dynamic_cast<FileIterator_Cached_Base*>(mFile->get_FileIterator().get()) != nullptr, cached);
}

TEST_P(LogicalFileOn, ClosedFileIsOnDiskForAVolumeOpenedAfresh) {
    if (!mStorage.volume) GTEST_SKIP() << "not in a volume";
    mFile->FillBy(0, 30000, 1);  // more pages than the test cache holds
    mFile->Write_ulong(12345, 0x01020304u);
    mFile->Write_double(29990, -0.25);
    mFile->Close();
    mFile = nullptr;
    mStorage.file = nullptr;
    mStorage.volume->Close();
    mStorage.volume = nullptr;

    smart_ptr<VolumeOnFile> plain(
        new VolumeOnFile(1, smart_ptr<I_File>(CreateFile((mStorage.dir / "v.vol").c_str()))));
    plain->Open();
    smart_ptr<LogicalFile_Imp> back(new LogicalFile_Imp(plain->CreateEmbeddedFile(0x0300000007ull), 1));
    back->Open();
    EXPECT_EQ(back->get_NeedByteSwap(), Swaps(GetParam()));
    ASSERT_EQ(back->get_Length(), 30000u);
    EXPECT_EQ(back->Read_ulong(12345), 0x01020304u);
    EXPECT_EQ(back->Read_double(29990), -0.25);
    EXPECT_EQ(back->Read_uchar(29999), 0xFF);
    EXPECT_EQ(back->Read_uchar(0), 0xFF);
    back->Close();
    back = nullptr;
    plain->Close();
}

INSTANTIATE_TEST_SUITE_P(Storages, LogicalFileOn,
                         ::testing::ValuesIn(testing_storage::kAllHeld),
                         [](const auto& info) { return std::string(testing_storage::Name(info.param)); });

TEST(LogicalFile, InterfaceTableAndCounting) {
    smart_ptr<I_File> ram(new File_RAM());
    LogicalFile_Imp* raw = MakeLogicalFileOnRAM(ram);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->get_RefsCount(), 0u);
    smart_ptr<I_LogicalFile> f(raw);
    EXPECT_EQ(f->get_RefsCount(), 1u);
    EXPECT_EQ(f->QueryInterface(iid::I_LogicalFile), static_cast<I_LogicalFile*>(raw));
    EXPECT_EQ(f->QueryInterface(iid::I_Unknown), static_cast<I_LogicalFile*>(raw));
    EXPECT_EQ(f->QueryInterface(iid::I_File), nullptr);
    EXPECT_EQ(MakeLogicalFileOnRAM(nullptr), nullptr);
    // The file is shared with its creator, and released with the logical file.
    EXPECT_EQ(ram->get_RefsCount(), 3u);  // ours, the logical file's, the RAM iterator's
    f = nullptr;
    EXPECT_EQ(ram->get_RefsCount(), 1u);
}

TEST(LogicalFile, MissingFileOrIteratorIsAnInternalError) {
    EXPECT_THROW(LogicalFile_Imp(nullptr, 1), xInternalError);
    smart_ptr<LogicalFile_Imp> f(new LogicalFile_Imp(smart_ptr<I_File>(new File_RAM()), 1));
    EXPECT_THROW(f->put_FileIterator(nullptr), xInternalError);
    EXPECT_TRUE(f->get_FileIterator());
}

TEST(LogicalFile, OwnOperationsNeverSwapOutsideAVolume) {
    for (Held h : {Held::Ram, Held::Disk}) {
        Storage s(h);
        s.file->Create();
        s.file->Write("\x01\x02", 0, 2);
        s.file->Close();
        smart_ptr<LogicalFile_Imp> f(new LogicalFile_Imp(s.file, 1));
        f->Open();
        EXPECT_FALSE(f->get_NeedByteSwap()) << h;
        EXPECT_EQ(f->Read_ushort(0), 0x0201) << h;
    }
}

}  // namespace
}  // namespace brik
