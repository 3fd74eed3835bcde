// Tasks run by their holder (Task_Imp, Task) and task trees run by the task manager on the
// global thread pool (Task_MT, Task_Manager_ctpl).
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "Base/InterfaceIds.h"
#include "Base/smart_ptr.h"
#include "Interfaces/I_Task.h"
#include "Locks/Thread_Mutex_Win.h"
#include "Sets/RowSet.h"
#include "Services/Client/ClientContext.h"
#include "Strings/String.h"
#include "Threads/ResourceMonitor.h"

namespace brik {

class ThreadPool;
class xException;

struct I_Task_MT : public I_Task {
    // 1-based; null when out of range.
    virtual smart_ptr<I_Task_MT> get_Child(u32 index) const = 0;
    virtual u32 get_ChildCount() const = 0;
    // Only the first parent given is kept.
    virtual void put_Parent(I_Task_MT* parent) = 0;
    virtual i32 get_TaskTreeLevel() const = 0;
};

struct I_Task_MT_Ex : public I_Unknown {
    virtual Thread_Mutex_Win& GetTaskMutex() = 0;
    virtual void AddChildTask(I_Task_MT* child) = 0;
    virtual void RemoveChildTask(I_Task_MT* child) = 0;
    // Records the error once per monitor on the way up to the root.
    virtual void OnException(const xException& error,
                             std::vector<smart_ptr<ResourceMonitor>>* monitors) = 0;
};

struct I_TaskManager : public I_Unknown {
    virtual u32 get_TaskCount() const = 0;
    virtual u32 get_ThreadCount() const = 0;
    // Case-insensitive; null when no listed task has that name.
    virtual smart_ptr<I_Task_MT> get_Task(const char16_t* name) const = 0;
    // 1-based; null when out of range.
    virtual smart_ptr<I_Task_MT> get_Task(u32 index) const = 0;
    virtual u32 get_BusyThreadCount() const = 0;
    virtual void RunTask(I_Task_MT* task) = 0;
};

// The plain task state; the counting comes from the deriving class.
class Task_Imp : public I_Task {
  public:
    smart_ptr<I_RowSet> get_AffectedRecords() const override { return mAffected; }
    void put_AffectedRecords(smart_ptr<I_RowSet> records) override { mAffected = records; }
    i32 get_Error() const override { return mError; }
    void put_Error(i32 error) override { mError = error; }
    String get_Name() const override { return mName; }
    void put_Name(const String& name) override { mName = name; }
    EState get_State() const override { return mState; }
    void put_State(EState state) override { mState = state; }
    // Not started or cancelled: cancelled. Running or done: unchanged.
    void Cancel() override;
    // The cancel rule shared by every task kind.
    static EState CancelledState(EState state) {
        return (state == kNotStarted || state == kCancelled) ? kCancelled : state;
    }

    bool IsRunning() const { return get_State() == kRunning; }
    bool IsDone() const {
        EState s = get_State();
        return s == kFinished || s == kCancelled;
    }

  protected:
    String mName;
    std::atomic<EState> mState{kNotStarted};
    i32 mError = 0;
    smart_ptr<I_RowSet> mAffected;
};

class Task : public Task_Imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(Task)
        BRIK_INTERFACE(I_Task, iid::I_Task)
    BRIK_INTERFACE_TABLE_END()
  public:
    ~Task() override = default;
};

class Task_MT : public I_Task_MT, public I_Task_MT_Ex, noncopyable {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(Task_MT)
        BRIK_INTERFACE(I_Task_MT, iid::I_Task_MT)
        BRIK_INTERFACE(I_Task_MT_Ex, iid::I_Task_MT_Ex)
    BRIK_INTERFACE_TABLE_END()

  public:
    // Saves the creating thread's client context and registers with the monitor.
    explicit Task_MT(smart_ptr<ResourceMonitor> monitor);
    ~Task_MT() override;

    smart_ptr<I_RowSet> get_AffectedRecords() const override;
    void put_AffectedRecords(smart_ptr<I_RowSet> records) override;
    double get_Completion() const override { return 0.0; }
    i32 get_Error() const override;
    void put_Error(i32 error) override;
    String get_Name() const override;
    void put_Name(const String& name) override;
    EState get_State() const override;
    // Finishing (2 or 3) leaves the parent's children.
    void put_State(EState state) override;
    void Cancel() override;
    bool IsRunning() const { return get_State() == kRunning; }

    smart_ptr<I_Task_MT> get_Child(u32 index) const override;
    u32 get_ChildCount() const override;
    void put_Parent(I_Task_MT* parent) override;
    i32 get_TaskTreeLevel() const override { return mLevel; }

    Thread_Mutex_Win& GetTaskMutex() override { return mPropMutex; }
    void AddChildTask(I_Task_MT* child) override;
    void RemoveChildTask(I_Task_MT* child) override;
    void OnException(const xException& error,
                     std::vector<smart_ptr<ResourceMonitor>>* monitors) override;

    // Copies the saved client context into the calling thread's.
    void SetClientContext();

  private:
    mutable Thread_Mutex_Win mPropMutex;
    mutable Thread_Mutex_Win mChildMutex;
    String mName;
    EState mState = kNotStarted;
    i32 mError = 0;
    smart_ptr<I_RowSet> mAffected;
    ClientContext mContext;
    smart_ptr<I_Task_MT> mParent;
    std::vector<smart_ptr<I_Task_MT>> mChildren;
    i32 mLevel = 0;
    smart_ptr<ResourceMonitor> mMonitor;
};

class Task_Manager_ctpl : public I_TaskManager, noncopyable {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(Task_Manager_ctpl)
        BRIK_INTERFACE(I_TaskManager, iid::I_TaskManager)
    BRIK_INTERFACE_TABLE_END()

  public:
    explicit Task_Manager_ctpl(ThreadPool* pool);
    // Waits until every listed task has run.
    ~Task_Manager_ctpl() override;

    u32 get_TaskCount() const override;
    u32 get_ThreadCount() const override;
    smart_ptr<I_Task_MT> get_Task(const char16_t* name) const override;
    smart_ptr<I_Task_MT> get_Task(u32 index) const override;
    u32 get_BusyThreadCount() const override;
    void RunTask(I_Task_MT* task) override;

    // Blocks until the task list is empty (woken by each finishing task, no polling).
    void WaitUntilIdle();

  private:
    void RunStep(smart_ptr<I_Task_MT> task);

    mutable std::mutex mMutex;
    std::condition_variable mIdle;
    std::vector<smart_ptr<I_Task_MT>> mTasks;
    ThreadPool* mPool;
};

extern smart_ptr<Task_Manager_ctpl> gTaskManager;
// Tasks at a tree level below this go to the pool; deeper ones run in the caller's thread.
extern u32 gMaxThreadRecursionLevels;
// The smallest k with 2^k >= poolSize / 2; 0 for fewer than four threads.
u32 ComputeMaxThreadRecursionLevels(int poolSize);

}  // namespace brik
