#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Cache/Cache.h"
#include "Cache/File_Aspect_Cached.h"
#include "CacheTestSupport.h"
#include "Exceptions/Exceptions.h"
#include "Services/Errors/ErrorTexts.h"
#include "FileIterators/FileIterator_Cached.h"
#include "Interfaces/I_PageJournal.h"
#include "Services/Statistics/Statistics.h"
#include "ScratchFolder.h"

namespace brik {
namespace {

using namespace cachetest;

constexpr u32 kPage = 4096;

struct SizeCase {
    u32 requested;
    u32 byteSize;
    u32 pages;
};

class CacheSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(CacheSizes, RequestedSizeGainsAPageAndCountsWholePages) {
    const SizeCase c = GetParam();
    Cache cache(c.requested, 4096, 3);
    EXPECT_EQ(cache.get_ByteSize(), c.byteSize);
    EXPECT_EQ(cache.get_MaxPageCount(), c.pages);
    EXPECT_EQ(cache.get_FreePageCount(), c.pages);
    EXPECT_EQ(cache.get_CacheType(), 3u);
    EXPECT_EQ(cache.get_PageSize(), 4096u);
    EXPECT_TRUE(cache.get_IsEmpty());
    EXPECT_TRUE(cache.Diagnoze());
}

INSTANTIATE_TEST_SUITE_P(Table, CacheSizes,
                         ::testing::Values(SizeCase{1048576, 1052672, 257}, SizeCase{65536, 69632, 17},
                                           SizeCase{22544384, 22548480, 5505}, SizeCase{5000, 8192, 2},
                                           SizeCase{1, 4096, 1}));

TEST(Cache, DefaultIsEightMegabytesOfTypeOne) {
    Cache cache;
    EXPECT_EQ(cache.get_ByteSize(), 8388608u + 4096u);
    EXPECT_EQ(cache.get_MaxPageCount(), 2049u);
    EXPECT_EQ(cache.get_CacheType(), 1u);
}

TEST(Cache, RefusesPageSizesItCannotServe) {
    EXPECT_THROW(Cache(65536, 512, 1), xFeatureError);
    try {
        Cache tooLarge(0xFFFFFFFFu, 4096, 1);
        ADD_FAILURE() << "a cache whose byte size does not fit 32 bits was made";
    } catch (const xInsufficientError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x53502u);
    }
}

TEST(Cache, MissWithEveryPagePinnedFailsUntilOneIsLetGo) {
    Cache cache(65536, 4096, 1);
    smart_ptr<RecordingFile> f = PatternFile(cache, 18 * kPage);
    File_Aspect_Cached* a = AspectOf(f.get());
    std::vector<PageHeader_Ptr> held;
    for (u32 i = 0; i < 17; ++i) held.push_back(cache.GetPage(a, u64(i) * kPage, kAccessRead));
    EXPECT_EQ(cache.get_FreePageCount(), 0u);
    try {
        cache.GetPage(a, 17 * kPage, kAccessRead);
        FAIL() << "a miss with every page pinned must fail";
    } catch (xInsufficientError& x) {
        EXPECT_EQ(x.get_ErrorCode(), 0x53503u);
        EXPECT_EQ(x.get_Param(1), String(u"Cache is too small."));
        // The text the user reads, through the kernel's error table.
        const auto saved = gpFormatErrorMessage;
        gpFormatErrorMessage = &FormatErrorMessageU;
        EXPECT_EQ(x.get_ErrorString(), String(u"Cache is too small."));
        gpFormatErrorMessage = saved;
    }
    EXPECT_TRUE(cache.Diagnoze());
    EXPECT_EQ(a->get_CachedPageCount(), 17u);
    held[5].reset();
    PageHeader_Ptr p = cache.GetPage(a, 17 * kPage, kAccessRead);
    EXPECT_EQ(p->offset, 17u * kPage);
    EXPECT_EQ(cache.PtrOf(p.get())[0], PatternByte(17 * kPage));
    EXPECT_TRUE(cache.Diagnoze());
}

TEST(Cache, EvictionFreesAQuarterStartingWithTheLeastRecentlyUsed) {
    Cache cache(65536, 4096, 1);
    smart_ptr<RecordingFile> f = PatternFile(cache, 20 * kPage);
    File_Aspect_Cached* a = AspectOf(f.get());
    for (u32 i = 0; i < 17; ++i) cache.GetPage(a, u64(i) * kPage, kAccessRead);
    cache.GetPage(a, 0, kAccessRead);  // page 0 becomes the most recently used
    EXPECT_EQ(f->reads, 17u);
    cache.GetPage(a, 17 * kPage, kAccessRead);
    EXPECT_EQ(f->reads, 18u);
    // 17 / 4 = 4 pages went: 1 to 4; one of them was taken for page 17.
    EXPECT_EQ(cache.get_FreePageCount(), 3u);
    for (u32 i : {0u, 5u, 16u, 17u}) {
        cache.GetPage(a, u64(i) * kPage, kAccessRead);
        EXPECT_EQ(f->reads, 18u) << "page " << i << " should have stayed";
    }
    for (u32 i : {1u, 4u}) {
        const u32 before = f->reads;
        cache.GetPage(a, u64(i) * kPage, kAccessRead);
        EXPECT_EQ(f->reads, before + 1) << "page " << i << " should have been evicted";
    }
    EXPECT_TRUE(cache.Diagnoze());
}

TEST(Cache, FewDirtyPagesSurviveEvictionOfCleanOnes) {
    Cache cache(65536, 4096, 1);
    smart_ptr<RecordingFile> f = PatternFile(cache, 20 * kPage);
    File_Aspect_Cached* a = AspectOf(f.get());
    {
        PageHeader_Ptr p = cache.GetPage(a, 0, kAccessWrite);
        cache.PtrOf(p.get())[0] = 'X';
    }
    for (u32 i = 1; i < 18; ++i) cache.GetPage(a, u64(i) * kPage, kAccessRead);
    EXPECT_EQ(f->writes, 0u);
    const u32 before = f->reads;
    PageHeader_Ptr p = cache.GetPage(a, 0, kAccessRead);
    EXPECT_EQ(f->reads, before);
    EXPECT_EQ(cache.PtrOf(p.get())[0], 'X');
}

TEST(Cache, DirtyPagesEvictedAreWrittenFirst) {
    Cache cache(65536, 4096, 1);
    smart_ptr<RecordingFile> f = PatternFile(cache, 20 * kPage);
    File_Aspect_Cached* a = AspectOf(f.get());
    for (u32 i = 0; i < 17; ++i) {
        PageHeader_Ptr p = cache.GetPage(a, u64(i) * kPage, kAccessWrite);
        cache.PtrOf(p.get())[10] = static_cast<char>('a' + i);
    }
    EXPECT_EQ(cache.get_DirtyPageCount(), 17u);
    cache.GetPage(a, 17 * kPage, kAccessRead);
    EXPECT_EQ(f->writes, 4u);
    for (u32 i = 0; i < 4; ++i) {
        char c = 0;
        f->Read(&c, u64(i) * kPage + 10, 1);
        EXPECT_EQ(c, static_cast<char>('a' + i)) << i;
    }
    EXPECT_EQ(cache.get_DirtyPageCount(), 13u);
    EXPECT_TRUE(cache.Diagnoze());
}

TEST(Cache, OffsetInsideAPageFindsThatPage) {
    Cache cache(65536, 4096, 1);
    smart_ptr<RecordingFile> f = PatternFile(cache, 3 * kPage);
    File_Aspect_Cached* a = AspectOf(f.get());
    PageHeader_Ptr p = cache.GetPage(a, 4096, kAccessRead);
    PageHeader_Ptr q = cache.GetPage(a, 4100, kAccessRead);
    EXPECT_EQ(p.get(), q.get());
    EXPECT_EQ(q->offset, 4096u);
    EXPECT_EQ(f->reads, 1u);
}

TEST(Cache, PagesAtAndPastTheEnd) {
    Cache cache(65536, 4096, 1);
    smart_ptr<RecordingFile> f = PatternFile(cache, 5000);
    File_Aspect_Cached* a = AspectOf(f.get());
    PageHeader_Ptr second = cache.GetPage(a, 4096, kAccessRead);
    EXPECT_EQ(second->validLength, 904u);
    const char* bytes = cache.PtrOf(second.get());
    EXPECT_EQ(bytes[903], PatternByte(4096 + 903));
    EXPECT_EQ(std::string(bytes + 904, kPage - 904), std::string(kPage - 904, '\0'));

    const long long newPages = gKernelStatistics.Get(cachestat::kNewPages);
    PageHeader_Ptr past = cache.GetPage(a, 8192, kAccessWrite);
    EXPECT_EQ(gKernelStatistics.Get(cachestat::kNewPages), newPages + 1);
    EXPECT_EQ(past->validLength, 0u);
    EXPECT_EQ(std::string(cache.PtrOf(past.get()), kPage), std::string(kPage, '\0'));
    past.reset();
    cache.Flush(a, false);
    EXPECT_EQ(f->writes, 0u);
    EXPECT_EQ(f->get_Length(), 5000u);
    EXPECT_FALSE(a->HasDirtyPages());
}

TEST(Cache, FlushWritesOnlyDirtyPagesOnce) {
    Cache cache(65536, 4096, 1);
    smart_ptr<RecordingFile> f = PatternFile(cache, 4 * kPage);
    File_Aspect_Cached* a = AspectOf(f.get());
    cache.GetPage(a, 0, kAccessRead);
    for (u64 at : {3 * kPage, 1 * kPage}) {
        PageHeader_Ptr p = cache.GetPage(a, at, kAccessWrite);
        cache.PtrOf(p.get())[1] = '#';
    }
    EXPECT_TRUE(a->HasDirtyPages());
    cache.Flush(a, false);
    ASSERT_EQ(f->writeRanges.size(), 2u);
    // Written in file order, whole pages, never past the end.
    EXPECT_EQ(f->writeRanges[0], std::make_pair(u64(kPage), kPage));
    EXPECT_EQ(f->writeRanges[1], std::make_pair(u64(3 * kPage), kPage));
    EXPECT_FALSE(a->HasDirtyPages());
    EXPECT_EQ(cache.get_DirtyPageCount(), 0u);
    cache.Flush(a, false);
    EXPECT_EQ(f->writes, 2u);
}

// A file with a page-write lock. Its first journal flush (the one a write-back makes before
// writing) waits until a flush of the cache asks for that lock, so the write-back is caught between
// taking its page's changes and writing them, exactly while the flush looks for dirty pages.
class GatedJournalFile : public RecordingFile, public I_PageJournal {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(GatedJournalFile)
    BRIK_INTERFACE(I_File, iid::I_File)
    BRIK_INTERFACE(I_AspectHost, iid::I_AspectHost)
    BRIK_INTERFACE(I_PageJournal, iid::I_PageJournal)
    BRIK_INTERFACE_TABLE_END()

