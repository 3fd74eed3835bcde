// A fixed set of worker threads over one task queue, and the process-wide pool behind zasync.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "Base/Types.h"

namespace brik {

namespace internal {
class SharedPass;
class PassOffer;
u64 SubmitPassHelpers(const std::shared_ptr<SharedPass>& pass, u64 helpers, bool wakeSleepers);

// How long an idle worker, or a thread waiting for pool work, polls before it blocks: a burst of
// chunk tasks is then picked up in a few microseconds instead of a wake-up's tens.
inline constexpr std::chrono::microseconds kPoolSpin{50};

// One pause of a polling loop.
inline void CpuRelax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}
}  // namespace internal

class ThreadPool {
  public:
    using Task = std::function<void()>;

    explicit ThreadPool(unsigned n);
    ~ThreadPool();

    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Changes the number of workers to max(n, 1). Shrinking lets each leaving worker finish
    // its current task; queued tasks stay for the remaining workers.
    void Resize(u64 n);

    int get_Size() const;
    int get_IdleThreadCount() const { return mIdleCount.load(); }
    // 0-based; the index must be below get_Size().
    std::thread& get_thread(int i);

    bool IsFuncQueueEmpty() const;
    // The first queued task, or an empty callable.
    Task pop();

    // Queues a task at the back; wakes one sleeping worker unless a polling one will take it.
    void push(Task task);

  private:
    friend class internal::PassOffer;
    friend u64 internal::SubmitPassHelpers(const std::shared_ptr<internal::SharedPass>& pass, u64 helpers,
                                          bool wakeSleepers);

    void StartWorker(std::shared_ptr<std::atomic<bool>> stop);
    void WorkerMain(std::shared_ptr<std::atomic<bool>> stop);
    // Up to n copies of task at the back, under one lock, then the wake-ups they need; returns how
    // many it queued (fewer only when memory ran out).
    u64 PushCopies(const Task& task, u64 n, bool wakeSleepers) noexcept;
    // Wakes sleeping workers for `added` new tasks, as many as the polling workers cannot take.
    void WakeFor(u64 added);
    // Wakes a sleeping worker when tasks wait and no worker polls: taking a task, a worker passes
    // the polling on, so a burst reaches the sleepers one wake-up at a time, off the pusher's path.
    void KeepOnePolling();
    // Polls the queue for up to kPoolSpin (again after each offered pass it joined); an empty
    // callable when nothing came or stop was set.
    Task TakePolling(const std::atomic<bool>& stop, u64& lastOffer);
    // Joins the offered pass if one is there and was not joined yet (lastOffer: the offer number
    // this worker last joined); true when it worked on one.
    bool JoinOffer(u64& lastOffer);
    // The first task, or an empty callable when the queue is empty or its lock is taken.
    Task TryPop();
    std::unique_lock<std::mutex> LockQueue() const;

    std::mutex mResizeMutex;  // one Resize or destruction at a time
    mutable std::mutex mPoolMutex;
    std::condition_variable mWake;
    std::vector<std::unique_ptr<std::thread>> mThreads;
    std::vector<std::shared_ptr<std::atomic<bool>>> mStopFlags;

    mutable std::mutex mQueueMutex;
    std::deque<Task> mQueue;

    std::atomic<i32> mIdleCount{0};  // polling and sleeping workers
    // Tasks in mQueue (changed under mQueueMutex), read by polling workers without the lock.
    std::atomic<i64> mQueued{0};
    // Workers polling the queue: each takes at least one more look at it before it sleeps.
    std::atomic<i32> mPolling{0};
    // Workers waiting on mWake (changed under mPoolMutex).
    std::atomic<i32> mSleeping{0};
    // A pass offered to polling workers without a queued task (one at a time; see PassOffer), its
    // number, and the workers looking at it: the offer's owner waits for none to be left.
    std::atomic<internal::SharedPass*> mOffered{nullptr};
    std::atomic<u64> mOfferNumber{0};
    std::atomic<i32> mOfferLookers{0};
};

// The process-wide pool: null until the kernel starts, null again after it shuts down. Read it
// with GetGlobalThreadPool and publish it with SetGlobalThreadPool.
extern std::atomic<ThreadPool*> gpThreadPool;

