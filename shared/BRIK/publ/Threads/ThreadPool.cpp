#include "Threads/ThreadPool.h"

#include <shared_mutex>

#include "Exceptions/Exceptions.h"
#include "Threads/ThreadInit.h"

namespace brik {

std::atomic<ThreadPool*> gpThreadPool{nullptr};

namespace {

// Submission holds it shared; a pool that is the global one takes it exclusively while it
// unpublishes itself, so no submitter can reach a pool being destroyed.
std::shared_mutex& PoolLifetimeMutex() {
    static std::shared_mutex m;
    return m;
}

// The pool whose worker this thread is; null on any other thread.
thread_local const ThreadPool* tlsWorkerOf = nullptr;

}  // namespace

ThreadPool* GetGlobalThreadPool() { return gpThreadPool.load(std::memory_order_acquire); }

void SetGlobalThreadPool(ThreadPool* pool) {
    std::unique_lock<std::shared_mutex> lock(PoolLifetimeMutex());
    gpThreadPool.store(pool, std::memory_order_release);
}

bool IsPoolWorkerThread() { return tlsWorkerOf != nullptr; }

namespace internal {

void SubmitToGlobalPool(ThreadPool::Task task) {
    std::shared_lock<std::shared_mutex> lock(PoolLifetimeMutex());
    ThreadPool* pool = GetGlobalThreadPool();
    if (!pool) {
        ThrowInternalError(0x99000, "BRIK_ThreadPool", "brik::zasync", 477,
                           "You must call ZeloraInit/ZeloraInitC before.");
    }
    pool->push(std::move(task));
}

bool HelpedCallBase::TryRun() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mPhase != Phase::kQueued && mPhase != Phase::kDropped) return false;
        mPhase = Phase::kRunning;
    }
    Run();
    return true;
}

void HelpedCallBase::Drop() {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mPhase != Phase::kQueued) return;
    mPhase = Phase::kDropped;
    mFinished.notify_all();
}

void HelpedCallBase::Wait(bool help) {
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        if (mPhase == Phase::kDone) return;
        if (mPhase == Phase::kDropped || (help && mPhase == Phase::kQueued)) {
            mPhase = Phase::kRunning;
            lock.unlock();
            Run();
            return;
        }
        mFinished.wait(lock);
    }
}

void HelpedCallBase::Abandon() noexcept {
    std::unique_lock<std::mutex> lock(mMutex);
    if (mPhase == Phase::kQueued || mPhase == Phase::kDropped) {
        mPhase = Phase::kDone;
        lock.unlock();
        Discard();
        return;
    }
    mFinished.wait(lock, [this] { return mPhase == Phase::kDone; });
}

void HelpedCallBase::Run() {
    try {
        Invoke();
    } catch (...) {
        mError = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(mMutex);
    mPhase = Phase::kDone;
    mFinished.notify_all();
}

namespace {

// The queued side of a helped call: a task destroyed without having run tells the waiter.
struct QueuedCall {
    std::shared_ptr<HelpedCallBase> call;
    ~QueuedCall() {
        if (call) call->Drop();
    }
};

}  // namespace

void SubmitHelped(std::shared_ptr<HelpedCallBase> call) {
    auto queued = std::make_shared<QueuedCall>();
    queued->call = std::move(call);
    SubmitToGlobalPool([queued]() { queued->call->TryRun(); });
}

}  // namespace internal

ThreadPool::ThreadPool(unsigned n) {
    mThreads.reserve(32);
    mStopFlags.reserve(32);
    Resize(n);
}

ThreadPool::~ThreadPool() {
    {
        std::unique_lock<std::shared_mutex> lock(PoolLifetimeMutex());
        ThreadPool* self = this;
        gpThreadPool.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    }
    std::lock_guard<std::mutex> resizing(mResizeMutex);
    {
        std::lock_guard<std::mutex> lock(mPoolMutex);
        for (auto& flag : mStopFlags) flag->store(true);
    }
    mWake.notify_all();
    for (auto& t : mThreads) {
        if (t->joinable()) t->join();
    }
    mThreads.clear();
    mStopFlags.clear();
    // Tasks never started are dropped; their futures report a broken promise instead of hanging.
    std::deque<Task> left;
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        left.swap(mQueue);
    }
}

