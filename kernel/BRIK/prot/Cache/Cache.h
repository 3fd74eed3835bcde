// The page cache: 4096-byte pages of storage files held in one block of memory.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "Base/smart_ptr.h"
#include "Cache/Locked.h"
#include "Cache/PageHeader.h"
#include "Locks/Spinlock.h"
#include "Locks/Thread_Mutex_Win.h"  // StLocker
#include "Sets/Bits.h"

namespace brik {

class File_Aspect_Cached;
class File_Aspect_ByteSwapped;
struct I_File;

// How GetPage uses the page: 0 write (the page is set dirty), 1 read.
enum EVAccessType : u32 { kAccessWrite = 0, kAccessRead = 1 };

// Kernel statistics counters the cache changes.
namespace cachestat {
inline constexpr unsigned int kDirtyPages = 0;
inline constexpr unsigned int kFlush = 1;
inline constexpr unsigned int kFoundPages = 2;
inline constexpr unsigned int kLockedPages = 3;
inline constexpr unsigned int kNewPages = 4;
inline constexpr unsigned int kReadPages = 5;
inline constexpr unsigned int kRequestRead = 6;
inline constexpr unsigned int kRequestWrite = 7;
inline constexpr unsigned int kWritePages = 8;
}  // namespace cachestat

class Cache {
  public:
    using CacheType = u32;
    static constexpr u32 kPageSize = 4096;
    static_assert(kPageSize == 1u << 12, "IndexOf shifts by 12");

    struct HistoryList {
        PageHeader* front = nullptr;      // most recently used
        PageHeader* back = nullptr;       // least recently used
        PageHeader* scanStart = nullptr;  // where the next eviction scan starts; null: at the back
    };
    // The structure mutex: free pages and the files' page maps. Never held across disk I/O.
    using MutexLocked = Locked<Bits, std::mutex>;
    using HistoryLocked = Locked<HistoryList, Spinlock>;

    Cache(u32 byteSize = 8388608, u32 pageSize = 4096, CacheType type = 1);
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;
    // Pages are not written.
    ~Cache();

    // The page of file that holds offset, pinned by the result, in the machine's byte order.
    PageHeader_Ptr GetPage(File_Aspect_Cached* file, u64 offset, EVAccessType access);
    // Marks the page dirty; the first time, its old image goes to the rollback journal.
    void SetPageDirty(const PageHeader_Ptr& page);
    // Copies count bytes at offset of file (inside one page) out of the cache, loading the page
    // on a miss. A hit takes the page's latch under its index stripe in place of a pin.
    void Read(File_Aspect_Cached* file, u64 offset, char* out, u32 count);
    // Copies count bytes at in of the pinned page out (zeros past its valid length).
    void ReadBytes(const PageHeader_Ptr& page, u32 in, char* out, u32 count);
    // Copies count bytes into the pinned page at in, dirtying it first (journal hand-over);
    // a gap after the valid bytes becomes zeros.
    void WriteBytes(const PageHeader_Ptr& page, u32 in, const char* from, u32 count);
    // Writes every dirty page of file. Pages are converted in a copy; inPlace is kept for callers.
    void Flush(File_Aspect_Cached* file, bool inPlace);
    // Writes the page now if it is dirty, and lets go of it when nobody else holds it.
    void WriteThrough(PageHeader_Ptr page);
    // Releases every page of file; dirty ones are written first or their changes dropped.
    void FreePagesOf(smart_ptr<File_Aspect_Cached> file, bool flushFirst);
    // Releases the pages at or after length and shortens the one that holds it.
    void FreePagesPastLengthOf(smart_ptr<File_Aspect_Cached> file, u64 length);
    void AllocateVolumeSegmentsIfNeededFor(PageHeader* page);
    void BringToFront(const PageHeader_Ptr& page);
    bool Diagnoze();
    void OnLockPage();
    void OnUnlockPage();

    u32 get_ByteSize() const { return mByteSize; }
    u32 get_PageSize() const { return mPageSize; }
    u32 get_MaxPageCount() const { return mPageCount; }
    CacheType get_CacheType() const { return mType; }
    // The low 32 bits of the count: a snapshot, pages are locked and unlocked concurrently.
    u32 get_LockedPageCount() const { return static_cast<u32>(mLockedCount.load()); }
    u64 get_DirtyPageCount() const { return mDirtyCount.load(); }
    u32 get_FreePageCount() const;
    bool get_IsEmpty() const;

    u32 IndexOf(const PageHeader* page) const { return static_cast<u32>(page - mHeaders.get()) + 1; }
    // Any address inside a page's bytes gives that page (a floor division by the page size).
    u32 IndexOf(const char* data) const { return static_cast<u32>(((data - mData.get()) >> 12) + 1); }
    char* PtrOf(const PageHeader* page) const { return mData.get() + u64(IndexOf(page) - 1) * kPageSize; }

    // The aspect going away: its pages leave the cache unwritten; pinned ones lose their owner
    // and are reclaimed once unpinned.
    void ForgetPagesOf(File_Aspect_Cached* file);
    // The page indexed at key (a multiple of 4096) of file, loading or ready, or null; the caller
    // holds the structure mutex, under which alone the index changes.
    PageHeader* FindIndexedPage(const MutexLocked& proof, const File_Aspect_Cached* file, u64 key) const;

  private:
    enum class Probe { kHit, kBusy, kMiss };
    struct alignas(64) Stripe {
        Spinlock lock;
    };
    static constexpr u32 kStripes = 64;

