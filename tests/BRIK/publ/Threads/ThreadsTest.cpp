#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

#include "Exceptions/Exceptions.h"
#include "Sets/RowSet.h"
#include "Strings/String.h"
#include "Threads/ResourceMonitor.h"
#include "Threads/ThreadInit.h"
#include "Threads/Threads.h"

namespace brik {
namespace {

class FakeTask : public I_Task {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(FakeTask)
        BRIK_INTERFACE(I_Task, iid::I_Task)
    BRIK_INTERFACE_TABLE_END()

  public:
    FakeTask(i32 error, bool throws) : mError(error), mThrows(throws) {}

    smart_ptr<I_RowSet> get_AffectedRecords() const override { return nullptr; }
    void put_AffectedRecords(smart_ptr<I_RowSet>) override {}
    double get_Completion() const override { return runs.load() ? 1.0 : 0.0; }
    i32 get_Error() const override { return mError; }
    void put_Error(i32 error) override { mError = error; }
    String get_Name() const override { return String(); }
    void put_Name(const String&) override {}
    EState get_State() const override { return kNotStarted; }
    void put_State(EState) override {}
    void Run() override {
        runs.fetch_add(1);
        if (started) started->set_value();
        if (gate.valid()) gate.wait();
        if (mThrows) throw std::runtime_error("task failed");
    }
    void Cancel() override {}

    std::atomic<int> runs{0};
    std::promise<void>* started = nullptr;
    std::shared_future<void> gate;