  public:
    explicit GatedJournalFile(EventLog* log) : RecordingFile(log), mLog(log) {}

    void HandOverOldImage(u64) override {}
    void MakeJournalDurable() override {
        std::unique_lock<std::mutex> lock(mGate);
        if (mGated++ > 0) return;
        mLog->Add("write-back waits");
        mOpen.notify_all();
        mOpen.wait(lock, [this] { return mReleased; });
    }
    bool LockPageWrites(bool flush) override {
        if (flush) Release("flush asks for the lock");
        mWrites.lock();
        return true;
    }
    void UnlockPageWrites(bool, bool) override { mWrites.unlock(); }

    void WaitForTheWriteBack() {
        std::unique_lock<std::mutex> lock(mGate);
        mOpen.wait(lock, [this] { return mGated > 0; });
    }
    void Release(const char* why) {
        std::lock_guard<std::mutex> lock(mGate);
        if (mReleased) return;
        mLog->Add(why);
        mReleased = true;
        mOpen.notify_all();
    }

  private:
    EventLog* mLog;
    std::recursive_mutex mWrites;
    std::mutex mGate;
    std::condition_variable mOpen;
    int mGated = 0;
    bool mReleased = false;
};

TEST(Cache, FlushEndsOnlyAfterAWriteBackItCouldNotSeeHasWritten) {
    EventLog log;
    Cache cache(65536, 4096, 1);
    smart_ptr<GatedJournalFile> f(new GatedJournalFile(&log));
    f->Create();
    const std::vector<char> zeros(kPage, 0);
    f->Write(zeros.data(), 0, kPage);
    smart_ptr<File_Aspect_Cached> a(new File_Aspect_Cached(static_cast<I_File*>(f.get()), &cache));
    {
        PageHeader_Ptr p = cache.GetPage(a.get(), 0, kAccessWrite);
        cache.PtrOf(p.get())[7] = '#';
    }
    log.events.clear();
    // The write-back takes the page's changes (the page is clean from then on), then waits.
    std::thread writeBack([&] { cache.FreePagesOf(a, true); });
    f->WaitForTheWriteBack();
    std::thread flush([&] {
        cache.Flush(a.get(), false);
        log.Add("flush ended");
    });
    flush.join();
    // A flush that never asked for the lock ended first; let the write-back go on now.
    f->Release("released after the flush");
    writeBack.join();
    const std::vector<std::string> expected{"write-back waits", "flush asks for the lock", "write 0", "flush ended"};
    EXPECT_EQ(log.events, expected);
    char back = 0;
    f->Read(&back, 7, 1);
    EXPECT_EQ(back, '#');
}

TEST(Cache, FreePagesOfWritesOrDropsChanges) {
    for (bool flushFirst : {true, false}) {
        Cache cache(65536, 4096, 1);
        smart_ptr<RecordingFile> f = PatternFile(cache, 2 * kPage);
        File_Aspect_Cached* a = AspectOf(f.get());
        {
            PageHeader_Ptr p = cache.GetPage(a, 0, kAccessWrite);
            cache.PtrOf(p.get())[0] = '!';
        }
        cache.GetPage(a, kPage, kAccessRead);
        cache.FreePagesOf(smart_ptr<File_Aspect_Cached>(a), flushFirst);
        EXPECT_EQ(a->get_CachedPageCount(), 0u);
        EXPECT_TRUE(cache.get_IsEmpty());
        EXPECT_EQ(cache.get_DirtyPageCount(), 0u);
        char c = 0;
        f->Read(&c, 0, 1);
        EXPECT_EQ(c, flushFirst ? '!' : PatternByte(0)) << flushFirst;
        EXPECT_TRUE(cache.Diagnoze());
    }
}

TEST(Cache, PinnedPageStaysIndexedWhenItsFileIsReleased) {
    Cache cache(65536, 4096, 1);
    smart_ptr<RecordingFile> f = PatternFile(cache, 2 * kPage);
    File_Aspect_Cached* a = AspectOf(f.get());
    PageHeader_Ptr held = cache.GetPage(a, kPage, kAccessRead);
    cache.GetPage(a, 0, kAccessRead);
    cache.FreePagesOf(smart_ptr<File_Aspect_Cached>(a), true);
    EXPECT_EQ(a->get_CachedPageCount(), 1u);
    EXPECT_TRUE(cache.Diagnoze());
    held.reset();
    cache.FreePagesOf(smart_ptr<File_Aspect_Cached>(a), true);
    EXPECT_TRUE(cache.get_IsEmpty());
}

struct CutCase {
    u64 length;
    u32 pagesLeft;
    u32 validOfSecond;
};

class CutPages : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutPages, PagesPastTheNewLengthGoAndTheLastIsShortened) {
    const CutCase c = GetParam();
    Cache cache(65536, 4096, 1);
    smart_ptr<RecordingFile> f = PatternFile(cache, 4 * kPage);
    File_Aspect_Cached* a = AspectOf(f.get());
    for (u32 i = 0; i < 4; ++i) {
        PageHeader_Ptr p = cache.GetPage(a, u64(i) * kPage, kAccessWrite);
        cache.PtrOf(p.get())[kPage - 1] = 'z';
    }
    cache.FreePagesPastLengthOf(smart_ptr<File_Aspect_Cached>(a), c.length);
    EXPECT_EQ(a->get_CachedPageCount(), c.pagesLeft);
    EXPECT_EQ(cache.get_FreePageCount(), 17u - c.pagesLeft);
    const u32 reads = f->reads;
    PageHeader_Ptr second = cache.GetPage(a, kPage, kAccessRead);
    EXPECT_EQ(f->reads, reads);
    EXPECT_EQ(second->validLength, c.validOfSecond);
    // Past the valid length an iterator reads zeros, though the cached bytes (as on disk) stay.
    smart_ptr<I_FileIterator> it = MakeFileIterator(smart_ptr<I_File>(f.get()), 1);
    it->put_Position(2 * kPage - 1);
    char b = 1;
    it->Read(&b, 1);
    EXPECT_EQ(b, c.validOfSecond == kPage ? 'z' : '\0');
    EXPECT_EQ(cache.PtrOf(second.get())[kPage - 1], 'z');
    EXPECT_TRUE(cache.Diagnoze());
}

