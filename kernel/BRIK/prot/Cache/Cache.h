// The page cache: 4096-byte pages of storage files held in one block of memory.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "Base/smart_ptr.h"
#include "Cache/Locked.h"
#include "Cache/PageHeader.h"
#include "Locks/Spinlock.h"
#include "Locks/Thread_Mutex_Win.h"
#include "Sets/Bits.h"

namespace brik {

class File_Aspect_Cached;
class File_Aspect_ByteSwapped;
struct I_File;

// How GetPage uses the page: 0 write (the page is set dirty), 1 read.
enum EVAccessType : u32 { kAccessWrite = 0, kAccessRead = 1 };

inline constexpr u32 ERR_INSUFFICIENT_MEMORY = 0x53502;
inline constexpr u32 ERR_INSUFFICIENT_CACHE = 0x53503;
inline constexpr u32 ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY = 0x61502;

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

    struct HistoryList {
        PageHeader* head = nullptr;    // most recently used
        PageHeader* tail = nullptr;    // least recently used
        PageHeader* cursor = nullptr;  // where the next eviction scan starts; null: at the tail
    };
    using MutexLocked = Locked<Bits, Thread_Mutex_Win>;
    using HistoryLocked = Locked<HistoryList, Spinlock>;

    Cache();
    Cache(u32 byteSize, u32 pageSize, CacheType type);
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;
    // Pages are not written.
    ~Cache();

    // The page of file that holds offset, pinned by the result, in the machine's byte order.
    PageHeader_Ptr GetPage(File_Aspect_Cached* file, u64 offset, EVAccessType access);
    // Marks the page dirty; the first time, its old image goes to the rollback journal.
    void SetPageDirty(const PageHeader_Ptr& page);
    // Writes every dirty page of file.
    void Flush(File_Aspect_Cached* file, bool inPlace);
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
    u64 get_LockedPageCount() const { return mLockedCount.load(); }
    u64 get_DirtyPageCount() const { return mDirtyCount.load(); }
    u32 get_FreePageCount() const;
    bool get_IsEmpty() const;

    u32 IndexOf(const PageHeader* page) const { return static_cast<u32>(page - mHeaders.get()) + 1; }
    u32 IndexOf(const char* data) const { return static_cast<u32>((data - mData.get()) / kPageSize) + 1; }
    char* PtrOf(const PageHeader* page) const { return mData.get() + u64(IndexOf(page) - 1) * kPageSize; }

    // The aspect going away: its pages leave the cache unwritten; pinned ones lose their owner
    // and are reclaimed once unpinned.
    void ForgetPagesOf(File_Aspect_Cached* file);

  protected:
    void CheckPageExists_(File_Aspect_Cached* file, u64 offset, EVAccessType access, PageHeader_Ptr& page);
    PageHeader* AllocFreePage_(MutexLocked& mutex, File_Aspect_Cached* file, u64 offset);
    bool LoadPage_(MutexLocked& mutex, PageHeader* page);
    void WritePage_(MutexLocked* mutex, PageHeader* page);
    void Flush_(MutexLocked* mutex, PageHeader* page, bool inPlace);
    bool FreePage_(MutexLocked& mutex, PageHeader* page);
    void FreePages_(MutexLocked& mutex, u32 count);
    bool CanDirtyPagesBeFreed_() const;
    void LinkToHistory_(PageHeader* page);
    void UnlinkFromHistory_(PageHeader* page);
    static void BringToFront_(HistoryLocked& history, PageHeader* page);
    static void SwapBytesToNative_(PageHeader* page);
    void SwapBytesFromNativeAndWriteDownData_(MutexLocked* mutex, PageHeader* page, bool inPlace);
    void SwapBytesFromNativeInTemporaryBufferAndWriteDownData_(MutexLocked* mutex, PageHeader* page,
                                                             File_Aspect_ByteSwapped* aspect);
    void CheckRequiredEncryption_(MutexLocked* mutex, PageHeader* page);
    void Decrypt_(MutexLocked& mutex, PageHeader* page);
    void EncryptBuffer_(MutexLocked* mutex, char* buffer, PageHeader* page);
    void Register_DataPage_To_RBJournal_(MutexLocked* mutex, PageHeader* page);

  private:
    // Writes n bytes of image (already in disk form) at the page's offset.
    void WriteImage_(PageHeader* page, const char* image);
    // Clears the slots of the listed iterators that hold the page; list lock held.
    static void ClearIteratorSlots_(PageHeader* page);
    void ResetCursor_();
    void RemoveFromDirtySet_(PageHeader* page);
    std::vector<PageHeader_Ptr> CopyDirtyList_(File_Aspect_Cached* file);

    CacheType mType;
    u32 mByteSize;
    u32 mPageSize;
    std::unique_ptr<char, void (*)(void*)> mData;
    u32 mPageCount;
    mutable MutexLocked mFree;
    HistoryLocked mHistory;
    std::unique_ptr<PageHeader[]> mHeaders;
    std::atomic<u64> mDirtyCount{0};
    std::atomic<u64> mLockedCount{0};
};

}  // namespace brik
