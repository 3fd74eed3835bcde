#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "FakeRecords.h"
#include "FileIterators/FileIterators.h"
#include "Files/File.h"
#include "Interfaces/Formula.h"
#include "Sets/ArraySet.h"
#include "Values/Value_Numeric.h"
#include "ScratchFolder.h"

namespace brik {
namespace {

class TempFile {
  public:
    TempFile() : mDir("zfit", test::ScratchFolder::Where::Disk), mPath(mDir / "f.bin") {}
    const std::string& Path() const { return mPath; }

  private:
    test::ScratchFolder mDir;
    std::string mPath;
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

// A locked page must be the page under the position, and changes made through a write lock
// reach the file like buffered writes do.
TEST(FileIteratorNotCached, LockPageFollowsThePositionAndWritesBack) {
    TempFile t;
    smart_ptr<I_File> f = NewDiskFile(t);
    std::vector<char> data(3 * 4096);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i / 4096);
    f->Write(data.data(), 0, static_cast<u32>(data.size()));
    smart_ptr<I_FileIterator> it = MakeFileIterator(f, 1);

    struct Case {
        u64 position;
        char expected;
    } cases[] = {{0, 'a'}, {4096, 'b'}, {4096 + 10, 'b'}, {8191, 'b'}, {8192, 'c'}, {0, 'a'}};
    for (const Case& c : cases) {
        it->put_Position(c.position);
        LockedPage locked = it->LockPage(1);
        ASSERT_NE(locked.bytes, nullptr);
        EXPECT_EQ(locked.cache, nullptr);
        EXPECT_FALSE(locked.page);
        EXPECT_EQ(locked.bytes[0], c.expected) << c.position;
        EXPECT_EQ(locked.bytes[4095], c.expected) << c.position;
        it->UnlockPage();
    }

    // Changed through a write lock: written back when the iterator moves to another page.
    it->put_Position(4096);
    LockedPage page1 = it->LockPage(0);
    std::memcpy(page1.bytes + 100, "XYZ", 3);
    it->UnlockPage();
    it->put_Position(8192);
    LockedPage page2 = it->LockPage(0);
    EXPECT_EQ(ReadRaw(f, 4096 + 100, 3), "XYZ");
    page2.bytes[4095] = 'Q';
    it->UnlockPage();
    EXPECT_EQ(ReadRaw(f, 3 * 4096 - 1, 1), "c");  // still in the buffer
    it->Flush();
    EXPECT_EQ(ReadRaw(f, 3 * 4096 - 1, 1), "Q");
    EXPECT_EQ(f->get_Length(), 3u * 4096);

