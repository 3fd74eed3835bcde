#include "Threads/ThreadInit.h"

#include "Locks/TLS_SimpleType_Var.h"
#include "Threads/TLS_Pooled_Var.h"

namespace brik {

ThreadHook pZeloraThreadInitEx = nullptr;
ThreadHook pZeloraThreadShutDownEx = nullptr;
ThreadHook pZeloraThread_Synch_GTLS_Vars = nullptr;

TLS_Pooled_Var<I_Localizable> tlsSysLocalizable;

namespace {
// 0 stands for "no nesting cell": the thread is outside the bracket.
thread_local u64 tNesting = 0;
}  // namespace

u64 GetZeloraThreadNesting() { return tNesting; }

void ZeloraThreadInit() {
    if (tNesting == 0) {
        tNesting = 1;
        if (ThreadHook hook = pZeloraThreadInitEx) hook();
    } else {
        ++tNesting;
    }
}

void ZeloraThreadShutDown() {
    if (tNesting == 0) return;
    if (tNesting > 1) {
        --tNesting;
        return;
    }
    if (ThreadHook hook = pZeloraThreadShutDownEx) hook();
    tlsSysLocalizable.Clear();
    tNesting = 0;
}

void ZeloraThreadInitForServer() {
    ZeloraThreadInit();
    gIsThisZServerThread = true;
}

void ZeloraThreadShutDownForServer() {
    gIsThisZServerThread = false;
    ZeloraThreadShutDown();
}

}  // namespace brik
