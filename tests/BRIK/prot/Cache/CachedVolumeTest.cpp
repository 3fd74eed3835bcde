// The page cache under the volumes: journal hand-over and its order, encryption, byte order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "JournalStub.h"
#include "BlockEncryptor/Encryptor.h"
#include "Cache/File_Aspect_ByteSwapped.h"
#include "CacheTestSupport.h"
#include "FileIterators/FileIterator_Cached.h"
#include "Interfaces/I_RollbackJournal.h"
#include "LowLevel/Volume/VolumeOnFile/File_Embedded_OnFile.h"
#include "LowLevel/Volume/VolumeOnFile/VolumeOnFile.h"
#include "LowLevel/Volume/VolumeOnFile/prot_SegmentMap/Tree/SegmentMap_RBTree.h"

namespace brik {
namespace {

using namespace cachetest;

constexpr u32 kPage = 4096;

// Keeps the first image of every page since its last reset, as a rollback journal does.
class FakeJournal : public test::JournalStub {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(FakeJournal)

  public:
    explicit FakeJournal(EventLog& log) : mLog(log) {}
    const String& get_Name() const override { return mName; }
    bool get_HasData() const override { return !mHave.empty(); }
    u64 get_PageCount() const override { return images.size(); }
    bool IsPageNeeded(u8 kind, u16, u64 offset) override { return !mHave.count({kind, offset}); }
    void RegisterPage(I_File*, JournalItem& item) override {
        if (failNext) {
            failNext = false;
            throw xOSFileError(112u, "journal disk full");
        }
        mHave.insert({item.kind, item.offset});
        if (item.kind == 1) {
            images[item.offset].assign(item.page, item.page + kPage);
            ++registered[item.offset];
        }
        mLog.Add("register " + std::to_string(item.offset));
    }
    void Flush() override { mLog.Add("jflush"); }
    void Reset() override {
        mHave.clear();
        images.clear();
        registered.clear();
    }

    std::map<u64, std::vector<u8>> images;
    std::map<u64, int> registered;
    bool failNext = false;

  private:
    EventLog& mLog;
    String mName;
    std::set<std::pair<u32, u64>> mHave;
};

// No byte reaches the volume file while an image handed to the journal is not yet flushed.
void ExpectJournalFlushedBeforeEveryWrite(const EventLog& log) {
    bool pending = false;
    for (size_t i = 0; i < log.events.size(); ++i) {
        const std::string& e = log.events[i];
        if (e.rfind("register", 0) == 0) pending = true;
        if (e == "jflush") pending = false;
        if (e.rfind("write", 0) == 0) {
            EXPECT_FALSE(pending) << "event " << i << ": " << e;
        }
    }
}

std::vector<u8> StorageBytes(I_File* storage) {
    std::vector<u8> bytes(storage->get_Length());
    if (!bytes.empty()) storage->Read(reinterpret_cast<char*>(bytes.data()), 0, static_cast<u32>(bytes.size()));
    return bytes;
}

File_Embedded_OnFile* Emb(const smart_ptr<I_File>& f) {
    return dynamic_cast<File_Embedded_OnFile*>(QueryInterfaceAs<I_File_Embedded>(f.get(), iid::I_File_Embedded));
}

std::vector<char> RandomBytes(size_t n, u32 seed) {
    std::mt19937 rng(seed);
    std::vector<char> v(n);
    for (char& c : v) c = static_cast<char>(rng());
    return v;
}

struct Rig {
    EventLog log;
    Cache data{65536, 4096, 1};
    Cache table{65536, 4096, 2};
    Cache map{65536, 4096, 3};
    smart_ptr<RecordingFile> storage{new RecordingFile(&log)};
    smart_ptr<FakeJournal> journal{new FakeJournal(log)};
    smart_ptr<VolumeOnFile> volume;

