#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "FileIterators/FileIterators.h"
#include "Files/File.h"

namespace brik {
namespace {

class TempFile {
  public:
    TempFile() {
        char tmpl[] = "/tmp/zfitXXXXXX";
        const char* d = ::mkdtemp(tmpl);
        if (d) mDir = d;
        mPath = mDir + "/f.bin";
    }
    ~TempFile() { std::system(("rm -rf '" + mDir + "'").c_str()); }
    const std::string& Path() const { return mPath; }

  private:
    std::string mDir, mPath;
};

smart_ptr<I_File> NewDiskFile(const TempFile& t) {
    smart_ptr<I_File> f(CreateFile(t.Path().c_str()));
    f->Create();
    return f;
}

std::string ReadRaw(const smart_ptr<I_File>& f, u64 at, u32 n) {
    std::string s(n, '\0');
    f->Read(s.data(), at, n);
    return s;
}

TEST(FileIteratorFactory, PicksTheIteratorByHowTheFileIsHeld) {
    TempFile t;
    smart_ptr<I_File> disk = NewDiskFile(t);
    for (u32 kind : {0u, 1u, 7u}) {
        smart_ptr<I_FileIterator> it = MakeFileIterator(disk, kind);
        ASSERT_TRUE(it);
        EXPECT_NE(dynamic_cast<FileIterator_NotCached*>(it.get()), nullptr) << kind;
        EXPECT_EQ(it->get_File().get(), disk.get());
    }
    smart_ptr<I_File> ram(new File_RAM());
    ram->Create();
    smart_ptr<I_FileIterator> it = MakeFileIterator(ram, 7);
    ASSERT_TRUE(it);
    EXPECT_NE(dynamic_cast<FileIterator_RAM*>(it.get()), nullptr);
    EXPECT_FALSE(MakeFileIterator(nullptr, 1));
}

TEST(FileIteratorNotCached, BufferedWriteReachesTheFileAtFlush) {
    TempFile t;
    smart_ptr<I_File> f = NewDiskFile(t);
    f->Write("0123456789", 0, 10);
    smart_ptr<I_FileIterator> it = MakeFileIterator(f, 1);
    it->put_Position(2);
    EXPECT_EQ(it->Write("ab", 2), 2u);
    EXPECT_EQ(ReadRaw(f, 0, 10), "0123456789");  // still in the buffer
    it->Flush();
    EXPECT_EQ(ReadRaw(f, 0, 10), "01ab456789");
    // Extending inside the page grows the file at write-back.
    it->put_Position(10);
    it->Write_ulong(0x44434241u);
    EXPECT_EQ(f->get_Length(), 14u);
    smart_ptr<I_FileIterator> copy = it->Clone();  // cloning writes the buffer back
    EXPECT_EQ(ReadRaw(f, 10, 4), "ABCD");
    EXPECT_EQ(copy->get_Position(), 14u);
}

TEST(FileIteratorNotCached, ReadsAcrossPagesAndPositions) {
    TempFile t;
    smart_ptr<I_File> f = NewDiskFile(t);
    std::vector<char> data(9000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 251);
    f->Write(data.data(), 0, static_cast<u32>(data.size()));
    smart_ptr<I_FileIterator> it = MakeFileIterator(f, 1);
    char buf[10];
    it->put_Position(4090);
    EXPECT_EQ(it->Read(buf, 10), 10u);
    EXPECT_EQ(0, std::memcmp(buf, data.data() + 4090, 10));
    EXPECT_EQ(it->get_Position(), 4100u);
    EXPECT_EQ(it->Read(buf, 4), 4u);  // from the reloaded buffer
    EXPECT_EQ(0, std::memcmp(buf, data.data() + 4100, 4));
    it->SeekToEnd();
    EXPECT_TRUE(it->get_IsAtEnd());
    it->MoveBackward(9000);
    EXPECT_EQ(it->get_Position(), 0u);
    it->MoveForward(5);
    EXPECT_EQ(it->Read(buf, 1), 1u);
    EXPECT_EQ(buf[0], data[5]);
}

TEST(FileIteratorNotCached, WriteOutsideTheBufferGoesDirect) {
    TempFile t;
    smart_ptr<I_File> f = NewDiskFile(t);
    smart_ptr<I_FileIterator> it = MakeFileIterator(f, 1);
    std::vector<char> big(5000, 'x');
    EXPECT_EQ(it->Write(big.data(), 5000), 5000u);
    EXPECT_EQ(f->get_Length(), 5000u);
    EXPECT_EQ(ReadRaw(f, 4999, 1), "x");
}

TEST(FileIteratorNotCached, CutLengthDropsBufferedBytes) {
    TempFile t;
    smart_ptr<I_File> f = NewDiskFile(t);
    f->Write("0123456789", 0, 10);
    smart_ptr<I_FileIterator> it = MakeFileIterator(f, 1);
    it->put_Position(0);
    it->Write("abcdefgh", 8);
    f->put_Length(4);
    it->put_Length(4);
    it->Flush();
    EXPECT_EQ(f->get_Length(), 4u);
    EXPECT_EQ(ReadRaw(f, 0, 4), "abcd");
}

TEST(FileIteratorRAM, ReadWriteAndLockPage) {
    smart_ptr<I_File> ram(new File_RAM());
    ram->Create();
    smart_ptr<I_FileIterator> it = MakeFileIterator(ram, 1);
    it->put_Position(4094);
    it->Write_ulong(0x04030201u);  // split over two pages
    EXPECT_EQ(it->get_Position(), 4098u);
    it->put_Position(4094);
    u8 back[4] = {};
    EXPECT_EQ(it->Read(reinterpret_cast<char*>(back), 4), 4u);
    EXPECT_EQ(back[0], 1);
    EXPECT_EQ(back[3], 4);
    it->put_Position(4096);
    LockedPage page = it->LockPage(1);
    ASSERT_NE(page.bytes, nullptr);
    EXPECT_EQ(page.bytes[0], 3);
    EXPECT_EQ(page.cache, nullptr);
    EXPECT_EQ(page.page, nullptr);
}

TEST(FileIterator, Ordering) {
    smart_ptr<I_File> ram(new File_RAM());
    ram->Create();
    smart_ptr<I_FileIterator> a = MakeFileIterator(ram, 1);
    smart_ptr<I_FileIterator> b = MakeFileIterator(ram, 1);
    a->put_Position(8);
    b->put_Position(8);
    EXPECT_TRUE(a->IsAt(*b));
    EXPECT_FALSE(a->IsBefore(*b));
    EXPECT_TRUE(a->IsAtOrBefore(*b));
    b->MoveForward(1);
    EXPECT_TRUE(a->IsBefore(*b));
    EXPECT_FALSE(b->IsAtOrBefore(*a));
    EXPECT_TRUE(a->get_CanRead());
    EXPECT_TRUE(a->get_CanWrite());
}

}  // namespace
}  // namespace brik
