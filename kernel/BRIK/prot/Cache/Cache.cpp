#include "Cache/Cache.h"

#include <algorithm>
#include <bit>
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <shared_mutex>
#include <unordered_set>
#include <vector>

#include "Base/Invariant.h"
#include "Cache/File_Aspect_ByteSwapped.h"
#include "Cache/File_Aspect_Cached.h"
#include "Exceptions/Exceptions.h"
#include "FileIterators/I_FileIterator.h"
#include "Interfaces/I_File_Embedded.h"
#include "Interfaces/I_PageJournal.h"
#include "Interfaces/I_Volume.h"
#include "Services/Statistics/Statistics.h"

namespace brik {

namespace {

constexpr u32 kPage = Cache::kPageSize;

u32 RoundedSize(u32 size, u32 pageSize) {
    // Every page operation works on 4096-byte pages; another size would overrun them.
    if (pageSize != kPage) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Page cache with a page size other than 4096");
    const u64 rounded = u64(size) + pageSize - size % pageSize;
    // Its byte size must fit 32 bits.
    if (rounded > 0xFFFFFFFFull) throw xInsufficientError(ERR_INSUFFICIENT_MEMORY);
    return static_cast<u32>(rounded);
}

u32 RoundUp8(u32 n) { return (n + 7) & ~7u; }

// The pages' memory is mapped on 2 MB boundaries and offered to the system as large pages: a
// walk over the cache then misses the TLB far less often (a miss costs most under a hypervisor).
constexpr u64 kLargePage = 2097152;

u64 MapBytes(u32 size) { return (u64(size) + kLargePage - 1) & ~(kLargePage - 1); }

// Zeroed by the system page by page as it is first touched; null when the memory is not there.
char* MapPages(u32 size) {
    const u64 bytes = MapBytes(size);
    // Mapped with room to start on a large-page boundary; the rest is given back.
    void* raw = ::mmap(nullptr, bytes + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kLargePage - 1) & ~uintptr_t(kLargePage - 1);
    if (aligned > start) ::munmap(raw, aligned - start);
    const uintptr_t end = start + bytes + kLargePage;
    if (end > aligned + bytes) ::munmap(reinterpret_cast<void*>(aligned + bytes), end - (aligned + bytes));
    // Only advice: without large pages the cache works the same.
    (void)::madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<char*>(aligned);
}

u32 BucketCountFor(u32 pages) {
    u32 n = 64;
    while (n < pages * 2u && n < 0x40000000u) n <<= 1;
    return n;
}

I_File_Embedded* EmbeddedOf(const File_Aspect_Cached* owner) { return owner ? owner->get_Embedded() : nullptr; }

// The journal that guards the file's pages; plain files have none.
I_PageJournal* JournalOf(const File_Aspect_Cached* owner) { return owner ? owner->get_PageJournal() : nullptr; }

// Holds the storage's page-write lock of a file (none for plain files) for a scope.
class PageWriteLock {
  public:
    PageWriteLock(const File_Aspect_Cached* owner, bool flush) : mJournal(JournalOf(owner)), mFlush(flush) {
        if (mJournal) mTaken = mJournal->LockPageWrites(flush);
    }
    ~PageWriteLock() {
        if (mJournal) mJournal->UnlockPageWrites(mFlush, mTaken);
    }
    PageWriteLock(const PageWriteLock&) = delete;
    PageWriteLock& operator=(const PageWriteLock&) = delete;

