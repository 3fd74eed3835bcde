#include "Services/Tasks/Tasks.h"

#include <algorithm>
#include <exception>

#include "Exceptions/Exceptions.h"
#include "Threads/ThreadPool.h"

namespace brik {

smart_ptr<Task_Manager_ctpl> gTaskManager;
u32 gMaxThreadRecursionLevels = 4;

namespace {

I_Task_MT_Ex* AsTaskEx(I_Task_MT* task) {
    return task ? static_cast<I_Task_MT_Ex*>(task->QueryInterface(iid::I_Task_MT_Ex)) : nullptr;
}

}  // namespace

u32 ComputeMaxThreadRecursionLevels(int poolSize) {
    u32 half = poolSize > 0 ? static_cast<u32>(poolSize) / 2 : 0;
    if (half < 2) return 0;
    u32 k = 0;
    while ((u64{1} << k) < half) ++k;
    return k;
}

void Task_Imp::Cancel() { mState = CancelledState(mState.load()); }

// ---- Task_MT

Task_MT::Task_MT(smart_ptr<ResourceMonitor> monitor) : mMonitor(std::move(monitor)) {
    mContext.Clone(GetClientContext());
    if (mMonitor) mMonitor->Register();
}

Task_MT::~Task_MT() {
    if (mMonitor) mMonitor->UnRegister();
}

smart_ptr<I_RowSet> Task_MT::get_AffectedRecords() const {
    StLocker<Thread_Mutex_Win> guard(mPropMutex);
    return mAffected;
}

void Task_MT::put_AffectedRecords(smart_ptr<I_RowSet> records) {
    StLocker<Thread_Mutex_Win> guard(mPropMutex);
    mAffected = records;
}

i32 Task_MT::get_Error() const {
    StLocker<Thread_Mutex_Win> guard(mPropMutex);
    return mError;
}

void Task_MT::put_Error(i32 error) {
    StLocker<Thread_Mutex_Win> guard(mPropMutex);
    mError = error;
}

String Task_MT::get_Name() const {
    StLocker<Thread_Mutex_Win> guard(mPropMutex);
    return mName;
}

void Task_MT::put_Name(const String& name) {
    StLocker<Thread_Mutex_Win> guard(mPropMutex);
    mName = name;
}

I_Task::EState Task_MT::get_State() const {
    StLocker<Thread_Mutex_Win> guard(mPropMutex);
    return mState;
}

void Task_MT::put_State(EState state) {
    smart_ptr<I_Task_MT> parent;
    {
        StLocker<Thread_Mutex_Win> guard(mPropMutex);
        mState = state;
        if ((state == kFinished || state == kCancelled) && mParent) {
            parent = mParent;
            if (I_Task_MT_Ex* ex = AsTaskEx(mParent.get())) ex->RemoveChildTask(this);
            mParent = nullptr;
        }
    }
}

void Task_MT::Cancel() {
    std::vector<smart_ptr<I_Task_MT>> children;
    {
        StLocker<Thread_Mutex_Win> guard(mChildMutex);
        children = mChildren;
    }
    for (auto& child : children) child->Cancel();
    StLocker<Thread_Mutex_Win> guard(mPropMutex);
    mState = Task_Imp::CancelledState(mState);
}

smart_ptr<I_Task_MT> Task_MT::get_Child(u32 index) const {
    StLocker<Thread_Mutex_Win> guard(mChildMutex);
    if (index == 0 || index > mChildren.size()) return nullptr;
    return mChildren[index - 1];
}

u32 Task_MT::get_ChildCount() const {
    StLocker<Thread_Mutex_Win> guard(mChildMutex);
    return static_cast<u32>(mChildren.size());
}

void Task_MT::put_Parent(I_Task_MT* parent) {
    if (!parent || mParent) return;
    mParent = parent;
    if (I_Task_MT_Ex* ex = AsTaskEx(mParent.get())) ex->AddChildTask(this);
    mLevel = parent->get_TaskTreeLevel() + 1;
}

void Task_MT::AddChildTask(I_Task_MT* child) {
    StLocker<Thread_Mutex_Win> guard(mChildMutex);
    mChildren.push_back(child);
}

void Task_MT::RemoveChildTask(I_Task_MT* child) {
    StLocker<Thread_Mutex_Win> guard(mChildMutex);
    for (auto it = mChildren.begin(); it != mChildren.end(); ++it) {
        if (it->get() == child) {
            mChildren.erase(it);
            return;
        }
    }
}

void Task_MT::OnException(const xException& error,
                          std::vector<smart_ptr<ResourceMonitor>>* monitors) {
    std::vector<smart_ptr<ResourceMonitor>> local;
    if (!monitors) monitors = &local;
    smart_ptr<I_Task_MT> parent;
    {
        StLocker<Thread_Mutex_Win> guard(mPropMutex);
        const bool seen = std::any_of(monitors->begin(), monitors->end(),
                                      [this](const auto& m) { return m.get() == mMonitor.get(); });
        if (mMonitor && !seen) {
            mMonitor->RegisterError(error);
            monitors->push_back(mMonitor);
        }
        parent = mParent;
    }
    if (get_ChildCount() > 0) Cancel();
    if (I_Task_MT_Ex* ex = AsTaskEx(parent.get())) ex->OnException(error, monitors);
}

void Task_MT::SetClientContext() { GetClientContext()->Clone(&mContext); }

// ---- Task_Manager_ctpl

Task_Manager_ctpl::Task_Manager_ctpl(ThreadPool* pool) : mPool(pool) {}

Task_Manager_ctpl::~Task_Manager_ctpl() { WaitUntilIdle(); }

void Task_Manager_ctpl::WaitUntilIdle() {
    std::unique_lock<std::mutex> lock(mMutex);
    mIdle.wait(lock, [this] { return mTasks.empty(); });
}

u32 Task_Manager_ctpl::get_TaskCount() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return static_cast<u32>(mTasks.size());
}