    // Inline: every lookup starts here.
    u32 BucketOf_(const File_Aspect_Cached* file, u64 offset) const {
        u64 h = (reinterpret_cast<uintptr_t>(file) >> 4) * 0x9E3779B97F4A7C15ull;
        h ^= (offset / kPageSize) * 0xC2B2AE3D27D4EB4Full;
        h ^= h >> 29;
        return static_cast<u32>(h) & mBucketMask;
    }
    // Bucket entries an optimistic lookup walks before it takes the locked path.
    static constexpr u32 kOptimisticSteps = 64;
    // A hit copied out without any lock or pin, checked by the page's version; otherwise the
    // locked path (a writer at work, a page moving) or a miss.
    enum class Optimistic { kCopied, kAbsent, kUnsure };
    // kAbsent: the page's chain ended without it (it may still be on its way in).
    Optimistic TryReadOptimistic_(File_Aspect_Cached* file, u64 key, u32 in, char* out, u32 count);
    // A page found absent read in and copied out; false: the general path must read it.
    bool ReadMiss_(File_Aspect_Cached* file, u64 key, u32 in, char* out, u32 count);
    // The copy of a page found without a lock, kept when the page's version did not move.
    bool CopyOptimistic_(PageHeader* p, File_Aspect_Cached* file, u64 key, u32 in, char* out, u32 count);
    Spinlock& StripeOf_(u32 bucket) const { return mStripes[bucket & (kStripes - 1)].lock; }
    Probe TryPin_(File_Aspect_Cached* file, u64 offset, PageHeader_Ptr& page, u64& generation);
    void WaitForChange_(u64 generation);
    void Notify_();
    // A page not in the cache reserved, read and published; null when another thread reserved
    // it first (its load is to be waited for).
    PageHeader_Ptr LoadNew_(File_Aspect_Cached* file, u64 key);
    PageHeader_Ptr Reserve_(File_Aspect_Cached* file, u64 offset);
    // The free set's lowest page taken out of it (0: none), and a page put back (mutex held).
    u32 TakeFreePage_();
    void GiveBackFreePage_(u32 index);
    void Load_(PageHeader* page);
    void Abandon_(PageHeader* page);
    void Publish_(PageHeader* page);
    void Unhash_(PageHeader* page);
    // Frees the page when nobody but the caller (ownPins pins, given up either way) holds it.
    bool TryRelease_(PageHeader* page, u32 ownPins, bool dropChanges);
    // The same with the iterator slots cleared and the structure mutex held by the caller.
    bool TryReleaseLocked_(PageHeader* page, u32 ownPins, bool dropChanges);
    void Reset_(PageHeader* page);
    u32 FreePages_(u32 count);
    u32 EvictionPass_(u32 count, bool fromCursor, bool allowDirty);
    bool CanDirtyPagesBeFreed_() const;
    void LinkToHistory_(PageHeader* page);
    void UnlinkFromHistory_(PageHeader* page);
    // Takes a page out of the history, empties it and frees it (the structure mutex held).
    void ReturnToFree_(PageHeader* page);
    void BringToFront_(HistoryList& history, PageHeader* page);
    // A hit: a page not moved to the head for a while goes there (cheap for recent pages).
    void Touch_(PageHeader* page);
    void SwapBytesToNative_(PageHeader* page);
    void CheckRequiredEncryption_(PageHeader* page);
    void Decrypt_(PageHeader* page);
    void HandOverOldImage_(PageHeader* page);
    // Writes the page's changes if it is dirty and no other write-back of it is in flight.
    void WriteBack_(PageHeader* page);
    void WriteImage_(PageHeader* page, const char* image, u32 n);
    static void ClearIteratorSlots_(PageHeader* page);
    void ResetCursor_();
    // Dirty to clean, out of its file's dirty set; false when it was not dirty.
    bool TakeDirty_(PageHeader* page);
    void MarkDirty_(File_Aspect_Cached* owner, PageHeader* page);
    std::vector<PageHeader_Ptr> CopyDirtyList_(File_Aspect_Cached* file);

    CacheType mType;
    u32 mByteSize;
    u32 mPageSize;
    // The pages' memory, mapped from the system (see MapPages in Cache.cpp).
    struct Unmap {
        u64 bytes = 0;
        void operator()(char* data) const noexcept;
    };
    std::unique_ptr<char, Unmap> mData;
    u32 mPageCount;
    mutable MutexLocked mFree;
    u32 mFreeHint = 0;  // no free page lies in a word of the free set before this one (mutex held)
    HistoryLocked mHistory;
    std::unique_ptr<PageHeader[]> mHeaders;
    // The page index: (file, offset) -> page, chained buckets guarded by lock stripes.
    std::unique_ptr<std::atomic<PageHeader*>[]> mBuckets;
    u32 mBucketMask = 0;
    std::unique_ptr<Stripe[]> mStripes;
    // Waiting for a page being loaded, or for pages another eviction is freeing.
    std::mutex mWaitLock;
    std::condition_variable mWaitCv;
    std::atomic<u64> mGeneration{0};
    std::atomic<u32> mWaiters{0};
    std::atomic<u32> mEvicting{0};
    std::atomic<u64> mTick{0};  // pages loaded so far: the age of a page's last move to the head
    std::atomic<u64> mDirtyCount{0};
    std::atomic<u64> mLockedCount{0};
};

}  // namespace brik