  private:
    I_PageJournal* mJournal;
    bool mFlush;
    bool mTaken = false;
};

[[noreturn]] void ThrowWrongKey() {
    throw xEncryptionError(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY, "Specified encryption key is wrong.");
}

// Hits are counted per thread and handed to the shared counters in batches: one shared
// counter written on every hit would make all readers fight over its cache line.
struct HitCounts {
    u32 found = 0;
    u32 reads = 0;
    void Add(bool read) {
        ++found;
        if (read) ++reads;
        if (found >= 64) Drain();
    }
    void Drain() {
        if (found) gKernelStatistics.Add(cachestat::kFoundPages, found);
        if (reads) gKernelStatistics.Add(cachestat::kRequestRead, reads);
        found = reads = 0;
    }
    ~HitCounts() { Drain(); }
};
// The library is loaded with the program: its thread-local block needs no lookup.
__attribute__((tls_model("initial-exec"))) thread_local HitCounts tHits;

// A whole page into an aligned buffer is copied with its size and alignment known here: the
// compiler's fixed-size copy runs up to a third faster than the general one, which picks its
// method by the size at run time and starts misaligned. (The cache's pages lie on page bounds.)
inline void CopyOut(char* out, const char* from, u32 n) {
    if (n == kPage && ((reinterpret_cast<uintptr_t>(out) | reinterpret_cast<uintptr_t>(from)) & 63) == 0)
        std::memcpy(__builtin_assume_aligned(out, 64), __builtin_assume_aligned(from, 64), kPage);
    else
        std::memcpy(out, from, n);
}

#if defined(__SANITIZE_THREAD__)
}  // namespace
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
namespace {
// An optimistic copy may overlap a writer by design (the version check discards it): the race
// detector is told to skip its reads.
struct RacyReadScope {
    RacyReadScope() { AnnotateIgnoreReadsBegin(__FILE__, __LINE__); }
    ~RacyReadScope() { AnnotateIgnoreReadsEnd(__FILE__, __LINE__); }
};
#else
struct RacyReadScope {};
#endif

}  // namespace

Cache::Cache(u32 byteSize, u32 pageSize, CacheType type)
    : mType(type),
      mByteSize(RoundedSize(byteSize, pageSize)),
      mPageSize(pageSize),
      mData(MapPages(mByteSize), Unmap{MapBytes(mByteSize)}),
      mPageCount(mByteSize / pageSize),
      mFree(mPageCount),
      mHeaders(new PageHeader[mPageCount]),
      mBuckets(new std::atomic<PageHeader*>[BucketCountFor(mPageCount)]()),
      mBucketMask(BucketCountFor(mPageCount) - 1),
      mStripes(new Stripe[kStripes]) {
    if (!mData) throw xInsufficientError(ERR_INSUFFICIENT_MEMORY, "Not enough memory for the page cache.");
    mFree.get().SetAll();
}

void Cache::Unmap::operator()(char* data) const noexcept {
    if (data) ::munmap(data, bytes);
}

Cache::~Cache() {
    // Files that outlive the cache must not reach back into it.
    for (u32 i = 0; i < mPageCount; ++i) {
        File_Aspect_Cached* owner = mHeaders[i].owner;
        if (!owner || owner->mCache != this) continue;
        owner->mPages = nullptr;
        owner->mCount.store(0);
        StLocker<Spinlock> dirty(owner->mDirtyLock);
        owner->mDirty.clear();
        owner->mCache = nullptr;
    }
}

u32 Cache::get_FreePageCount() const {
    StLocker<MutexLocked> guard(mFree);
    return mFree.get().get_Bits_1_Count();
}

bool Cache::get_IsEmpty() const {
    StLocker<MutexLocked> guard(mFree);
    return mFree.get().get_Bits_1_Count() == mPageCount;
}

// ---------------------------------------------------------------- the page index

Cache::Probe Cache::TryPin_(File_Aspect_Cached* file, u64 offset, PageHeader_Ptr& page, u64& generation) {
    const u32 bucket = BucketOf_(file, offset);
    StLocker<Spinlock> stripe(StripeOf_(bucket));
    for (PageHeader* p = mBuckets[bucket].load(std::memory_order_relaxed); p;
         p = p->hashNext.load(std::memory_order_relaxed)) {
        if (p->owner.load(std::memory_order_relaxed) != file || p->offset.load(std::memory_order_relaxed) != offset)
            continue;
        if (p->state.load() != kPageReady) {
            // The loader marks the page Ready, then moves the generation: read in the other order,
            // a page still loading after the generation was read wakes this waiter when it is ready.
            generation = mGeneration.load();
            if (p->state.load() != kPageReady) return Probe::kBusy;
        }
        page = PageHeader_Ptr(p);
        return Probe::kHit;
    }
    return Probe::kMiss;
}

void Cache::WaitForChange_(u64 generation) {
    // Counted before the generation is looked at: a notifier that sees no waiter moved the
    // generation before this waiter reads it.
    mWaiters.fetch_add(1);
    {
        std::unique_lock<std::mutex> lock(mWaitLock);
        mWaitCv.wait(lock, [&] { return mGeneration.load() != generation; });
    }
    mWaiters.fetch_sub(1);
}

void Cache::Notify_() {
    mGeneration.fetch_add(1);
    if (mWaiters.load() == 0) return;
    {
        // A waiter between its look at the generation and its sleep holds the lock.
        std::lock_guard<std::mutex> lock(mWaitLock);
    }
    mWaitCv.notify_all();
}

void Cache::Unhash_(PageHeader* page) {
    const u32 bucket = BucketOf_(page->owner.load(), page->offset.load());
    std::atomic<PageHeader*>* link = &mBuckets[bucket];
    PageHeader* at;
    while ((at = link->load(std::memory_order_relaxed)) && at != page) link = &at->hashNext;
    ZINVARIANT(at == page, "3: an indexed page is in the bucket of its file and offset");
    // A lookup standing on the page may end its walk early; it then takes the locked path.
    if (at) link->store(page->hashNext.load(std::memory_order_relaxed), std::memory_order_release);
    page->hashNext.store(nullptr, std::memory_order_release);
}

PageHeader* Cache::FindIndexedPage(const MutexLocked&, const File_Aspect_Cached* file, u64 key) const {
    // Chains change only under the structure mutex, which the caller holds: no stripe needed.
    for (PageHeader* p = mBuckets[BucketOf_(file, key)].load(std::memory_order_relaxed); p;
         p = p->hashNext.load(std::memory_order_relaxed)) {
        if (p->owner.load(std::memory_order_relaxed) == file && p->offset.load(std::memory_order_relaxed) == key) return p;
    }
    return nullptr;
}

u32 Cache::TakeFreePage_() {
    Bits& free = mFree.get();
    if (free.get_IsEmpty()) return 0;
    // Words before the hint hold no free page: a big cache is not scanned from its start each time.
    const u32 words = free.WordCount();
    u32 w = static_cast<u32>(simd::FindWordNot(free.get_ArrayPtr(), std::min(mFreeHint, words), words, 0));
    if (w == words) w = static_cast<u32>(simd::FindWordNot(free.get_ArrayPtr(), 0, words, 0));
    if (w == words) return 0;
    mFreeHint = w;
    const u32 index = w * 32 + static_cast<u32>(std::countr_zero(free.GetWord(w))) + 1;
    if (index > mPageCount) return 0;
    free.Remove(index);
    return index;
}

void Cache::GiveBackFreePage_(u32 index) {
    mFree.get().Append(index);
    mFreeHint = std::min(mFreeHint, (index - 1) / 32);
}

// ---------------------------------------------------------------- finding pages

PageHeader_Ptr Cache::GetPage(File_Aspect_Cached* file, u64 offset, EVAccessType access) {
    if (!file || file->get_Cache() != this || !file->get_HostFile())
        throw xInternalError(xInternalError::kDefaultCode, "Page requested for a file of another cache");
    const u64 key = offset - offset % kPage;
    PageHeader_Ptr page;
    for (;;) {
        u64 generation = 0;
        const Probe probe = TryPin_(file, key, page, generation);
        if (probe == Probe::kHit) {
            Touch_(page.get());
            tHits.Add(access == kAccessRead);
            if (access == kAccessWrite) {
                gKernelStatistics.Increment(cachestat::kRequestWrite);
                SetPageDirty(page);
            }
            return page;
        }
        if (probe == Probe::kBusy) {
            WaitForChange_(generation);
            continue;
        }
        page = LoadNew_(file, key);
        if (page) break;
        // another thread reserved it first: wait for its load
    }
    gKernelStatistics.Increment(access == kAccessRead ? cachestat::kRequestRead : cachestat::kRequestWrite);
    if (access == kAccessWrite) SetPageDirty(page);
    return page;
}

PageHeader_Ptr Cache::LoadNew_(File_Aspect_Cached* file, u64 key) {
    PageHeader_Ptr page = Reserve_(file, key);
    if (!page) return page;
    try {
        Load_(page.get());
    } catch (...) {
        Abandon_(page.Detach());
        throw;
    }
    Publish_(page.get());
    return page;
}

PageHeader_Ptr Cache::Reserve_(File_Aspect_Cached* file, u64 offset) {
    u32 emptyPasses = 0;
    for (;;) {
        {
            StLocker<MutexLocked> guard(mFree);
            // Pages are indexed only under this mutex: a look at the bucket is final.
            if (FindIndexedPage(mFree, file, offset)) return PageHeader_Ptr();
            const u32 index = TakeFreePage_();
            if (index != 0) {
                PageHeader* page = &mHeaders[index - 1];
                ZINVARIANT(page->state.load() == kPageFree && page->pins.load() == 0 && !page->owner.load(),
                           "4: a page on the free list has no owner, no pins and no index entry");
                // Nobody sees the page before the bucket's release store below publishes it: the
                // loader's pin and the rest are plain stores.
                page->pins.store(1, std::memory_order_relaxed);
                PageHeader_Ptr pinned = PageHeader_Ptr::Adopt(page);
                page->owner.store(file, std::memory_order_relaxed);
                page->offset.store(offset, std::memory_order_relaxed);
                page->validLength.store(0, std::memory_order_relaxed);
                page->state.store(kPageLoading, std::memory_order_relaxed);
                if (I_File_Embedded* embedded = EmbeddedOf(file)) {
                    page->encryptionRequired = embedded->get_EncryptionRequired() ? 1 : 0;
                    page->SetCiphers(embedded->get_Encryptor(0), embedded->get_Encryptor(1));
                    I_Volume* volume = embedded->get_Volume();
                    page->needsSwap = volume && volume->get_NeedByteSwap() ? 1 : 0;
                }
                file->RegisterPage(mFree, page);
                {
                    const u32 bucket = BucketOf_(file, offset);
                    StLocker<Spinlock> stripe(StripeOf_(bucket));
                    page->hashNext.store(mBuckets[bucket].load(std::memory_order_relaxed), std::memory_order_relaxed);
                    // Published whole: a lookup without the lock sees the page's owner and offset.
                    mBuckets[bucket].store(page, std::memory_order_release);
                }
                LinkToHistory_(page);
                return pinned;
            }
        }
        if (FreePages_(std::max<u32>(1, mPageCount / 4)) > 0) {
            emptyPasses = 0;
            continue;
        }
        // Pages another eviction holds as its victims come free when it ends; pins let go of
        // meanwhile show in the next pass. Only a cache whose every page stays held is too small.
        const u64 generation = mGeneration.load();
        if (mEvicting.load() > 0) {
            WaitForChange_(generation);
            continue;
        }
        if (get_FreePageCount() > 0 || ++emptyPasses < 3) continue;
        throw xInsufficientError(ERR_INSUFFICIENT_CACHE, "Cache is too small.");
    }
}

void Cache::Load_(PageHeader* page) {
    File_Aspect_Cached* owner = page->owner;
    I_File* host = owner->get_HostFile();
    I_File_Embedded* embedded = EmbeddedOf(owner);
    char* data = PtrOf(page);
    const u64 length = host->get_Length();
    const u64 offset = page->offset;
    if (offset >= length) {
        std::memset(data, 0, kPage);
        CheckRequiredEncryption_(page);
        // Zeros read the same in either byte order: what is written into it is native.
        page->native = page->needsSwap;
        gKernelStatistics.Increment(cachestat::kNewPages);
        return;
    }
    const u32 wanted = static_cast<u32>(std::min<u64>(length - offset, kPage));
    const u32 read = embedded ? embedded->ReadStored(data, offset, wanted) : host->Read(data, offset, wanted);
    const u32 got = std::min(read, wanted);
    page->validLength.store(got);
    std::memset(data + got, 0, kPage - got);
    Decrypt_(page);
    SwapBytesToNative_(page);
    gKernelStatistics.Increment(cachestat::kReadPages);
}

void Cache::Publish_(PageHeader* page) {
    // Before the generation moves (see TryPin_); the bytes read are seen with the state.
    page->state.store(kPageReady);
    Notify_();
}

void Cache::Abandon_(PageHeader* page) {
    {
        StLocker<MutexLocked> guard(mFree);
        File_Aspect_Cached* owner = page->owner;
        {
            StLocker<Spinlock> stripe(StripeOf_(BucketOf_(owner, page->offset.load())));
            Unhash_(page);
            page->state.store(kPageFree);
        }
        owner->UnregisterPage(mFree, page);
        ReturnToFree_(page);
    }
    Notify_();
}

void Cache::Decrypt_(PageHeader* page) {
    if (!page->ciphered || !page->decryptor) {
        CheckRequiredEncryption_(page);
        return;
    }
    char* data = PtrOf(page);
    const u32 n = std::min(page->validLength.load(), kPage);
    u32 whole = n;
    if (n % 8 != 0) {
        // The last partial block is kept whole on disk, just past the file's end.
        I_File_Embedded* embedded = EmbeddedOf(page->owner);
        if (embedded && embedded->ReadSlack(data + n, page->offset + n, RoundUp8(n) - n)) whole = RoundUp8(n);
    }
    page->decryptor->EncryptBuffer(data, whole);
    std::memset(data + n, 0, kPage - n);
}

void Cache::SwapBytesToNative_(PageHeader* page) {
    if (!page->needsSwap || page->native || page->validLength == 0) return;
    File_Aspect_ByteSwapped* swapper = File_Aspect_ByteSwapped::Of(page->owner.load()->get_HostFile());
    if (!swapper) return;
    swapper->SwapToNative(LockedPage{this, PtrOf(page), PageHeader_Ptr(page)}, this);
    page->native = 1;
}

void Cache::CheckRequiredEncryption_(PageHeader* page) {
    if (page->encryptionRequired && !page->ciphered) ThrowWrongKey();
}

// ---------------------------------------------------------------- bytes of a page

__attribute__((always_inline)) inline bool Cache::CopyOptimistic_(PageHeader* p, File_Aspect_Cached* file, u64 key, u32 in, char* out, u32 count) {
    const u32 version = p->latch.get_Version();
    if (version & 1) return false;
    // Seen after the version: a page freed or loaded again since then has another version.
    if (p->state.load(std::memory_order_acquire) != kPageReady || p->owner.load(std::memory_order_relaxed) != file ||
        p->offset.load(std::memory_order_relaxed) != key)
        return false;
    const u32 valid = p->validLength.load(std::memory_order_relaxed);
    const u32 n = valid > in ? std::min(valid - in, count) : 0;
    {
        // A writer may change the bytes under the copy; the version check below then discards it.
        [[maybe_unused]] RacyReadScope racy;
        CopyOut(out, PtrOf(p) + in, n);
    }
    if (!p->latch.Unchanged(version)) return false;
    std::memset(out + n, 0, count - n);
    return true;
}

Cache::Optimistic Cache::TryReadOptimistic_(File_Aspect_Cached* file, u64 key, u32 in, char* out, u32 count) {
    // Pages are found without the stripe lock: whatever the walk meets is checked under the
    // page's version, and a walk disturbed by a page moving between buckets gives up.
    const u32 bucket = BucketOf_(file, key);
    PageHeader* p = mBuckets[bucket].load(std::memory_order_acquire);
    for (u32 steps = 0; p; p = p->hashNext.load(std::memory_order_acquire)) {
        if (p->owner.load(std::memory_order_relaxed) == file && p->offset.load(std::memory_order_relaxed) == key) break;
        if (++steps == kOptimisticSteps) return Optimistic::kUnsure;
    }
    if (!p) return Optimistic::kAbsent;
    if (!CopyOptimistic_(p, file, key, in, out, count)) return Optimistic::kUnsure;
    Touch_(p);
    tHits.Add(true);
    return Optimistic::kCopied;
}


void Cache::Read(File_Aspect_Cached* file, u64 offset, char* out, u32 count) {
    const u64 key = offset - offset % kPage;
    const u32 in = static_cast<u32>(offset % kPage);
    // A hit copies with no atomic write at all: a locked instruction after a 4 KB copy would wait
    // for all its stores to drain.
    const Optimistic optimistic = TryReadOptimistic_(file, key, in, out, count);
    if (optimistic == Optimistic::kCopied) return;
    if (optimistic == Optimistic::kAbsent && ReadMiss_(file, key, in, out, count)) return;
    const u32 bucket = BucketOf_(file, key);
    Spinlock& stripe = StripeOf_(bucket);
    stripe.lock();
    PageHeader* p = mBuckets[bucket].load(std::memory_order_relaxed);
    while (p && (p->owner.load(std::memory_order_relaxed) != file || p->offset.load(std::memory_order_relaxed) != key))
        p = p->hashNext.load(std::memory_order_relaxed);
    // The shared latch, taken under the stripe lock, keeps the page from being freed (invariant 5).
    // Acquire: a page published since holds its loaded bytes (the loader does not take the stripe).
    if (p && p->state.load(std::memory_order_acquire) == kPageReady && p->latch.try_lock_shared()) {
        stripe.unlock();
        const u32 valid = p->validLength.load(std::memory_order_relaxed);
        const u32 n = valid > in ? std::min(valid - in, count) : 0;
        CopyOut(out, PtrOf(p) + in, n);
        std::memset(out + n, 0, count - n);
        p->latch.unlock_shared();
        Touch_(p);
        tHits.Add(true);
        return;
    }
    stripe.unlock();
    if (!p && ReadMiss_(file, key, in, out, count)) return;
    ReadBytes(GetPage(file, offset, kAccessRead), in, out, count);
}

bool Cache::ReadMiss_(File_Aspect_Cached* file, u64 key, u32 in, char* out, u32 count) {
    // A file of another cache (or none) is refused by the general path.
    if (!file || file->get_Cache() != this || !file->get_HostFile()) return false;
    // Reserving looks the page up again under the structure mutex: found, it is another
    // thread's, and the caller takes the general path.
    PageHeader_Ptr page = LoadNew_(file, key);
    if (!page) return false;
    gKernelStatistics.Increment(cachestat::kRequestRead);
    // Let go before the copy, which the page's version guards: a locked instruction after the
    // copy would wait for all its stores.
    PageHeader* loaded = page.get();
    page.reset();
    if (CopyOptimistic_(loaded, file, key, in, out, count)) return true;
    // Changed or gone meanwhile: read it as any page (counted once more, as a hit).
    return false;
}

void Cache::ReadBytes(const PageHeader_Ptr& page, u32 in, char* out, u32 count) {
    std::shared_lock<PageLatch> latch(page->latch);
    const u32 valid = page->validLength.load(std::memory_order_relaxed);
    // Past the valid length the file has no bytes: they read as zeros.
    const u32 n = valid > in ? std::min(valid - in, count) : 0;
    CopyOut(out, PtrOf(page.get()) + in, n);
    std::memset(out + n, 0, count - n);
}

void Cache::WriteBytes(const PageHeader_Ptr& page, u32 in, const char* from, u32 count) {
    for (;;) {
        SetPageDirty(page);
        page->latch.lock();
        // A write-back clears the flag only under the shared latch: seen set here, these bytes
        // reach the next write-back.
        if (page->dirty.load() == 1 || !page->owner.load()) break;
        page->latch.unlock();
    }
    char* bytes = PtrOf(page.get());
    const u32 valid = page->validLength.load(std::memory_order_relaxed);
    // A gap between the valid bytes and this write becomes zeros of the file.
    if (in > valid) std::memset(bytes + valid, 0, in - valid);
    std::memcpy(bytes + in, from, count);
    if (in + count > valid) page->validLength.store(in + count, std::memory_order_relaxed);
    page->latch.unlock();
}

// ---------------------------------------------------------------- dirty pages and the journal

void Cache::SetPageDirty(const PageHeader_Ptr& page) {
    if (!page) return;
    for (;;) {
        File_Aspect_Cached* owner = page->owner;
        if (!owner) return;
        const u64 generation = mGeneration.load();
        u8 state = 0;
        if (page->dirty.compare_exchange_strong(state, 2)) break;
        if (state == 1) return;
        // Another thread is handing the page to the journal.
        if (page->dirty.load() == 2) WaitForChange_(generation);
    }
    File_Aspect_Cached* owner = page->owner;
    try {
        CheckRequiredEncryption_(page.get());
        // No cache lock here: the hand-over reads the disk and takes the volume's locks.
        HandOverOldImage_(page.get());
    } catch (...) {
        // Without its old image in the journal the page must not count as dirty: the next
        // attempt hands it over again.
        page->dirty.store(0);
        Notify_();
        throw;
    }
    MarkDirty_(owner, page.get());
    Notify_();
}

void Cache::HandOverOldImage_(PageHeader* page) {
    // The journal takes the page as it stands on disk: nothing reaches a journalled page before its
    // image, so that is its state at the last flush (a page past the file's end included).
    if (I_PageJournal* journal = JournalOf(page->owner)) journal->HandOverOldImage(page->offset);
}

// ---------------------------------------------------------------- writing

void Cache::WriteImage_(PageHeader* page, const char* image, u32 n) {
    File_Aspect_Cached* owner = page->owner;
    if (I_PageJournal* journal = JournalOf(owner)) journal->MakeJournalDurable();
    const u64 offset = page->offset;
    if (I_File_Embedded* embedded = EmbeddedOf(owner)) {
        embedded->WriteStored(image, offset, n);
        // A partial last block was enciphered whole: its rest lies past the file's end, inside
        // the segment, so the file keeps its length and the block deciphers whole.
        if (page->encryptor && n % 8 != 0) embedded->WriteSlack(image + n, offset + n, RoundUp8(n) - n);
    } else {
        owner->get_HostFile()->Write(image, offset, n);
    }
}

void Cache::WriteBack_(PageHeader* page) {
    File_Aspect_Cached* owner = page->owner;
    if (!owner || !owner->get_HostFile()) return;
    // Counted before the changes are taken, so a flush that finds nothing dirty still waits.
    owner->mWritesInFlight.fetch_add(1);
    struct InFlight {
        File_Aspect_Cached* owner;
        ~InFlight() { owner->mWritesInFlight.fetch_sub(1); }
    } inFlight{owner};
    // From taking the changes to writing them: a flush of the storage waits for both.
    PageWriteLock writes(owner, false);
    // One write-back of a page at a time: two in flight could land out of order.
    u8 idle = 0;
    if (!page->writing.compare_exchange_strong(idle, 1)) return;
    struct Done {
        Cache* cache;
        PageHeader* page;
        ~Done() {
            page->writing.store(0);
            cache->Notify_();
        }
    } done{this, page};
    alignas(8) char image[kPage];
    u32 n;
    {
        std::shared_lock<PageLatch> latch(page->latch);
        if (!TakeDirty_(page)) return;
        n = std::min(page->validLength.load(), kPage);
        std::memcpy(image, PtrOf(page), n);
    }
    // Only the valid bytes are written: a flush never lengthens the file.
    if (n == 0) return;
    std::memset(image + n, 0, kPage - n);
    try {
        if (page->needsSwap && page->native) {
            if (File_Aspect_ByteSwapped* swapper = File_Aspect_ByteSwapped::Of(owner->get_HostFile()))
                swapper->SwapFromNative(LockedPage{nullptr, image, PageHeader_Ptr(page)});
        }
        if (page->encryptor) {
            page->encryptor->EncryptBuffer(image, RoundUp8(n));
        } else {
            CheckRequiredEncryption_(page);
        }
        WriteImage_(page, image, n);
    } catch (...) {
        // The changes live only here: the page stays dirty (its old image is still journalled).
        MarkDirty_(owner, page);
        throw;
    }
    gKernelStatistics.Increment(cachestat::kWritePages);
}

bool Cache::TakeDirty_(PageHeader* page) {
    File_Aspect_Cached* owner = page->owner;
    if (!owner) {
        u8 dirty = 1;
        return page->dirty.compare_exchange_strong(dirty, 0);
    }
    {
        // The flag, its journal mark and the file's dirty set change together: a page dirtied
        // again at once is never left out of the set nor taken for unjournalled.
        StLocker<Spinlock> guard(owner->mDirtyLock);
        u8 dirty = 1;
        if (!page->dirty.compare_exchange_strong(dirty, 0)) return false;
        ZINVARIANT(page->journalled.load() == 1, "2: a dirty page's old image went to its journal before any write");
        page->journalled.store(0);
        if (owner->mDirty.erase(page) == 0) return true;
    }
    mDirtyCount.fetch_sub(1);
    gKernelStatistics.Decrement(cachestat::kDirtyPages);
    return true;
}

void Cache::MarkDirty_(File_Aspect_Cached* owner, PageHeader* page) {
    bool inserted;
    {
        StLocker<Spinlock> guard(owner->mDirtyLock);
        page->journalled.store(1);
        page->dirty.store(1);
        inserted = owner->mDirty.insert(page).second;
    }
    if (inserted) {
        mDirtyCount.fetch_add(1);
        gKernelStatistics.Increment(cachestat::kDirtyPages);
    }
}

void Cache::ResetCursor_() {
    StLocker<HistoryLocked> guard(mHistory);
    mHistory->scanStart = nullptr;
}

std::vector<PageHeader_Ptr> Cache::CopyDirtyList_(File_Aspect_Cached* file) {
    std::vector<PageHeader_Ptr> list;
    {
        StLocker<Spinlock> dirty(file->mDirtyLock);
        list.reserve(file->mDirty.size());
        for (PageHeader* p : file->mDirty) list.emplace_back(p);
    }
    // In file order: the writes then run forward through the file.
    std::sort(list.begin(), list.end(),
              [](const PageHeader_Ptr& a, const PageHeader_Ptr& b) { return a->offset < b->offset; });
    return list;
}

void Cache::Flush(File_Aspect_Cached* file, bool) {
    if (!file) return;
    gKernelStatistics.Increment(cachestat::kFlush);
    // A write-back that took a page's changes before this flush looked ends before the flush does.
    std::optional<PageWriteLock> writes;
    if (file->HasDirtyPages() || file->mWritesInFlight.load() != 0) writes.emplace(file, true);
    bool wrote = false;
    for (const PageHeader_Ptr& page : CopyDirtyList_(file)) {
        if (page->owner.load() != file) continue;
        WriteBack_(page.get());
        wrote = true;
    }
    if (wrote) ResetCursor_();
}

void Cache::WriteThrough(PageHeader_Ptr page) {
    if (!page) return;
    if (page->dirty.load() == 1) WriteBack_(page.get());
    TryRelease_(page.Detach(), 1, false);
}

// ---------------------------------------------------------------- releasing pages

void Cache::ClearIteratorSlots_(PageHeader* page) {
    for (PageSlot* slot : page->iterators) {
        PageHeader* expected = page;
        if (slot->compare_exchange_strong(expected, nullptr)) page->pins.fetch_sub(1);
    }
    page->iterators.clear();
}

void Cache::ReturnToFree_(PageHeader* page) {
    UnlinkFromHistory_(page);
    Reset_(page);
    GiveBackFreePage_(IndexOf(page));
}

void Cache::Reset_(PageHeader* page) {
    // Before anything of the page changes: an optimistic copy of it taken until now fails its check
    // (Invalidate fences the relaxed stores below behind it). Everyone else who looks at a free
    // page does so under the structure mutex, which the caller holds.
    page->latch.Invalidate();
    constexpr auto relaxed = std::memory_order_relaxed;
    page->owner.store(nullptr, relaxed);
    page->offset.store(0, relaxed);
    page->validLength.store(0, relaxed);
    page->older = page->newer = nullptr;
    page->hashNext.store(nullptr, relaxed);
    page->dirty.store(0, relaxed);
    page->lastUse.store(0, relaxed);
    page->writing.store(0, relaxed);
    page->journalled.store(0, relaxed);
    page->native = page->needsSwap = page->encryptionRequired = 0;
    if (page->ciphered) page->SetCiphers(nullptr, nullptr);
    page->pins.store(0, relaxed);
    page->state.store(kPageFree, std::memory_order_release);
}

bool Cache::TryRelease_(PageHeader* page, u32 ownPins, bool dropChanges) {
    {
        StLocker<Spinlock> list(page->listLock);
        ClearIteratorSlots_(page);
    }
    StLocker<MutexLocked> guard(mFree);
    return TryReleaseLocked_(page, ownPins, dropChanges);
}

bool Cache::TryReleaseLocked_(PageHeader* page, u32 ownPins, bool dropChanges) {
    bool released = false;
    {
        File_Aspect_Cached* owner = page->owner;
        const u8 state = page->state.load();
        if (state != kPageReady && state != kPageOrphan) {
            if (ownPins) page->pins.fetch_sub(ownPins);
            return false;
        }
        {
            // Under the stripe lock no lookup can pin it meanwhile; pins taken otherwise come
            // from holders, who count already.
            StLocker<Spinlock> stripe(StripeOf_(BucketOf_(owner, page->offset.load())));
            // See ForgetPagesOf: no eviction pins the page between the look and the new state.
            StLocker<HistoryLocked> history(mHistory);
            const u8 dirty = page->dirty.load();
            if (page->pins.load() == ownPins && page->latch.get_IsFree() && !page->writing.load() &&
                (dirty == 0 || (dirty == 1 && dropChanges))) {
                if (state == kPageReady) Unhash_(page);
                page->state.store(kPageFree, std::memory_order_release);
                released = true;
            }
        }
        if (released) {
            // A clean page nobody else holds cannot turn dirty meanwhile.
            if (page->dirty.load() != 0) TakeDirty_(page);
            if (owner && state == kPageReady) owner->UnregisterPage(mFree, page);
            ReturnToFree_(page);
        } else if (ownPins) {
            page->pins.fetch_sub(ownPins);
        }
    }
    return released;
}

bool Cache::CanDirtyPagesBeFreed_() const {
    const u64 dirty = mDirtyCount.load();
    if (dirty == 0) return true;
    return double(std::max(dirty, mLockedCount.load())) / double(mPageCount) >= 0.3;
}

u32 Cache::FreePages_(u32 count) {
    if (count == 0) return 0;
    mEvicting.fetch_add(1);
    struct Done {
        Cache* cache;
        ~Done() {
            cache->mEvicting.fetch_sub(1);
            cache->Notify_();
        }
    } done{this};
    u32 freed = EvictionPass_(count, true, CanDirtyPagesBeFreed_());
    if (freed == 0) {
        // Nothing from the cursor on: the pages behind it may have been let go since.
        ResetCursor_();
        freed = EvictionPass_(count, false, true);
    }
    return freed;
}

u32 Cache::EvictionPass_(u32 count, bool fromCursor, bool allowDirty) {
    // Pinned here so that a nested eviction (writing a page may read other pages) leaves them.
    std::vector<PageHeader_Ptr> victims;
    victims.reserve(count);
    {
        StLocker<HistoryLocked> guard(mHistory);
        HistoryList& h = mHistory.get();
        PageHeader* p = fromCursor && h.scanStart ? h.scanStart : h.back;
        u32 steps = 0;
        while (p && victims.size() < count && steps++ < mPageCount) {
            PageHeader* next = p->newer;
            // The walk goes from page to page: the next header comes in while this one is looked at.
            if (next) {
                __builtin_prefetch(next);
                __builtin_prefetch(reinterpret_cast<const char*>(next) + 64);
            }
            const u8 state = p->state.load();
            if (state == kPageReady || state == kPageOrphan) {
                StLocker<Spinlock> list(p->listLock);
                if (p->iterators.size() >= p->pins.load() && !p->writing.load() && (allowDirty || !p->dirty.load())) {
                    ClearIteratorSlots_(p);
                    if (p->pins.load() == 0) {
                        victims.emplace_back(p);
                        h.scanStart = next;
                    }
                }
            }
            p = next;
        }
    }
    // Each release unhooks the page from its bucket: all of them are asked for at once.
    for (const PageHeader_Ptr& victim : victims) {
        if (File_Aspect_Cached* owner = victim->owner.load(std::memory_order_relaxed))
            __builtin_prefetch(&mBuckets[BucketOf_(owner, victim->offset.load(std::memory_order_relaxed))]);
    }
    for (PageHeader_Ptr& victim : victims) {
        if (victim->dirty.load() == 1) WriteBack_(victim.get());
        StLocker<Spinlock> list(victim->listLock);
        ClearIteratorSlots_(victim.get());
    }
    // Released together under one hold of the structure mutex.
    u32 freed = 0;
    StLocker<MutexLocked> guard(mFree);
    for (PageHeader_Ptr& victim : victims) {
        if (TryReleaseLocked_(victim.Detach(), 1, false)) ++freed;
    }
    return freed;
}

void Cache::FreePagesOf(smart_ptr<File_Aspect_Cached> file, bool flushFirst) {
    if (!file) return;
    if (flushFirst) {
        for (const PageHeader_Ptr& page : CopyDirtyList_(file.get())) {
            if (page->owner.load() == file.get()) WriteBack_(page.get());
        }
    }
    std::vector<PageHeader_Ptr> pages;
    {
        StLocker<MutexLocked> guard(mFree);
        pages.reserve(file->mCount.load());
        for (PageHeader* p = file->mPages; p; p = p->fileNext) pages.emplace_back(p);
    }
    // A page someone still holds stays indexed, so its owner is never left dangling.
    for (PageHeader_Ptr& page : pages) TryRelease_(page.Detach(), 1, !flushFirst);
}

void Cache::FreePagesPastLengthOf(smart_ptr<File_Aspect_Cached> file, u64 length) {
    if (!file) return;
    std::vector<PageHeader_Ptr> pages;
    {
        StLocker<MutexLocked> guard(mFree);
        const u64 last = length - length % kPage;
        for (PageHeader* p = file->mPages; p; p = p->fileNext) {
            if (p->offset.load() >= last) pages.emplace_back(p);
        }
    }
    for (PageHeader_Ptr& page : pages) {
        const u64 offset = page->offset;
        if (offset >= length) {
            PageHeader* p = page.get();
            if (TryRelease_(page.Detach(), 1, true)) continue;
            // Still held: it stays, empty and clean, so a later flush cannot grow the file again.
            std::lock_guard<PageLatch> latch(p->latch);
            TakeDirty_(p);
            p->validLength.store(0);
        } else {
            const u32 keep = static_cast<u32>(length - offset);
            // The bytes past the new end stay as they are on disk: the page's journal image must
            // still show them. Readers see zeros past the valid length.
            std::lock_guard<PageLatch> latch(page->latch);
            if (page->validLength.load() > keep) page->validLength.store(keep);
        }
    }
}

void Cache::ForgetPagesOf(File_Aspect_Cached* file) {
    StLocker<MutexLocked> guard(mFree);
    for (PageHeader* page = file->mPages, *next = nullptr; page; page = next) {
        next = page->fileNext;
        page->fileNext = page->filePrev = nullptr;
        page->inFileList = false;
        {
            StLocker<Spinlock> list(page->listLock);
            ClearIteratorSlots_(page);
        }
        bool free;
        {
            StLocker<Spinlock> stripe(StripeOf_(BucketOf_(file, page->offset.load())));
            if (page->state.load() == kPageReady) Unhash_(page);
            // An eviction pins its victims under the history lock once it saw them Ready: the
            // look at the pins and the new state must not fall between the two.
            StLocker<HistoryLocked> history(mHistory);
            free = page->pins.load() == 0 && page->latch.get_IsFree() && !page->writing.load();
            page->state.store(free ? kPageFree : kPageOrphan);
        }
        TakeDirty_(page);
        if (free) {
            ReturnToFree_(page);
        } else {
            page->owner.store(nullptr);
        }
    }
    file->mPages = nullptr;
    file->mCount.store(0);
    StLocker<Spinlock> dirty(file->mDirtyLock);
    file->mDirty.clear();
}

// ---------------------------------------------------------------- history

void Cache::LinkToHistory_(PageHeader* page) {
    StLocker<HistoryLocked> guard(mHistory);
    HistoryList& h = mHistory.get();
    page->older = h.front;
    page->newer = nullptr;
    if (h.front) h.front->newer = page;
    h.front = page;
    if (!h.back) h.back = page;
    // Only moved here, under the history lock.
    const u64 tick = mTick.load(std::memory_order_relaxed) + 1;
    mTick.store(tick, std::memory_order_relaxed);
    page->lastUse.store(tick, std::memory_order_relaxed);
}

void Cache::UnlinkFromHistory_(PageHeader* page) {
    StLocker<HistoryLocked> guard(mHistory);
    HistoryList& h = mHistory.get();
    if (page->newer) page->newer->older = page->older;
    if (page->older) page->older->newer = page->newer;
    if (h.front == page) h.front = page->older;
    if (h.back == page) h.back = page->newer;
    if (h.scanStart == page) h.scanStart = nullptr;
    page->older = page->newer = nullptr;
}

void Cache::BringToFront_(HistoryList& h, PageHeader* page) {
    page->lastUse.store(mTick.load(std::memory_order_relaxed), std::memory_order_relaxed);
    if (h.front == page) return;
    if (page->newer) page->newer->older = page->older;
    if (page->older) page->older->newer = page->newer;
    if (h.back == page) h.back = page->newer;
    if (h.scanStart == page) h.scanStart = page->newer;
    page->older = h.front;
    page->newer = nullptr;
    if (h.front) h.front->newer = page;
    h.front = page;
    if (!h.back) h.back = page;
}

void Cache::Touch_(PageHeader* page) {
    // Pages loaded since its last move measure its age: one of the most recent quarter stays
    // where it is, so hot pages need no shared write at all.
    const u64 now = mTick.load(std::memory_order_relaxed);
    if (now - page->lastUse.load(std::memory_order_relaxed) <= mPageCount / 4) return;
    if (!mHistory.try_lock()) return;
    if (page->state.load() == kPageReady) BringToFront_(mHistory.get(), page);
    mHistory.unlock();
}

void Cache::BringToFront(const PageHeader_Ptr& page) {
    if (page) Touch_(page.get());
}

// ---------------------------------------------------------------- the rest

void Cache::AllocateVolumeSegmentsIfNeededFor(PageHeader* page) {
    I_File_Embedded* embedded = EmbeddedOf(page->owner);
    if (!embedded) return;
    const EmbFileRecord* record = embedded->get_Record();
    I_Volume* volume = embedded->get_Volume();
    if (!record || record->segmentCount == 0 || !volume) return;
    const u64 s = volume->get_SegmentSize();
    const u64 o = page->offset;
    const u32 n = page->validLength;
    if (s == 0 || n == 0) return;
    if ((o % s != 0 || o / s > 1) && o / s + 1 > record->segmentCount) embedded->EnsureSpace(o, n);
}

void Cache::OnLockPage() {
    mLockedCount.fetch_add(1);
    gKernelStatistics.Increment(cachestat::kLockedPages);
}

void Cache::OnUnlockPage() {
    mLockedCount.fetch_sub(1);
    gKernelStatistics.Decrement(cachestat::kLockedPages);
    if (mHistory.try_lock()) {
        mHistory->scanStart = nullptr;
        mHistory.unlock();
    }
}

bool Cache::Diagnoze() {
    std::unordered_set<const File_Aspect_Cached*> owners;
    StLocker<MutexLocked> guard(mFree);
    const Bits& free = mFree.get();
    for (u32 i = 0; i < mPageCount; ++i) {
        PageHeader& p = mHeaders[i];
        if (free.Include(i + 1)) {
            if (p.owner || p.pins.load() || !p.iterators.empty() || p.encryptor || p.decryptor || p.native ||
                p.needsSwap || p.encryptionRequired || p.older || p.newer || p.state.load() != kPageFree ||
                p.inFileList || p.fileNext || p.filePrev)
                return false;
            continue;
        }
        File_Aspect_Cached* owner = p.owner;
        if (!owner) continue;
        if (!p.inFileList || owner->GetCachedPage(mFree, p.offset) != &p) return false;
        // Each owner's own list once (it holds exactly the pages indexed for it).
        if (owners.insert(owner).second && !owner->Invariant(mFree)) return false;
        // Indexed pages are in the bucket of their file and offset.
        const u32 bucket = BucketOf_(owner, p.offset);
        StLocker<Spinlock> stripe(StripeOf_(bucket));
        bool found = false;
        for (PageHeader* q = mBuckets[bucket].load(); q && !found; q = q->hashNext.load()) found = q == &p;
        if (!found) return false;
    }
    StLocker<HistoryLocked> history(mHistory);
    const HistoryList& h = mHistory.get();
    u32 steps = 0;
    for (const PageHeader* p = h.front; p; p = p->older) {
        if (++steps > mPageCount) return false;  // a loop
        if (p->older && p->older->newer != p) return false;
        if (p->newer && p->newer->older != p) return false;
        if (!p->older && h.back != p) return false;
    }
    return true;
}

}  // namespace brik
