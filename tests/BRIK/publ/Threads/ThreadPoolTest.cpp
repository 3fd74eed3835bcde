#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Deadline.h"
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
    explicit GlobalPool(unsigned n) : mPool(new ThreadPool(n)) { SetGlobalThreadPool(mPool); }
    ~GlobalPool() { delete mPool; }  // it unpublishes itself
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
    ASSERT_EQ(GetGlobalThreadPool(), nullptr);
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
    for (int i = 0; i < 4; ++i) EXPECT_EQ(busy[static_cast<size_t>(i)].get(), i);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(queued[static_cast<size_t>(i)].get(), 100 + i);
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
        for (int i = 0; i < 200; ++i) ASSERT_EQ(futures[static_cast<size_t>(i)].get(), i) << "round " << round;
    }
}

// Bursts from several threads while the workers poll, fall asleep and are woken: a task queued as
// the last polling worker gives up, or as a worker goes to sleep, must still be run.
TEST(ThreadPoolTest, NoTaskIsLostWhileWorkersPollAndSleep) {
    for (unsigned workers : {1u, 3u}) {
        GlobalPool pool(workers);
        testing::RunWithDeadline("bursts against idle workers", [&] {
            for (int round = 0; round < 300; ++round) {
                std::atomic<int> ran{0};
                auto burst = [&ran](int n) {
                    std::vector<std::future<void>> done;
                    for (int i = 0; i < n; ++i) done.push_back(zasync([&ran] { ran.fetch_add(1); }));
                    for (auto& f : done) f.get();
                };
                std::thread other(burst, round % 7);
                burst(round % 5 + 1);
                other.join();
                ASSERT_EQ(ran.load(), round % 7 + round % 5 + 1) << "round " << round;
            }
        });
        // Polling and sleeping workers are both idle: once the work is done every worker is.
        testing::RunWithDeadline("workers turn idle", [&] {
            while (pool->get_IdleThreadCount() != static_cast<int>(workers)) std::this_thread::yield();
        });
        EXPECT_TRUE(pool->IsFuncQueueEmpty());
    }
}

// Keeps the published pool's only worker busy until release is set: submits, through submit, a
// call that answers whether it ran on a worker, and returns its future once it runs.
template <class Submit>
auto BusyTheOnlyWorker(std::promise<void>& release, Submit submit) {
    auto running = std::make_shared<std::promise<void>>();
    std::shared_future<void> gate = release.get_future().share();
    auto first = submit([running, gate] {
        running->set_value();
        gate.wait();
        return IsPoolWorkerThread();
    });
    running->get_future().wait();
    return first;
}

// Publishes a one-worker pool and keeps its worker busy (see BusyTheOnlyWorker).
template <class Submit>
auto StartPoolWithBusyWorker(ThreadPool*& pool, std::promise<void>& release, Submit submit) {
    pool = new ThreadPool(1);
    SetGlobalThreadPool(pool);
    return BusyTheOnlyWorker(release, submit);
}

// Deletes the pool on another thread; returns once the pool has unpublished itself.
std::thread DestroyPoolElsewhere(ThreadPool* pool) {
    std::thread destroyer([pool] { delete pool; });
    while (GetGlobalThreadPool() != nullptr) std::this_thread::yield();
    return destroyer;
}