void ThreadPool::Resize(u64 n) {
    std::lock_guard<std::mutex> resizing(mResizeMutex);
    const size_t k = n < 1 ? 1 : static_cast<size_t>(n);
    size_t m;
    {
        std::lock_guard<std::mutex> lock(mPoolMutex);
        m = mThreads.size();
        if (k > m) {
            mThreads.reserve(k);
            mStopFlags.reserve(k);
            for (size_t i = m; i < k; ++i) StartWorker(std::make_shared<std::atomic<bool>>(false));
            return;
        }
        if (k == m) return;
        for (size_t i = m; i-- > k;) mStopFlags[i]->store(true);
    }
    mWake.notify_all();
    for (size_t i = m; i-- > k;) {
        if (mThreads[i]->joinable()) mThreads[i]->join();
    }
    std::lock_guard<std::mutex> lock(mPoolMutex);
    mThreads.resize(k);
    mStopFlags.resize(k);
}

void ThreadPool::StartWorker(std::shared_ptr<std::atomic<bool>> stop) {
    mStopFlags.push_back(stop);
    try {
        mThreads.push_back(std::make_unique<std::thread>(&ThreadPool::WorkerMain, this, stop));
    } catch (...) {
        mStopFlags.pop_back();
        throw;
    }
}

int ThreadPool::get_Size() const {
    std::lock_guard<std::mutex> lock(mPoolMutex);
    return static_cast<int>(mThreads.size());
}

std::thread& ThreadPool::get_thread(int i) {
    std::lock_guard<std::mutex> lock(mPoolMutex);
    return *mThreads.at(static_cast<size_t>(i));
}

bool ThreadPool::IsFuncQueueEmpty() const {
    std::lock_guard<std::mutex> lock(mQueueMutex);
    return mQueue.empty();
}

ThreadPool::Task ThreadPool::pop() {
    std::lock_guard<std::mutex> lock(mQueueMutex);
    if (mQueue.empty()) return Task();
    Task t = std::move(mQueue.front());
    mQueue.pop_front();
    return t;
}

void ThreadPool::push(Task task) {
    {
        std::lock_guard<std::mutex> lock(mPoolMutex);
        std::lock_guard<std::mutex> qlock(mQueueMutex);
        mQueue.push_back(std::move(task));
    }
    mWake.notify_one();
}

void ThreadPool::WorkerMain(std::shared_ptr<std::atomic<bool>> stop) {
    tlsWorkerOf = this;
    ZeloraThreadInit();
    Task task = pop();
    for (;;) {
        while (task) {
            if (ThreadHook synch = pZeloraThread_Synch_GTLS_Vars) synch();
            try {
                task();
            } catch (...) {
                // Tasks from zasync keep their exceptions in their futures; a raw task's
                // failure must not end the worker.
            }
            if (stop->load()) {
                task = nullptr;
                break;
            }
            task = pop();
        }
        if (stop->load()) break;
        std::unique_lock<std::mutex> lock(mPoolMutex);
        mIdleCount.fetch_add(1);
        // A worker told to stop takes nothing in that wake-up, so no task is taken and dropped.
        mWake.wait(lock, [&] {
            if (stop->load()) return true;
            task = pop();
            return static_cast<bool>(task);
        });
        mIdleCount.fetch_sub(1);
        if (!task) break;  // told to stop
    }
    // A wake-up meant for a queued task may have reached this leaving worker: pass it on.
    if (!IsFuncQueueEmpty()) mWake.notify_one();
    ZeloraThreadShutDown();
}

int GetProcessorCount() {
    unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

unsigned GetOptimalThreadCount() {
    int n = GetProcessorCount();
    return n == 1 ? 2u : static_cast<unsigned>(n);
}

}  // namespace brik
