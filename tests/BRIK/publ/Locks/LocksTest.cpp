#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

#include "Locks/Locks.h"

namespace brik {
namespace {

// Another thread enters and leaves the lock. Used only where the lock must be free:
// were it still held, the call would block and the test would never finish.
bool OtherThreadCanTake(Thread_Mutex_Win& lock) {
    bool entered = false;
    std::thread probe([&] {
        lock.lock();
        entered = lock.get_Depth() == 1;
        lock.unlock();
    });
    probe.join();
    return entered;
}

// Two threads make their first call of one accessor at the same moment.
int FirstUseFromTwoThreads(Thread_Mutex_Win& (*accessor)()) {
    std::promise<void> go;
    std::shared_future<void> start = go.get_future().share();
    Thread_Mutex_Win* a = nullptr;
    Thread_Mutex_Win* b = nullptr;
    std::thread ta([&] {
        start.wait();
        a = &accessor();
    });
    std::thread tb([&] {
        start.wait();
        b = &accessor();
    });
    go.set_value();
    ta.join();
    tb.join();
    return a != nullptr && a == b && a == &accessor() ? 0 : 1;
}

TEST(Thread_Mutex_Win, NewLockHasDepthZero) {
    Thread_Mutex_Win lock;
    EXPECT_EQ(lock.get_Depth(), 0);
}

TEST(Thread_Mutex_Win, ThreeEntriesHeldUntilThirdUnlock) {
    Thread_Mutex_Win lock;
    lock.lock();
    lock.lock();
    lock.lock();
    EXPECT_EQ(lock.get_Depth(), 3);

    std::atomic<bool> otherEntered{false};
    std::thread other([&] {
        lock.lock();
        otherEntered = true;
        // The depth seen by the new holder starts from zero again.
        EXPECT_EQ(lock.get_Depth(), 1);
        lock.unlock();
    });

    lock.unlock();
    lock.unlock();
    EXPECT_EQ(lock.get_Depth(), 1);
    // Still held once: the other thread cannot have entered.
    EXPECT_FALSE(otherEntered.load());
    lock.unlock();
    other.join();
    EXPECT_TRUE(otherEntered.load());
    EXPECT_EQ(lock.get_Depth(), 0);
}

TEST(Thread_Mutex_Win, TryLockWaitsForHolderThenAnswersTrue) {
    Thread_Mutex_Win lock;
    std::promise<void> held;
    std::promise<void> release;
    std::thread holder([&] {
        lock.lock();
        held.set_value();
        release.get_future().wait();
        lock.unlock();
    });
    held.get_future().wait();

    std::atomic<bool> done{false};
    std::thread taker([&] {
        EXPECT_TRUE(lock.try_lock());
        done = true;
        EXPECT_EQ(lock.get_Depth(), 1);
        lock.unlock();
    });
    // The taker cannot finish while the holder keeps the lock.
    EXPECT_FALSE(done.load());
    release.set_value();
    holder.join();
    taker.join();
    EXPECT_TRUE(done.load());
}

TEST(Thread_Mutex_Win, ReleaseCompletelyAndRestore) {
    Thread_Mutex_Win lock;
    lock.lock();
    lock.lock();
    // Leave it completely, as a waiter does before a long wait.
    lock.lock();
    i32 depth = lock.get_Depth();
    ASSERT_EQ(depth, 3);
    for (i32 i = 0; i < depth; ++i) lock.unlock();
    EXPECT_TRUE(OtherThreadCanTake(lock));
    for (i32 i = 0; i < depth - 1; ++i) lock.lock();
    EXPECT_EQ(lock.get_Depth(), 2);
    lock.unlock();
    lock.unlock();
    EXPECT_EQ(lock.get_Depth(), 0);
}

TEST(Thread_Mutex_Win, StLockerEntersAndLeaves) {
    Thread_Mutex_Win lock;
    {
        StLocker<Thread_Mutex_Win> outer(lock);
        {
            StLocker<Thread_Mutex_Win> inner(lock);
            EXPECT_EQ(lock.get_Depth(), 2);
        }
        EXPECT_EQ(lock.get_Depth(), 1);
    }
    EXPECT_EQ(lock.get_Depth(), 0);
    EXPECT_TRUE(OtherThreadCanTake(lock));
}

TEST(Spinlock, TryLockOnHeldLockIsFalseAndKeepsItHeld) {
    Spinlock spin;
    EXPECT_FALSE(spin.get_IsLocked());
    EXPECT_TRUE(spin.try_lock());
    EXPECT_TRUE(spin.get_IsLocked());
    EXPECT_FALSE(spin.try_lock());
    EXPECT_TRUE(spin.get_IsLocked());
    spin.unlock();
    EXPECT_FALSE(spin.get_IsLocked());
    EXPECT_TRUE(spin.try_lock());
    spin.unlock();
}

TEST(Spinlock, NotRecursiveAcrossThreads) {
    Spinlock spin;
    spin.lock();
    bool otherGot = true;
    std::thread other([&] { otherGot = spin.try_lock(); });
    other.join();
    EXPECT_FALSE(otherGot);
    spin.unlock();
}

TEST(Spinlock, GuardsACounterUnderContention) {
    Spinlock spin;
    u64 counter = 0;
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                StLocker<Spinlock> guard(spin);
                ++counter;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, static_cast<u64>(kThreads) * kRounds);
    EXPECT_FALSE(spin.get_IsLocked());
}

TEST(Semaphore, WaitTakesUnitsPostGivesThem) {
    Semaphore sem(2);
    sem.Wait();
    sem.Wait();
    std::atomic<bool> passed{false};
    std::thread waiter([&] {
        sem.Wait();
        passed = true;
    });
    EXPECT_FALSE(passed.load());
    sem.Post();
    waiter.join();
    EXPECT_TRUE(passed.load());
}

TEST(Semaphore, ManyPostsReleaseManyWaiters) {
    Semaphore sem(0);
    constexpr int kWaiters = 5;
    std::atomic<int> through{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i) {
        waiters.emplace_back([&] {
            sem.Wait();
            ++through;
        });
    }
    for (int i = 0; i < kWaiters; ++i) sem.Post();
    for (auto& t : waiters) t.join();
    EXPECT_EQ(through.load(), kWaiters);
}

TEST(ThreadFlags, NeverWrittenReadsFalseAndArePerThread) {
    bool seen[4] = {true, true, true, true};
    std::thread fresh([&] {
        seen[0] = gIsGlobalLockTaken;
        seen[1] = gIsThisDiagnoseMTThread;
        seen[2] = gIsThisZKernelThread;
        seen[3] = gIsThisZServerThread;
    });
    fresh.join();
    for (bool b : seen) EXPECT_FALSE(b);

    gIsThisZServerThread = true;
    bool otherSees = true;
    std::thread other([&] { otherSees = gIsThisZServerThread; });
    other.join();
    EXPECT_FALSE(otherSees);
    EXPECT_TRUE(gIsThisZServerThread.get());
    gIsThisZServerThread = false;
}

TEST(NamedLocks, EachAccessorAnswersOneDistinctLock) {
    Thread_Mutex_Win* (*const accessors[])() = {
        [] { return &GetGlobalEngineLock(); },       [] { return &GetLocalizableLock(); },
        [] { return &GetReindexMTLock(); },          [] { return &GetDiagnoseMTLock(); },
        [] { return &GetLogFolderCreationLock(); },  [] { return &GetLogTimeStampLock(); },
        [] { return &GetWarningLogLock(); },         [] { return &GetTunesLogLock(); },
        [] { return &GetReportsLogLock(); },         [] { return &GetTaskManagerLock(); },
        [] { return &GetNotificationCenterLock(); },
    };
    std::vector<Thread_Mutex_Win*> seen;
    for (auto accessor : accessors) {
        Thread_Mutex_Win* lock = accessor();
        ASSERT_NE(lock, nullptr);
        EXPECT_EQ(accessor(), lock);
        for (Thread_Mutex_Win* other : seen) EXPECT_NE(other, lock);
        seen.push_back(lock);
    }
}

// Runs in a freshly started copy of the program, where the lock does not exist yet.
TEST(NamedLocks, FirstCallsFromTwoThreadsGetOneLock) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(FirstUseFromTwoThreads(&GetGlobalEngineLock)),
                ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(std::exit(FirstUseFromTwoThreads(&GetTaskManagerLock)),
                ::testing::ExitedWithCode(0), "");
}

