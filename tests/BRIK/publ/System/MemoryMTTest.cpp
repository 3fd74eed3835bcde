#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Deadline.h"
#include "Exceptions/Exceptions.h"
#include "System/MemoryMT.h"
#include "Threads/ThreadInit.h"
#include "Threads/ThreadPool.h"

namespace brik {
namespace {

std::atomic<int> gTasksRun{0};

// The pool's workers call the settings hook before every task: it counts the tasks.
class CountingPool {
  public:
    explicit CountingPool(unsigned n) {
        gTasksRun = 0;
        pZeloraThread_Synch_GTLS_Vars = [] { gTasksRun.fetch_add(1); };
        SetGlobalThreadPool(new ThreadPool(n));
    }
    ~CountingPool() {
        delete GetGlobalThreadPool();
        pZeloraThread_Synch_GTLS_Vars = nullptr;
    }
};

TEST(MemoryMTTest, FillPostsOneTaskPerTenMillionBytes) {
    CountingPool pool(3);
    std::vector<unsigned char> buffer(25000000, 0);
    details::memset_mt(buffer.data(), 0xAB, buffer.size());
    EXPECT_EQ(gTasksRun.load(), 3);
    for (size_t i : {size_t(0), size_t(9999999), size_t(10000000), size_t(19999999), size_t(20000000),
                     size_t(24999999)})
        EXPECT_EQ(buffer[i], 0xAB) << i;
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0xAB), 25000000);
}

TEST(MemoryMTTest, CopyMatchesSourceAndZeroLengthPostsNothing) {
    CountingPool pool(2);
    std::vector<unsigned char> from(10000001);
    for (size_t i = 0; i < from.size(); ++i) from[i] = static_cast<unsigned char>(i * 7);
    std::vector<unsigned char> to(from.size(), 0);
    details::memcpy_mt(to.data(), from.data(), from.size());
    EXPECT_EQ(gTasksRun.load(), 2);
    EXPECT_EQ(to, from);
    details::memset_mt(to.data(), 0, 0);
    details::memcpy_mt(to.data(), from.data(), 0);
    EXPECT_EQ(gTasksRun.load(), 2);
}

TEST(MemoryMTTest, WithoutPoolRaisesInternalError) {
    ASSERT_EQ(GetGlobalThreadPool(), nullptr);
    std::vector<unsigned char> buffer(100, 1);
    try {
        details::memset_mt(buffer.data(), 0, buffer.size());
        FAIL();
    } catch (const xInternalError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x99000u);
    }
    EXPECT_THROW(details::memcpy_mt(buffer.data(), buffer.data() + 50, 50), xInternalError);
    EXPECT_EQ(buffer[0], 1);
}

// A failing chunk must not be reported while a later chunk still writes into the caller's memory.
TEST(MemoryMTTest, FailureIsRaisedOnlyAfterEverySubmittedChunkEnded) {
    CountingPool pool(2);
    for (int round = 0; round < 20; ++round) {
        std::atomic<bool> firstFailed{false};
        std::atomic<bool> secondDone{false};
        try {
            details::RunChunks_mt(2, 1, [&](u64 offset, u64) -> int {
                if (offset == 0) {
                    firstFailed = true;
                    throw std::runtime_error("chunk failed");
                }
                while (!firstFailed.load()) std::this_thread::yield();
                for (int i = 0; i < 2000; ++i) std::this_thread::yield();
                secondDone = true;
                return 0;
            });
            FAIL() << "the chunk's failure was lost";
        } catch (const std::runtime_error&) {
            EXPECT_TRUE(secondDone.load()) << "round " << round;
        }
    }
}

TEST(MemoryMTTest, ChunkResultsComeInSubmissionOrder) {
    CountingPool pool(4);
    auto parts = details::RunChunks_mt(10, 3, [](u64 offset, u64 length) { return offset * 100 + length; });
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0], 3u);
    EXPECT_EQ(parts[1], 303u);
    EXPECT_EQ(parts[2], 603u);
    EXPECT_EQ(parts[3], 901u);
}

