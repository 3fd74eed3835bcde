#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "Aspects/Aspects.h"
#include "Exceptions/Exceptions.h"
#include "Files/File.h"
#include "Files/Location.h"
#include "TempFolder.h"

namespace brik {
namespace {

using test::TempFolder;
using test::Utf8;

smart_ptr<I_File> DiskFile(const std::string& path) { return smart_ptr<I_File>(CreateFile(path.c_str())); }

std::vector<char> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <class Fn>
u32 OSFileErrorCode(Fn fn) {
    try {
        fn();
    } catch (const xOSFileError& e) {
        return e.get_ErrorCode();
    }
    return 0;
}

TEST(FileWin, WritingPastTheEndExtendsTheFileFirst) {
    TempFolder tmp;
    auto f = DiskFile(tmp / "new.bin");
    EXPECT_FALSE(f->get_Exists());
    f->Create();
    EXPECT_TRUE(f->get_IsOpen());
    EXPECT_TRUE(f->get_Exists());
    const char data[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(f->Write(data, 100, 10), 10u);
    EXPECT_EQ(f->get_Length(), 110u);
    EXPECT_EQ(f->get_Size(), 110u);
    f->Flush();
    f->Close();
    auto bytes = FileBytes(tmp / "new.bin");
    ASSERT_EQ(bytes.size(), 110u);
    EXPECT_EQ(std::vector<char>(bytes.begin(), bytes.begin() + 100), std::vector<char>(100, 0));
    EXPECT_EQ(std::memcmp(bytes.data() + 100, data, 10), 0);
    // Closed: the length comes from the disk.
    EXPECT_EQ(f->get_Length(), 110u);
}

TEST(FileWin, OpenReadsBackAndAnswersTheLength) {
    TempFolder tmp;
    std::ofstream(tmp / "f.bin", std::ios::binary) << "hello world";
    auto f = DiskFile(tmp / "f.bin");
    f->Open();
    EXPECT_FALSE(f->get_IsReadOnly());
    EXPECT_EQ(f->get_Length(), 11u);
    char buf[5] = {};
    EXPECT_EQ(f->Read(buf, 6, 5), 5u);
    EXPECT_EQ(std::string(buf, 5), "world");
    // A read that crosses the end returns what is there.
    char more[20] = {};
    EXPECT_EQ(f->Read(more, 8, 20), 3u);
    EXPECT_EQ(std::string(more, 3), "rld");
    f->Close();
}

TEST(FileWin, ReadAtOrPastTheEndIsError38) {
    TempFolder tmp;
    std::ofstream(tmp / "f.bin", std::ios::binary) << "abc";
    auto f = DiskFile(tmp / "f.bin");
    f->Open();
    char buf[4];
    for (u64 pos : {3u, 100u}) {
        try {
            f->Read(buf, pos, 4);
            FAIL() << "no exception at " << pos;
        } catch (const xOSFileError& e) {
            EXPECT_EQ(e.get_ErrorCode(), 38u);
            std::string text = Utf8(e.get_Param(1));
            EXPECT_NE(text.find("Source: 'DoRead'"), std::string::npos) << text;
            EXPECT_NE(text.find(tmp / "f.bin"), std::string::npos) << text;
        }
    }
    EXPECT_EQ(f->Read(buf, 3, 0), 0u);
    f->Close();
}

TEST(FileWin, StateErrors) {
    TempFolder tmp;
    auto missing = DiskFile(tmp / "missing.bin");
    try {
        missing->Open();
        FAIL() << "no exception";
    } catch (const xOSFileError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x59502u);
        EXPECT_EQ(Utf8(e.get_Param(1)), tmp / "missing.bin");
    }
    EXPECT_EQ(OSFileErrorCode([&] { DiskFile(tmp / "no/dir/x.bin")->Open(); }), 0x59502u);

    auto f = DiskFile(tmp / "f.bin");
    f->Create();
    EXPECT_EQ(OSFileErrorCode([&] { f->ThrowOut(); }), 0x59504u);
    EXPECT_EQ(OSFileErrorCode([&] { f->Create(); }), 0x59504u);
    EXPECT_EQ(OSFileErrorCode([&] { f->Open(); }), 0x59504u);
    f->Close();
    f->Close();  // closing a closed file does nothing
    EXPECT_TRUE(f->get_Exists());
    f->ThrowOut();
    EXPECT_FALSE(f->get_Exists());
    f->ThrowOut();  // nothing to delete
}

TEST(FileWin, CreateReplacesAClosedFile) {
    TempFolder tmp;
    std::ofstream(tmp / "f.bin", std::ios::binary) << "old content";
    auto f = DiskFile(tmp / "f.bin");
    f->Create();
    EXPECT_EQ(f->get_Length(), 0u);
    f->Close();
    EXPECT_TRUE(FileBytes(tmp / "f.bin").empty());
}

TEST(FileWin, CreateDoesNotFollowADanglingLink) {
    TempFolder tmp;
    ASSERT_EQ(::symlink((tmp / "target.bin").c_str(), (tmp / "link.bin").c_str()), 0);
    auto f = DiskFile(tmp / "link.bin");
    EXPECT_EQ(OSFileErrorCode([&] { f->Create(); }), 80u);
    EXPECT_FALSE(f->get_IsOpen());
    struct stat st;
    EXPECT_NE(::stat((tmp / "target.bin").c_str(), &st), 0);
}

TEST(FileWin, CreateOverAFileHeldByAnotherHandleIsBusy) {
    TempFolder tmp;
    auto holder = DiskFile(tmp / "f.bin");
    holder->Create();
    holder->Write("abc", 0, 3);
    auto other = DiskFile(tmp / "f.bin");
    EXPECT_TRUE(other->get_IsOpenExternally());
    EXPECT_FALSE(holder->get_IsOpenExternally());
    EXPECT_EQ(OSFileErrorCode([&] { other->Create(); }), 0x59501u);
    // A second opener shares for reading only.
    other->Open();
    EXPECT_TRUE(other->get_IsReadOnly());
    char buf[3];
    EXPECT_EQ(other->Read(buf, 0, 3), 3u);
    EXPECT_EQ(OSFileErrorCode([&] { other->Write("x", 0, 1); }), 0x59508u);
    other->Close();
    holder->Close();
    EXPECT_FALSE(other->get_IsOpenExternally());
    EXPECT_EQ(FileBytes(tmp / "f.bin"), (std::vector<char>{'a', 'b', 'c'}));
}

TEST(FileWin, DestroyingAnOpenFileClosesItsHandle) {
    TempFolder tmp;
    {
        auto f = DiskFile(tmp / "f.bin");
        f->Create();
        f->Write("data", 0, 4);
    }
    auto again = DiskFile(tmp / "f.bin");
    EXPECT_FALSE(again->get_IsOpenExternally());
    again->Create();  // would be busy while a forgotten handle held the file
    again->Close();
}

TEST(FileWin, ReadOnlyFileOnDisk) {
    TempFolder tmp;
    std::ofstream(tmp / "ro.bin", std::ios::binary) << "xyz";
    ::chmod((tmp / "ro.bin").c_str(), 0444);
    auto f = DiskFile(tmp / "ro.bin");
    f->Open();
    EXPECT_TRUE(f->get_IsReadOnly());
    f->put_IsReadOnly(false);
    EXPECT_TRUE(f->get_IsReadOnly());
    EXPECT_EQ(OSFileErrorCode([&] { f->Write("a", 0, 1); }), 0x59508u);
    EXPECT_EQ(OSFileErrorCode([&] { f->Write("a", 10, 1); }), 0x59508u);
    EXPECT_EQ(OSFileErrorCode([&] { f->ThrowOut(); }), 0x59508u);
    f->Close();
    EXPECT_EQ(FileBytes(tmp / "ro.bin"), (std::vector<char>{'x', 'y', 'z'}));
}

TEST(FileWin, ReadOnlyAskedFor) {
    TempFolder tmp;
    auto f = DiskFile(tmp / "f.bin");
    f->Create();
    f->Close();
    f->put_IsReadOnly(true);
    EXPECT_TRUE(f->get_IsReadOnly());
    EXPECT_EQ(OSFileErrorCode([&] { f->ThrowOut(); }), 0x59508u);
    f->put_IsReadOnly(false);
    EXPECT_FALSE(f->get_IsReadOnly());
    f->ThrowOut();
    EXPECT_FALSE(f->get_Exists());
}

TEST(FileWin, ThrowOutOfAFolderRemovesIt) {
    TempFolder tmp;
    ::mkdir((tmp / "sub").c_str(), 0777);
    auto f = DiskFile(tmp / "sub");
    EXPECT_TRUE(f->get_Exists());
    f->ThrowOut();
    struct stat st;
    EXPECT_NE(::stat((tmp / "sub").c_str(), &st), 0);
}

TEST(FileWin, OpeningAFolderFails) {
    TempFolder tmp;
    ::mkdir((tmp / "sub").c_str(), 0777);
    auto f = DiskFile(tmp / "sub");
    EXPECT_EQ(OSFileErrorCode([&] { f->Open(); }), 5u);
    EXPECT_FALSE(f->get_IsOpen());
}

TEST(FileWin, LengthOperations) {
    TempFolder tmp;
    auto f = DiskFile(tmp / "f.bin");
    f->Create();
    f->put_Length(5000, true);
    EXPECT_EQ(f->get_Length(), 5000u);
    f->EnsureLength(100, true);  // smaller: nothing
    EXPECT_EQ(f->get_Length(), 5000u);
    f->EnsureLength(6000, false);  // cached only
    EXPECT_EQ(f->get_Length(), 6000u);
    f->Close();
    struct stat st;
    ASSERT_EQ(::stat((tmp / "f.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 5000);
    EXPECT_FALSE(f->get_IsEmpty());
}

TEST(FileWin, UnboundFileAndLocations) {
    smart_ptr<I_File> f(new FileWin());
    EXPECT_FALSE(f->get_Location());
    EXPECT_FALSE(f->get_Exists());
    EXPECT_EQ(f->get_Length(), 0u);
    TempFolder tmp;
    smart_ptr<I_Location> loc(CreateDiskLocation((tmp / "a.bin").c_str()));
    f->put_Location(loc);
    EXPECT_EQ(f->get_Location().get(), loc.get());
    f->put_Location(nullptr);
    EXPECT_FALSE(f->get_Location());
}

TEST(FileWin, InterfacesAndAspectSlots) {
    TempFolder tmp;
    auto f = DiskFile(tmp / "f.bin");
    EXPECT_NE(f->QueryInterface(iid::I_File), nullptr);
    EXPECT_NE(f->QueryInterface(iid::I_AspectHost), nullptr);
    EXPECT_EQ(f->QueryInterface(iid::I_Storage), nullptr);
    auto host = QueryInterfacePtr<I_AspectHost>(f, iid::I_AspectHost);
    EXPECT_EQ(host->get_KnownAspectCount(), 3);
    try {
        host->get_Aspect(3);
        FAIL() << "no exception";
    } catch (const xAspectError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x98501u);
    }
    EXPECT_FALSE(host->get_Aspect(0));
}

class CountingAspect : public I_Aspect {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(CountingAspect)
    BRIK_INTERFACE(I_Aspect, iid::I_Aspect)
    BRIK_INTERFACE_TABLE_END()

  public:
    explicit CountingAspect(std::vector<int>* log) : mLog(log) {}
    u16 get_ID() const override { return 0; }
    smart_ptr<I_AspectHost> get_Host() const override { return nullptr; }
    int OnMessage(int message, void*) override {
        mLog->push_back(message);
        return 0;
    }

  private:
    std::vector<int>* mLog;
};

TEST(FileWin, AspectsHearTheCloseMessage) {
    TempFolder tmp;
    std::vector<int> log;
    auto f = DiskFile(tmp / "f.bin");
    auto host = QueryInterfacePtr<I_AspectHost>(f, iid::I_AspectHost);
    host->AddAspect(smart_ptr<I_Aspect>(new CountingAspect(&log)));
    f->Create();
    EXPECT_TRUE(log.empty());
    f->Close();
    EXPECT_EQ(log, std::vector<int>{1});
}

// ---------------------------------------------------------------- File_RAM

template <class Fn>
void ExpectCode(Fn fn, u32 code) {
    try {
        fn();
        ADD_FAILURE() << "no exception";
    } catch (const xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), code);
    }
}

TEST(FileRAM, PagesAndTotalSize) {
    u32 start = File_RAM::get_TotalSize();
    smart_ptr<File_RAM> f(new File_RAM());
    EXPECT_FALSE(f->get_Exists());
    f->Create();
    EXPECT_EQ(File_RAM::get_TotalSize(), start + 4096);
    EXPECT_TRUE(f->get_IsOpen());
    std::vector<char> data(5000, 'z');
    EXPECT_EQ(f->Write(data.data(), 0, 5000), 5000u);
    EXPECT_EQ(File_RAM::get_TotalSize(), start + 8192);
    EXPECT_EQ(f->get_Length(), 5000u);
    f->put_Length(10, true);
    EXPECT_EQ(File_RAM::get_TotalSize(), start + 4096);
    ExpectCode([&] { f->ThrowOut(); }, 0x59504);
    f->Close();
    EXPECT_TRUE(f->ExistsOnDisk());
    f->ThrowOut();
    EXPECT_FALSE(f->get_Exists());
    EXPECT_EQ(File_RAM::get_TotalSize(), start);
}

TEST(FileRAM, DestructionFreesThePages) {
    u32 start = File_RAM::get_TotalSize();
    {
        smart_ptr<I_File> f(new File_RAM());
        f->Create();
        f->Write("x", 10000, 1);
        EXPECT_EQ(File_RAM::get_TotalSize(), start + 3 * 4096);
    }
    EXPECT_EQ(File_RAM::get_TotalSize(), start);
}

TEST(FileRAM, ReadOnlyIsRefused) {
    smart_ptr<I_File> f(new File_RAM());
    try {
        f->put_IsReadOnly(true);
        FAIL() << "no exception";
    } catch (const xFeatureError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
        EXPECT_EQ(Utf8(e.get_Param(1)), "Read-only access for RAM file");
    }
    EXPECT_FALSE(f->get_IsReadOnly());
    EXPECT_FALSE(f->get_IsOpenExternally());
}

TEST(FileRAM, ReadsWithinAndBeyondThePages) {
    smart_ptr<File_RAM> f(new File_RAM());
    f->Create();
    f->Write("abcdefghijklmnopqrst", 0, 20);
    std::vector<char> buf(100, '?');
    EXPECT_EQ(f->Read(buf.data(), 10, 100), 100u);
    EXPECT_EQ(std::string(buf.data(), 10), "klmnopqrst");
    EXPECT_EQ(buf[10], 0);
    EXPECT_EQ(buf[99], 0);
    ExpectCode([&] { f->Read(buf.data(), 4096, 1); }, 0xFFFFFFD9u);
    ExpectCode([&] { f->Read(buf.data(), 4090, 10); }, 0xFFFFFFD9u);
    EXPECT_EQ(f->Read(buf.data(), 9999, 0), 0u);
    EXPECT_NE(f->GetPageDataFromPos(100), nullptr);
    EXPECT_EQ(f->GetPageDataFromPos(100)[0], 'a');
    EXPECT_EQ(f->GetPageDataFromPos(4096), nullptr);
}

TEST(FileRAM, WritesAcrossPagesAndReopen) {
    smart_ptr<File_RAM> f(new File_RAM());
    f->Create();
    std::vector<char> data(9000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    EXPECT_EQ(f->Write(data.data(), 3000, 9000), 9000u);
    std::vector<char> back(9000);
    EXPECT_EQ(f->Read(back.data(), 3000, 9000), 9000u);
    EXPECT_EQ(back, data);

    smart_ptr<File_RAM> small(new File_RAM());
    small->Create();
    small->Write("12345", 0, 5);
    EXPECT_EQ(small->get_Length(), 5u);
    small->Close();
    small->Open();
    EXPECT_EQ(small->get_Length(), 4096u);
    char b[5];
    small->Read(b, 0, 5);
    EXPECT_EQ(std::string(b, 5), "12345");
}

TEST(FileRAM, PositionsBeyond4GiBAreRefused) {
    smart_ptr<File_RAM> f(new File_RAM());
    f->Create();
    u32 before = File_RAM::get_TotalSize();
    EXPECT_THROW(f->put_Length(0x100000000ull, true), xOSFileError);
    EXPECT_THROW(f->EnsureLength(0x100001000ull, true), xOSFileError);
    EXPECT_EQ(File_RAM::get_TotalSize(), before);
}

}  // namespace
}  // namespace brik