    explicit Rig(bool foreign = false) {
        volume = new VolumeOnFile(1, smart_ptr<I_File>(storage.get()), &data, &table, &map);
        volume->put_SegmentSize(32768);
        volume->put_IsForeignByteOrder(foreign);
        volume->Create();
        volume->put_Journal(journal.get());
    }
    ~Rig() {
        volume->put_Journal(nullptr);
        if (volume->get_IsOpen()) volume->Close();
    }
    smart_ptr<I_File> NewFile(u64 name) {
        smart_ptr<I_File> f = volume->CreateEmbeddedFile(name);
        f->Create();
        return f;
    }
    // Where an embedded file's first byte lies in the volume file.
    u64 StartOf(const smart_ptr<I_File>& f) {
        return volume->BeginOfSegment(volume->Map().Search(Emb(f), 1, false));
    }
    // Volume file bytes at the start of an embedded file (count within its first segment).
    std::vector<u8> RawOf(const smart_ptr<I_File>& f, u32 count) {
        std::vector<u8> raw(count);
        storage->Read(reinterpret_cast<char*>(raw.data()), StartOf(f), count);
        return raw;
    }
};

void WriteAll(const smart_ptr<I_File>& f, const std::vector<char>& bytes, u64 at = 0) {
    smart_ptr<I_FileIterator> it = MakeFileIterator(f, 1);
    it->put_Position(at);
    it->Write(bytes.data(), static_cast<u32>(bytes.size()));
}

std::vector<char> ReadAll(const smart_ptr<I_File>& f, u32 count, u64 at = 0) {
    smart_ptr<I_FileIterator> it = MakeFileIterator(f, 1);
    std::vector<char> back(count);
    it->put_Position(at);
    it->Read(back.data(), count);
    return back;
}

TEST(CachedVolume, EmbeddedFilesAndTheTableAreCached) {
    Rig rig;
    smart_ptr<I_File> f = rig.NewFile(0x51);
    ASSERT_NE(AspectOf(f.get()), nullptr);
    EXPECT_EQ(AspectOf(f.get())->get_Cache(), &rig.data);
    EXPECT_EQ(AspectOf(static_cast<I_File*>(&rig.volume->Table()))->get_Cache(), &rig.table);
    EXPECT_NE(dynamic_cast<FileIterator_Cached_Base*>(MakeFileIterator(f, 1).get()), nullptr);
    // An in-memory volume without caches makes plain files.
    smart_ptr<VolumeOnFile> ram(new VolumeOnFile(4, smart_ptr<I_File>(new File_RAM())));
    ram->Create();
    smart_ptr<I_File> g = ram->CreateEmbeddedFile(0x52);
    EXPECT_EQ(AspectOf(g.get()), nullptr);
}

enum class WritePath { CacheFlush, Eviction, CloseFile, VolumeFlush, FreePages };

class JournalOrder : public ::testing::TestWithParam<WritePath> {};

TEST_P(JournalOrder, OldImagesAreDurableBeforeAnyPageIsOverwritten) {
    Rig rig;
    smart_ptr<I_File> f = rig.NewFile(0x61);
    WriteAll(f, RandomBytes(3 * kPage, 1));
    rig.volume->Flush();
    rig.journal->Reset();
    rig.log.events.clear();
    const std::vector<u8> before = StorageBytes(rig.storage.get());

    std::vector<char> change = RandomBytes(2 * kPage + 100, 2);
    WriteAll(f, change, 1000);
    File_Aspect_Cached* a = AspectOf(f.get());
    ASSERT_TRUE(a->HasDirtyPages());
    switch (GetParam()) {
        case WritePath::CacheFlush: rig.data.Flush(a, false); break;
        case WritePath::Eviction: {
            // Another file's pages crowd out every page of the first.
            smart_ptr<I_File> g = rig.NewFile(0x62);
            WriteAll(g, RandomBytes(40 * kPage, 3));
            break;
        }
        case WritePath::CloseFile: f->Close(); break;
        case WritePath::VolumeFlush: rig.volume->Flush(); break;
        case WritePath::FreePages: rig.data.FreePagesOf(smart_ptr<File_Aspect_Cached>(a), true); break;
    }
    ExpectJournalFlushedBeforeEveryWrite(rig.log);
    // Every page image handed over is the page as it stood in the volume file.
    const u64 first = rig.StartOf(f);
    for (u64 page : {first, first + kPage, first + 2 * kPage}) {
        ASSERT_TRUE(rig.journal->images.count(page)) << page;
        EXPECT_EQ(rig.journal->registered[page], 1) << page;
        const std::vector<u8>& image = rig.journal->images[page];
        EXPECT_TRUE(std::equal(image.begin(), image.end(), before.begin() + static_cast<long>(page))) << page;
    }
    if (GetParam() == WritePath::CloseFile) {
        f->Open();
    }
    EXPECT_EQ(ReadAll(f, static_cast<u32>(change.size()), 1000), change);
}

INSTANTIATE_TEST_SUITE_P(Paths, JournalOrder,
                         ::testing::Values(WritePath::CacheFlush, WritePath::Eviction, WritePath::CloseFile,
                                           WritePath::VolumeFlush, WritePath::FreePages));

TEST(CachedVolume, PageIsJournalledAgainOnlyAfterItWasFlushed) {
    Rig rig;
    smart_ptr<I_File> f = rig.NewFile(0x63);
    WriteAll(f, RandomBytes(kPage, 4));
    rig.volume->Flush();
    const u64 page = rig.StartOf(f);
    rig.journal->Reset();
    smart_ptr<I_FileIterator> it = MakeFileIterator(f, 1);
    it->Write("ab", 2);
    it->Write("cd", 2);
    EXPECT_EQ(rig.journal->registered[page], 1);
    it->Flush();
    rig.journal->Reset();  // what a storage flush does to the journal
    it->put_Position(0);
    it->Write("ef", 2);
    EXPECT_EQ(rig.journal->registered[page], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rig.journal->images[page].data()), 4), "abcd");
}