// Acquire load of gpThreadPool.
ThreadPool* GetGlobalThreadPool();
// Release store of gpThreadPool, under the lock that submissions hold shared.
void SetGlobalThreadPool(ThreadPool* pool);

// True on a worker thread of any ThreadPool.
bool IsPoolWorkerThread();

int GetProcessorCount();
unsigned GetOptimalThreadCount();

namespace internal {
// Queues a task on gpThreadPool; throws 0x99000 when no pool exists. A pool being destroyed
// either has the task queued before it stops (the task is then discarded) or is already gone.
void SubmitToGlobalPool(ThreadPool::Task task);

// One call shared by its PoolFuture and the task queued for it. Exactly one thread runs it: the
// first of a worker taking the task or a waiter claiming it.
class HelpedCallBase {
  public:
    virtual ~HelpedCallBase() = default;

    // Runs the call here unless a thread already started it (or it was cancelled); true when it ran.
    bool TryRun();
    // The pool let the queued task go without running it (the pool was destroyed): whoever waits
    // runs the call itself.
    void Drop();
    // Returns once the call finished; runs it here when help is true and no thread started it.
    void Wait(bool help);
    // Cancels a call not yet started, or waits for one that is running.
    void Abandon() noexcept;

  protected:
    std::exception_ptr mError;

  private:
    enum class Phase { kQueued, kDropped, kRunning, kDone };

    // Calls the callable, keeps its result and destroys it, also when it throws.
    virtual void Invoke() = 0;
    // Destroys the callable of a call that will never run.
    virtual void Discard() noexcept = 0;
    void Run();

    std::mutex mMutex;
    std::condition_variable mFinished;
    Phase mPhase = Phase::kQueued;
    i32 mBlocked = 0;  // waiters on mFinished (under mMutex)
    // Set once the result is stored: a polling waiter returns on it without the lock.
    std::atomic<bool> mEnded{false};
};

template <class R>
class HelpedCall : public HelpedCallBase {
  public:
    R Take() {
        if (mError) std::rethrow_exception(mError);
        if constexpr (std::is_void_v<R>) {
            return;
        } else {
            return std::move(*mValue);
        }
    }

  protected:
    struct None {};
    std::optional<std::conditional_t<std::is_void_v<R>, None, R>> mValue;
};

template <class R, class F>
class HelpedCallOf final : public HelpedCall<R> {
  public:
    explicit HelpedCallOf(F&& fn) : mFn(std::move(fn)) {}

  private:
    void Invoke() override {
        // The callable goes before the waiter is told: nothing it owns outlives the wait.
        struct Release {
            std::optional<F>& fn;
            ~Release() { fn.reset(); }
        } release{mFn};
        if constexpr (std::is_void_v<R>) {
            (*mFn)();
            this->mValue.emplace();
        } else {
            this->mValue.emplace((*mFn)());
        }
    }
    void Discard() noexcept override { mFn.reset(); }

    std::optional<F> mFn;
};

// Queues the call on gpThreadPool (throws 0x99000 when no pool exists).
void SubmitHelped(std::shared_ptr<HelpedCallBase> call);

// One pass cut into parts that its caller and the pool's workers claim in order, each part run
// exactly once. The caller claims parts too, so it only ever waits for parts that are running.
class SharedPass {
  public:
    explicit SharedPass(u64 parts) : mParts(parts), mLeft(parts) {}
    virtual ~SharedPass() = default;
    SharedPass(const SharedPass&) = delete;
    SharedPass& operator=(const SharedPass&) = delete;

    // Claims and runs parts until none is left to claim.
    void Work() noexcept;
    // Returns once every part has run: polls for up to kPoolSpin, then blocks.
    void WaitAll() noexcept;

  private:
    // Runs part `index`; keeps what it throws for the caller.
    virtual void RunPart(u64 index) noexcept = 0;