// Parallel work started from inside pool tasks, with every worker taken by such a caller: the
// callers' waits must not leave their chunks to workers that are all waiting too.
class NestedParallelWork : public ::testing::TestWithParam<unsigned> {};

TEST_P(NestedParallelWork, FillsAndCopiesFromInsidePoolTasks) {
    const unsigned workers = GetParam();
    CountingPool pool(workers);
    constexpr u64 kSlice = details::kMemChunkBytes + 1;  // two chunks each
    std::vector<unsigned char> buffer(kSlice * workers, 0);
    std::vector<unsigned char> source(kSlice);
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<unsigned char>(i * 13 + 5);
    testing::RunWithDeadline("memset_mt and memcpy_mt inside pool tasks", [&] {
        auto filled = details::RunChunks_mt(workers, 1, [&](u64 slice, u64) {
            unsigned char* mine = buffer.data() + slice * kSlice;
            details::memset_mt(mine, static_cast<int>(slice + 1), kSlice);
            const bool filled = mine[0] == slice + 1 && mine[kSlice - 1] == slice + 1;
            details::memcpy_mt(mine, source.data(), kSlice);
            return filled;
        });
        for (unsigned w = 0; w < workers; ++w) EXPECT_TRUE(filled[w]) << "slice " << w;
    });
    for (unsigned w = 0; w < workers; ++w) {
        const unsigned char* mine = buffer.data() + u64(w) * kSlice;
        EXPECT_TRUE(std::equal(mine, mine + kSlice, source.begin())) << "slice " << w;
    }
}

// Chunks that run chunk runners of their own, three levels, called from the test thread and from
// inside a pool task.
u64 NestedChunkSum(u64 level, u64 base) {
    if (level == 0) return base;
    auto parts = details::RunChunks_mt(4, 1, [level, base](u64 offset, u64) {
        return NestedChunkSum(level - 1, base * 4 + offset);
    });
    u64 sum = 0;
    for (u64 p : parts) sum += p;
    return sum;
}

TEST_P(NestedParallelWork, ChunkRunnersInsideChunksFinish) {
    const unsigned workers = GetParam();
    CountingPool pool(workers);
    // Leaves of level 3 under base 0 are 0..63.
    constexpr u64 kExpected = 63 * 64 / 2;
    testing::RunWithDeadline("nested RunChunks_mt", [&] {
        EXPECT_EQ(NestedChunkSum(3, 0), kExpected);
        std::vector<std::future<u64>> inside;
        for (unsigned i = 0; i < workers + 1; ++i) inside.push_back(zasync([] { return NestedChunkSum(3, 0); }));
        for (auto& f : inside) EXPECT_EQ(f.get(), kExpected);
    });
}

// On a worker the caller runs chunks itself; the failure rule still holds: every chunk has
// finished when the failure reaches the caller.
TEST_P(NestedParallelWork, FailureInsideAPoolTaskComesAfterEveryChunk) {
    const unsigned workers = GetParam();
    CountingPool pool(workers);
    testing::RunWithDeadline("failing nested chunks", [&] {
        std::vector<std::future<int>> callers;
        for (unsigned i = 0; i < workers + 1; ++i) {
            callers.push_back(zasync([] {
                std::atomic<int> finished{0};
                try {
                    details::RunChunks_mt(12, 1, [&finished](u64 offset, u64) -> int {
                        if (offset % 4 == 1) throw std::runtime_error("chunk failed");
                        finished.fetch_add(1);
                        return 0;
                    });
                } catch (const std::runtime_error&) {
                    return finished.load();
                }
                return -1;
            }));
        }
        for (auto& f : callers) EXPECT_EQ(f.get(), 9);
    });
}

