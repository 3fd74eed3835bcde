#include "Platform/GlobalMemory/GlobalMemory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

namespace brik {

namespace {

struct Block {
    std::size_t size;
    u32 locks;
    u8* data;
};

// Live blocks: a handle is checked here before use so that a stale or foreign handle fails
// instead of touching freed memory.
struct Registry {
    std::mutex mutex;
    std::unordered_set<Block*> live;
};

Registry& GetRegistry() {
    static Registry* registry = new Registry;  // never destroyed: blocks may outlive statics
    return *registry;
}

Block* FindLocked(Registry& r, GlobalHandle handle) {
    auto* block = static_cast<Block*>(handle);
    return (block && r.live.count(block)) ? block : nullptr;
}

}  // namespace

GlobalHandle GlobalMemAlloc(u32 flags, std::size_t bytes) {
    auto* block = new (std::nothrow) Block{bytes, 0, nullptr};
    if (!block) return nullptr;
    // One byte at least so that a locked empty block still has an address.
    std::size_t room = bytes ? bytes : 1;
    block->data = static_cast<u8*>((flags & kGMemZeroInit) ? std::calloc(room, 1) : std::malloc(room));
    if (!block->data) {
        delete block;
        return nullptr;
    }
    Registry& r = GetRegistry();
    try {
        std::lock_guard<std::mutex> guard(r.mutex);
        r.live.insert(block);
    } catch (...) {
        std::free(block->data);
        delete block;
        return nullptr;
    }
    return block;
}

void* GlobalMemLock(GlobalHandle handle) {
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> guard(r.mutex);
    Block* block = FindLocked(r, handle);
    if (!block) return nullptr;
    ++block->locks;
    return block->data;
}

bool GlobalMemUnlock(GlobalHandle handle) {
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> guard(r.mutex);
    Block* block = FindLocked(r, handle);
    if (!block || block->locks == 0) return false;
    return --block->locks != 0;
}

std::size_t GlobalMemSize(GlobalHandle handle) {
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> guard(r.mutex);
    Block* block = FindLocked(r, handle);
    return block ? block->size : 0;
}

u32 GlobalMemLockCount(GlobalHandle handle) {
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> guard(r.mutex);
    Block* block = FindLocked(r, handle);
    return block ? block->locks : 0;
}

GlobalHandle GlobalMemFree(GlobalHandle handle) {
    Block* block = nullptr;
    {
        Registry& r = GetRegistry();
        std::lock_guard<std::mutex> guard(r.mutex);
        block = FindLocked(r, handle);
        if (!block) return handle;
        r.live.erase(block);
    }
    std::free(block->data);
    delete block;
    return nullptr;
}

bool GlobalMemIsValid(GlobalHandle handle) {
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> guard(r.mutex);
    return FindLocked(r, handle) != nullptr;
}

}  // namespace brik