INSTANTIATE_TEST_SUITE_P(Lengths, CutPages,
                         ::testing::Values(CutCase{6000, 2, 1904}, CutCase{8192, 2, 4096}, CutCase{8193, 3, 4096}));

TEST(Cache, SettingDirtyTwiceCountsOnce) {
    Cache cache(65536, 4096, 1);
    smart_ptr<RecordingFile> f = PatternFile(cache, kPage);
    File_Aspect_Cached* a = AspectOf(f.get());
    const long long dirtyBefore = gKernelStatistics.Get(cachestat::kDirtyPages);
    PageHeader_Ptr p = cache.GetPage(a, 0, kAccessRead);
    cache.SetPageDirty(p);
    cache.SetPageDirty(p);
    EXPECT_EQ(cache.get_DirtyPageCount(), 1u);
    EXPECT_EQ(gKernelStatistics.Get(cachestat::kDirtyPages), dirtyBefore + 1);
    cache.Flush(a, true);
    EXPECT_EQ(gKernelStatistics.Get(cachestat::kDirtyPages), dirtyBefore);
}

TEST(CachedAspect, TakesSlotZeroOnceAndAnswersForItsFile) {
    Cache cache(65536, 4096, 1);
    smart_ptr<RecordingFile> f = PatternFile(cache, 10);
    File_Aspect_Cached* a = AspectOf(f.get());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->get_ID(), 0u);
    EXPECT_EQ(a->get_HostFile(), static_cast<I_File*>(f.get()));
    EXPECT_EQ(a->get_Host().get(), static_cast<I_AspectHost*>(f.get()));
    EXPECT_EQ(ErrorCodeOf([&] { new File_Aspect_Cached(static_cast<I_File*>(f.get()), &cache); }), 0x98502u);
    EXPECT_EQ(AspectOf(f.get()), a);
    EXPECT_EQ(a->get_RefsCount(), 1u);
}

