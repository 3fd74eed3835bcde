// Page cache against the plain operations it stands for: hot reads against memcpy, cold reads
// against pread, a dirty-page flush against pwrite + fsync; hot reads by 1 to 8 threads at once.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <cstring>
#include <string>
#include <vector>

#include "BenchKit.h"
#include "Cache/Cache.h"
#include "Cache/File_Aspect_Cached.h"
#include "FileIterators/FileIterator_Cached.h"
#include "Files/File.h"

namespace {

using namespace brik;

constexpr u32 kPage = 4096;
constexpr u32 kFilePages = 4096;  // 16 MB

using TempDir = zbench::TempDir;

// Where a page is copied to. A copy's speed depends on where source and target lie relative to
// each other (up to 4x between offsets 0 and 16 within a page), so every benchmark copies into a
// page-aligned buffer from a page-aligned page, as the cache's own pages are.
struct PageBuffer {
    std::unique_ptr<char, decltype(&std::free)> bytes;
    explicit PageBuffer(u64 pages = 1)
        : bytes(static_cast<char*>(std::aligned_alloc(kPage, pages * kPage)), &std::free) {
        std::memset(bytes.get(), 'p', pages * kPage);
    }
    char* data() const { return bytes.get(); }
};

// A disk file of kFilePages pages with a cached aspect on cache.
smart_ptr<I_File> CachedDiskFile(const std::string& path, Cache& cache) {
    smart_ptr<I_File> f(CreateFile(path.c_str()));
    f->Create();
    std::vector<char> page(kPage, 'p');
    for (u32 i = 0; i < kFilePages; ++i) f->Write(page.data(), u64(i) * kPage, kPage);
    f->Flush();
    new File_Aspect_Cached(f.get(), &cache);
    return f;
}

// Reads whole pages through a cached iterator, walking round the first `span` pages of the file.
void ReadPagesThroughCache(benchmark::State& state, u32 cacheBytes, const char* name, u32 span) {
    TempDir dir;
    Cache cache(cacheBytes, 4096, 1);
    smart_ptr<I_File> f = CachedDiskFile(dir.File(name), cache);
    smart_ptr<I_FileIterator> it = MakeFileIterator(f, 1);
    PageBuffer out;
    u32 page = 0;
    for (auto _ : state) {
        it->put_Position(u64(page) * kPage);
        it->Read(out.data(), kPage);
        benchmark::DoNotOptimize(out.data());
        page = (page + 1) % span;
    }
    state.SetBytesProcessed(state.iterations() * kPage);
    it = nullptr;
    f->Close();
}

// A page already in the cache: found, held, copied out and let go.
void BM_HotPageRead_Cache(benchmark::State& state) {
    TempDir dir;
    Cache cache(8388608, 4096, 1);
    smart_ptr<I_File> f = CachedDiskFile(dir.File("hot"), cache);
    File_Aspect_Cached* aspect = File_Aspect_Cached::Of(f.get());
    PageBuffer out;
    for (u32 i = 0; i < 64; ++i) cache.GetPage(aspect, u64(i) * kPage, kAccessRead);
    u32 page = 0;
    for (auto _ : state) {
        cache.Read(aspect, u64(page) * kPage, out.data(), kPage);
        benchmark::DoNotOptimize(out.data());
        page = (page + 1) % 64;
    }
    state.SetBytesProcessed(state.iterations() * kPage);
    f->Close();
}
BENCHMARK(BM_HotPageRead_Cache);

// The same through a file iterator, which also moves its current page each time.
void BM_HotPageRead_Iterator(benchmark::State& state) {
    ReadPagesThroughCache(state, 8388608, "hot", 64);  // 64 pages stay in the cache
}
BENCHMARK(BM_HotPageRead_Iterator);

void BM_HotPageRead_Memcpy(benchmark::State& state) {
    PageBuffer source(64);
    PageBuffer out;
    u32 page = 0;
    for (auto _ : state) {
        std::memcpy(out.data(), source.data() + u64(page) * kPage, kPage);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        page = (page + 1) % 64;
    }
    state.SetBytesProcessed(state.iterations() * kPage);
}
BENCHMARK(BM_HotPageRead_Memcpy);

// Reads the file's pages in a round through a cache of 257 pages: every read misses.
void WalkMisses(benchmark::State& state, Cache& cache, I_File* file) {
    File_Aspect_Cached* aspect = File_Aspect_Cached::Of(file);
    PageBuffer out;
    u32 page = 0;
    for (auto _ : state) {
        cache.Read(aspect, u64(page) * kPage, out.data(), kPage);
        benchmark::DoNotOptimize(out.data());
        page = (page + 1) % kFilePages;
    }
    state.SetBytesProcessed(state.iterations() * kPage);
    file->Close();
}

void BM_ColdPageRead_Cache(benchmark::State& state) {
    TempDir dir;
    Cache cache(1048576, 4096, 1);
    smart_ptr<I_File> f = CachedDiskFile(dir.File("cold"), cache);
    WalkMisses(state, cache, f.get());
}
BENCHMARK(BM_ColdPageRead_Cache);

// The file the cold-read benchmarks walk, written through a cache and opened for plain reads.
int OpenColdFile(TempDir& dir) {
    Cache cache(1048576, 4096, 1);
    const std::string path = dir.File("cold");
    smart_ptr<I_File> f = CachedDiskFile(path, cache);
    f->Close();
    return ::open(path.c_str(), O_RDONLY);
}

void BM_ColdPageRead_Pread(benchmark::State& state) {
    TempDir dir;
    const int fd = OpenColdFile(dir);
    PageBuffer out;
    u32 page = 0;
    for (auto _ : state) {
        if (::pread(fd, out.data(), kPage, off_t(page) * kPage) != kPage) state.SkipWithError("pread");
        benchmark::DoNotOptimize(out.data());
        page = (page + 1) % kFilePages;
    }
    ::close(fd);
    state.SetBytesProcessed(state.iterations() * kPage);
}
BENCHMARK(BM_ColdPageRead_Pread);

// What any page cache's miss must do: pread into a page frame of a pool of the cache's size
// (the least recently used frame is cold), then copy the page out.
void BM_ColdPageRead_PreadIntoPool(benchmark::State& state) {
    TempDir dir;
    const int fd = OpenColdFile(dir);
    constexpr u32 kFrames = 257;
    PageBuffer pool(kFrames);
    PageBuffer out;
    u32 page = 0;
    u32 frame = 0;
    for (auto _ : state) {
        char* at = pool.data() + u64(frame) * kPage;
        if (::pread(fd, at, kPage, off_t(page) * kPage) != kPage) state.SkipWithError("pread");
        std::memcpy(out.data(), at, kPage);
        benchmark::DoNotOptimize(out.data());
        page = (page + 1) % kFilePages;
        frame = (frame + 1) % kFrames;
    }
    ::close(fd);
    state.SetBytesProcessed(state.iterations() * kPage);
}
BENCHMARK(BM_ColdPageRead_PreadIntoPool);

// The cache's own share of a miss, without the system call: the same walk over a file in
// memory, against reading the memory file directly (the cache copies once more than that).
smart_ptr<I_File> FilledRamFile() {
    smart_ptr<I_File> f(new File_RAM());
    f->Create();
    PageBuffer page;
    for (u32 i = 0; i < kFilePages; ++i) f->Write(page.data(), u64(i) * kPage, kPage);
    return f;
}

void BM_ColdPageRead_CacheOnRamFile(benchmark::State& state) {
    Cache cache(1048576, 4096, 1);
    smart_ptr<I_File> f = FilledRamFile();
    new File_Aspect_Cached(f.get(), &cache);
    WalkMisses(state, cache, f.get());
}
BENCHMARK(BM_ColdPageRead_CacheOnRamFile);

void BM_ColdPageRead_RamFile(benchmark::State& state) {
    smart_ptr<I_File> f = FilledRamFile();
    PageBuffer out;
    u32 page = 0;
    for (auto _ : state) {
        f->Read(out.data(), u64(page) * kPage, kPage);
        benchmark::DoNotOptimize(out.data());
        page = (page + 1) % kFilePages;
    }
    state.SetBytesProcessed(state.iterations() * kPage);
    f->Close();
}
BENCHMARK(BM_ColdPageRead_RamFile);

// The cache, the plain operation and (optionally) the least any copying cache must do, in
// alternating blocks of one run, so that a loaded machine slows them alike: the counters give
// each one's ns per read and the ratios to the plain operation.
template <class Cached, class Plain, class Floor>
void Alternate(benchmark::State& state, Cached&& cached, Plain&& plain, Floor&& floor, bool withFloor) {
    using Clock = std::chrono::steady_clock;
    constexpr u32 kBlock = 64;
    Clock::duration cachedTime{}, plainTime{}, floorTime{};
    u64 reads = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (u32 i = 0; i < kBlock; ++i) cached();
        const auto t1 = Clock::now();
        for (u32 i = 0; i < kBlock; ++i) plain();
        const auto t2 = Clock::now();
        if (withFloor)
            for (u32 i = 0; i < kBlock; ++i) floor();
        const auto t3 = Clock::now();
        cachedTime += t1 - t0;
        plainTime += t2 - t1;
        floorTime += t3 - t2;
        reads += kBlock;
    }
    const auto ns = [](Clock::duration d) {
        return double(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count());
    };
    const double c = ns(cachedTime), p = ns(plainTime), f = ns(floorTime);
    state.counters["cache_ns"] = reads ? c / double(reads) : 0.0;
    state.counters["plain_ns"] = reads ? p / double(reads) : 0.0;
    state.counters["ratio"] = p > 0 ? c / p : 0.0;
    if (withFloor) state.counters["floor_ratio"] = p > 0 ? f / p : 0.0;
}

