// The process-wide named locks. Each is created on first use and lives until the process ends,
// so a returned reference stays valid.
#pragma once

#include "Locks/Thread_Mutex_Win.h"

namespace brik {

// Serialises all work on the database kernel; take it through GlobalEngineLocker.
Thread_Mutex_Win& GetGlobalEngineLock();
Thread_Mutex_Win& GetLocalizableLock();
Thread_Mutex_Win& GetReindexMTLock();
Thread_Mutex_Win& GetDiagnoseMTLock();
Thread_Mutex_Win& GetLogFolderCreationLock();
Thread_Mutex_Win& GetLogTimeStampLock();
Thread_Mutex_Win& GetWarningLogLock();
Thread_Mutex_Win& GetTunesLogLock();
Thread_Mutex_Win& GetReportsLogLock();
Thread_Mutex_Win& GetTaskManagerLock();
Thread_Mutex_Win& GetNotificationCenterLock();

}  // namespace brik
