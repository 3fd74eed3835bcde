#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Strings/String.h"
#include "Threads/ThreadInit.h"
#include "Threads/ThreadPool.h"

namespace brik {
namespace {

std::u16string Text(const String& s) { return std::u16string(s.c_str(), static_cast<size_t>(s.length())); }

// Makes a pool the process-wide one for the scope of a test.
class GlobalPool {
  public:
    explicit GlobalPool(unsigned n) : mPool(new ThreadPool(n)) { gpThreadPool = mPool; }
    ~GlobalPool() {
        delete mPool;
        gpThreadPool = nullptr;
    }
    ThreadPool& operator*() { return *mPool; }
    ThreadPool* operator->() { return mPool; }

  private:
    ThreadPool* mPool;
};

TEST(ThreadPoolTest, SizeIsNeverBelowOne) {
    ThreadPool pool(0);
    EXPECT_EQ(pool.get_Size(), 1);
    pool.Resize(3);
    EXPECT_EQ(pool.get_Size(), 3);
    pool.Resize(0);
    EXPECT_EQ(pool.get_Size(), 1);
}

TEST(ThreadPoolTest, ZasyncWithoutPoolRaisesInternalError) {
    ASSERT_EQ(gpThreadPool, nullptr);
    try {
        (void)zasync([] { return 1; });
        FAIL() << "zasync ran without a pool";
    } catch (const xInternalError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x99000u);
        EXPECT_EQ(Text(e.get_Param(2)), u"You must call ZeloraInit/ZeloraInitC before.");
        EXPECT_NE(Text(e.get_Param(1)).find(u"brik::zasync"), std::u16string::npos);
    }
}

TEST(ThreadPoolTest, FutureCarriesResultAndException) {
    GlobalPool pool(2);
    auto sum = zasync([](int a, int b) { return a + b; }, 20, 22);
    auto fails = zasync([]() -> int { throw std::runtime_error("task failed"); });
    EXPECT_EQ(sum.get(), 42);
    EXPECT_THROW(fails.get(), std::runtime_error);
}

TEST(ThreadPoolTest, WorkersRunTasksInsideThePerThreadBracket) {
    static std::atomic<int> synchCalls{0};
    synchCalls = 0;
    pZeloraThread_Synch_GTLS_Vars = [] { synchCalls.fetch_add(1); };
    {
        GlobalPool pool(2);
        std::vector<std::future<u64>> nesting;
        for (int i = 0; i < 5; ++i) nesting.push_back(zasync([] { return GetZeloraThreadNesting(); }));
        for (auto& f : nesting) EXPECT_EQ(f.get(), 1u);
    }
    pZeloraThread_Synch_GTLS_Vars = nullptr;
    EXPECT_EQ(synchCalls.load(), 5);
}

TEST(ThreadPoolTest, ShrinkingLetsCurrentTasksFinishAndKeepsQueuedOnes) {
    GlobalPool pool(4);
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::atomic<int> started{0};
    std::vector<std::future<int>> busy;
    for (int i = 0; i < 4; ++i) {
        busy.push_back(zasync([&started, gate, i] {
            started.fetch_add(1);
            gate.wait();
            return i;
        }));
    }
    while (started.load() < 4) std::this_thread::yield();
    std::vector<std::future<int>> queued;
    for (int i = 0; i < 10; ++i) queued.push_back(zasync([i] { return 100 + i; }));

    std::thread shrinker([&] { pool->Resize(2); });
    release.set_value();
    shrinker.join();
    EXPECT_EQ(pool->get_Size(), 2);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(busy[i].get(), i);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(queued[i].get(), 100 + i);
}

// A resize racing with submissions: every task must run and every future must be kept.
TEST(ThreadPoolTest, NoTaskIsLostWhileResizing) {
    GlobalPool pool(4);
    for (int round = 0; round < 50; ++round) {
        std::vector<std::future<int>> futures;
        std::thread resizer([&] {
            for (int k = 0; k < 6; ++k) pool->Resize(k % 2 ? 1 : 4);
        });
        for (int i = 0; i < 200; ++i) futures.push_back(zasync([i] { return i; }));
        resizer.join();
        for (int i = 0; i < 200; ++i) ASSERT_EQ(futures[i].get(), i) << "round " << round;
    }
}

TEST(ThreadPoolTest, DestroyingThePoolDropsTasksNeverStartedWithoutHanging) {
    auto* pool = new ThreadPool(1);
    gpThreadPool = pool;
    std::promise<void> release;
    std::promise<void> running;
    std::shared_future<void> gate = release.get_future().share();
    auto first = zasync([&running, gate] {
        running.set_value();
        gate.wait();
        return 1;
    });
    running.get_future().wait();
    std::atomic<int> ran{0};
    std::vector<std::future<void>> queued;
    for (int i = 0; i < 3; ++i) queued.push_back(zasync([&ran] { ran.fetch_add(1); }));

    std::thread destroyer([pool] { delete pool; });
    while (gpThreadPool != nullptr) std::this_thread::yield();  // the pool unpublished itself
    EXPECT_THROW((void)zasync([] {}), xInternalError);
    release.set_value();
    destroyer.join();
    EXPECT_EQ(first.get(), 1);
    int dropped = 0;
    for (auto& f : queued) {
        try {
            f.get();
        } catch (const std::future_error& e) {
            EXPECT_EQ(e.code(), std::future_errc::broken_promise);
            ++dropped;
        }
    }
    EXPECT_EQ(dropped + ran.load(), 3);
}

TEST(ThreadPoolTest, QueueAndPopWithoutWorkersTakingThem) {
    ThreadPool pool(1);
    std::promise<void> release;
    std::promise<void> running;
    std::shared_future<void> gate = release.get_future().share();
    pool.push([&running, gate] {
        running.set_value();
        gate.wait();
    });
    running.get_future().wait();
    EXPECT_TRUE(pool.IsFuncQueueEmpty());
    int value = 0;
    pool.push([&value] { value = 7; });
    EXPECT_FALSE(pool.IsFuncQueueEmpty());
    ThreadPool::Task t = pool.pop();
    ASSERT_TRUE(static_cast<bool>(t));
    EXPECT_TRUE(pool.IsFuncQueueEmpty());
    EXPECT_FALSE(static_cast<bool>(pool.pop()));
    t();
    EXPECT_EQ(value, 7);
    release.set_value();
}

TEST(ThreadPoolTest, OptimalThreadCount) {
    const int processors = GetProcessorCount();
    ASSERT_GE(processors, 1);
    EXPECT_EQ(GetOptimalThreadCount(), processors == 1 ? 2u : static_cast<unsigned>(processors));
    EXPECT_EQ(processors, static_cast<int>(std::thread::hardware_concurrency()));
}

}  // namespace
}  // namespace brik