// Cold reads through the cache against pread of the same walk.
void BM_ColdPageRead_Alternating(benchmark::State& state) {
    TempDir dir;
    Cache cache(1048576, 4096, 1);
    smart_ptr<I_File> f = CachedDiskFile(dir.File("cold"), cache);
    File_Aspect_Cached* aspect = File_Aspect_Cached::Of(f.get());
    const int fd = ::open(dir.File("cold").c_str(), O_RDONLY);
    PageBuffer out;
    // The floor: pread into the frames of a pool of the cache's size, then copy the page out.
    constexpr u32 kFrames = 257;
    PageBuffer pool(kFrames);
    u32 frame = 0;
    // The walks stay a third of the file apart: none reads pages another just brought near.
    u32 cachedPage = 0;
    u32 plainPage = kFilePages / 3;
    u32 floorPage = 2 * kFilePages / 3;
    Alternate(
        state,
        [&] {
            cache.Read(aspect, u64(cachedPage) * kPage, out.data(), kPage);
            benchmark::DoNotOptimize(out.data());
            cachedPage = (cachedPage + 1) % kFilePages;
        },
        [&] {
            if (::pread(fd, out.data(), kPage, off_t(plainPage) * kPage) != kPage) state.SkipWithError("pread");
            benchmark::DoNotOptimize(out.data());
            plainPage = (plainPage + 1) % kFilePages;
        },
        [&] {
            char* at = pool.data() + u64(frame) * kPage;
            if (::pread(fd, at, kPage, off_t(floorPage) * kPage) != kPage) state.SkipWithError("pread");
            std::memcpy(out.data(), at, kPage);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
            floorPage = (floorPage + 1) % kFilePages;
            frame = (frame + 1) % kFrames;
        },
        true);
    ::close(fd);
    f->Close();
}
BENCHMARK(BM_ColdPageRead_Alternating);