TEST(GlobalEngineLocker, NestedGuardsEnterOnce) {
    Thread_Mutex_Win& engine = GetGlobalEngineLock();
    ASSERT_FALSE(gIsGlobalLockTaken);
    {
        GlobalEngineLocker outer;
        EXPECT_TRUE(outer.get_HoldsLock());
        EXPECT_TRUE(gIsGlobalLockTaken);
        EXPECT_EQ(engine.get_Depth(), 1);
        {
            GlobalEngineLocker inner(true, gIsGlobalLockTaken, engine);
            EXPECT_FALSE(inner.get_HoldsLock());
            EXPECT_EQ(engine.get_Depth(), 1);
            EXPECT_TRUE(gIsGlobalLockTaken);
        }
        EXPECT_EQ(engine.get_Depth(), 1);
        EXPECT_TRUE(gIsGlobalLockTaken);
    }
    EXPECT_FALSE(gIsGlobalLockTaken);
    EXPECT_EQ(engine.get_Depth(), 0);
    EXPECT_TRUE(OtherThreadCanTake(engine));
}

TEST(GlobalEngineLocker, OuterGuardKeepsOtherThreadsOut) {
    Thread_Mutex_Win& engine = GetGlobalEngineLock();
    std::atomic<bool> otherIn{false};
    std::thread other;
    {
        GlobalEngineLocker guard;
        other = std::thread([&] {
            GlobalEngineLocker theirs;
            // A different thread has its own flag and must enter the lock itself.
            EXPECT_TRUE(theirs.get_HoldsLock());
            otherIn = true;
        });
        EXPECT_FALSE(otherIn.load());
    }
    other.join();
    EXPECT_TRUE(otherIn.load());
    EXPECT_EQ(engine.get_Depth(), 0);
}