  private:
    i32 mError;
    bool mThrows;
};

TEST(ThreadWinTest, SuspendedUntilResumedThenGivesTheTaskError) {
    smart_ptr<FakeTask> task(new FakeTask(17, false));
    Thread_Win thread(task);
    EXPECT_NE(thread.get_ID(), 0u);
    EXPECT_TRUE(thread.get_Alive());
    EXPECT_EQ(thread.get_ExitCode(), Thread_Win::kStillActive);
    EXPECT_EQ(task->runs.load(), 0);
    thread.Suspend();  // not begun: counts like another suspension
    thread.Resume();
    EXPECT_EQ(task->runs.load(), 0);
    thread.Resume();
    EXPECT_EQ(thread.Wait(), 17u);
    EXPECT_EQ(task->runs.load(), 1);
    EXPECT_FALSE(thread.get_Alive());
    EXPECT_EQ(thread.get_ID(), 0u);
    EXPECT_EQ(thread.get_Task().get(), task.get());
}

TEST(ThreadWinTest, ThrowingTaskEndsWithAllOnes) {
    smart_ptr<FakeTask> task(new FakeTask(3, true));
    Thread_Win thread(task, 0);
    EXPECT_EQ(thread.Wait(), 0xFFFFFFFFu);
}

TEST(ThreadWinTest, NoTaskEndsWithZero) {
    Thread_Win thread(nullptr, 0, Thread_Win::kPriorityNormal, 256 * 1024);
    EXPECT_EQ(thread.Wait(), 0u);
}

TEST(ThreadWinTest, ThreadNeverResumedIsDroppedWithoutRunning) {
    smart_ptr<FakeTask> task(new FakeTask(0, false));
    { Thread_Win thread(task); }
    EXPECT_EQ(task->runs.load(), 0);
}

TEST(ThreadWinTest, SpawnedThreadsAreWaitedAndClosedByHandle) {
    std::promise<void> release;
    std::promise<void> running;
    std::shared_future<void> gate = release.get_future().share();
    struct Args {
        std::promise<void>* running;
        std::shared_future<void> gate;
    } args{&running, gate};
    void* handles[1] = {nullptr};
    void* argv[1] = {&args};
    unsigned flags[1] = {0};
    ASSERT_EQ(Thread_Win::Spawn(1, [](void* p) -> unsigned {
                  auto* a = static_cast<Args*>(p);
                  a->running->set_value();
                  a->gate.wait();
                  return 5;
              }, argv, handles, flags, nullptr, nullptr),
              1u);
    running.get_future().wait();
    EXPECT_EQ(Thread_Win::GetExitCode(handles[0]), Thread_Win::kStillActive);
    release.set_value();
    Thread_Win::Wait(handles, 1, Thread_Win::kInfinite);
    EXPECT_EQ(Thread_Win::GetExitCode(handles[0]), 5u);
    Thread_Win::CloseHandles(handles, 1);
    EXPECT_EQ(handles[0], nullptr);

}

TEST(ThreadWinTest, SuspendingARunningThreadIsNotAvailable) {
    std::promise<void> release;
    std::promise<void> running;
    smart_ptr<FakeTask> task(new FakeTask(0, false));
    task->started = &running;
    task->gate = release.get_future().share();
    Thread_Win t(task);
    t.Resume();
    running.get_future().wait();
    try {
        t.Suspend();
        ADD_FAILURE() << "a running thread was suspended";
    } catch (const xFeatureError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x0A000u);
    }
    release.set_value();
    EXPECT_EQ(t.Wait(), 0u);
    EXPECT_NO_THROW(t.Suspend());  // ended: nothing to hold back
}

TEST(ThreadWinTest, SpawnWithoutHandlesCreatesNothing) {
    EXPECT_EQ(Thread_Win::Spawn(2, [](void*) -> unsigned { return 0; }, nullptr, nullptr, nullptr, nullptr,
                                nullptr),
              0u);
}

TEST(ThreadWinTest, StaticFormsOverManyThreads) {
    smart_ptr<FakeTask> a(new FakeTask(1, false));
    smart_ptr<FakeTask> b(new FakeTask(2, false));
    Thread_Win* threads[2] = {new Thread_Win(a), new Thread_Win(b)};
    Thread_Win::Resume(threads, 2);
    Thread_Win::Wait(threads, 2, Thread_Win::kInfinite);
    EXPECT_EQ(threads[0]->get_ExitCode(), 1u);
    EXPECT_EQ(threads[1]->get_ExitCode(), 2u);
    Thread_Win::Destroy(threads, 2);
    EXPECT_EQ(threads[0], nullptr);
    Thread_Win::Wait(static_cast<Thread_Win**>(nullptr), 2, 0);
    Thread_Win::Resume(static_cast<Thread_Win**>(nullptr), 2);
}

TEST(ThreadNullTest, RunsAtOnceWhenNotSuspended) {
    smart_ptr<FakeTask> task(new FakeTask(9, false));
    Thread_Null thread(task, 0);
    EXPECT_EQ(task->runs.load(), 1);
    EXPECT_EQ(thread.get_ID(), 0u);
    EXPECT_FALSE(thread.get_Alive());
    EXPECT_EQ(thread.Wait(), 9u);
}

TEST(ThreadNullTest, SuspendedRunsOnResumeOnce) {
    smart_ptr<FakeTask> task(new FakeTask(4, false));
    Thread_Null thread(task, 1);
    EXPECT_EQ(task->runs.load(), 0);
    EXPECT_EQ(thread.get_ID(), 1u);
    EXPECT_TRUE(thread.get_Alive());
    Thread_Null* all[1] = {&thread};
    Thread_Null::Resume(all, 1);
    thread.Resume();
    EXPECT_EQ(task->runs.load(), 1);
    EXPECT_EQ(thread.get_ExitCode(), 4u);
    EXPECT_EQ(Thread_Null::Spawn(1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0u);
}

struct SimpleArgs {
    std::promise<u64> done;
    int value = 41;
};

TEST(ThreadSimpleTest, RunsInsideTheBracketAndJoins) {
    SimpleArgs args;
    Thread_Simple thread(
        [](void* p) -> wulong {
            auto* a = static_cast<SimpleArgs*>(p);
            a->value += 1;
            a->done.set_value(GetZeloraThreadNesting());
            return 0;
        },
        &args);
    EXPECT_NE(thread.get_id(), 0u);
    thread.join();
    EXPECT_EQ(args.value, 42);
    EXPECT_EQ(args.done.get_future().get(), 1u);
    thread.join();  // nothing left to wait for
}

// The owner may go away at once: the thread still reads its function and argument safely.
TEST(ThreadSimpleTest, DestroyingWithoutJoinIsSafe) {
    for (int i = 0; i < 20; ++i) {
        auto* args = new SimpleArgs;
        std::future<u64> done = args->done.get_future();
        { Thread_Simple thread([](void* p) -> wulong {
              auto* a = static_cast<SimpleArgs*>(p);
              a->value = 7;
              a->done.set_value(1);
              throw std::runtime_error("swallowed");
          }, args); }
        EXPECT_EQ(done.get(), 1u);
        EXPECT_EQ(args->value, 7);
        delete args;
    }
}

TEST(ThreadSimpleTest, MoveTakesOverTheThread) {
    SimpleArgs args;
    Thread_Simple first([](void* p) -> wulong {
        static_cast<SimpleArgs*>(p)->done.set_value(0);
        return 0;
    }, &args);
    Thread_Simple second(std::move(first));
    EXPECT_EQ(first.get_id(), 0u);
    second.join();
    EXPECT_EQ(args.done.get_future().get(), 0u);
}

TEST(ResourceMonitorTest, WaitReturnsOnceNothingIsRegistered) {
    smart_ptr<ResourceMonitor> monitor(new ResourceMonitor);
    monitor->Wait();  // nothing registered: at once
    monitor->Register();
    monitor->Register();
    EXPECT_EQ(monitor->get_ResourceCount(), 2);
    std::atomic<bool> waited{false};
    std::thread waiter([&] {
        monitor->Wait();
        waited = true;
    });
    monitor->UnRegister();
    EXPECT_EQ(monitor->get_ResourceCount(), 1);
    monitor->UnRegister();
    waiter.join();
    EXPECT_TRUE(waited.load());
    EXPECT_EQ(monitor->get_ResourceCount(), 0);
}

TEST(ResourceMonitorTest, KeepsCopiesOfErrors) {
    smart_ptr<ResourceMonitor> monitor(new ResourceMonitor);
    EXPECT_EQ(monitor->get_ErrorCount(), 0u);
    {
        xFieldError e(0x80501, "field");
        monitor->RegisterError(e);
    }
    monitor->RegisterError(xTableError(0x70502, "table"));
    ASSERT_EQ(monitor->get_ErrorCount(), 2u);
    EXPECT_EQ(monitor->get_Error(1)->get_ErrorCode(), 0x80501u);
    EXPECT_EQ(monitor->get_Error(2)->get_ErrorCode(), 0x70502u);
    EXPECT_EQ(monitor->get_Error(0), nullptr);
    EXPECT_EQ(monitor->get_Error(3), nullptr);
}

}  // namespace
}  // namespace brik