TEST(ThreadPoolTest, DestroyingThePoolDropsTasksNeverStartedWithoutHanging) {
    ThreadPool* pool = nullptr;
    std::promise<void> release;
    auto first = StartPoolWithBusyWorker(pool, release, [](auto f) { return zasync(std::move(f)); });
    std::atomic<int> ran{0};
    std::vector<std::future<void>> queued;
    for (int i = 0; i < 3; ++i) queued.push_back(zasync([&ran] { ran.fetch_add(1); }));

    std::thread destroyer = DestroyPoolElsewhere(pool);
    EXPECT_THROW((void)zasync([] {}), xInternalError);
    release.set_value();
    destroyer.join();
    EXPECT_TRUE(first.get());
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

// Tasks that wait for tasks of the same pool, deeper than there are workers: a wait that left the
// worker idle while its calls sat in the queue would stop every worker.
int NestedSum(int depth, int fanOut) {
    if (depth == 0) return 1;
    std::vector<PoolFuture<int>> parts;
    for (int i = 0; i < fanOut; ++i) parts.push_back(zasync_helping(NestedSum, depth - 1, fanOut));
    int sum = 0;
    for (auto& p : parts) sum += p.get();
    return sum;
}

class HelpingWait : public ::testing::TestWithParam<unsigned> {};

TEST_P(HelpingWait, NestedWaitsOnWorkersFinishOnAnyPoolSize) {
    const unsigned workers = GetParam();
    GlobalPool pool(workers);
    testing::RunWithDeadline("nested helping waits", [&] {
        // More blocked callers than workers, three levels deep.
        std::vector<PoolFuture<int>> roots;
        for (unsigned i = 0; i < 2 * workers + 1; ++i) roots.push_back(zasync_helping(NestedSum, 3, 3));
        for (auto& r : roots) EXPECT_EQ(r.get(), 27);
        // The same from inside plain zasync tasks, all workers taken by waiting callers.
        std::vector<std::future<int>> plain;
        for (unsigned i = 0; i < workers; ++i) plain.push_back(zasync([] { return NestedSum(2, 4); }));
        for (auto& f : plain) EXPECT_EQ(f.get(), 16);
    });
}

TEST_P(HelpingWait, FailureOfANestedCallReachesItsWaiter) {
    GlobalPool pool(GetParam());
    testing::RunWithDeadline("nested failure", [] {
        auto outer = zasync_helping([] {
            auto inner = zasync_helping([]() -> int { throw std::runtime_error("inner failed"); });
            return inner.get();
        });
        EXPECT_THROW(outer.get(), std::runtime_error);
    });
}

INSTANTIATE_TEST_SUITE_P(Workers, HelpingWait, ::testing::Values(1u, 2u, 8u));

TEST(ThreadPoolTest, OnlyWorkersRunCallsThemselvesWhileWaiting) {
    GlobalPool pool(1);
    EXPECT_FALSE(IsPoolWorkerThread());
    std::promise<void> release;
    auto blocker = BusyTheOnlyWorker(release, [](auto f) { return zasync_helping(std::move(f)); });
    // The only worker is busy: a caller that is not a worker leaves the call to the pool.
    auto queued = zasync_helping([] { return std::this_thread::get_id(); });
    EXPECT_FALSE(queued.Help());
    release.set_value();
    EXPECT_TRUE(blocker.get());
    EXPECT_NE(queued.get(), std::this_thread::get_id());
}

TEST(ThreadPoolTest, DroppedFutureCancelsACallNotYetStarted) {
    GlobalPool pool(1);
    std::promise<void> release;
    auto blocker = BusyTheOnlyWorker(release, [](auto f) { return zasync_helping(std::move(f)); });
    std::atomic<bool> ran{false};
    { auto dropped = zasync_helping([&ran] { ran = true; }); }
    release.set_value();
    blocker.get();
    // The queue is served in order by the one worker: once this ran, the dropped one had its turn.
    zasync_helping([] {}).get();
    EXPECT_FALSE(ran.load());
}

TEST(ThreadPoolTest, DroppedFutureWaitsForACallThatStarted) {
    GlobalPool pool(2);
    std::promise<void> running;
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::atomic<bool> finished{false};
    std::thread releaser;
    {
        auto started = zasync_helping([&running, &finished, gate] {
            running.set_value();
            gate.wait();
            finished = true;
        });
        running.get_future().wait();
        releaser = std::thread([&release] { release.set_value(); });
    }
    EXPECT_TRUE(finished.load());
    releaser.join();
}

// A pool destroyed with a call still queued: its waiter runs the call itself instead of waiting for
// a task that no worker will take.
TEST(ThreadPoolTest, CallDroppedByADestroyedPoolRunsInItsWaiter) {
    testing::RunWithDeadline("call dropped by its pool", [] {
        ThreadPool* pool = nullptr;
        std::promise<void> release;
        auto first = StartPoolWithBusyWorker(pool, release, [](auto f) { return zasync_helping(std::move(f)); });
        auto queued = zasync_helping([] { return 2; });
        std::thread destroyer = DestroyPoolElsewhere(pool);
        release.set_value();
        destroyer.join();
        EXPECT_TRUE(first.get());
        EXPECT_EQ(queued.get(), 2);
    });
}

// Publishing and unpublishing the pool races with submitters reading it.
TEST(ThreadPoolTest, GlobalPoolIsPublishedAndReadAtomically) {
    ThreadPool pool(2);
    std::atomic<bool> stop{false};
    std::thread publisher([&] {
        for (int i = 0; i < 2000; ++i) SetGlobalThreadPool(i % 2 ? nullptr : &pool);
        SetGlobalThreadPool(nullptr);
        stop = true;
    });
    do {
        try {
            EXPECT_EQ(zasync_helping([] { return 1; }).get(), 1);
        } catch (const xInternalError& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x99000u);
        }
    } while (!stop.load());
    publisher.join();
    EXPECT_EQ(GetGlobalThreadPool(), nullptr);
}

TEST(ThreadPoolTest, OptimalThreadCount) {
    const int processors = GetProcessorCount();
    ASSERT_GE(processors, 1);
    EXPECT_EQ(GetOptimalThreadCount(), processors == 1 ? 2u : static_cast<unsigned>(processors));
    EXPECT_EQ(processors, static_cast<int>(std::thread::hardware_concurrency()));
}

}  // namespace
}  // namespace brik
