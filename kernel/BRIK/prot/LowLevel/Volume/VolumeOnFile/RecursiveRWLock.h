// Reader-writer lock that its exclusive owner may take again in either mode.
#pragma once

#include <atomic>
#include <shared_mutex>
#include <thread>

#include "Base/Types.h"

namespace brik {

class RecursiveRWLock {
  public:
    void LockExclusive() {
        const auto me = std::this_thread::get_id();
        if (mOwner.load() == me) {
            ++mCount;
            return;
        }
        mLock.lock();
        mOwner.store(me);
        mCount = 1;
    }
    void UnlockExclusive() {
        if (--mCount == 0) {
            mOwner.store(std::thread::id());
            mLock.unlock();
        }
    }
    // Answers whether the shared side of the lock was really taken.
    bool LockShared() {
        if (mOwner.load() == std::this_thread::get_id()) {
            ++mCount;
            return false;
        }
        mLock.lock_shared();
        return true;
    }
    void UnlockShared(bool taken) {
        if (taken) mLock.unlock_shared();
        else UnlockExclusive();
    }

  private:
    std::shared_mutex mLock;
    std::atomic<std::thread::id> mOwner{};
    u32 mCount = 0;
};

class ExclusiveGuard {
  public:
    explicit ExclusiveGuard(RecursiveRWLock& lock) : mLock(lock) { mLock.LockExclusive(); }
    ~ExclusiveGuard() { mLock.UnlockExclusive(); }
    ExclusiveGuard(const ExclusiveGuard&) = delete;
    ExclusiveGuard& operator=(const ExclusiveGuard&) = delete;

  private:
    RecursiveRWLock& mLock;
};

class SharedGuard {
  public:
    explicit SharedGuard(RecursiveRWLock& lock) : mLock(lock), mTaken(lock.LockShared()) {}
    ~SharedGuard() { mLock.UnlockShared(mTaken); }
    SharedGuard(const SharedGuard&) = delete;
    SharedGuard& operator=(const SharedGuard&) = delete;

  private:
    RecursiveRWLock& mLock;
    bool mTaken;
};

}  // namespace brik
