// Threads that run a task (Thread_Win), the same interface run in place (Thread_Null), and a
// thread running a plain function (Thread_Simple).
#pragma once

#include <memory>
#include <thread>

#include "Base/Types.h"
#include "Base/smart_ptr.h"
#include "Interfaces/I_Task.h"

namespace brik {

namespace internal {
struct ThreadControl;
}

class Thread_Win {
  public:
    static constexpr u32 kCreateSuspended = 0x4;
    static constexpr u32 kStillActive = 259;
    static constexpr int kPriorityNormal = 0;
    static constexpr unsigned kInfinite = 0xFFFFFFFF;

    // Priorities are accepted and kept but not applied: normal threads share one priority here.
    explicit Thread_Win(smart_ptr<I_Task> task, u32 flags = kCreateSuspended,
                        int priority = kPriorityNormal, u64 stackSize = 0);
    // A thread never resumed is dropped without running; a running one goes on by itself.
    ~Thread_Win();
    Thread_Win(const Thread_Win&) = delete;
    Thread_Win& operator=(const Thread_Win&) = delete;

    void Resume();
    // Only a thread that has not begun running can be held back (raises xFeatureError otherwise).
    void Suspend();
    u32 Wait();
    bool get_Alive() const;
    u32 get_ExitCode() const;
    u32 get_ID() const;
    smart_ptr<const I_Task> get_Task() const { return smart_ptr<const I_Task>(mTask.get()); }
    int get_Priority() const { return mPriority; }

    // Starts up to count threads on entry; handles[i] receives each thread's handle, to be freed
    // with CloseHandles. Returns how many were created.
    static u64 Spawn(u64 count, unsigned (*entry)(void*), void** args, void** handles,
                     unsigned* flags, int* priorities, u64* stackSizes);
    // Wait until all of the first min(count, 64) threads ended or the time is up.
    static void Wait(Thread_Win** threads, unsigned count, unsigned milliseconds);
    static void Wait(void** handles, unsigned count, unsigned milliseconds);
    static void Resume(Thread_Win** threads, unsigned count);
    static void Resume(void** handles, unsigned count);
    static void Destroy(Thread_Win** threads, unsigned count);
    static void CloseHandles(void** handles, unsigned count);
    // Exit code of a spawned thread (kStillActive while it runs).
    static u32 GetExitCode(void* handle);

  private:
    smart_ptr<I_Task> mTask;
    int mPriority;
    std::shared_ptr<internal::ThreadControl> mControl;
};

class Thread_Null {
  public:
    Thread_Null() = default;
    explicit Thread_Null(smart_ptr<I_Task> task, int startSuspended = 1, int priority = 0,
                         u64 stackSize = 0);
    Thread_Null(const Thread_Null&) = delete;
    Thread_Null& operator=(const Thread_Null&) = delete;

    void Resume();
    void Suspend() {}
    u32 Wait() { return mExitCode; }
    bool get_Alive() const { return !mDone; }
    u32 get_ExitCode() const { return mExitCode; }
    u32 get_ID() const { return mDone ? 0 : 1; }
    smart_ptr<const I_Task> get_Task() const { return smart_ptr<const I_Task>(mTask.get()); }

    static u64 Spawn(u64, unsigned (*)(void*), void**, void**, unsigned*, int*, u64*) { return 0; }
    static void Wait(Thread_Null**, unsigned, unsigned) {}
    static void Wait(void**, unsigned, unsigned) {}
    static void Resume(Thread_Null** threads, unsigned count);
    static void Destroy(Thread_Null** threads, unsigned count);

  private:
    smart_ptr<I_Task> mTask;
    bool mDone = false;
    u32 mExitCode = 0;
};

class Thread_Simple {
  public:
    using Function = wulong (*)(void*);

    // Starts at once; fn(arg) runs inside the per-thread bracket and its failures are swallowed.
    Thread_Simple(Function fn, void* arg);
    Thread_Simple(Thread_Simple&& other) noexcept;
    Thread_Simple& operator=(Thread_Simple&&) = delete;
    Thread_Simple(const Thread_Simple&) = delete;
    Thread_Simple& operator=(const Thread_Simple&) = delete;
    // Does not wait: the running thread keeps what it reads alive by itself.
    ~Thread_Simple();

    void join();
    u64 get_id() const;

  protected:
    Thread_Simple() = default;
    void Create(Function fn, void* arg);

  private:
    struct Record {
        Function fn;
        void* arg;
    };
    std::unique_ptr<std::thread> mThread;
    std::shared_ptr<Record> mRecord;
};

}  // namespace brik