TEST(CachedVolume, PageWhoseImageTheJournalRefusedStaysClean) {
    Rig rig;
    smart_ptr<I_File> f = rig.NewFile(0x65);
    WriteAll(f, RandomBytes(kPage, 7));
    rig.volume->Flush();
    rig.journal->Reset();
    const u64 page = rig.StartOf(f);
    smart_ptr<I_FileIterator> it = MakeFileIterator(f, 1);
    rig.journal->failNext = true;
    EXPECT_EQ(ErrorCodeOf([&] { it->Write("xy", 2); }), 112u);
    File_Aspect_Cached* a = AspectOf(f.get());
    EXPECT_FALSE(a->HasDirtyPages());
    EXPECT_EQ(rig.data.get_DirtyPageCount(), 0u);
    // The next change hands the image over after all.
    it->put_Position(0);
    it->Write("xy", 2);
    EXPECT_EQ(rig.journal->registered[page], 1);
    EXPECT_TRUE(a->HasDirtyPages());
}

TEST(CachedVolume, BytesCutSinceTheFlushAreJournalledWhenRewritten) {
    Rig rig;
    smart_ptr<I_File> f = rig.NewFile(0x66);
    const std::vector<char> old = RandomBytes(3 * kPage, 8);
    WriteAll(f, old);
    rig.volume->Flush();
    rig.journal->Reset();
    const u64 start = rig.StartOf(f);
    {
        smart_ptr<I_FileIterator> it = MakeFileIterator(f, 1);
        it->put_Length(kPage + 10);
        f->put_Length(kPage + 10);
        // Rewriting the cut page and the page past the new end: both lie in the same segment.
        it->put_Position(kPage + 10);
        it->Write("after the cut", 13);
        it->put_Position(2 * kPage + 5);
        it->Write("regrown", 7);
    }
    for (u64 p : {u64(kPage), u64(2 * kPage)}) {
        ASSERT_EQ(rig.journal->registered[start + p], 1) << p;
        const std::vector<u8>& image = rig.journal->images[start + p];
        EXPECT_TRUE(std::equal(image.begin(), image.end(), reinterpret_cast<const u8*>(old.data()) + p)) << p;
    }
    // The gap between the cut and the new bytes reads as zeros.
    std::vector<char> back = ReadAll(f, 5, 2 * kPage);
    EXPECT_EQ(std::string(back.begin(), back.end()), std::string(5, '\0'));
}

TEST(CachedVolume, FlushWritesJournalThenPagesThenSyncsTheVolumeFile) {
    Rig rig;
    smart_ptr<I_File> f = rig.NewFile(0x64);
    WriteAll(f, RandomBytes(2 * kPage, 5));
    rig.volume->Flush();
    rig.journal->Reset();
    WriteAll(f, RandomBytes(100, 6), 50);
    rig.log.events.clear();
    rig.volume->Flush();
    ExpectJournalFlushedBeforeEveryWrite(rig.log);
    const auto& e = rig.log.events;
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e.front(), "jflush");
    EXPECT_EQ(e.back(), "fsync");
    size_t writes = 0;
    for (const std::string& s : e) writes += s.rfind("write", 0) == 0;
    EXPECT_GE(writes, 1u);
    EXPECT_FALSE(AspectOf(f.get())->HasDirtyPages());
}