u32 Task_Manager_ctpl::get_ThreadCount() const {
    return mPool ? static_cast<u32>(mPool->get_Size()) : 0;
}

smart_ptr<I_Task_MT> Task_Manager_ctpl::get_Task(const char16_t* name) const {
    if (!name) return nullptr;
    std::vector<smart_ptr<I_Task_MT>> tasks;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        tasks = mTasks;
    }
    String wanted(name);
    for (auto& task : tasks)
        if (task->get_Name().caseCompare(wanted) == 0) return task;
    return nullptr;
}

smart_ptr<I_Task_MT> Task_Manager_ctpl::get_Task(u32 index) const {
    std::lock_guard<std::mutex> lock(mMutex);
    if (index == 0 || index > mTasks.size()) return nullptr;
    return mTasks[index - 1];
}

u32 Task_Manager_ctpl::get_BusyThreadCount() const {
    if (!mPool) return 0;
    int busy = mPool->get_Size() - mPool->get_IdleThreadCount();
    return busy > 0 ? static_cast<u32>(busy) : 0;
}

void Task_Manager_ctpl::RunTask(I_Task_MT* task) {
    if (!task) return;
    smart_ptr<I_Task_MT> held(task);
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mTasks.push_back(held);
    }
    if (mPool && static_cast<u32>(task->get_TaskTreeLevel()) < gMaxThreadRecursionLevels &&
        task->get_TaskTreeLevel() >= 0) {
        // The manager outlives the job: its destructor waits for the list to empty.
        mPool->push([this, held]() { RunStep(held); });
    } else {
        RunStep(held);
    }
}

void Task_Manager_ctpl::RunStep(smart_ptr<I_Task_MT> task) {
    I_Task_MT_Ex* ex = AsTaskEx(task.get());
    if (task->get_State() == I_Task::kNotStarted) {
        if (auto* mt = dynamic_cast<Task_MT*>(task.get())) mt->SetClientContext();
        try {
            task->Run();
        } catch (const xException& e) {
            if (ex) ex->OnException(e, nullptr);
        } catch (...) {
            if (ex) ex->OnException(xExternalError(ERR_EXTERNAL), nullptr);
        }
        task->put_State(I_Task::kFinished);
    } else if (task->get_State() == I_Task::kCancelled) {
        // A task cancelled before its turn leaves its parent's children too, or the parent would keep
        // it (and the monitor it registered with) alive.
        task->put_State(I_Task::kCancelled);
    }
    std::lock_guard<std::mutex> lock(mMutex);
    for (auto it = mTasks.begin(); it != mTasks.end(); ++it) {
        if (it->get() == task.get()) {
            mTasks.erase(it);
            break;
        }
    }
    if (mTasks.empty()) mIdle.notify_all();
}

}  // namespace brik
