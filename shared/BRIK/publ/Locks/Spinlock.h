// One-byte busy-waiting lock for regions of a few instructions. Not recursive.
#pragma once

#include <atomic>

#include "Base/Types.h"

namespace brik {

class Spinlock {
  public:
    constexpr Spinlock() noexcept = default;
    Spinlock(const Spinlock&) = delete;
    Spinlock& operator=(const Spinlock&) = delete;

    void lock() noexcept {
        if (mByte.exchange(1, std::memory_order_acquire) == 0) return;
        LockSlow();
    }
    bool try_lock() noexcept { return mByte.exchange(1, std::memory_order_acquire) == 0; }
    void unlock() noexcept { mByte.store(0, std::memory_order_release); }

    // True while some thread holds the lock; a snapshot only.
    bool get_IsLocked() const noexcept { return mByte.load(std::memory_order_relaxed) != 0; }

  private:
    void LockSlow() noexcept;

    std::atomic<u8> mByte{0};
};

}  // namespace brik
