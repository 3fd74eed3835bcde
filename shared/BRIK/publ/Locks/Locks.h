// All lock classes, the per-thread flags and the named process-wide locks.
#pragma once

#include "Locks/GlobalEngineLocker.h"
#include "Locks/NamedLocks.h"
#include "Locks/Semaphore.h"
#include "Locks/Spinlock.h"
#include "Locks/TLS_SimpleType_Var.h"
#include "Locks/Thread_Mutex_Win.h"
