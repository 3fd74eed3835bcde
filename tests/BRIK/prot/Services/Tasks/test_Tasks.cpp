#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "Exceptions/Exceptions.h"
#include "Start/KernelStart.h"
#include "Services/Tasks/Tasks.h"
#include "Threads/ThreadPool.h"

namespace brik {
namespace {

class CountingTask : public Task_MT {
  public:
    CountingTask(smart_ptr<ResourceMonitor> m, std::atomic<int>* runs, bool fail = false,
                 bool foreign = false)
        : Task_MT(std::move(m)), mRuns(runs), mFail(fail), mForeign(foreign) {}
    void Run() override {
        ++*mRuns;
        mThread = std::this_thread::get_id();
        mClient = GetClientContext()->clientId;
        if (mFail) throw xTableError(0x70503, "T");
        if (mForeign) throw 5;
    }
    std::atomic<int>* mRuns;
    bool mFail;
    bool mForeign;
    std::thread::id mThread;
    u64 mClient = 0;
};

class SimpleTask : public Task {
  public:
    double get_Completion() const override { return 0; }
    void Run() override {}
};

smart_ptr<ResourceMonitor> NewMonitor() { return smart_ptr<ResourceMonitor>(new ResourceMonitor); }

TEST(Task, CancelRules) {
    smart_ptr<SimpleTask> t(new SimpleTask);
    t->Cancel();
    EXPECT_EQ(t->get_State(), I_Task::kCancelled);
    EXPECT_TRUE(t->IsDone());
    smart_ptr<SimpleTask> running(new SimpleTask);
    running->put_State(I_Task::kRunning);
    running->Cancel();
    EXPECT_EQ(running->get_State(), I_Task::kRunning);
    running->put_State(I_Task::kFinished);
    running->Cancel();
    EXPECT_EQ(running->get_State(), I_Task::kFinished);
}

TEST(TaskMT, ParentOnceLevelsAndChildren) {
    std::atomic<int> runs{0};
    auto m = NewMonitor();
    smart_ptr<CountingTask> root(new CountingTask(m, &runs));
    smart_ptr<CountingTask> other(new CountingTask(m, &runs));
    smart_ptr<CountingTask> child(new CountingTask(m, &runs));
    child->put_Parent(root.get());
    child->put_Parent(other.get());
    EXPECT_EQ(child->get_TaskTreeLevel(), 1);
    EXPECT_EQ(root->get_ChildCount(), 1u);
    EXPECT_EQ(other->get_ChildCount(), 0u);
    EXPECT_EQ(root->get_Child(1).get(), static_cast<I_Task_MT*>(child.get()));
    EXPECT_FALSE(root->get_Child(2));
    EXPECT_FALSE(root->get_Child(0));
    root->Cancel();
    EXPECT_EQ(child->get_State(), I_Task::kCancelled);
    EXPECT_EQ(root->get_ChildCount(), 1u);  // Cancel alone does not detach
    child->put_State(I_Task::kCancelled);
    EXPECT_EQ(root->get_ChildCount(), 0u);
}

TEST(TaskMT, ErrorClimbsAndEachMonitorRecordsOnce) {
    std::atomic<int> runs{0};
    auto m = NewMonitor();
    smart_ptr<CountingTask> root(new CountingTask(m, &runs));
    smart_ptr<CountingTask> child(new CountingTask(m, &runs));
    child->put_Parent(root.get());
    child->OnException(xTableError(0x70503, "T"), nullptr);
    EXPECT_EQ(m->get_ErrorCount(), 1u);
    EXPECT_EQ(root->get_State(), I_Task::kCancelled);
    // A finished child leaves its parent (the two hold each other until then).
    child->put_State(I_Task::kFinished);
    EXPECT_EQ(root->get_ChildCount(), 0u);
}

TEST(RecursionLevels, FromPoolSize) {
    EXPECT_EQ(ComputeMaxThreadRecursionLevels(1), 0u);
    EXPECT_EQ(ComputeMaxThreadRecursionLevels(2), 0u);
    EXPECT_EQ(ComputeMaxThreadRecursionLevels(3), 0u);
    EXPECT_EQ(ComputeMaxThreadRecursionLevels(4), 1u);
    EXPECT_EQ(ComputeMaxThreadRecursionLevels(8), 2u);
    EXPECT_EQ(ComputeMaxThreadRecursionLevels(16), 3u);
    EXPECT_EQ(ComputeMaxThreadRecursionLevels(17), 3u);
    EXPECT_EQ(ComputeMaxThreadRecursionLevels(18), 4u);
}

class TaskManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved = gMaxThreadRecursionLevels;
        pool = new ThreadPool(4);
        manager = new Task_Manager_ctpl(pool);
    }
    void TearDown() override {
        manager = nullptr;
        delete pool;
        gMaxThreadRecursionLevels = saved;
    }
    u32 saved = 0;
    ThreadPool* pool = nullptr;
    smart_ptr<Task_Manager_ctpl> manager;
};

