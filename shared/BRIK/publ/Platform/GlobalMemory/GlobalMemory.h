// Handle-based memory blocks that carry bitmaps between the picture field and the picture code.
// A block is allocated, locked to get its address, unlocked and freed, as Windows global memory is.
#pragma once

#include <cstddef>

#include "Base/Types.h"

namespace brik {

// Opaque handle of a block; null is no block.
using GlobalHandle = void*;

inline constexpr u32 kGMemFixed = 0x0000;
inline constexpr u32 kGMemMoveable = 0x0002;
inline constexpr u32 kGMemZeroInit = 0x0040;

// A new block of bytes (0 allowed); null when memory is short.
GlobalHandle GlobalMemAlloc(u32 flags, std::size_t bytes);

// The block's address, adding one lock; null for a handle that is not a live block.
void* GlobalMemLock(GlobalHandle handle);

// Drops one lock; answers whether the block is still locked.
bool GlobalMemUnlock(GlobalHandle handle);

// The block's byte count; 0 for a handle that is not a live block.
std::size_t GlobalMemSize(GlobalHandle handle);

// The lock count of a live block (0 for others).
u32 GlobalMemLockCount(GlobalHandle handle);

// Frees the block: null on success, the handle itself when it is not a live block.
GlobalHandle GlobalMemFree(GlobalHandle handle);

// Whether the handle names a live block.
bool GlobalMemIsValid(GlobalHandle handle);

// Locks a block for a scope.
class GlobalMemLocker {
  public:
    explicit GlobalMemLocker(GlobalHandle handle) : mHandle(handle), mPtr(GlobalMemLock(handle)) {}
    ~GlobalMemLocker() {
        if (mPtr) GlobalMemUnlock(mHandle);
    }
    GlobalMemLocker(const GlobalMemLocker&) = delete;
    GlobalMemLocker& operator=(const GlobalMemLocker&) = delete;

    void* get() const { return mPtr; }
    std::size_t size() const { return mPtr ? GlobalMemSize(mHandle) : 0; }

  private:
    GlobalHandle mHandle;
    void* mPtr;
};

}  // namespace brik
