// Reader-writer lock that its exclusive owner may take again in either mode.
#pragma once

#include <atomic>
#include <shared_mutex>
#include <thread>
#include <utility>
#include <vector>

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
    // Answers whether the shared side of the lock was really taken. A thread that already holds
    // it shared only counts: taking a shared_mutex twice could wait behind a queued writer.
    bool LockShared() {
        if (mOwner.load() == std::this_thread::get_id()) {
            ++mCount;
            return false;
        }
        for (auto& held : tShared) {
            if (held.first == this) {
                ++held.second;
                return true;
            }
        }
        mLock.lock_shared();
        tShared.emplace_back(this, 1);
        return true;
    }
    void UnlockShared(bool taken) {
        if (!taken) {
            UnlockExclusive();
            return;
        }
        for (size_t i = 0; i < tShared.size(); ++i) {
            if (tShared[i].first != this) continue;
            if (--tShared[i].second == 0) {
                tShared.erase(tShared.begin() + static_cast<long>(i));
                mLock.unlock_shared();
            }
            return;
        }
    }

  private:
    static inline thread_local std::vector<std::pair<const RecursiveRWLock*, u32>> tShared;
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
