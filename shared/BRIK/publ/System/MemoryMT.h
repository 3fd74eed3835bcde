// Large fills and copies split over the global thread pool, and the chunk runner they share
// with the record-id sets.
#pragma once

#include <exception>
#include <type_traits>
#include <vector>

#include "Base/Invariant.h"
#include "Base/Types.h"
#include "Threads/ThreadPool.h"

namespace brik {

namespace details {

inline constexpr u64 kMemChunkBytes = 10000000;

// Fills n bytes at p with the byte value, one pool task per 10,000,000 bytes; returns when all
// are done. Throws 0x99000 when no pool exists.
void memset_mt(void* p, int value, u64 n);
// Copies n bytes the same way.
void memcpy_mt(void* destination, void const* source, u64 n);

// Submits fn(offset, length) for consecutive chunks of total, in order, and returns the results
// in that order. On a pool worker the caller first runs every chunk no worker has started, so it
// only ever waits for chunks that are running (chunks may themselves call RunChunks_mt). A failure
// (submission or chunk) is raised only after every submitted chunk has finished, so no task still
// touches the caller's memory.
template <class Fn>
auto RunChunks_mt(u64 total, u64 chunk, Fn fn) -> std::vector<std::invoke_result_t<Fn&, u64, u64>> {
    using R = std::invoke_result_t<Fn&, u64, u64>;
    ZINVARIANT(chunk > 0, "chunks of at least one unit");
    std::vector<PoolFuture<R>> futures;
    std::exception_ptr failure;
    for (u64 offset = 0; offset < total; offset += chunk) {
        const u64 length = total - offset < chunk ? total - offset : chunk;
        try {
            futures.push_back(zasync_helping([fn, offset, length]() mutable -> R { return fn(offset, length); }));
        } catch (...) {
            failure = std::current_exception();
            break;
        }
    }
    // From the back: the workers take the queue from the front.
    for (auto it = futures.rbegin(); it != futures.rend(); ++it) it->Help();
    std::vector<R> results;
    results.reserve(futures.size());
    for (auto& f : futures) {
        try {
            results.push_back(f.get());
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
    return results;
}

}  // namespace details

// Whether the process-wide pool exists now (callers choose their parallel paths by it).
bool IsGlobalThreadPoolRunning();

}  // namespace brik
