// A value together with the lock that guards it; holding the lock is holding the object locked.
#pragma once

#include <utility>

namespace brik {

template <class T, class Lock>
class Locked {
  public:
    template <class... Args>
    explicit Locked(Args&&... args) : mValue(std::forward<Args>(args)...) {}
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    void lock() const { mLock.lock(); }
    void unlock() const { mLock.unlock(); }
    bool try_lock() const { return mLock.try_lock(); }

    // Only while the lock is held.
    T& get() { return mValue; }
    const T& get() const { return mValue; }
    T* operator->() { return &mValue; }
    const T* operator->() const { return &mValue; }

  private:
    T mValue;
    mutable Lock mLock;
};

}  // namespace brik
