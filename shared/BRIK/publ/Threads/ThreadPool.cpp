#include "Threads/ThreadPool.h"

#include <algorithm>
#include <shared_mutex>

#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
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

namespace {

[[noreturn]] void ThrowNoPool() {
    ThrowInternalError(ERR_INTERNAL_ERROR, "BRIK_ThreadPool", "brik::zasync", 477, "You must call ZeloraInit/ZeloraInitC before.");
}

// Polls done() for up to kPoolSpin; true once it held.
template <class Done>
bool PollFor(Done done) {
    const auto until = std::chrono::steady_clock::now() + kPoolSpin;
    for (u32 round = 1;; ++round) {
        if (done()) return true;
        // The clock is read every few dozen pauses only: each read costs as much as the poll.
        if ((round & 31) == 0 && std::chrono::steady_clock::now() >= until) return false;
        CpuRelax();
    }
}

}  // namespace

void SubmitToGlobalPool(ThreadPool::Task task) {
    std::shared_lock<std::shared_mutex> lock(PoolLifetimeMutex());
    ThreadPool* pool = GetGlobalThreadPool();
    if (!pool) ThrowNoPool();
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
    if (mBlocked) mFinished.notify_all();
}

void HelpedCallBase::Wait(bool help) {
    std::unique_lock<std::mutex> lock(mMutex);
    bool polled = false;
    for (;;) {
        if (mPhase == Phase::kDone) return;
        if (mPhase == Phase::kDropped || (help && mPhase == Phase::kQueued)) {
            mPhase = Phase::kRunning;
            lock.unlock();
            Run();
            return;
        }
        if (!polled) {
            // Polling workers start a queued call at once and chunks are short: a blocking
            // wait would add a wake-up to each.
            polled = true;
            lock.unlock();
            if (PollFor([this] { return mEnded.load(std::memory_order_acquire); })) return;
            lock.lock();
            continue;
        }
        ++mBlocked;
        mFinished.wait(lock);
        --mBlocked;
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
    ++mBlocked;
    mFinished.wait(lock, [this] { return mPhase == Phase::kDone; });
    --mBlocked;
}

void HelpedCallBase::Run() {
    try {
        Invoke();
    } catch (...) {
        mError = std::current_exception();
    }
    mEnded.store(true, std::memory_order_release);
    std::lock_guard<std::mutex> lock(mMutex);
    mPhase = Phase::kDone;
    if (mBlocked) mFinished.notify_all();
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

void SharedPass::Work() noexcept {
    for (;;) {
        const u64 i = mNext.fetch_add(1, std::memory_order_relaxed);
        if (i >= mParts) return;
        RunPart(i);
        // Against WaitAll's store of mBlocked: one of the two sees the other's write.
        if (mLeft.fetch_sub(1, std::memory_order_seq_cst) == 1 && mBlocked.load(std::memory_order_seq_cst)) {
            std::lock_guard<std::mutex> lock(mMutex);
            mDone.notify_all();
        }
    }
}

void SharedPass::WaitAll() noexcept {
    if (PollFor([this] { return mLeft.load(std::memory_order_acquire) == 0; })) return;
    std::unique_lock<std::mutex> lock(mMutex);
    mBlocked.store(true, std::memory_order_seq_cst);
    mDone.wait(lock, [this] { return mLeft.load(std::memory_order_seq_cst) == 0; });
}

PassOffer::PassOffer(SharedPass* pass, u64 helpers) {
    // Held shared while the pass is offered: the pool outlives the offer.
    PoolLifetimeMutex().lock_shared();
    ThreadPool* pool = GetGlobalThreadPool();
    if (!pool) {
        PoolLifetimeMutex().unlock_shared();
        ThrowNoPool();
    }
    SharedPass* none = nullptr;
    if (helpers == 0 || !pool->mOffered.compare_exchange_strong(none, pass, std::memory_order_seq_cst)) {
        PoolLifetimeMutex().unlock_shared();
        return;
    }
    mPool = pool;
    mOffered = true;
    pool->mOfferNumber.fetch_add(1, std::memory_order_seq_cst);
    // Too few workers polling: sleepers are woken to poll for the passes that follow.
    const i64 polling = pool->mPolling.load();
    const i64 sleeping = pool->mSleeping.load();
    if (polling < static_cast<i64>(helpers) && sleeping > 0) {
        const i64 wake = std::min<i64>(static_cast<i64>(helpers) - polling, sleeping);
        { std::lock_guard<std::mutex> lock(pool->mPoolMutex); }
        for (i64 i = 0; i < wake; ++i) pool->mWake.notify_one();
    }
}

PassOffer::~PassOffer() {
    if (!mOffered) return;
    mPool->mOffered.store(nullptr, std::memory_order_seq_cst);
    // A worker counts itself before it looks at the offer: once none is counted, none can reach
    // the pass any more.
    for (u32 round = 0; mPool->mOfferLookers.load(std::memory_order_seq_cst) != 0; ++round) {
        if (round < 4096)
            CpuRelax();
        else
            std::this_thread::yield();
    }
    PoolLifetimeMutex().unlock_shared();
}

u64 SubmitPassHelpers(const std::shared_ptr<SharedPass>& pass, u64 helpers, bool wakeSleepers) {
    std::shared_lock<std::shared_mutex> lock(PoolLifetimeMutex());
    ThreadPool* pool = GetGlobalThreadPool();
    if (!pool) ThrowNoPool();
    const u64 n = std::min(helpers, static_cast<u64>(pool->get_Size()));
    return n ? pool->PushCopies([pass] { pass->Work(); }, n, wakeSleepers) : 0;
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

std::unique_lock<std::mutex> ThreadPool::LockQueue() const {
    // Polling workers hold the lock for a moment only, and a thread that blocks on it is woken
    // late: retry a little first.
    std::unique_lock<std::mutex> lock(mQueueMutex, std::try_to_lock);
    for (int i = 0; i < 64 && !lock.owns_lock(); ++i) {
        internal::CpuRelax();
        (void)lock.try_lock();
    }
    if (!lock.owns_lock()) lock.lock();
    return lock;
}

bool ThreadPool::IsFuncQueueEmpty() const {
    auto lock = LockQueue();
    return mQueue.empty();
}

ThreadPool::Task ThreadPool::pop() {
    auto lock = LockQueue();
    if (mQueue.empty()) return Task();
    Task t = std::move(mQueue.front());
    mQueue.pop_front();
    mQueued.fetch_sub(1);
    return t;
}

ThreadPool::Task ThreadPool::TryPop() {
    std::unique_lock<std::mutex> lock(mQueueMutex, std::try_to_lock);
    if (!lock.owns_lock() || mQueue.empty()) return Task();
    Task t = std::move(mQueue.front());
    mQueue.pop_front();
    mQueued.fetch_sub(1);
    return t;
}

void ThreadPool::push(Task task) {
    {
        auto lock = LockQueue();
        mQueue.push_back(std::move(task));
        mQueued.fetch_add(1);
    }
    WakeFor(1);
}

u64 ThreadPool::PushCopies(const Task& task, u64 n, bool wakeSleepers) noexcept {
    u64 pushed = 0;
    try {
        auto lock = LockQueue();
        for (; pushed < n; ++pushed) {
            mQueue.push_back(task);
            mQueued.fetch_add(1);
        }
    } catch (...) {
        // Out of memory: fewer helpers, the pass's caller runs the rest.
        LogIgnored("queueing helper tasks");
    }
    if (wakeSleepers)
        WakeFor(pushed);
    else
        KeepOnePolling();
    return pushed;
}

// A worker counts itself in mSleeping before its last look at the queue, and a pusher reads
// mSleeping after queueing (both sequentially consistent, the queue under its lock): either the
// worker sees the task or the pusher sees the sleeper. A polling worker likewise leaves mPolling
// before each look, so every worker a pusher counts as polling looks at the queue again.
void ThreadPool::WakeFor(u64 added) {
    if (added == 0 || mSleeping.load() == 0) return;
    const i64 uncovered = mQueued.load() - mPolling.load();
    if (uncovered <= 0) return;
    const u64 wake = std::min(added, static_cast<u64>(uncovered));
    // A sleeper between its last look and its wait holds mPoolMutex: the notification comes after.
    { std::lock_guard<std::mutex> lock(mPoolMutex); }
    for (u64 i = 0; i < wake; ++i) mWake.notify_one();
}

void ThreadPool::KeepOnePolling() {
    if (mQueued.load() <= 0 || mPolling.load() > 0 || mSleeping.load() == 0) return;
    { std::lock_guard<std::mutex> lock(mPoolMutex); }
    mWake.notify_one();
}

bool ThreadPool::JoinOffer(u64& lastOffer) {
    const u64 number = mOfferNumber.load(std::memory_order_acquire);
    if (number == lastOffer || mOffered.load(std::memory_order_relaxed) == nullptr) return false;
    mOfferLookers.fetch_add(1, std::memory_order_seq_cst);
    internal::SharedPass* pass = mOffered.load(std::memory_order_seq_cst);
    // Another number: the pass seen may be the next offer's, joined on the next look.
    const bool join = pass && mOfferNumber.load(std::memory_order_seq_cst) == number;
    if (join) {
        // As before a queued task: the worker's thread-local globals are brought up to date first.
        if (ThreadHook synch = pZeloraThread_Synch_GTLS_Vars) synch();
        pass->Work();
    }
    mOfferLookers.fetch_sub(1, std::memory_order_seq_cst);
    if (join) lastOffer = number;
    return join;
}

ThreadPool::Task ThreadPool::TakePolling(const std::atomic<bool>& stop, u64& lastOffer) {
    auto until = std::chrono::steady_clock::now() + internal::kPoolSpin;
    mPolling.fetch_add(1);
    for (u32 round = 1;; ++round) {
        if (stop.load(std::memory_order_relaxed)) break;
        if (mQueued.load(std::memory_order_relaxed) > 0) {
            mPolling.fetch_sub(1);
            if (Task t = TryPop()) return t;
            mPolling.fetch_add(1);
        }
        if (mOffered.load(std::memory_order_relaxed) != nullptr && JoinOffer(lastOffer)) {
            // Passes come in bursts: keep polling for the next one.
            until = std::chrono::steady_clock::now() + internal::kPoolSpin;
            continue;
        }
        if ((round & 31) == 0 && std::chrono::steady_clock::now() >= until) break;
        internal::CpuRelax();
    }
    mPolling.fetch_sub(1);
    return Task();
}

void ThreadPool::WorkerMain(std::shared_ptr<std::atomic<bool>> stop) {
    tlsWorkerOf = this;
    ZeloraThreadInit();
    u64 lastOffer = 0;
    Task task = pop();
    for (;;) {
        while (task) {
            if (ThreadHook synch = pZeloraThread_Synch_GTLS_Vars) synch();
            try {
                task();
            } catch (...) {
                // Tasks from zasync keep their exceptions in their futures; a raw task's
                // failure must not end the worker.
                LogIgnored("running a pool task");
            }
            if (stop->load()) {
                task = nullptr;
                break;
            }
            task = pop();
        }
        if (stop->load()) break;
        mIdleCount.fetch_add(1);
        task = TakePolling(*stop, lastOffer);
        if (!task) {
            std::unique_lock<std::mutex> lock(mPoolMutex);
            const u64 offers = mOfferNumber.load();
            mSleeping.fetch_add(1);
            // A worker told to stop takes nothing in that wake-up, so no task is taken and dropped.
            mWake.wait(lock, [&] {
                if (stop->load()) return true;
                task = pop();
                if (task) return true;
                // Woken for offered passes (the one that woke it may be over): it polls for the next.
                return mOfferNumber.load() != offers;
            });
            mSleeping.fetch_sub(1);
        }
        mIdleCount.fetch_sub(1);
        if (!task) {
            if (stop->load()) break;  // told to stop
            continue;
        }
        KeepOnePolling();
    }
    // A wake-up meant for a queued task, or a pusher counting on this worker's polling, may have
    // reached this leaving worker: pass it on.
    if (!IsFuncQueueEmpty()) {
        { std::lock_guard<std::mutex> lock(mPoolMutex); }
        mWake.notify_one();
    }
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