smart_ptr<EncryptionKey> Key() {
    const u8 bytes[] = "sixteen byte key";
    return smart_ptr<EncryptionKey>(new EncryptionKey(bytes, 16));
}

void Encrypt(const smart_ptr<I_File>& f) {
    File_Embedded_OnFile* e = Emb(f);
    e->put_Encryptor(CreateEncryptor(kEncryptorBlowfish, Key(), I_Encryptor::kEncrypt), 0);
    e->put_Encryptor(CreateEncryptor(kEncryptorBlowfish, Key(), I_Encryptor::kDecrypt), 1);
    e->put_EncryptionRequired(true);
}

class EncryptedLengths : public ::testing::TestWithParam<u32> {};

TEST_P(EncryptedLengths, RoundTripKeepsTheFileLengthAndSurvivesGrowth) {
    const u32 length = GetParam();
    Rig rig;
    smart_ptr<I_File> f = rig.NewFile(0x71);
    Encrypt(f);
    const std::vector<char> content = RandomBytes(length, length);
    WriteAll(f, content);
    MakeFileIterator(f, 1)->Flush();
    // A flush never lengthens the file.
    EXPECT_EQ(f->get_Length(), length);
    const std::vector<u8> raw = rig.RawOf(f, length);
    EXPECT_NE(std::memcmp(raw.data(), content.data(), std::min<u32>(length, 8)), 0) << "stored in clear";
    File_Aspect_Cached* a = AspectOf(f.get());
    rig.data.FreePagesOf(smart_ptr<File_Aspect_Cached>(a), false);
    EXPECT_EQ(ReadAll(f, length), content);
    // Grown without the page being rewritten, the last partial block still deciphers whole.
    rig.data.FreePagesOf(smart_ptr<File_Aspect_Cached>(a), false);
    f->put_Length(u64(length) + kPage);
    EXPECT_EQ(ReadAll(f, length), content);
}

INSTANTIATE_TEST_SUITE_P(Lengths, EncryptedLengths, ::testing::Values(8u, 100u, 4000u, 4095u, 4096u, 5000u));

TEST(CachedVolume, PagesStoredWithWidenedEncryptedTailStayReadable) {
    Rig rig;
    smart_ptr<I_File> f = rig.NewFile(0x72);
    // A page of 100 bytes stored as 200 enciphered bytes (the content padded with zeros).
    const std::vector<char> content = RandomBytes(100, 9);
    std::vector<char> stored(200, 0);
    std::memcpy(stored.data(), content.data(), 100);
    smart_ptr<I_Encryptor> enc(CreateEncryptor(kEncryptorBlowfish, Key(), I_Encryptor::kEncrypt));
    enc->EncryptBuffer(stored.data(), 200);
    f->Write(stored.data(), 0, 200);
    Encrypt(f);
    std::vector<char> back = ReadAll(f, 200);
    EXPECT_TRUE(std::equal(content.begin(), content.end(), back.begin()));
    EXPECT_EQ(std::string(back.begin() + 100, back.end()), std::string(100, '\0'));
}

struct RewriteCase {
    u32 length;
    u32 cachedBefore;  // pages already in the cache when the key changes
};

class RewriteAllPages : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(RewriteAllPages, PlainFileBecomesEncryptedAndJournalKeepsThePlainPages) {
    const RewriteCase c = GetParam();
    Rig rig;
    smart_ptr<I_File> f = rig.NewFile(0x74);
    const std::vector<char> content = RandomBytes(c.length, 21);
    WriteAll(f, content);
    rig.volume->Flush();
    File_Aspect_Cached* a = AspectOf(f.get());
    rig.data.FreePagesOf(smart_ptr<File_Aspect_Cached>(a), true);
    if (c.cachedBefore) ReadAll(f, c.cachedBefore * kPage);
    rig.journal->Reset();
    Encrypt(f);
    Emb(f)->RewriteAllPages();
    EXPECT_EQ(f->get_Length(), c.length);
    const std::vector<u8> raw = rig.RawOf(f, 8);
    EXPECT_NE(std::memcmp(raw.data(), content.data(), 8), 0);
    const u64 first = rig.StartOf(f);
    ASSERT_TRUE(rig.journal->images.count(first));
    EXPECT_EQ(std::memcmp(rig.journal->images[first].data(), content.data(), 8), 0) << "journal image is not the old page ";
    rig.data.FreePagesOf(smart_ptr<File_Aspect_Cached>(a), false);
    EXPECT_EQ(ReadAll(f, c.length), content);
}

