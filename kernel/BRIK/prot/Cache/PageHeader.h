// The bookkeeping record of one page of a page cache, and the handle that pins it.
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

#include "Base/Types.h"
#include "Base/smart_ptr.h"
#include "BlockEncryptor/I_Encryptor.h"
#include "Locks/Spinlock.h"

namespace brik {

class File_Aspect_Cached;
struct PageHeader;

// An iterator's current-page slot: it holds one pin on the page it names.
using PageSlot = std::atomic<PageHeader*>;

// Guards a page's bytes and valid length: shared while they are copied out, exclusive while
// they change. Held for a copy only, never across disk I/O or another lock.
class PageLatch {
  public:
    void lock_shared() noexcept {
        for (;;) {
            u32 v = mState.load(std::memory_order_relaxed);
            if (!(v & kWriter) && mState.compare_exchange_weak(v, v + 1, std::memory_order_acquire)) return;
            std::this_thread::yield();
        }
    }
    // Fails only while a writer holds or waits for the latch.
    bool try_lock_shared() noexcept {
        u32 v = mState.load(std::memory_order_relaxed);
        while (!(v & kWriter)) {
            if (mState.compare_exchange_weak(v, v + 1, std::memory_order_acquire)) return true;
        }
        return false;
    }
    void unlock_shared() noexcept { mState.fetch_sub(1, std::memory_order_release); }
    bool get_IsFree() const noexcept { return mState.load(std::memory_order_acquire) == 0; }
    void lock() noexcept {
        for (;;) {
            u32 v = mState.load(std::memory_order_relaxed);
            if (!(v & kWriter) && mState.compare_exchange_weak(v, v | kWriter, std::memory_order_acquire)) break;
            std::this_thread::yield();
        }
        // Readers already in finish; new ones wait behind the writer bit.
        while ((mState.load(std::memory_order_acquire) & ~kWriter) != 0) std::this_thread::yield();
        // Odd while the bytes change: an optimistic copy taken meanwhile is thrown away.
        mVersion.fetch_add(1, std::memory_order_seq_cst);
    }
    void unlock() noexcept {
        mVersion.fetch_add(1, std::memory_order_release);
        mState.fetch_and(~kWriter, std::memory_order_release);
    }

    // Optimistic reads, which take no latch and write nothing shared: note the version, copy,
    // then check it. Odd: a writer is at work, take the latch instead.
    u32 get_Version() const noexcept { return mVersion.load(std::memory_order_acquire); }
    // True when nothing changed the bytes (nor freed the page) since `version` was read.
    bool Unchanged(u32 version) const noexcept {
#if defined(__SANITIZE_THREAD__)
        // The race detector takes no fences; the copy's reads are not checked there anyway.
        return mVersion.load(std::memory_order_acquire) == version;
#else
        // The copy's loads come before the second look at the version.
        std::atomic_thread_fence(std::memory_order_acquire);
        return mVersion.load(std::memory_order_relaxed) == version;
#endif
    }
    // The page leaves its place (freed): copies taken before must not count. Keeps the parity.
    // The fence keeps the page's later (relaxed) changes from being seen before the new version.
    void Invalidate() noexcept {
        mVersion.fetch_add(2, std::memory_order_seq_cst);
#if !defined(__SANITIZE_THREAD__)  // the race detector takes no fences (see Unchanged)
        std::atomic_thread_fence(std::memory_order_release);
#endif
    }