INSTANTIATE_TEST_SUITE_P(Workers, NestedParallelWork, ::testing::Values(1u, 2u, 8u));

// ---- chunks shared between the caller and the pool

class SharedChunks : public ::testing::TestWithParam<unsigned> {};

// Every chunk runs exactly once, whoever claims it, and the results come in chunk order.
TEST_P(SharedChunks, EveryChunkRunsOnceAndResultsComeInOrder) {
    CountingPool pool(GetParam());
    struct Case {
        u64 total, chunk;
    } cases[] = {{0, 1}, {1, 1}, {1, 5}, {10, 3}, {12, 4}, {1000, 7}, {64, 1}};
    for (const Case& c : cases) {
        for (int round = 0; round < 50; ++round) {
            const u64 count = c.total == 0 ? 0 : (c.total - 1) / c.chunk + 1;
            std::vector<std::atomic<int>> runs(count);
            auto parts = details::RunChunksShared_mt(c.total, c.chunk, [&runs, &c](u64 offset, u64 length) {
                runs[offset / c.chunk].fetch_add(1);
                return offset * 1000 + length;
            });
            ASSERT_EQ(parts.size(), count) << c.total << "/" << c.chunk;
            for (u64 i = 0; i < count; ++i) {
                const u64 length = std::min(c.chunk, c.total - i * c.chunk);
                ASSERT_EQ(parts[i], i * c.chunk * 1000 + length) << c.total << "/" << c.chunk << " chunk " << i;
                ASSERT_EQ(runs[i].load(), 1) << c.total << "/" << c.chunk << " chunk " << i;
            }
        }
    }
}

// A failure is raised after every chunk ran (the others keep going), and it is the first in chunk
// order; from the test thread and from inside pool tasks.
TEST_P(SharedChunks, FirstFailureInChunkOrderComesAfterEveryChunk) {
    const unsigned workers = GetParam();
    CountingPool pool(workers);
    auto failing = [] {
        std::atomic<int> finished{0};
        try {
            details::RunChunksShared_mt(12, 1, [&finished](u64 offset, u64) -> int {
                if (offset % 4 == 1) throw std::runtime_error("chunk " + std::to_string(offset));
                finished.fetch_add(1);
                return 0;
            });
        } catch (const std::runtime_error& e) {
            return std::to_string(finished.load()) + " " + e.what();
        }
        return std::string("no failure");
    };
    testing::RunWithDeadline("failing shared chunks", [&] {
        for (int round = 0; round < 20; ++round) EXPECT_EQ(failing(), "9 chunk 1");
        std::vector<std::future<std::string>> inside;
        for (unsigned i = 0; i < workers + 1; ++i) inside.push_back(zasync(failing));
        for (auto& f : inside) EXPECT_EQ(f.get(), "9 chunk 1");
    });
}

// Shared passes inside the chunks of shared passes, with every worker taken by such a caller.
u64 NestedSharedSum(u64 level, u64 base) {
    if (level == 0) return base;
    u64 sum = 0;
    for (u64 p : details::RunChunksShared_mt(4, 1, [level, base](u64 offset, u64) {
             return NestedSharedSum(level - 1, base * 4 + offset);
         }))
        sum += p;
    return sum;
}

TEST_P(SharedChunks, NestedPassesFinish) {
    const unsigned workers = GetParam();
    CountingPool pool(workers);
    constexpr u64 kExpected = 63 * 64 / 2;
    testing::RunWithDeadline("nested shared passes", [&] {
        EXPECT_EQ(NestedSharedSum(3, 0), kExpected);
        std::vector<std::future<u64>> inside;
        for (unsigned i = 0; i < workers + 1; ++i) inside.push_back(zasync([] { return NestedSharedSum(3, 0); }));
        for (auto& f : inside) EXPECT_EQ(f.get(), kExpected);
    });
}