    const u64 mParts;
    std::atomic<u64> mNext{0};
    std::atomic<u64> mLeft;
    std::atomic<bool> mBlocked{false};
    std::mutex mMutex;
    std::condition_variable mDone;
};

// Queues min(helpers, pool size) tasks on gpThreadPool that each work on the pass; returns how
// many it queued (fewer when memory ran out). Throws 0x99000 when no pool exists.
u64 SubmitPassHelpers(const std::shared_ptr<SharedPass>& pass, u64 helpers, bool wakeSleepers);

// Offers a short pass to the global pool's polling workers with nothing queued or allocated:
// each joins it at its next look at the queue. A queued task costs a lock, an allocation and a
// hand-over per helper, as much as a short pass's whole work. When too few workers poll, sleepers
// are woken for the next passes (this one does not wait for them). Only one pass is offered at a
// time: get_Offered is false when another one is (the caller then queues helpers). The destructor
// takes the offer back and returns once no worker can reach the pass any more. Throws 0x99000
// when no pool exists.
class PassOffer {
  public:
    PassOffer(SharedPass* pass, u64 helpers);
    ~PassOffer();
    PassOffer(const PassOffer&) = delete;
    PassOffer& operator=(const PassOffer&) = delete;
    bool get_Offered() const { return mOffered; }

  private:
    ThreadPool* mPool = nullptr;
    bool mOffered = false;
};
}  // namespace internal

// The future of a call queued by zasync_helping. Waiting on a pool worker runs the call in place
// when no thread has started it, so a worker never waits for a task that is still queued: nested
// parallel work cannot fill the pool with waiters. Dropping a future without get cancels its call
// if it has not started and otherwise waits for it, so no call outlives its future.
template <class R>
class PoolFuture {
  public:
    PoolFuture() = default;
    explicit PoolFuture(std::shared_ptr<internal::HelpedCall<R>> call) : mCall(std::move(call)) {}
    PoolFuture(PoolFuture&& other) noexcept = default;
    PoolFuture& operator=(PoolFuture&& other) noexcept {
        if (this != &other) {
            Release();
            mCall = std::move(other.mCall);
        }
        return *this;
    }
    PoolFuture(const PoolFuture&) = delete;
    PoolFuture& operator=(const PoolFuture&) = delete;
    ~PoolFuture() { Release(); }

    bool valid() const { return mCall != nullptr; }
    // On a pool worker, runs the call here if no thread has started it; true when it ran here.
    bool Help() { return mCall && IsPoolWorkerThread() && mCall->TryRun(); }
    void wait() { mCall->Wait(IsPoolWorkerThread()); }
    // The call's result, or what it threw.
    R get() {
        std::shared_ptr<internal::HelpedCall<R>> call = std::move(mCall);
        call->Wait(IsPoolWorkerThread());
        return call->Take();
    }

  private:
    void Release() noexcept {
        if (mCall) std::exchange(mCall, nullptr)->Abandon();
    }

    std::shared_ptr<internal::HelpedCall<R>> mCall;
};

// Runs f(args...) on the global pool; the future gives its result or rethrows what it threw.
template <class F, class... Args>
auto zasync(F&& f, Args&&... args)
    -> std::future<std::invoke_result_t<std::decay_t<F>, std::decay_t<Args>...>> {
    using R = std::invoke_result_t<std::decay_t<F>, std::decay_t<Args>...>;
    auto task = std::make_shared<std::packaged_task<R()>>(
        [fn = std::forward<F>(f), ... a = std::forward<Args>(args)]() mutable -> R {
            return std::invoke(std::move(fn), std::move(a)...);
        });
    std::future<R> result = task->get_future();
    internal::SubmitToGlobalPool([task]() { (*task)(); });
    return result;
}

// Like zasync, with a future whose wait is safe on a pool worker (see PoolFuture). Code that may
// run on a pool worker waits for pool work only this way.
template <class F, class... Args>
auto zasync_helping(F&& f, Args&&... args) -> PoolFuture<std::invoke_result_t<std::decay_t<F>, std::decay_t<Args>...>> {
    using R = std::invoke_result_t<std::decay_t<F>, std::decay_t<Args>...>;
    auto bound = [fn = std::forward<F>(f), ... a = std::forward<Args>(args)]() mutable -> R {
        return std::invoke(std::move(fn), std::move(a)...);
    };
    auto call = std::make_shared<internal::HelpedCallOf<R, decltype(bound)>>(std::move(bound));
    internal::SubmitHelped(call);
    return PoolFuture<R>(std::move(call));
}

}  // namespace brik