// Hot reads through the cache against memcpy of a page.
void BM_HotPageRead_Alternating(benchmark::State& state) {
    TempDir dir;
    Cache cache(8388608, 4096, 1);
    smart_ptr<I_File> f = CachedDiskFile(dir.File("hot"), cache);
    File_Aspect_Cached* aspect = File_Aspect_Cached::Of(f.get());
    for (u32 i = 0; i < 64; ++i) cache.GetPage(aspect, u64(i) * kPage, kAccessRead);
    PageBuffer source(64);
    PageBuffer out;
    u32 cachedPage = 0;
    u32 plainPage = 0;
    Alternate(
        state,
        [&] {
            cache.Read(aspect, u64(cachedPage) * kPage, out.data(), kPage);
            benchmark::DoNotOptimize(out.data());
            cachedPage = (cachedPage + 1) % 64;
        },
        [&] {
            std::memcpy(out.data(), source.data() + u64(plainPage) * kPage, kPage);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
            plainPage = (plainPage + 1) % 64;
        },
        [] {}, false);
    f->Close();
}
BENCHMARK(BM_HotPageRead_Alternating);

void BM_DirtyPageFlush_Cache(benchmark::State& state) {
    TempDir dir;
    Cache cache(1048576, 4096, 1);
    smart_ptr<I_File> f = CachedDiskFile(dir.File("flush"), cache);
    smart_ptr<I_FileIterator> it = MakeFileIterator(f, 1);
    std::vector<char> page(kPage, 'd');
    u32 n = 0;
    for (auto _ : state) {
        page[0] = static_cast<char>(n++);
        it->put_Position(0);
        it->Write(page.data(), kPage);
        it->Flush();
        f->Flush();
    }
    it = nullptr;
    f->Close();
}
BENCHMARK(BM_DirtyPageFlush_Cache);

void BM_DirtyPageFlush_PwriteFsync(benchmark::State& state) {
    TempDir dir;
    const std::string path = dir.File("flush");
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
    std::vector<char> page(kPage, 'd');
    u32 n = 0;
    for (auto _ : state) {
        page[0] = static_cast<char>(n++);
        if (::pwrite(fd, page.data(), kPage, 0) != kPage || ::fsync(fd) != 0) state.SkipWithError("pwrite");
    }
    ::close(fd);
}
BENCHMARK(BM_DirtyPageFlush_PwriteFsync);

// Hot reads by several threads, each on pages of its own: reads per second should grow with
// the threads (no shared lock or counter on the way).
struct SharedHotFile {
    TempDir dir;
    Cache cache{8388608, 4096, 1};
    smart_ptr<I_File> file;
    File_Aspect_Cached* aspect = nullptr;
    SharedHotFile() {
        file = CachedDiskFile(dir.File("threads"), cache);
        aspect = File_Aspect_Cached::Of(file.get());
        for (u32 i = 0; i < 64; ++i) cache.GetPage(aspect, u64(i) * kPage, kAccessRead);
    }
};

SharedHotFile& HotFile() {
    static SharedHotFile shared;
    return shared;
}

void BM_HotPageRead_Threads(benchmark::State& state) {
    SharedHotFile& shared = HotFile();
    PageBuffer out;
    const u32 base = static_cast<u32>(state.thread_index()) * 8;
    u32 page = 0;
    for (auto _ : state) {
        shared.cache.Read(shared.aspect, u64(base + page) * kPage, out.data(), kPage);
        benchmark::DoNotOptimize(out.data());
        page = (page + 1) % 8;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HotPageRead_Threads)->Threads(1)->Threads(2)->Threads(4)->Threads(8)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