TEST(GlobalEngineLocker, TakeFalseHoldsNothing) {
    Thread_Mutex_Win& engine = GetGlobalEngineLock();
    bool flagAfter = true;
    bool held = true;
    std::thread diagnoseWorker([&] {
        gIsThisDiagnoseMTThread = true;
        {
            GlobalEngineLocker guard(false, gIsGlobalLockTaken, GetGlobalEngineLock());
            held = guard.get_HoldsLock();
            flagAfter = gIsGlobalLockTaken;
        }
        {
            // The usual form skips the lock on a diagnose worker too.
            GlobalEngineLocker guard;
            held = held || guard.get_HoldsLock();
        }
        flagAfter = flagAfter || gIsGlobalLockTaken;
    });
    diagnoseWorker.join();
    EXPECT_FALSE(held);
    EXPECT_FALSE(flagAfter);
    EXPECT_EQ(engine.get_Depth(), 0);
}

TEST(GlobalEngineLocker, ReleasesWhenAnExceptionLeavesTheScope) {
    Thread_Mutex_Win& engine = GetGlobalEngineLock();
    try {
        GlobalEngineLocker guard;
        throw 7;
    } catch (int) {
    }
    EXPECT_FALSE(gIsGlobalLockTaken);
    EXPECT_EQ(engine.get_Depth(), 0);
    EXPECT_TRUE(OtherThreadCanTake(engine));
}

// Eight threads take the engine lock and named locks in nested guards, always the engine
// lock outermost. Each thread checks the depth rules while it holds the locks; a shared
// counter changed only under the engine lock must come out exact.
TEST(LocksStress, NestedNamedLocksAndEngineLockNoDeadlock) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 500000;
    Thread_Mutex_Win* named[] = {&GetLocalizableLock(), &GetDiagnoseMTLock(),
                                 &GetLogTimeStampLock(), &GetWarningLogLock(),
                                 &GetNotificationCenterLock()};
    u64 underEngine = 0;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                GlobalEngineLocker outer;
                if (!gIsGlobalLockTaken || GetGlobalEngineLock().get_Depth() != 1) ++failures;
                {
                    GlobalEngineLocker inner;
                    if (inner.get_HoldsLock() || GetGlobalEngineLock().get_Depth() != 1)
                        ++failures;
                    // Two different named locks, always in list order.
                    int first = (t + round) % 4;
                    Thread_Mutex_Win& a = *named[first];
                    Thread_Mutex_Win& b = *named[first + 1 + (round % (4 - first))];
                    StLocker<Thread_Mutex_Win> ga(a);
                    StLocker<Thread_Mutex_Win> ga2(a);
                    if (a.get_Depth() != 2) ++failures;
                    StLocker<Thread_Mutex_Win> gb(b);
                    if (b.get_Depth() != 1) ++failures;
                    ++underEngine;
                }
            }
            if (gIsGlobalLockTaken) ++failures;
        });
    }
    // Without the engine lock, threads also take single named locks (no nesting, so no
    // order against the engine lock can form a cycle).
    std::vector<std::thread> loose;
    for (int t = 0; t < 2; ++t) {
        loose.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                StLocker<Thread_Mutex_Win> g(*named[(t + round) % 5]);
                if (named[(t + round) % 5]->get_Depth() != 1) ++failures;
            }
        });
    }
    for (auto& th : threads) th.join();
    for (auto& th : loose) th.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(underEngine, static_cast<u64>(kThreads) * kRounds);
    EXPECT_EQ(GetGlobalEngineLock().get_Depth(), 0);
    for (Thread_Mutex_Win* lock : named) EXPECT_EQ(lock->get_Depth(), 0);
}

}  // namespace
}  // namespace brik