TEST_F(TaskManagerTest, PoolTaskRunsWithCreatorsContextAndLeavesList) {
    gMaxThreadRecursionLevels = 2;
    std::atomic<int> runs{0};
    auto m = NewMonitor();
    GetClientContext()->clientId = 31;
    smart_ptr<CountingTask> t(new CountingTask(m, &runs));
    GetClientContext()->clientId = 0;
    t->put_Name(String("Load"));
    manager->RunTask(t.get());
    manager->WaitUntilIdle();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(t->get_State(), I_Task::kFinished);
    EXPECT_NE(t->mThread, std::this_thread::get_id());
    EXPECT_EQ(t->mClient, 31u);
    EXPECT_EQ(manager->get_TaskCount(), 0u);
    EXPECT_FALSE(manager->get_Task(u"load"));
    EXPECT_EQ(manager->get_ThreadCount(), 4u);
}

TEST_F(TaskManagerTest, DeepOrZeroLevelsRunInCallersThread) {
    gMaxThreadRecursionLevels = 0;
    std::atomic<int> runs{0};
    smart_ptr<CountingTask> t(new CountingTask(NewMonitor(), &runs));
    manager->RunTask(t.get());
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(t->mThread, std::this_thread::get_id());

    gMaxThreadRecursionLevels = 2;
    smart_ptr<CountingTask> root(new CountingTask(NewMonitor(), &runs));
    smart_ptr<CountingTask> child(new CountingTask(NewMonitor(), &runs));
    smart_ptr<CountingTask> grandchild(new CountingTask(NewMonitor(), &runs));
    child->put_Parent(root.get());
    grandchild->put_Parent(child.get());
    manager->RunTask(grandchild.get());
    EXPECT_EQ(grandchild->mThread, std::this_thread::get_id());
    EXPECT_EQ(child->get_ChildCount(), 0u);  // the run step finished and detached it
    child->put_State(I_Task::kFinished);
}

TEST_F(TaskManagerTest, CancelledBeforeStartIsNotRun) {
    gMaxThreadRecursionLevels = 0;
    std::atomic<int> runs{0};
    smart_ptr<CountingTask> t(new CountingTask(NewMonitor(), &runs));
    t->Cancel();
    manager->RunTask(t.get());
    EXPECT_EQ(runs.load(), 0);
    EXPECT_EQ(t->get_State(), I_Task::kCancelled);
    EXPECT_EQ(manager->get_TaskCount(), 0u);
}

TEST_F(TaskManagerTest, ThrowingTasksEndDoneAndMonitorKeepsError) {
    gMaxThreadRecursionLevels = 2;
    std::atomic<int> runs{0};
    auto m = NewMonitor();
    {
        smart_ptr<CountingTask> t(new CountingTask(m, &runs, true));
        smart_ptr<CountingTask> f(new CountingTask(m, &runs, false, true));
        manager->RunTask(t.get());
        manager->RunTask(f.get());
        manager->WaitUntilIdle();
        EXPECT_EQ(t->get_State(), I_Task::kFinished);
        EXPECT_EQ(f->get_State(), I_Task::kFinished);
    }
    m->Wait();
    ASSERT_EQ(m->get_ErrorCount(), 2u);
    u32 codes = m->get_Error(1)->get_ErrorCode() + m->get_Error(2)->get_ErrorCode();
    EXPECT_EQ(codes, 0x70503u + 0x54000u);
}

class BlockingTask : public Task_MT {
  public:
    BlockingTask(std::shared_future<void> gate) : Task_MT(nullptr), mGate(gate) {}
    void Run() override { mGate.wait(); }
    std::shared_future<void> mGate;
};

TEST_F(TaskManagerTest, ListedTaskFoundByNameWhileRunning) {
    gMaxThreadRecursionLevels = 2;
    std::promise<void> gate;
    smart_ptr<BlockingTask> t(new BlockingTask(gate.get_future().share()));
    t->put_Name(String("Diagnose"));
    manager->RunTask(t.get());
    EXPECT_EQ(manager->get_TaskCount(), 1u);
    EXPECT_EQ(manager->get_Task(u"DIAGNOSE").get(), static_cast<I_Task_MT*>(t.get()));
    EXPECT_EQ(manager->get_Task(1u).get(), static_cast<I_Task_MT*>(t.get()));
    EXPECT_FALSE(manager->get_Task(2u));
    gate.set_value();
    manager->WaitUntilIdle();
    EXPECT_FALSE(manager->get_Task(u"Diagnose"));
}

TEST(TaskManagerShutDown, ShutDownWaitsForQueuedTasks) {
    ZeloraShutDown();
    ZeloraInit(524288);
    std::atomic<int> runs{0};
    u32 levels = gMaxThreadRecursionLevels;
    gMaxThreadRecursionLevels = 2;
    auto m = NewMonitor();
    for (int i = 0; i < 20; ++i) {
        smart_ptr<CountingTask> t(new CountingTask(m, &runs));
        gTaskManager->RunTask(t.get());
    }
    ZeloraShutDown();
    EXPECT_EQ(runs.load(), 20);
    gMaxThreadRecursionLevels = levels;
}

}  // namespace
}  // namespace brik
