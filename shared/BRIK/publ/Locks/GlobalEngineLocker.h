// Scope guard of the engine lock: only the outermost guard on a thread enters the lock.
#pragma once

#include "Locks/NamedLocks.h"
#include "Locks/TLS_SimpleType_Var.h"
#include "Locks/Thread_Mutex_Win.h"

namespace brik {

class GlobalEngineLocker {
  public:
    // take false (a diagnose worker running under its starter's lock): the guard holds nothing.
    // take true: enters the lock unless this thread's flag says an outer guard holds it.
    GlobalEngineLocker(bool take, TLS_SimpleType_Var<bool>& takenFlag, Thread_Mutex_Win& lock)
        : mFlag(takenFlag) {
        if (!take || mFlag.get()) return;
        lock.lock();
        mLock = &lock;
        mFlag.set(true);
    }

    // The usual form: the engine lock, skipped on diagnose workers.
    GlobalEngineLocker()
        : GlobalEngineLocker(!gIsThisDiagnoseMTThread.get(), gIsGlobalLockTaken,
                             GetGlobalEngineLock()) {}

    GlobalEngineLocker(const GlobalEngineLocker&) = delete;
    GlobalEngineLocker& operator=(const GlobalEngineLocker&) = delete;

    ~GlobalEngineLocker() {
        if (!mLock) return;
        mLock->unlock();
        mFlag.set(false);
    }

    // True when this guard entered the lock (it is the outermost one).
    bool get_HoldsLock() const noexcept { return mLock != nullptr; }

  private:
    TLS_SimpleType_Var<bool>& mFlag;
    Thread_Mutex_Win* mLock = nullptr;
};

}  // namespace brik
