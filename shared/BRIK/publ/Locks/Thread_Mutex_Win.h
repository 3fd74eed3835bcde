// Recursive mutual-exclusion lock that counts how often its holder entered it.
#pragma once

#include <mutex>

#include "Base/Types.h"

namespace brik {

// The depth is raised after every entry and lowered before every exit, by the
// lock's own operations and by every guard. It lets a holder leave the lock
// completely and later restore it with the same number of entries.
class Thread_Mutex_Win {
  public:
    constexpr Thread_Mutex_Win() noexcept = default;
    Thread_Mutex_Win(const Thread_Mutex_Win&) = delete;
    Thread_Mutex_Win& operator=(const Thread_Mutex_Win&) = delete;
    ~Thread_Mutex_Win() = default;

    void lock() {
        mMutex.lock();
        ++mDepth;
    }
    // Waits like lock() when another thread holds the lock; never answers false.
    bool try_lock() {
        lock();
        return true;
    }
    void unlock() {
        --mDepth;
        mMutex.unlock();
    }

    // Entries the holder currently has; meaningful to the holder only.
    i32 get_Depth() const noexcept { return mDepth; }

  private:
    std::recursive_mutex mMutex;
    i32 mDepth = 0;
};

// Scope guard for any lock with lock()/unlock(): enters on construction, leaves on destruction.
template <class Lock>
class StLocker {
  public:
    explicit StLocker(Lock& lock) : mLock(lock) { mLock.lock(); }
    StLocker(const StLocker&) = delete;
    StLocker& operator=(const StLocker&) = delete;
    ~StLocker() { mLock.unlock(); }

  private:
    Lock& mLock;
};

}  // namespace brik
