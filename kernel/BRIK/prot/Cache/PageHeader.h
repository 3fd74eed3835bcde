// The bookkeeping record of one page of a page cache, and the handle that pins it.
#pragma once

#include <atomic>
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

struct PageHeader {
    // Slots of the iterators whose current page this is (guarded by listLock).
    std::vector<PageSlot*> iterators;
    Spinlock listLock;
    File_Aspect_Cached* owner = nullptr;  // null while the page is free
    u64 offset = 0;                       // a multiple of 4096
    u32 validLength = 0;                  // bytes of the page inside the file
    PageHeader* older = nullptr;          // towards the tail of the history list
    PageHeader* newer = nullptr;          // towards the head
    std::atomic<u8> dirty{0};
    u8 native = 0;
    u8 needsSwap = 0;
    u8 encryptionRequired = 0;
    smart_ptr<I_Encryptor> encryptor;
    smart_ptr<I_Encryptor> decryptor;
    std::atomic<u32> pins{0};
};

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