    // A buffered write is seen through a lock of its page.
    it->put_Position(20);
    it->Write("kl", 2);
    it->put_Position(0);
    LockedPage page0 = it->LockPage(1);
    EXPECT_EQ(std::string(page0.bytes + 20, 2), "kl");
    it->UnlockPage();
}

// A read lock never writes: the file may be read-only.
TEST(FileIteratorNotCached, ReadLockLeavesTheFileUntouched) {
    TempFile t;
    {
        smart_ptr<I_File> f = NewDiskFile(t);
        std::vector<char> data(2 * 4096, 'r');
        f->Write(data.data(), 0, static_cast<u32>(data.size()));
        f->Close();
    }
    smart_ptr<I_File> f(CreateFile(t.Path().c_str()));
    f->put_IsReadOnly(true);
    f->Open();
    smart_ptr<I_FileIterator> it = MakeFileIterator(f, 1);
    for (u64 position : {0ull, 4096ull, 0ull}) {
        it->put_Position(position);
        LockedPage locked = it->LockPage(1);
        EXPECT_EQ(locked.bytes[1], 'r');
        it->UnlockPage();
    }
    EXPECT_NO_THROW(it->Flush());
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
    EXPECT_FALSE(page.page);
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

// ---------------------------------------------------------------- ScanForward

// What the fakes saw: the last value tested, who tested it and the ids handed over.
struct ScanLog {
    u32 last = 0;
    int predicateTests = 0;
    int matchTests = 0;
    std::vector<std::pair<u32, u32>> found;  // (id, the value tested just before)
};

using ValueTest = std::function<bool(u32)>;

class FakePredicate : public Predicate_Field {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(FakePredicate)

  public:
    FakePredicate(ScanLog& log, ValueTest test) : mLog(log), mTest(std::move(test)) {}
    bool get_ExcludesNulls() const override { return false; }
    bool MatchRaw(const void* value) override {
        std::memcpy(&mLog.last, value, 4);
        ++mLog.predicateTests;
        return mTest(mLog.last);
    }
    bool Match(const I_Value&) override { return false; }

  private:
    ScanLog& mLog;
    ValueTest mTest;
};

class FakeFormula : public FormulaWithPredicate {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(FakeFormula)

  public:
    FakeFormula(ScanLog& log, ValueTest test, bool withPredicate)
        : FormulaWithPredicate(withPredicate ? smart_ptr<Predicate_Field>(new FakePredicate(log, test)) : nullptr),
          mLog(log), mTest(std::move(test)) {}
    bool Match(const I_Value& value) override {
        std::memcpy(&mLog.last, value.begin(), 4);
        ++mLog.matchTests;
        return mTest(mLog.last);
    }
    bool OnRecord(u32, const I_Value&) override { return false; }
    void AcceptRecord(u32 id) override { mLog.found.emplace_back(id, mLog.last); }

  private:
    ScanLog& mLog;
    ValueTest mTest;
};

enum class Held { Disk, Ram };

// A file of the kind with the given bytes, written through its own iterator (so the not-cached
// one still holds the last page in its buffer when the scan starts).
struct ScanFixture {
    TempFile temp;
    smart_ptr<I_File> file;
    smart_ptr<I_FileIterator> it;

    ScanFixture(Held held, const std::string& bytes) {
        if (held == Held::Disk) {
            file = NewDiskFile(temp);
        } else {
            file = smart_ptr<I_File>(new File_RAM());
            file->Create();
        }
        it = MakeFileIterator(file, 1);
        if (!bytes.empty()) it->Write(bytes.data(), static_cast<u32>(bytes.size()));
    }
};

std::string U32Bytes(const std::vector<u32>& values) {
    std::string s(values.size() * 4, '\0');
    if (!values.empty()) std::memcpy(s.data(), values.data(), s.size());
    return s;
}

std::vector<std::pair<u32, u32>> Scan(I_FileIterator& it, ScanLog& log, ValueTest test, u32 first,
                                      const I_Set* set, bool withPredicate = true) {
    smart_ptr<FakeFormula> formula(new FakeFormula(log, std::move(test), withPredicate));
    smart_ptr<FakeRecords> records(new FakeRecords(first, set));
    smart_ptr<I_Value> value(new Value_ulong());
    it.ScanForward(formula.get(), records.get(), value.get());
    return log.found;
}

using Found = std::vector<std::pair<u32, u32>>;

class FileIteratorScan : public ::testing::TestWithParam<Held> {};

TEST_P(FileIteratorScan, AcceptedValuesReachTheFormulaInAscendingIdOrder) {
    ScanFixture f(GetParam(), U32Bytes({5, 2, 8, 3, 10, 7, 4}));
    ScanLog log;
    const Found found = Scan(*f.it, log, [](u32 v) { return v % 2 == 0; }, 1, nullptr);
    EXPECT_EQ(found, (Found{{2, 2}, {3, 8}, {5, 10}, {7, 4}}));
    // The RAM iterator tests the raw bytes with the predicate, the direct one the value object.
    if (GetParam() == Held::Ram) {
        EXPECT_EQ(log.predicateTests, 7);
        EXPECT_EQ(log.matchTests, 0);
    } else {
        EXPECT_EQ(log.predicateTests, 0);
        EXPECT_EQ(log.matchTests, 7);
    }
}

TEST_P(FileIteratorScan, RecordsOutsideTheSetAreSkipped) {
    ScanFixture f(GetParam(), U32Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
    ArraySet set;
    for (u32 id : {2u, 3u, 6u, 8u}) set.Append(id);
    ScanLog log;
    const Found found = Scan(*f.it, log, [](u32) { return true; }, 2, &set);
    EXPECT_EQ(found, (Found{{2, 2}, {3, 3}, {6, 6}, {8, 8}}));
    EXPECT_EQ(log.predicateTests + log.matchTests, 4);  // ids outside the set are not tested
}

TEST_P(FileIteratorScan, StartsFromTheFirstId) {
    ScanFixture f(GetParam(), U32Bytes({10, 20, 30, 40, 50}));
    ScanLog log;
    EXPECT_EQ(Scan(*f.it, log, [](u32) { return true; }, 3, nullptr), (Found{{3, 30}, {4, 40}, {5, 50}}));
    // Past the last record: nothing; no first id (an empty set): nothing.
    ScanLog past, none;
    EXPECT_TRUE(Scan(*f.it, past, [](u32) { return true; }, 6, nullptr).empty());
    EXPECT_TRUE(Scan(*f.it, none, [](u32) { return true; }, 0, nullptr).empty());
    EXPECT_EQ(none.predicateTests + none.matchTests, 0);
}

TEST_P(FileIteratorScan, Width4Over8192BytesLooksAtIds1To2048) {
    std::vector<u32> values(2048);
    for (u32 i = 0; i < values.size(); ++i) values[i] = i + 1;
    ScanFixture f(GetParam(), U32Bytes(values));
    ASSERT_EQ(f.file->get_Length(), 8192u);
    ScanLog log;
    const Found found = Scan(*f.it, log, [](u32) { return true; }, 1, nullptr);
    ASSERT_EQ(found.size(), 2048u);
    for (u32 i = 0; i < found.size(); ++i) EXPECT_EQ(found[i], std::make_pair(i + 1, i + 1)) << i;
}

TEST_P(FileIteratorScan, LengthNotAMultipleOfTheWidth) {
    // Two whole values and two bytes of a third.
    std::string bytes = U32Bytes({1, 2}) + std::string("\x03\x01", 2);
    ScanFixture f(GetParam(), bytes);
    ScanLog log;
    const Found found = Scan(*f.it, log, [](u32) { return true; }, 1, nullptr);
    if (GetParam() == Held::Ram) {
        // The short last value is tested, padded with zeros.
        EXPECT_EQ(found, (Found{{1, 1}, {2, 2}, {3, 0x103}}));
    } else {
        EXPECT_EQ(found, (Found{{1, 1}, {2, 2}}));
    }
}

TEST_P(FileIteratorScan, FileShorterThanOneValue) {
    ScanFixture f(GetParam(), std::string("\x07\x00", 2));
    ScanLog log;
    const Found found = Scan(*f.it, log, [](u32) { return true; }, 1, nullptr);
    if (GetParam() == Held::Ram) {
        EXPECT_EQ(found, (Found{{1, 7}}));
    } else {
        EXPECT_TRUE(found.empty());
    }
    ScanFixture empty(GetParam(), "");
    ScanLog none;
    EXPECT_TRUE(Scan(*empty.it, none, [](u32) { return true; }, 1, nullptr).empty());
}

TEST_P(FileIteratorScan, FormulaWithoutPredicateJudgesTheValueItself) {
    ScanFixture f(GetParam(), U32Bytes({4, 9, 16, 25}));
    ScanLog log;
    const Found found = Scan(*f.it, log, [](u32 v) { return v > 10; }, 1, nullptr, false);
    EXPECT_EQ(found, (Found{{3, 16}, {4, 25}}));
    EXPECT_EQ(log.matchTests, 4);
}

TEST_P(FileIteratorScan, MissingFormulaOrValueIsAnInternalError) {
    ScanFixture f(GetParam(), U32Bytes({1}));
    ScanLog log;
    smart_ptr<FakeFormula> formula(new FakeFormula(log, [](u32) { return true; }, true));
    smart_ptr<I_Value> value(new Value_ulong());
    EXPECT_THROW(f.it->ScanForward(nullptr, nullptr, value.get()), xInternalError);
    EXPECT_THROW(f.it->ScanForward(formula.get(), nullptr, nullptr), xInternalError);
    // Without records: every record from id 1.
    f.it->ScanForward(formula.get(), nullptr, value.get());
    EXPECT_EQ(log.found, (Found{{1, 1}}));
}

INSTANTIATE_TEST_SUITE_P(Held, FileIteratorScan, ::testing::Values(Held::Disk, Held::Ram),
                         [](const auto& info) { return info.param == Held::Disk ? "NotCached" : "RAM"; });

}  // namespace
}  // namespace brik
