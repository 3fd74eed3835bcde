#include "Locks/NamedLocks.h"

#include <atomic>

#include "Locks/TLS_SimpleType_Var.h"

namespace brik {

thread_local TLS_SimpleType_Var<bool> gIsGlobalLockTaken;
thread_local TLS_SimpleType_Var<bool> gIsThisDiagnoseMTThread;
thread_local TLS_SimpleType_Var<bool> gIsThisZKernelThread;
thread_local TLS_SimpleType_Var<bool> gIsThisZServerThread;

namespace {

// Constant-initialised, so it is usable from any static initialiser of any library.
constinit Thread_Mutex_Win sCreationLock;

// A named lock is created once and never deleted.
Thread_Mutex_Win& GetOrCreate(std::atomic<Thread_Mutex_Win*>& slot) {
    Thread_Mutex_Win* lock = slot.load(std::memory_order_acquire);
    if (lock) return *lock;
    StLocker<Thread_Mutex_Win> guard(sCreationLock);
    lock = slot.load(std::memory_order_relaxed);
    if (!lock) {
        lock = new Thread_Mutex_Win;
        slot.store(lock, std::memory_order_release);
    }
    return *lock;
}

std::atomic<Thread_Mutex_Win*> sGlobalEngineLock{nullptr};
std::atomic<Thread_Mutex_Win*> sLocalizableLock{nullptr};
std::atomic<Thread_Mutex_Win*> sReindexMTLock{nullptr};
std::atomic<Thread_Mutex_Win*> sDiagnoseMTLock{nullptr};
std::atomic<Thread_Mutex_Win*> sLogFolderCreationLock{nullptr};
std::atomic<Thread_Mutex_Win*> sLogTimeStampLock{nullptr};
std::atomic<Thread_Mutex_Win*> sWarningLogLock{nullptr};
std::atomic<Thread_Mutex_Win*> sTunesLogLock{nullptr};
std::atomic<Thread_Mutex_Win*> sReportsLogLock{nullptr};
std::atomic<Thread_Mutex_Win*> sTaskManagerLock{nullptr};
std::atomic<Thread_Mutex_Win*> sNotificationCenterLock{nullptr};

}  // namespace

Thread_Mutex_Win& GetGlobalEngineLock() { return GetOrCreate(sGlobalEngineLock); }
Thread_Mutex_Win& GetLocalizableLock() { return GetOrCreate(sLocalizableLock); }
Thread_Mutex_Win& GetReindexMTLock() { return GetOrCreate(sReindexMTLock); }
Thread_Mutex_Win& GetDiagnoseMTLock() { return GetOrCreate(sDiagnoseMTLock); }
Thread_Mutex_Win& GetLogFolderCreationLock() { return GetOrCreate(sLogFolderCreationLock); }
Thread_Mutex_Win& GetLogTimeStampLock() { return GetOrCreate(sLogTimeStampLock); }
Thread_Mutex_Win& GetWarningLogLock() { return GetOrCreate(sWarningLogLock); }
Thread_Mutex_Win& GetTunesLogLock() { return GetOrCreate(sTunesLogLock); }
Thread_Mutex_Win& GetReportsLogLock() { return GetOrCreate(sReportsLogLock); }
Thread_Mutex_Win& GetTaskManagerLock() { return GetOrCreate(sTaskManagerLock); }
Thread_Mutex_Win& GetNotificationCenterLock() { return GetOrCreate(sNotificationCenterLock); }

}  // namespace brik