// Short passes are offered to the polling workers instead of queued: one offer at a time, the
// callers that find it taken queue helpers. From several callers at once, nested inside each
// other's chunks, every chunk still runs exactly once and the results come in order.
u64 NestedOfferedSum(u64 level, u64 base) {
    if (level == 0) return base;
    u64 sum = 0;
    for (u64 p : details::RunChunksShared_mt(
             4, 1, [level, base](u64 offset, u64) { return NestedOfferedSum(level - 1, base * 4 + offset); }, false))
        sum += p;
    return sum;
}

TEST_P(SharedChunks, OfferedPassesFromSeveralCallersRunEveryChunkOnce) {
    const unsigned workers = GetParam();
    CountingPool pool(workers);
    auto check = [](u64 total, u64 chunk) {
        const u64 count = (total - 1) / chunk + 1;
        std::vector<std::atomic<int>> runs(count);
        auto parts = details::RunChunksShared_mt(
            total, chunk,
            [&runs, chunk](u64 offset, u64 length) {
                runs[offset / chunk].fetch_add(1);
                return offset * 1000 + length;
            },
            false);
        bool ok = parts.size() == count;
        for (u64 i = 0; ok && i < count; ++i)
            ok = parts[i] == i * chunk * 1000 + std::min(chunk, total - i * chunk) && runs[i].load() == 1;
        return ok;
    };
    testing::RunWithDeadline("offered shared passes", [&] {
        std::atomic<int> bad{0};
        auto caller = [&] {
            for (int round = 0; round < 200; ++round) {
                if (!check(64, 1) || !check(1000, 7) || !check(2, 1)) bad.fetch_add(1);
            }
        };
        std::vector<std::thread> threads;
        for (int t = 0; t < 3; ++t) threads.emplace_back(caller);
        std::vector<std::future<void>> inside;
        for (unsigned i = 0; i < workers; ++i) inside.push_back(zasync(caller));
        caller();
        for (auto& t : threads) t.join();
        for (auto& f : inside) f.get();
        EXPECT_EQ(bad.load(), 0);
        EXPECT_EQ(NestedOfferedSum(3, 0), 63u * 64u / 2u);
    });
}

INSTANTIATE_TEST_SUITE_P(Workers, SharedChunks, ::testing::Values(1u, 2u, 8u));

// With the only worker busy the caller runs every chunk itself instead of waiting for it; the
// helper task it queued runs later, after the pass returned, and must run no chunk again.
TEST(MemoryMTTest, SharedPassDoesNotWaitForABusyPool) {
    CountingPool pool(1);
    testing::RunWithDeadline("shared pass on a busy pool", [] {
        std::promise<void> running;
        std::promise<void> release;
        std::shared_future<void> gate = release.get_future().share();
        auto blocker = zasync([&running, gate] {
            running.set_value();
            gate.wait();
        });
        running.get_future().wait();
        static std::atomic<int> runs{0};
        runs = 0;
        const auto caller = std::this_thread::get_id();
        auto onCaller = details::RunChunksShared_mt(4, 1, [caller](u64, u64) {
            runs.fetch_add(1);
            return std::this_thread::get_id() == caller;
        });
        EXPECT_EQ(onCaller, std::vector<bool>(4, true));
        const int tasksBefore = gTasksRun.load();
        release.set_value();
        blocker.get();
        // The one worker serves the queue in order: once this ran, so did the stale helper.
        zasync([] {}).get();
        EXPECT_EQ(gTasksRun.load() - tasksBefore, 2) << "the helper and the marker";
        EXPECT_EQ(runs.load(), 4);
    });
}

TEST(MemoryMTTest, SharedPassWithoutPoolRaisesAndRunsNothing) {
    ASSERT_EQ(GetGlobalThreadPool(), nullptr);
    int runs = 0;
    try {
        details::RunChunksShared_mt(10, 3, [&runs](u64, u64) { return ++runs; });
        FAIL() << "ran without a pool";
    } catch (const xInternalError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x99000u);
    }
    EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace brik