INSTANTIATE_TEST_SUITE_P(Cases, RewriteAllPages,
                         ::testing::Values(RewriteCase{3 * kPage, 0}, RewriteCase{3 * kPage + 5, 1},
                                           RewriteCase{100000, 3}));

TEST(CachedVolume, EncryptedFileWithoutEncryptorsIsRefusedAndNotCached) {
    Rig rig;
    smart_ptr<I_File> f = rig.NewFile(0x73);
    f->Write("secret", 0, 6);
    Emb(f)->put_EncryptionRequired(true);
    const u32 free = rig.data.get_FreePageCount();
    std::vector<char> back(6);
    smart_ptr<I_FileIterator> it = MakeFileIterator(f, 1);
    EXPECT_EQ(ErrorCodeOf([&] { it->Read(back.data(), 6); }), 0x61502u);
    EXPECT_EQ(rig.data.get_FreePageCount(), free);
    EXPECT_EQ(AspectOf(f.get())->get_CachedPageCount(), 0u);
    EXPECT_TRUE(rig.data.Diagnoze());
}

// Reverses every 4-byte number of a page.
class U32Swapper : public I_Page_ByteSwapper {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(U32Swapper)

  public:
    void SwapFromNative(const LockedPage& page) override { Swap(page.bytes); }
    void SwapToNative(const LockedPage& page, Cache*) override { Swap(page.bytes); }

  private:
    static void Swap(char* bytes) {
        for (u32 i = 0; i < kPage; i += 4) {
            u32 v;
            std::memcpy(&v, bytes + i, 4);
            v = __builtin_bswap32(v);
            std::memcpy(bytes + i, &v, 4);
        }
    }
};

std::vector<char> Numbers(u32 count, u32 base) {
    std::vector<char> bytes(count * 4);
    for (u32 i = 0; i < count; ++i) {
        const u32 v = base + i * 0x01010101u;
        std::memcpy(bytes.data() + i * 4, &v, 4);
    }
    return bytes;
}

struct SwapCase {
    u32 numbers;
    bool inPlace;
};

class ByteSwappedPages : public ::testing::TestWithParam<SwapCase> {};

TEST_P(ByteSwappedPages, DiskHoldsForeignOrderAndReadsComeBackNative) {
    const SwapCase c = GetParam();
    Rig rig(true);
    smart_ptr<I_File> f = rig.NewFile(0x81);
    new File_Aspect_ByteSwapped(QueryInterfaceAs<I_AspectHost>(f.get(), iid::I_AspectHost),
                                smart_ptr<I_Page_ByteSwapper>(new U32Swapper()));
    const std::vector<char> native = Numbers(c.numbers, 0x11223344);
    WriteAll(f, native);
    File_Aspect_Cached* a = AspectOf(f.get());
    if (c.inPlace) {
        rig.data.Flush(a, true);
    } else {
        MakeFileIterator(f, 1)->Flush();
        // Written through a copy: the cached page stays native.
        EXPECT_EQ(ReadAll(f, c.numbers * 4), native);
    }
    EXPECT_EQ(f->get_Length(), c.numbers * 4u);
    const std::vector<u8> raw = rig.RawOf(f, c.numbers * 4);
    for (u32 i = 0; i < c.numbers; ++i) {
        u32 disk, mine;
        std::memcpy(&disk, raw.data() + i * 4, 4);
        std::memcpy(&mine, native.data() + i * 4, 4);
        ASSERT_EQ(disk, __builtin_bswap32(mine)) << i;
    }
    rig.data.FreePagesOf(smart_ptr<File_Aspect_Cached>(a), false);
    EXPECT_EQ(ReadAll(f, c.numbers * 4), native);
}

