// Counts busy resources; a coordinating thread waits until none is registered.
// Workers also leave the errors they met here.
#pragma once

#include <atomic>
#include <vector>

#include "Base/I_Unknown.h"
#include "Exceptions/Exceptions.h"
#include "Locks/Semaphore.h"
#include "Locks/Thread_Mutex_Win.h"

namespace brik {

class ResourceMonitor : public I_Unknown {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(ResourceMonitor)

  public:
    ResourceMonitor();
    ~ResourceMonitor() override;

    void Register();
    void UnRegister();
    // Returns once no resource is registered.
    void Wait();
    int get_ResourceCount() const;

    void RegisterError(const xException& error);
    u32 get_ErrorCount() const;
    // 1-based; null outside 1..count.
    const xException* get_Error(u32 index) const;

  private:
    std::atomic<u32> mCount{0};
    Semaphore mUnit{1};
    mutable Thread_Mutex_Win mLock;
    std::vector<xException> mErrors;
};

}  // namespace brik
