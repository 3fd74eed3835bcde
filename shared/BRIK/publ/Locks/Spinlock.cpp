#include "Locks/Spinlock.h"

#include <chrono>
#include <thread>

namespace brik {

// Retries at once a few times, then yields, then alternates yielding with short sleeps
// so that a long wait does not burn a whole processor.
void Spinlock::LockSlow() noexcept {
    for (u32 failures = 0;; ++failures) {
        if (failures >= 4) {
            if (failures < 32 || (failures & 1u) != 0) {
                std::this_thread::yield();
            } else {
                std::this_thread::sleep_for(std::chrono::nanoseconds(100));
            }
        }
        if (mByte.exchange(1, std::memory_order_acquire) == 0) return;
    }
}

}  // namespace brik