INSTANTIATE_TEST_SUITE_P(Cases, ByteSwappedPages,
                         ::testing::Values(SwapCase{1024, false}, SwapCase{1024, true}, SwapCase{25, false},
                                           SwapCase{1500, false}));

TEST(CachedVolume, ReopenedVolumeReadsWhatTheCacheWrote) {
    const std::vector<char> content = RandomBytes(70000, 11);
    smart_ptr<RecordingFile> storage(new RecordingFile());
    Cache data(65536, 4096, 1), table(65536, 4096, 2), map(65536, 4096, 3);
    {
        smart_ptr<VolumeOnFile> v(new VolumeOnFile(1, smart_ptr<I_File>(storage.get()), &data, &table, &map));
        v->put_SegmentSize(8192);
        v->Create();
        for (u64 name = 0x90; name < 0x95; ++name) {
            smart_ptr<I_File> f = v->CreateEmbeddedFile(name);
            f->Create();
            WriteAll(f, content, name - 0x90);
        }
        v->Close();
    }
    EXPECT_TRUE(data.get_IsEmpty());
    EXPECT_TRUE(table.get_IsEmpty());
    smart_ptr<VolumeOnFile> v(new VolumeOnFile(1, smart_ptr<I_File>(storage.get())));
    v->Open();
    for (u64 name = 0x90; name < 0x95; ++name) {
        smart_ptr<I_File> f = v->CreateEmbeddedFile(name);
        f->Open();
        ASSERT_EQ(f->get_Length(), content.size() + (name - 0x90));
        std::vector<char> back(content.size());
        f->Read(back.data(), name - 0x90, static_cast<u32>(back.size()));
        EXPECT_EQ(back, content) << name;
    }
    EXPECT_TRUE(v->Diagnose(nullptr, 0));
    v->Close();
}

// A volume whose map spans more pages than its map cache holds.
struct SmallMapRig {
    EventLog log;
    Cache data{65536, 4096, 1};
    Cache table{65536, 4096, 2};
    Cache map{4096, 4096, 3};  // two pages
    smart_ptr<RecordingFile> storage{new RecordingFile(&log)};
    smart_ptr<FakeJournal> journal{new FakeJournal(log)};
    smart_ptr<VolumeOnFile> volume;

    SmallMapRig() {
        volume = new VolumeOnFile(1, smart_ptr<I_File>(storage.get()), &data, &table, &map);
        volume->put_SegmentSize(kPage);  // one map segment: one page of 512 entries
        volume->Create();
        volume->put_Journal(journal.get());
    }
    ~SmallMapRig() {
        volume->put_Journal(nullptr);
        if (volume->get_IsOpen()) volume->Close();
    }
    File_Aspect_Cached* MapAspect() { return File_Aspect_Cached::Of(&volume->Map().File()); }
};

TEST(CachedVolume, SegmentMapPagesLiveInTheMapCacheAndSurviveEviction) {
    SmallMapRig rig;
    ASSERT_NE(rig.MapAspect(), nullptr);
    EXPECT_EQ(rig.MapAspect()->get_Cache(), &rig.map);
    EXPECT_NE(dynamic_cast<FileIterator_Cached_Base*>(&rig.volume->Map().Iterator()), nullptr);

    // About 1300 segments: the map grows to three segments, one page each.
    smart_ptr<I_File> f = rig.volume->CreateEmbeddedFile(0x71);
    f->Create();
    const std::vector<char> first = RandomBytes(700 * kPage, 21);
    WriteAll(f, first);
    rig.volume->Flush();
    EXPECT_FALSE(rig.MapAspect()->HasDirtyPages());
    rig.journal->Reset();
    rig.log.events.clear();
    const std::vector<u8> before = StorageBytes(rig.storage.get());

    const std::vector<char> second = RandomBytes(600 * kPage, 22);
    WriteAll(f, second, first.size());
    ASSERT_GE(rig.volume->Header().mapSegments, 3u);
    EXPECT_LE(rig.MapAspect()->get_CachedPageCount(), 2u);
    EXPECT_GT(rig.map.get_MaxPageCount() - rig.map.get_FreePageCount(), 0u);  // map pages are in it

    // Evicted map pages were written only after the journal held their old images.
    ExpectJournalFlushedBeforeEveryWrite(rig.log);
    // The map's first page was in the file at the last flush: its image is that state, once.
    ASSERT_TRUE(rig.journal->images.count(kPage));
    EXPECT_EQ(rig.journal->registered[kPage], 1);
    const std::vector<u8>& image = rig.journal->images[kPage];
    EXPECT_TRUE(std::equal(image.begin(), image.end(), before.begin() + kPage));

    // Every segment is found again through map pages read back from the volume file.
    EXPECT_EQ(ReadAll(f, static_cast<u32>(first.size())), first);
    EXPECT_EQ(ReadAll(f, static_cast<u32>(second.size()), first.size()), second);
    EXPECT_TRUE(rig.volume->Diagnose(nullptr, 0));

    // Closed and opened again without any cache: the map on disk is whole.
    f->Close();
    rig.volume->put_Journal(nullptr);
    rig.volume->Close();
    EXPECT_TRUE(rig.map.get_IsEmpty());
    smart_ptr<VolumeOnFile> plain(new VolumeOnFile(1, smart_ptr<I_File>(rig.storage.get())));
    plain->Open();
    smart_ptr<I_File> g = plain->CreateEmbeddedFile(0x71);
    g->Open();
    ASSERT_EQ(g->get_Length(), first.size() + second.size());
    std::vector<char> back(second.size());
    g->Read(back.data(), first.size(), static_cast<u32>(back.size()));
    EXPECT_EQ(back, second);
    EXPECT_TRUE(plain->Diagnose(nullptr, 0));
    g->Close();
    plain->Close();
}