  private:
    static constexpr u32 kWriter = 0x80000000u;
    std::atomic<u32> mState{0};
    std::atomic<u32> mVersion{0};
};

// Where a page is in its life; see the cache's README.
enum PageState : u8 {
    kPageFree = 0,     // on the free list
    kPageLoading = 1,  // indexed and reserved by a miss reading it; others wait
    kPageReady = 2,    // indexed; found by lookups
    kPageOrphan = 3,   // its owner went while it was pinned; reclaimed once unpinned
};

// Laid out for lookups: what a probe and a hit read lies in the first cache line.
struct alignas(64) PageHeader {
    std::atomic<File_Aspect_Cached*> owner{nullptr};  // null while the page is free
    std::atomic<u64> offset{0};                       // a multiple of 4096
    // Next in its index bucket: changed under the bucket's stripe lock, followed without it by
    // optimistic lookups (which check what they find).
    std::atomic<PageHeader*> hashNext{nullptr};
    PageLatch latch;
    std::atomic<u32> validLength{0};  // bytes of the page inside the file
    std::atomic<u32> pins{0};
    std::atomic<u64> lastUse{0};  // the cache's load count when it last moved to the head
    std::atomic<u8> state{kPageFree};
    std::atomic<u8> dirty{0};
    std::atomic<u8> writing{0};     // a write-back of the page is in flight
    std::atomic<u8> journalled{0};  // its old image went to the journal since it was last written
    // Set while the page is reserved by its loader, before anyone else can see it.
    u8 native = 0;
    u8 needsSwap = 0;
    u8 encryptionRequired = 0;
    bool inFileList = false;
    bool ciphered = false;  // encryptor or decryptor set (kept by SetCiphers)
    Spinlock listLock;

    // The second line: what moving the page between lists and evicting it touch.
    PageHeader* older = nullptr;  // towards the tail of the history list
    PageHeader* newer = nullptr;  // towards the head
    // The owner's list of its indexed pages (guarded by the cache's structure mutex).
    PageHeader* fileNext = nullptr;
    PageHeader* filePrev = nullptr;
    // Slots of the iterators whose current page this is (guarded by listLock).
    std::vector<PageSlot*> iterators;

    // Set through SetCiphers, so that a page that never had them is reset without a look here.
    smart_ptr<I_Encryptor> encryptor;
    smart_ptr<I_Encryptor> decryptor;
    void SetCiphers(smart_ptr<I_Encryptor> enciphering, smart_ptr<I_Encryptor> deciphering) {
        encryptor = std::move(enciphering);
        decryptor = std::move(deciphering);
        ciphered = encryptor || decryptor;
    }
};
static_assert(offsetof(PageHeader, listLock) + sizeof(Spinlock) <= 64, "the lookup fields share one cache line");
static_assert(sizeof(std::vector<PageSlot*>) + 32 <= 64, "the list links and the iterator slots share the second line");

// One pin on a page: copying adds a pin, destroying or resetting removes it.
class PageHeader_Ptr {
  public:
    PageHeader_Ptr() noexcept = default;
    explicit PageHeader_Ptr(PageHeader* page) noexcept : mPage(page) {
        if (mPage) mPage->pins.fetch_add(1);
    }
    PageHeader_Ptr(const PageHeader_Ptr& other) noexcept : PageHeader_Ptr(other.mPage) {}
    PageHeader_Ptr(PageHeader_Ptr&& other) noexcept : mPage(other.mPage) { other.mPage = nullptr; }
    PageHeader_Ptr& operator=(const PageHeader_Ptr& other) noexcept {
        PageHeader_Ptr copy(other);
        std::swap(mPage, copy.mPage);
        return *this;
    }
    PageHeader_Ptr& operator=(PageHeader_Ptr&& other) noexcept {
        if (this != &other) {
            reset();
            mPage = other.mPage;
            other.mPage = nullptr;
        }
        return *this;
    }
    ~PageHeader_Ptr() { reset(); }

    // Takes over a pin the caller already holds.
    static PageHeader_Ptr Adopt(PageHeader* page) noexcept {
        PageHeader_Ptr p;
        p.mPage = page;
        return p;
    }
    // Gives up the pointer without removing its pin.
    PageHeader* Detach() noexcept {
        PageHeader* p = mPage;
        mPage = nullptr;
        return p;
    }
    void reset() noexcept {
        if (mPage) mPage->pins.fetch_sub(1);
        mPage = nullptr;
    }

    PageHeader* get() const noexcept { return mPage; }
    PageHeader* operator->() const noexcept { return mPage; }
    PageHeader& operator*() const noexcept { return *mPage; }
    explicit operator bool() const noexcept { return mPage != nullptr; }

  private:
    PageHeader* mPage = nullptr;
};

}  // namespace brik