TEST(CachedAspect, ClosingTheOperatingSystemFileWritesItsPages) {
    test::ScratchFolder dir("zcache", test::ScratchFolder::Where::Disk);
    const std::string path = dir / "c.bin";
    Cache cache(65536, 4096, 1);
    {
        smart_ptr<I_File> f(CreateFile(path.c_str()));
        f->Create();
        new File_Aspect_Cached(f.get(), &cache);
        smart_ptr<I_FileIterator> it = MakeFileIterator(f, 1);
        it->Write("closing writes", 14);
        it->ReleasePage();
        File_Aspect_Cached* a = AspectOf(f.get());
        EXPECT_TRUE(a->HasDirtyPages());
        f->Close();
        EXPECT_EQ(a->get_CachedPageCount(), 0u);
        EXPECT_FALSE(a->HasDirtyPages());
        // A file without cached pages closes without touching the cache.
        f->Open();
        f->Close();
        it = nullptr;
    }
    EXPECT_TRUE(cache.get_IsEmpty());
    std::ifstream in(path, std::ios::binary);
    std::string back((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(back, "closing writes");
}

TEST(CachedAspect, InvariantHoldsAfterEveryPageIsReleased) {
    Cache cache(65536, 4096, 1);
    smart_ptr<RecordingFile> f = PatternFile(cache, 3 * kPage);
    File_Aspect_Cached* a = AspectOf(f.get());
    for (u32 i = 0; i < 3; ++i) cache.GetPage(a, u64(i) * kPage, kAccessWrite);
    cache.FreePagesOf(smart_ptr<File_Aspect_Cached>(a), false);
    EXPECT_EQ(a->get_CachedPageCount(), 0u);
    EXPECT_FALSE(a->HasDirtyPages());
    EXPECT_TRUE(cache.Diagnoze());
}

TEST(CachedAspect, DestroyedFileLeavesNoPagesBehind) {
    Cache cache(65536, 4096, 1);
    {
        smart_ptr<RecordingFile> f = PatternFile(cache, 3 * kPage);
        File_Aspect_Cached* a = AspectOf(f.get());
        for (u32 i = 0; i < 3; ++i) cache.GetPage(a, u64(i) * kPage, kAccessWrite);
    }
    EXPECT_TRUE(cache.get_IsEmpty());
    EXPECT_EQ(cache.get_DirtyPageCount(), 0u);
    EXPECT_TRUE(cache.Diagnoze());
}

TEST(CachedAspect, FileOutlivingItsCacheLetsGoOfIt) {
    smart_ptr<RecordingFile> f;
    {
        Cache cache(65536, 4096, 1);
        f = PatternFile(cache, 2 * kPage);
        cache.GetPage(AspectOf(f.get()), 0, kAccessWrite);
    }
    File_Aspect_Cached* a = AspectOf(f.get());
    EXPECT_EQ(a->get_Cache(), nullptr);
    EXPECT_FALSE(a->HasCachedPages());
    smart_ptr<I_FileIterator> it = MakeFileIterator(smart_ptr<I_File>(f.get()), 1);
    EXPECT_EQ(dynamic_cast<FileIterator_Cached_Base*>(it.get()), nullptr);
    char b = 0;
    it->Read(&b, 1);
    EXPECT_EQ(b, PatternByte(0));
}

}  // namespace
}  // namespace brik

