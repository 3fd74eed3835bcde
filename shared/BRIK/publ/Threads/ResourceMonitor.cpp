#include "Threads/ResourceMonitor.h"

namespace brik {

ResourceMonitor::ResourceMonitor() { mErrors.reserve(10); }

ResourceMonitor::~ResourceMonitor() = default;

void ResourceMonitor::Register() {
    StLocker<Thread_Mutex_Win> guard(mLock);
    if (mCount.fetch_add(1) == 0) mUnit.Wait();
}

void ResourceMonitor::UnRegister() {
    StLocker<Thread_Mutex_Win> guard(mLock);
    u32 c = mCount.load();
    if (c == 0) return;  // unmatched: the unit is not ours to give back
    mCount.store(c - 1);
    if (c == 1) mUnit.Post();
}

void ResourceMonitor::Wait() {
    for (;;) {
        mUnit.Wait();
        bool idle = mCount.load() == 0;
        mUnit.Post();
        if (idle) return;
    }
}

int ResourceMonitor::get_ResourceCount() const {
    StLocker<Thread_Mutex_Win> guard(mLock);
    return static_cast<int>(mCount.load());
}

void ResourceMonitor::RegisterError(const xException& error) {
    StLocker<Thread_Mutex_Win> guard(mLock);
    mErrors.push_back(error);
}

u32 ResourceMonitor::get_ErrorCount() const {
    StLocker<Thread_Mutex_Win> guard(mLock);
    return static_cast<u32>(mErrors.size());
}

const xException* ResourceMonitor::get_Error(u32 index) const {
    StLocker<Thread_Mutex_Win> guard(mLock);
    if (index < 1 || index > mErrors.size()) return nullptr;
    return &mErrors[index - 1];
}

}  // namespace brik
