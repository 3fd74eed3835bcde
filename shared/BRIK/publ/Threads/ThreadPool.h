// A fixed set of worker threads over one task queue, and the process-wide pool behind zasync.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "Base/Types.h"

namespace brik {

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

    // Queues a task at the back and wakes one idle worker.
    void push(Task task);

  private:
    void StartWorker(std::shared_ptr<std::atomic<bool>> stop);
    void WorkerMain(std::shared_ptr<std::atomic<bool>> stop);

    std::mutex mResizeMutex;  // one Resize or destruction at a time
    mutable std::mutex mPoolMutex;
    std::condition_variable mWake;
    std::vector<std::unique_ptr<std::thread>> mThreads;
    std::vector<std::shared_ptr<std::atomic<bool>>> mStopFlags;

    mutable std::mutex mQueueMutex;
    std::deque<Task> mQueue;

    std::atomic<i32> mIdleCount{0};
};

// The process-wide pool: null until the kernel starts, null again after it shuts down.
extern ThreadPool* gpThreadPool;

int GetProcessorCount();
unsigned GetOptimalThreadCount();

namespace internal {
// Queues a task on gpThreadPool; throws 0x99000 when no pool exists. A pool being destroyed
// either has the task queued before it stops (the task is then discarded) or is already gone.
void SubmitToGlobalPool(ThreadPool::Task task);
}  // namespace internal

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

}  // namespace brik
