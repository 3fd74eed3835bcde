#include "System/MemoryMT.h"

#include <cstring>

#include "Exceptions/Exceptions.h"

namespace brik {

bool IsGlobalThreadPoolRunning() { return GetGlobalThreadPool() != nullptr; }

namespace details {

void memset_mt(void* p, int value, u64 n) {
    char* base = static_cast<char*>(p);
    RunChunks_mt(n, kMemChunkBytes, [base, value](u64 offset, u64 length) {
        std::memset(base + offset, value, static_cast<size_t>(length));
        return 0;
    });
}

void memcpy_mt(void* destination, void const* source, u64 n) {
    char* to = static_cast<char*>(destination);
    const char* from = static_cast<const char*>(source);
    RunChunks_mt(n, kMemChunkBytes, [to, from](u64 offset, u64 length) {
        std::memcpy(to + offset, from + offset, static_cast<size_t>(length));
        return 0;
    });
}

}  // namespace details

}  // namespace brik