namespace brik {
namespace {

using namespace cachetest;

// Pins kept behind the eviction cursor are let go: a miss finds them by starting again from
// the least recently used page instead of calling the cache too small.
TEST(CacheEviction, PassFreeingNothingFromTheCursorStartsAgainAtTheOldestPage) {
    Cache cache(65536, 4096, 1);  // 17 pages
    smart_ptr<RecordingFile> f = PatternFile(cache, 22 * kPage);
    File_Aspect_Cached* a = AspectOf(f.get());
    std::vector<PageHeader_Ptr> low, high;
    for (u32 i = 0; i < 4; ++i) low.push_back(cache.GetPage(a, u64(i) * kPage, kAccessRead));
    for (u32 i = 4; i < 8; ++i) cache.GetPage(a, u64(i) * kPage, kAccessRead);
    for (u32 i = 8; i < 17; ++i) high.push_back(cache.GetPage(a, u64(i) * kPage, kAccessRead));
    // 17 evicts 4 to 7 and leaves the cursor at 8; 18 to 20 take the pages that left.
    for (u32 i = 17; i < 21; ++i) high.push_back(cache.GetPage(a, u64(i) * kPage, kAccessRead));
    EXPECT_EQ(cache.get_FreePageCount(), 0u);
    low.clear();
    PageHeader_Ptr page;
    ASSERT_NO_THROW(page = cache.GetPage(a, 21 * kPage, kAccessRead));
    EXPECT_EQ(cache.PtrOf(page.get())[5], PatternByte(21 * kPage + 5));
    // Every page still held stayed.
    for (const PageHeader_Ptr& held : high) EXPECT_EQ(held->owner.load(), a);
    EXPECT_TRUE(cache.Diagnoze());
}

// Eight readers, each holding at most one page, never find a 17-page cache too small.
TEST(CacheEviction, EightThreadsThroughSeventeenPagesNeverRunOut) {
    constexpr u32 kThreads = 8;
    constexpr u32 kFilePages = 64;
    for (u32 round = 0; round < 5; ++round) {
        Cache cache(65536, 4096, 1);
        smart_ptr<RecordingFile> f = PatternFile(cache, kFilePages * kPage);
        File_Aspect_Cached* a = AspectOf(f.get());
        std::atomic<u32> failures{0};
        std::atomic<u32> wrong{0};
        std::vector<std::thread> threads;
        for (u32 t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                const u32 seed = round * 100 + t;
                std::mt19937 engine(seed);
                auto rng = [&engine] { return static_cast<u32>(engine()); };
                for (u32 i = 0; i < 400; ++i) {
                    const u64 page = rng() % kFilePages;
                    const u32 at = rng() % kPage;
                    try {
                        char c = 0;
                        if (i % 2 == 0) {
                            // Holding the page for the copy.
                            PageHeader_Ptr p = cache.GetPage(a, page * kPage + at, kAccessRead);
                            cache.ReadBytes(p, at, &c, 1);
                        } else {
                            cache.Read(a, page * kPage + at, &c, 1);
                        }
                        if (c != PatternByte(page * kPage + at)) wrong.fetch_add(1);
                    } catch (const xException&) {
                        failures.fetch_add(1);
                    }
                }
            });
        }
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(failures.load(), 0u) << "round " << round;
        EXPECT_EQ(wrong.load(), 0u) << "round " << round;
        EXPECT_TRUE(cache.Diagnoze());
    }
}

