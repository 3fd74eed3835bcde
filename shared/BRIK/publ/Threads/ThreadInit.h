// The per-thread bracket every thread running kernel work stands in, and the kernel's hooks.
#pragma once

#include "Base/Types.h"

namespace brik {

using ThreadHook = void (*)();

// Installed by the kernel's start; null until then.
extern ThreadHook pZeloraThreadInitEx;
extern ThreadHook pZeloraThreadShutDownEx;
extern ThreadHook pZeloraThread_Synch_GTLS_Vars;

// Nests: only the outermost Init calls the init hook, only the matching ShutDown the shut-down hook.
void ZeloraThreadInit();
void ZeloraThreadShutDown();
void ZeloraThreadInitForServer();
void ZeloraThreadShutDownForServer();

// Unmatched ZeloraThreadInit calls of the calling thread.
u64 GetZeloraThreadNesting();

// Keeps a thread inside the bracket for a scope.
class ZeloraThreadScope {
  public:
    ZeloraThreadScope() { ZeloraThreadInit(); }
    ~ZeloraThreadScope() { ZeloraThreadShutDown(); }
    ZeloraThreadScope(const ZeloraThreadScope&) = delete;
    ZeloraThreadScope& operator=(const ZeloraThreadScope&) = delete;
};

}  // namespace brik
