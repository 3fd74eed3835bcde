// Large fills and copies split over the global thread pool, and the chunk runner they share
// with the record-id sets.
#pragma once

#include <exception>
#include <optional>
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

// Like RunChunks_mt, but the calling thread claims chunks too and the pool's workers join as
// helpers (at most one per worker and chunk after the first): a chunk is run by whichever thread
// claims it first, so nothing waits for a worker to wake up. Returns once every chunk has run;
// the first failure in chunk order is raised then. Throws 0x99000, before running anything, when
// no pool exists.
template <class Fn>
auto RunChunksShared_mt(u64 total, u64 chunk, Fn fn, bool wakeSleepers = true)
    -> std::vector<std::invoke_result_t<Fn&, u64, u64>> {
    using R = std::invoke_result_t<Fn&, u64, u64>;
    ZINVARIANT(chunk > 0, "chunks of at least one unit");
    const u64 count = total == 0 ? 0 : (total - 1) / chunk + 1;
    std::vector<std::optional<R>> parts(count);
    std::vector<std::exception_ptr> failures(count);
    // Helpers that start after the last chunk was claimed touch only the pass's counters, so the
    // pointers into this frame are never read once the pass has finished.
    class Pass final : public internal::SharedPass {
      public:
        Pass(u64 total, u64 chunk, u64 count, Fn* fn, std::optional<R>* parts, std::exception_ptr* failures)
            : SharedPass(count), mTotal(total), mChunk(chunk), mFn(fn), mParts(parts), mFailures(failures) {}

      private:
        void RunPart(u64 index) noexcept override {
            const u64 offset = index * mChunk;
            const u64 length = mTotal - offset < mChunk ? mTotal - offset : mChunk;
            try {
                mParts[index].emplace((*mFn)(offset, length));
            } catch (...) {
                mFailures[index] = std::current_exception();
            }
        }
        u64 mTotal, mChunk;
        Fn* mFn;
        std::optional<R>* mParts;
        std::exception_ptr* mFailures;
    };
    auto pass = std::make_shared<Pass>(total, chunk, count, &fn, parts.data(), failures.data());
    if (wakeSleepers) {
        internal::SubmitPassHelpers(pass, count > 0 ? count - 1 : 0, true);
        pass->Work();
        pass->WaitAll();
    } else {
        // Short chunks: offered to the polling workers; queued only when another pass holds the offer.
        internal::PassOffer offer(pass.get(), count > 0 ? count - 1 : 0);
        if (!offer.get_Offered()) internal::SubmitPassHelpers(pass, count > 0 ? count - 1 : 0, false);
        pass->Work();
        pass->WaitAll();
    }
    std::vector<R> results;
    results.reserve(count);
    for (u64 i = 0; i < count; ++i) {
        if (failures[i]) std::rethrow_exception(failures[i]);
        results.push_back(std::move(*parts[i]));
    }
    return results;
}

}  // namespace details

// Whether the process-wide pool exists now (callers choose their parallel paths by it).
bool IsGlobalThreadPoolRunning();

}  // namespace brik