// Writers and readers of one page meet only through the page's latch; a flush in between
// never loses a change.
TEST(CacheConcurrency, WritersOfOnePageAndFlushesKeepEveryByte) {
    Cache cache(65536, 4096, 1);
    smart_ptr<RecordingFile> f = PatternFile(cache, 4 * kPage);
    File_Aspect_Cached* a = AspectOf(f.get());
    constexpr u32 kWriters = 4;
    std::vector<std::thread> threads;
    for (u32 t = 0; t < kWriters; ++t) {
        threads.emplace_back([&, t] {
            for (u32 i = 0; i < 300; ++i) {
                PageHeader_Ptr p = cache.GetPage(a, kPage, kAccessWrite);
                const char c = static_cast<char>('a' + (i % 26));
                // Each writer owns its own 16 bytes of the page.
                char bytes[16];
                std::memset(bytes, c, sizeof bytes);
                cache.WriteBytes(p, t * 16, bytes, sizeof bytes);
            }
        });
    }
    threads.emplace_back([&] {
        for (u32 i = 0; i < 200; ++i) cache.Flush(a, false);
    });
    for (std::thread& t : threads) t.join();
    cache.Flush(a, false);
    EXPECT_FALSE(a->HasDirtyPages());
    const char last = static_cast<char>('a' + (299 % 26));
    for (u32 t = 0; t < kWriters; ++t) {
        char disk[16];
        f->Read(disk, kPage + t * 16, sizeof disk);
        EXPECT_EQ(std::string(disk, 16), std::string(16, last)) << "writer " << t;
    }
}

