// Counting semaphore; the count never exceeds kMaxCount.
#pragma once

#include <condition_variable>
#include <mutex>

#include "Base/Types.h"

namespace brik {

class Semaphore {
  public:
    static constexpr i32 kMaxCount = 0x7FFFFFFF;

    // A negative initial count starts at 0.
    explicit Semaphore(int initialCount);
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;
    ~Semaphore();

    // Waits without limit until a unit is available and takes it.
    void Wait();
    // Gives one unit back; at the maximum the count stays where it is.
    void Post();

  private:
    std::mutex mMutex;
    std::condition_variable mCondition;
    i32 mCount;
};

}  // namespace brik
