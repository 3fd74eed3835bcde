#include "Files/FileFactoryHook.h"

#include <mutex>

namespace brik {

namespace {

struct HookSlot {
    std::mutex mutex;
    FileFactoryHook hook = nullptr;
    void* context = nullptr;
};

HookSlot& Slot() {
    static HookSlot slot;
    return slot;
}

}  // namespace

void SetFileFactoryHook(FileFactoryHook hook, void* context) {
    HookSlot& slot = Slot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    slot.hook = hook;
    slot.context = hook ? context : nullptr;
}

I_File* internal::MakeHookedFile(const smart_ptr<I_Location>& location) {
    FileFactoryHook hook;
    void* context;
    {
        HookSlot& slot = Slot();
        std::lock_guard<std::mutex> lock(slot.mutex);
        hook = slot.hook;
        context = slot.context;
    }
    return hook ? hook(context, location) : nullptr;
}

}  // namespace brik