// A hit copies a page without a latch and keeps the copy only when the page did not change
// meanwhile: readers of a page rewritten whole, over and over, never see two writes mixed.
TEST(CacheConcurrency, WholePageReadsNeverMixTwoWrites) {
    Cache cache(65536, 4096, 1);
    smart_ptr<RecordingFile> f = PatternFile(cache, 4 * kPage);
    File_Aspect_Cached* a = AspectOf(f.get());
    {
        PageHeader_Ptr p = cache.GetPage(a, kPage, kAccessWrite);
        const std::string first(kPage, 'A');
        cache.WriteBytes(p, 0, first.data(), kPage);
    }
    std::atomic<bool> done{false};
    std::atomic<u32> mixed{0};
    std::atomic<u64> reads{0};
    std::vector<std::thread> readers;
    for (u32 t = 0; t < 3; ++t) {
        readers.emplace_back([&] {
            std::vector<char> out(kPage);
            // At least a few reads each, also when the writer ends first.
            for (u32 i = 0; !done.load() || i < 50; ++i) {
                cache.Read(a, kPage, out.data(), kPage);
                if (std::count(out.begin(), out.end(), out[0]) != static_cast<long>(kPage)) mixed.fetch_add(1);
                reads.fetch_add(1);
            }
        });
    }
    for (u32 i = 0; i < 20000; ++i) {
        PageHeader_Ptr p = cache.GetPage(a, kPage, kAccessWrite);
        const std::string bytes(kPage, static_cast<char>('A' + i % 26));
        cache.WriteBytes(p, 0, bytes.data(), kPage);
    }
    done.store(true);
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(mixed.load(), 0u) << "of " << reads.load() << " reads";
    EXPECT_TRUE(cache.Diagnoze());
}

}  // namespace
}  // namespace brik