enum class MapWritePath { CacheFlush, Eviction, VolumeFlush, VolumeClose };

class MapJournalOrder : public ::testing::TestWithParam<MapWritePath> {};

// However a changed map page leaves the cache, its old image was handed over when it changed and
// made durable before the page is written.
TEST_P(MapJournalOrder, OldImageOfAMapPageIsDurableBeforeThePageIsWritten) {
    SmallMapRig rig;
    smart_ptr<I_File> f = rig.volume->CreateEmbeddedFile(0x73);
    f->Create();
    WriteAll(f, RandomBytes(1300 * kPage, 24));
    ASSERT_GE(rig.volume->Header().mapSegments, 3u);
    f->Close();
    rig.volume->Flush();
    rig.journal->Reset();
    rig.log.events.clear();
    const std::vector<u8> before = StorageBytes(rig.storage.get());

    // A change on the map's first page: the entry of a segment is rewritten as it is.
    SegmentMap_RBTree& map = rig.volume->Map();
    map.WriteEntry(5, map.ReadEntry(5));
    EXPECT_EQ(rig.journal->registered[kPage], 1);  // handed over at the change
    ASSERT_TRUE(rig.MapAspect()->HasDirtyPages());
    switch (GetParam()) {
        case MapWritePath::CacheFlush: rig.map.Flush(rig.MapAspect(), false); break;
        case MapWritePath::Eviction:
            // Entries on the second and third map pages crowd the first out of two pages.
            map.ReadEntry(600);
            map.ReadEntry(1100);
            break;
        case MapWritePath::VolumeFlush: rig.volume->Flush(); break;
        case MapWritePath::VolumeClose: rig.volume->Close(); break;
    }
    bool written = false;
    for (const std::string& e : rig.log.events) written |= e == "write " + std::to_string(kPage);
    EXPECT_TRUE(written);
    ExpectJournalFlushedBeforeEveryWrite(rig.log);
    EXPECT_EQ(rig.journal->registered[kPage], 1);
    const std::vector<u8>& image = rig.journal->images[kPage];
    EXPECT_TRUE(std::equal(image.begin(), image.end(), before.begin() + kPage));
    EXPECT_EQ(StorageBytes(rig.storage.get()), before);  // the same bytes were written back
}

INSTANTIATE_TEST_SUITE_P(Paths, MapJournalOrder,
                         ::testing::Values(MapWritePath::CacheFlush, MapWritePath::Eviction,
                                           MapWritePath::VolumeFlush, MapWritePath::VolumeClose));

