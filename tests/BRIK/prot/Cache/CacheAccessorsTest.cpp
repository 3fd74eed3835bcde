// What a cache and a file's caching aspect report about themselves, and the page-number
// arithmetic between page headers, page data and page numbers.
#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "Cache/Cache.h"
#include "Cache/File_Aspect_Cached.h"
#include "CacheTestSupport.h"

namespace brik {
namespace {

using namespace cachetest;

constexpr u32 kAccessorPage = Cache::kPageSize;

TEST(CacheAccessors, NewCacheHasEveryPageFree) {
    Cache cache(65536, 4096, 2);
    EXPECT_EQ(cache.get_FreePageCount(), cache.get_MaxPageCount());
    EXPECT_TRUE(cache.get_IsEmpty());
    EXPECT_EQ(cache.get_LockedPageCount(), 0u);
    EXPECT_EQ(cache.get_CacheType(), 2u);
    static_assert(std::is_same_v<decltype(cache.get_LockedPageCount()), u32>);
}

TEST(CacheAccessors, DefaultArguments) {
    Cache cache;
    Cache same(8388608);
    EXPECT_EQ(cache.get_CacheType(), 1u);
    EXPECT_EQ(cache.get_PageSize(), 4096u);
    EXPECT_EQ(cache.get_ByteSize(), same.get_ByteSize());
    EXPECT_EQ(same.get_CacheType(), 1u);
}

TEST(CacheAccessors, OnePageTakenAndFreedAgain) {
    Cache cache(65536, 4096, 1);
    smart_ptr<RecordingFile> f = PatternFile(cache, 3 * kAccessorPage);
    File_Aspect_Cached* a = AspectOf(f.get());
    const u32 all = cache.get_FreePageCount();
    {
        PageHeader_Ptr p = cache.GetPage(a, 0, kAccessRead);
        EXPECT_EQ(cache.get_FreePageCount(), all - 1);
        EXPECT_FALSE(cache.get_IsEmpty());
        EXPECT_TRUE(a->HasCachedPages());
        EXPECT_FALSE(a->HasDirtyPages());
    }
    cache.FreePagesOf(smart_ptr<File_Aspect_Cached>(a), false);
    EXPECT_TRUE(cache.get_IsEmpty());
    EXPECT_EQ(cache.get_FreePageCount(), all);
    EXPECT_FALSE(a->HasCachedPages());
}

TEST(CacheAccessors, LockedPageCountFollowsLockAndUnlock) {
    Cache cache(65536, 4096, 1);
    cache.OnLockPage();
    cache.OnLockPage();
    EXPECT_EQ(cache.get_LockedPageCount(), 2u);
    cache.OnUnlockPage();
    cache.OnUnlockPage();
    EXPECT_EQ(cache.get_LockedPageCount(), 0u);
}

TEST(CacheAccessors, PageNumbersHeadersAndData) {
    Cache cache(65536, 4096, 1);
    const u32 pages = cache.get_MaxPageCount();
    smart_ptr<RecordingFile> f = PatternFile(cache, u64(pages) * kAccessorPage);
    File_Aspect_Cached* a = AspectOf(f.get());
    // A fresh cache hands out its pages from the first: pinning all of them yields every header.
    std::vector<PageHeader_Ptr> held;
    for (u32 i = 0; i < pages; ++i) held.push_back(cache.GetPage(a, u64(i) * kAccessorPage, kAccessRead));
    std::vector<const PageHeader*> byNumber(pages + 1, nullptr);
    for (const PageHeader_Ptr& p : held) {
        const u32 n = cache.IndexOf(p.get());
        ASSERT_GE(n, 1u);
        ASSERT_LE(n, pages);
        byNumber[n] = p.get();
    }
    const PageHeader* first = byNumber[1];
    ASSERT_NE(first, nullptr);
    char* start = cache.PtrOf(first);
    for (u32 n = 1; n <= pages; ++n) {
        SCOPED_TRACE(n);
        ASSERT_NE(byNumber[n], nullptr);
        EXPECT_EQ(byNumber[n], first + (n - 1));
        EXPECT_EQ(cache.PtrOf(byNumber[n]), start + u64(n - 1) * kAccessorPage);
        EXPECT_EQ(cache.IndexOf(cache.PtrOf(byNumber[n])), n);
        EXPECT_EQ(cache.IndexOf(cache.PtrOf(byNumber[n]) + kAccessorPage - 1), n);
    }
    EXPECT_EQ(cache.IndexOf(static_cast<const char*>(start)), 1u);
    EXPECT_EQ(cache.IndexOf(static_cast<const char*>(start + 4095)), 1u);
    EXPECT_EQ(cache.IndexOf(static_cast<const char*>(start + 4096)), 2u);
    // The page holding file offset 5 * 4096 shows the file's bytes at its data address.
    const PageHeader_Ptr& fifth = held[5];
    EXPECT_EQ(cache.PtrOf(fifth.get())[9], PatternByte(5 * kAccessorPage + 9));
}

TEST(CacheAccessors, HistoryListValue) {
    Cache::HistoryList empty;
    EXPECT_EQ(empty.front, nullptr);
    EXPECT_EQ(empty.back, nullptr);
    EXPECT_EQ(empty.scanStart, nullptr);

    PageHeader headers[3];
    Cache::HistoryList source;
    source.front = &headers[0];
    source.back = &headers[1];
    source.scanStart = &headers[2];
    Cache::HistoryList copy;
    copy = source;
    EXPECT_EQ(copy.front, &headers[0]);
    EXPECT_EQ(copy.back, &headers[1]);
    EXPECT_EQ(copy.scanStart, &headers[2]);
    Cache::HistoryList moved;
    moved = std::move(source);
    EXPECT_EQ(moved.front, &headers[0]);
    EXPECT_EQ(moved.back, &headers[1]);
    EXPECT_EQ(moved.scanStart, &headers[2]);
    // A move leaves the source as it was.
    EXPECT_EQ(source.front, &headers[0]);  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(source.back, &headers[1]);
    EXPECT_EQ(source.scanStart, &headers[2]);
}

TEST(CacheAccessors, AspectInterfacesAndCounts) {
    Cache cache(65536, 4096, 1);
    smart_ptr<RecordingFile> f = PatternFile(cache, kAccessorPage);
    File_Aspect_Cached* a = AspectOf(f.get());
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->HasCachedPages());
    EXPECT_FALSE(a->HasDirtyPages());

    const u32 refs = a->get_RefsCount();
    EXPECT_EQ(a->QueryInterface(1), static_cast<const void*>(a));
    EXPECT_EQ(a->QueryInterface(100), static_cast<const void*>(a));
    EXPECT_EQ(a->QueryInterface(101), nullptr);
    EXPECT_EQ(a->QueryInterface(0), nullptr);
    EXPECT_EQ(a->get_RefsCount(), refs);

    auto* host = static_cast<I_AspectHost*>(f.get());
    const u32 hostRefs = host->get_RefsCount();
    {
        smart_ptr<I_AspectHost> answer = a->get_Host();
        EXPECT_EQ(answer.get(), host);
        EXPECT_EQ(host->get_RefsCount(), hostRefs + 1);
    }
    EXPECT_EQ(host->get_RefsCount(), hostRefs);

    a->AddRef();
    EXPECT_EQ(a->get_RefsCount(), refs + 1);
    EXPECT_EQ(a->Release(), refs);
}

}  // namespace
}  // namespace brik
