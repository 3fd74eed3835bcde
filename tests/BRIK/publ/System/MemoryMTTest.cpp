#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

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
        gpThreadPool = new ThreadPool(n);
    }
    ~CountingPool() {
        delete gpThreadPool;
        gpThreadPool = nullptr;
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
    ASSERT_EQ(gpThreadPool, nullptr);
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

}  // namespace
}  // namespace brik
