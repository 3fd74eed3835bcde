#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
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

}  // namespace
}  // namespace brik
