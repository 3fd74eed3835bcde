// Memory ordering between a miss that loads a page and readers that find it: run under the
// thread sanitizer, which reports a copy of bytes not ordered after their load.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "Cache/Cache.h"
#include "Cache/File_Aspect_Cached.h"
#include "CacheTestSupport.h"
#include "Exceptions/Exceptions.h"

namespace brik {
namespace {

using namespace cachetest;

constexpr u32 kOrderingPage = Cache::kPageSize;

// Its read of one offset waits, once inside, until the test opens the gate.
class GatedFile : public RecordingFile {
  public:
    u64 gated = 0;

    void WaitUntilEntered() {
        std::unique_lock<std::mutex> lock(mGate);
        mCv.wait(lock, [&] { return mEntered; });
    }
    void Open() {
        std::lock_guard<std::mutex> lock(mGate);
        mOpen = true;
        mCv.notify_all();
    }

  protected:
    u32 DoRead(char* buffer, u64 position, u32 count) override {
        if (position == gated) {
            std::unique_lock<std::mutex> lock(mGate);
            mEntered = true;
            mCv.notify_all();
            mCv.wait(lock, [&] { return mOpen; });
        }
        const u32 n = RecordingFile::DoRead(buffer, position, count);
        // Stored again byte by byte: a copy the compiler expands inline is not seen by the
        // sanitizer, these stores are. They land after the gate, with no lock of the test held.
        for (u32 i = 0; i < n; ++i) buffer[i] = PatternByte(position + i);
        return n;
    }

  private:
    std::mutex mGate;
    std::condition_variable mCv;
    bool mEntered = false;
    bool mOpen = false;
};

// The cache's bucket of (file, offset), as Cache::BucketOf_ computes it.
u32 BucketFor(const File_Aspect_Cached* file, u64 offset, u32 mask) {
    u64 h = (reinterpret_cast<uintptr_t>(file) >> 4) * 0x9E3779B97F4A7C15ull;
    h ^= (offset / kOrderingPage) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 29;
    return static_cast<u32>(h) & mask;
}

// A reader whose optimistic walk gives up (a long chain in front of the page) takes the locked
// path; the page it finds Ready there was published with no stripe lock, so the state it reads
// must order the loader's bytes before its copy.
TEST(CacheOrdering, LockedReadOfAPageJustLoadedIsOrderedAfterItsBytes) {
    Cache cache(127 * kOrderingPage, kOrderingPage, 1);  // 128 pages, 256 buckets
    ASSERT_EQ(cache.get_MaxPageCount(), 128u);
    const u32 mask = 255;  // twice the pages, rounded up to a power of two
    smart_ptr<GatedFile> f(new GatedFile());
    f->Create();
    std::vector<char> bytes(kOrderingPage);
    for (u32 i = 0; i < kOrderingPage; ++i) bytes[i] = PatternByte(i);
    f->Write(bytes.data(), 0, kOrderingPage);
    new File_Aspect_Cached(static_cast<I_File*>(f.get()), &cache);
    File_Aspect_Cached* a = AspectOf(f.get());
    f->gated = 0;

    // Pages past the file's end in the bucket of offset 0: they load as zeros, without the file.
    const u32 bucket = BucketFor(a, 0, mask);
    std::vector<u64> blockers;
    for (u64 page = 1; blockers.size() < 70; ++page) {
        if (BucketFor(a, page * kOrderingPage, mask) == bucket) blockers.push_back(page * kOrderingPage);
    }

    // Started first, and told to go by a relaxed flag: nothing the loader does after the gate
    // reaches the reader through a lock or a flag, only through what the cache itself orders.
    std::atomic<bool> loaded{false};
    // Part of a page: a whole aligned page is copied inline, where the sanitizer does not look.
    constexpr u32 kAt = 16, kCount = 1000;
    std::vector<char> seen(kCount);
    std::thread reader([&] {
        while (!loaded.load(std::memory_order_relaxed)) std::this_thread::yield();
        cache.Read(a, kAt, seen.data(), kCount);
    });
    std::vector<char> first(kOrderingPage);
    std::thread loader([&] {
        cache.Read(a, 0, first.data(), kOrderingPage);
        loaded.store(true, std::memory_order_relaxed);
    });
    f->WaitUntilEntered();
    // Indexed after the loading page, so in front of it in its chain.
    for (u64 offset : blockers) cache.GetPage(a, offset, kAccessRead);
    f->Open();
    loader.join();
    reader.join();

    EXPECT_EQ(first, bytes);
    EXPECT_EQ(seen, std::vector<char>(bytes.begin() + kAt, bytes.begin() + kAt + kCount));
    EXPECT_TRUE(cache.Diagnoze());
}

// A read that misses loads the page itself: the file must still be one of this cache's, or
// the page would be listed with a file whose cache does not own it.
TEST(CacheOrdering, ReadOfAFileOfAnotherCacheIsRefused) {
    Cache cache(16 * kOrderingPage, kOrderingPage, 1);
    Cache other(16 * kOrderingPage, kOrderingPage, 1);
    smart_ptr<RecordingFile> f = PatternFile(other, 2 * kOrderingPage);
    File_Aspect_Cached* a = AspectOf(f.get());
    char out[8] = {};
    bool refused = false;
    try {
        cache.Read(a, 0, out, sizeof out);
    } catch (const xInternalError&) {
        refused = true;
    }
    EXPECT_TRUE(refused);
    EXPECT_TRUE(cache.get_IsEmpty());
    EXPECT_EQ(a->get_CachedPageCount(), 0u);
    // A page of this cache listed with the file would be taken out of the other cache when the
    // file goes: the file is left alone then, so the rest of the tests still run.
    if (!refused) (void)f.release();
}

}  // namespace
}  // namespace brik