// Changes of the map since the last flush reach the file at the next flush, after the journal.
TEST(CachedVolume, SegmentMapChangesAreWrittenAtFlushAfterTheJournal) {
    Rig rig;
    File_Aspect_Cached* mapAspect = File_Aspect_Cached::Of(&rig.volume->Map().File());
    ASSERT_NE(mapAspect, nullptr);
    EXPECT_EQ(mapAspect->get_Cache(), &rig.map);
    rig.volume->Flush();
    rig.journal->Reset();
    const std::vector<u8> before = StorageBytes(rig.storage.get());
    rig.log.events.clear();

    smart_ptr<I_File> f = rig.NewFile(0x72);
    WriteAll(f, RandomBytes(3 * 32768, 23));  // new segments: new map entries
    rig.volume->Flush();
    ExpectJournalFlushedBeforeEveryWrite(rig.log);
    EXPECT_FALSE(mapAspect->HasDirtyPages());
    ASSERT_TRUE(rig.journal->images.count(kPage));  // the map's first page
    const std::vector<u8>& image = rig.journal->images[kPage];
    EXPECT_TRUE(std::equal(image.begin(), image.end(), before.begin() + kPage));
    // The entries on disk name the file's chain.
    const u32 firstSegment = rig.volume->Map().Search(Emb(f), 1, true);
    u64 entry = 0;
    rig.storage->Read(reinterpret_cast<char*>(&entry), kPage + u64(firstSegment - 1) * 8, 8);
    EXPECT_NE(segmap::Key(entry), 0u);
    EXPECT_EQ(rig.log.events.back(), "fsync");
}

}  // namespace
}  // namespace brik

namespace brik {
namespace {

// I_File::Write on a cached embedded file is no way around the cache: the journal gets the old
// image first, the stored bytes are enciphered, and what the cache holds stays right.
TEST(CachedVolume, FileReadAnswersTheCachedBytesDeciphered) {
    Rig rig;
    smart_ptr<I_File> f = rig.NewFile(0x76);
    Encrypt(f);
    const std::vector<char> first = RandomBytes(2 * kPage, 43);
    WriteAll(f, first);
    rig.volume->Flush();
    // Changed through an iterator and not flushed: only the cache has these bytes.
    const std::vector<char> change = RandomBytes(300, 44);
    WriteAll(f, change, kPage - 100);
    std::vector<char> expected = first;
    std::copy(change.begin(), change.end(), expected.begin() + kPage - 100);
    std::vector<char> back(2 * kPage);
    EXPECT_EQ(f->Read(back.data(), 0, 2 * kPage), 2 * kPage);
    EXPECT_EQ(back, expected);
    EXPECT_TRUE(AspectOf(f.get())->HasDirtyPages());
}

TEST(CachedVolume, FileWriteGoesThroughTheCacheWithJournalAndEncryption) {
    Rig rig;
    smart_ptr<I_File> f = rig.NewFile(0x75);
    Encrypt(f);
    const std::vector<char> first = RandomBytes(2 * kPage, 41);
    WriteAll(f, first);
    rig.volume->Flush();
    rig.journal->Reset();
    rig.log.events.clear();
    const std::vector<u8> before = rig.RawOf(f, 2 * kPage);

    const std::vector<char> change = RandomBytes(300, 42);
    f->Write(change.data(), kPage - 100, static_cast<u32>(change.size()));  // across both pages
    ExpectJournalFlushedBeforeEveryWrite(rig.log);
    const u64 start = rig.StartOf(f);
    for (u64 page : {start, start + kPage}) {
        ASSERT_TRUE(rig.journal->images.count(page)) << page;
        const std::vector<u8>& image = rig.journal->images[page];
        EXPECT_TRUE(std::equal(image.begin(), image.end(), before.begin() + static_cast<long>(page - start))) << page;
    }
    // Written at once, and not in clear.
    const std::vector<u8> raw = rig.RawOf(f, 2 * kPage);
    EXPECT_NE(raw, before);
    EXPECT_EQ(std::search(raw.begin(), raw.end(), change.begin(), change.begin() + 16), raw.end());
    EXPECT_FALSE(AspectOf(f.get())->HasDirtyPages());
    std::vector<char> expected = first;
    std::copy(change.begin(), change.end(), expected.begin() + kPage - 100);
    EXPECT_EQ(ReadAll(f, 2 * kPage), expected);
    rig.data.FreePagesOf(smart_ptr<File_Aspect_Cached>(AspectOf(f.get())), false);
    EXPECT_EQ(ReadAll(f, 2 * kPage), expected);  // read back from the volume file and deciphered
}

}  // namespace
}  // namespace brik
