#include "Locks/Semaphore.h"

namespace brik {

Semaphore::Semaphore(int initialCount) : mCount(initialCount < 0 ? 0 : initialCount) {}

Semaphore::~Semaphore() = default;

void Semaphore::Wait() {
    std::unique_lock<std::mutex> guard(mMutex);
    mCondition.wait(guard, [this] { return mCount > 0; });
    --mCount;
}

void Semaphore::Post() {
    {
        std::lock_guard<std::mutex> guard(mMutex);
        if (mCount == kMaxCount) return;
        ++mCount;
    }
    mCondition.notify_one();
}

}  // namespace brik
