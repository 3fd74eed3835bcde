#include "Threads/Threads.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
#include "Threads/ThreadInit.h"

namespace brik {

namespace internal {

// State shared by a Thread_Win (or a spawned handle) and its thread; each side keeps it alive.
struct ThreadControl {
    std::mutex mutex;
    std::condition_variable changed;
    u32 suspendCount = 0;
    bool started = false;
    bool finished = false;
    bool abandoned = false;
    u32 exitCode = Thread_Win::kStillActive;
    u32 id = 0;
    std::function<u32()> body;
};

}  // namespace internal

using internal::ThreadControl;

namespace {

std::atomic<u32> sNextThreadId{1};

u32 NewThreadId() {
    u32 id = sNextThreadId.fetch_add(1);
    while (id == 0) id = sNextThreadId.fetch_add(1);
    return id;
}

// The system's error numbers as the callers know them.
u32 WindowsErrorOf(int err) {
    switch (err) {
        case EAGAIN:
        case ENOMEM:
            return 8;  // not enough memory
        case EPERM:
        case EACCES:
            return 5;  // access denied
        case EINVAL:
            return 87;  // invalid parameter
        case EDEADLK:
            return 1131;  // possible deadlock
        default:
            return static_cast<u32>(err);
    }
}

void* ThreadMain(void* p) {
    auto* holder = static_cast<std::shared_ptr<ThreadControl>*>(p);
    std::shared_ptr<ThreadControl> c = std::move(*holder);
    delete holder;
    {
        std::unique_lock<std::mutex> lock(c->mutex);
        c->changed.wait(lock, [&] { return c->suspendCount == 0 || c->abandoned; });
        if (c->abandoned) {
            c->finished = true;
            c->exitCode = 0;
            c->id = 0;
            c->changed.notify_all();
            return nullptr;
        }
        c->started = true;
    }
    u32 code;
    try {
        code = c->body();
    } catch (...) {
        code = 0xFFFFFFFF;
    }
    {
        std::lock_guard<std::mutex> lock(c->mutex);
        c->exitCode = code;
        c->finished = true;
        c->id = 0;
    }
    c->changed.notify_all();
    return nullptr;
}

// Starts a detached thread on the control; the caller's copy and the thread's keep it alive.
void StartThread(const std::shared_ptr<ThreadControl>& c, u32 flags, u64 stackSize) {
    c->suspendCount = (flags & Thread_Win::kCreateSuspended) ? 1 : 0;
    c->id = NewThreadId();
    pthread_attr_t attr;
    int err = pthread_attr_init(&attr);
    if (err != 0) throw xExternalError(WindowsErrorOf(err));
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (stackSize != 0) {
        long page = sysconf(_SC_PAGESIZE);
        long minStack = PTHREAD_STACK_MIN;  // a sysconf call on current glibc, so -1 is possible
        u64 size = std::max<u64>(stackSize, minStack > 0 ? static_cast<u64>(minStack) : 0);
        if (page > 0) size = (size + static_cast<u64>(page) - 1) / static_cast<u64>(page) * static_cast<u64>(page);
        err = pthread_attr_setstacksize(&attr, static_cast<size_t>(size));
        if (err != 0) {
            pthread_attr_destroy(&attr);
            throw xExternalError(WindowsErrorOf(err));
        }
    }
    auto* holder = new std::shared_ptr<ThreadControl>(c);
    pthread_t thread;
    err = pthread_create(&thread, &attr, &ThreadMain, holder);
    pthread_attr_destroy(&attr);
    if (err != 0) {
        delete holder;
        c->id = 0;
        throw xExternalError(WindowsErrorOf(err));
    }
}

void ResumeControl(ThreadControl& c) {
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        if (c.suspendCount > 0) --c.suspendCount;
    }
    c.changed.notify_all();
}

u32 WaitControl(ThreadControl& c) {
    std::unique_lock<std::mutex> lock(c.mutex);
    c.changed.wait(lock, [&] { return c.finished; });
    return c.exitCode;
}

template <class GetControl>
void WaitMany(unsigned count, unsigned milliseconds, GetControl get) {
    const unsigned n = std::min(count, 64u);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (unsigned i = 0; i < n; ++i) {
        ThreadControl* c = get(i);
        if (!c) continue;
        std::unique_lock<std::mutex> lock(c->mutex);
        if (milliseconds == Thread_Win::kInfinite) {
            c->changed.wait(lock, [&] { return c->finished; });
        } else if (!c->changed.wait_until(lock, deadline, [&] { return c->finished; })) {
            return;  // time is up
        }
    }
}

ThreadControl* ControlOfHandle(void* handle) {
    return handle ? static_cast<std::shared_ptr<ThreadControl>*>(handle)->get() : nullptr;
}

}  // namespace

// ---- Thread_Win

Thread_Win::Thread_Win(smart_ptr<I_Task> task, u32 flags, int priority, u64 stackSize)
    : mTask(std::move(task)), mPriority(priority), mControl(std::make_shared<ThreadControl>()) {
    smart_ptr<I_Task> t = mTask;
    mControl->body = [t]() -> u32 {
        if (!t) return 0;
        t->Run();
        return static_cast<u32>(t->get_Error());
    };
    StartThread(mControl, flags, stackSize);
}

Thread_Win::~Thread_Win() {
    {
        std::lock_guard<std::mutex> lock(mControl->mutex);
        if (!mControl->started) mControl->abandoned = true;
    }
    mControl->changed.notify_all();
}

void Thread_Win::Resume() { ResumeControl(*mControl); }

void Thread_Win::Suspend() {
    std::lock_guard<std::mutex> lock(mControl->mutex);
    if (mControl->finished) return;
    if (mControl->started) {
        throw xFeatureError(xFeatureError::kDefaultCode, "suspending a running thread");
    }
    ++mControl->suspendCount;
}

u32 Thread_Win::Wait() { return WaitControl(*mControl); }

bool Thread_Win::get_Alive() const {
    std::lock_guard<std::mutex> lock(mControl->mutex);
    return !mControl->finished;
}

u32 Thread_Win::get_ExitCode() const {
    std::lock_guard<std::mutex> lock(mControl->mutex);
    return mControl->finished ? mControl->exitCode : kStillActive;
}

u32 Thread_Win::get_ID() const {
    std::lock_guard<std::mutex> lock(mControl->mutex);
    return mControl->id;
}

u64 Thread_Win::Spawn(u64 count, unsigned (*entry)(void*), void** args, void** handles,
                      unsigned* flags, int* priorities, u64* stackSizes) {
    (void)priorities;
    if (!handles || !entry) return 0;
    u64 made = 0;
    for (u64 i = 0; i < count; ++i) {
        auto c = std::make_shared<ThreadControl>();
        void* arg = args ? args[i] : nullptr;
        c->body = [entry, arg]() -> u32 { return entry(arg); };
        try {
            StartThread(c, flags ? flags[i] : kCreateSuspended, stackSizes ? stackSizes[i] : 0);
        } catch (...) {
            break;
        }
        handles[i] = new std::shared_ptr<ThreadControl>(std::move(c));
        ++made;
    }
    return made;
}

void Thread_Win::Wait(Thread_Win** threads, unsigned count, unsigned milliseconds) {
    if (!threads) return;
    WaitMany(count, milliseconds,
             [&](unsigned i) { return threads[i] ? threads[i]->mControl.get() : nullptr; });
}

void Thread_Win::Wait(void** handles, unsigned count, unsigned milliseconds) {
    if (!handles) return;
    WaitMany(count, milliseconds, [&](unsigned i) { return ControlOfHandle(handles[i]); });
}

void Thread_Win::Resume(Thread_Win** threads, unsigned count) {
    if (!threads) return;
    for (unsigned i = 0; i < count; ++i) {
        if (threads[i]) threads[i]->Resume();
    }
}

void Thread_Win::Resume(void** handles, unsigned count) {
    if (!handles) return;
    for (unsigned i = 0; i < count; ++i) {
        if (ThreadControl* c = ControlOfHandle(handles[i])) ResumeControl(*c);
    }
}

void Thread_Win::Destroy(Thread_Win** threads, unsigned count) {
    if (!threads) return;
    for (unsigned i = 0; i < count; ++i) {
        delete threads[i];
        threads[i] = nullptr;
    }
}

void Thread_Win::CloseHandles(void** handles, unsigned count) {
    if (!handles) return;
    for (unsigned i = 0; i < count; ++i) {
        auto* holder = static_cast<std::shared_ptr<ThreadControl>*>(handles[i]);
        if (!holder) continue;
        {
            std::lock_guard<std::mutex> lock((*holder)->mutex);
            if (!(*holder)->started) (*holder)->abandoned = true;
        }
        (*holder)->changed.notify_all();
        delete holder;
        handles[i] = nullptr;
    }
}

u32 Thread_Win::GetExitCode(void* handle) {
    ThreadControl* c = ControlOfHandle(handle);
    if (!c) return 0;
    std::lock_guard<std::mutex> lock(c->mutex);
    return c->finished ? c->exitCode : kStillActive;
}

// ---- Thread_Null

Thread_Null::Thread_Null(smart_ptr<I_Task> task, int startSuspended, int priority, u64 stackSize)
    : mTask(std::move(task)) {
    (void)priority;
    (void)stackSize;
    if ((startSuspended & 1) == 0) Resume();
}

void Thread_Null::Resume() {
    if (mDone) return;
    u32 code = 0;
    if (mTask) {
        mTask->Run();
        code = static_cast<u32>(mTask->get_Error());
    }
    mExitCode = code;
    mDone = true;
}

void Thread_Null::Resume(Thread_Null** threads, unsigned count) {
    if (!threads) return;
    for (unsigned i = 0; i < count; ++i) {
        if (threads[i]) threads[i]->Resume();
    }
}

void Thread_Null::Destroy(Thread_Null** threads, unsigned count) {
    if (!threads) return;
    for (unsigned i = 0; i < count; ++i) {
        delete threads[i];
        threads[i] = nullptr;
    }
}

// ---- Thread_Simple

Thread_Simple::Thread_Simple(Function fn, void* arg) { Create(fn, arg); }

Thread_Simple::Thread_Simple(Thread_Simple&& other) noexcept
    : mThread(std::move(other.mThread)), mRecord(std::move(other.mRecord)) {}

Thread_Simple::~Thread_Simple() {
    if (mThread && mThread->joinable()) mThread->detach();
}

void Thread_Simple::Create(Function fn, void* arg) {
    if (mThread && mThread->joinable()) mThread->detach();
    mThread.reset();
    mRecord = std::make_shared<Record>(Record{fn, arg});
    std::shared_ptr<Record> record = mRecord;
    try {
        mThread = std::make_unique<std::thread>([record]() {
            ZeloraThreadInit();
            IgnoreErrors("running a thread's function", [&] { if (record->fn) (void)record->fn(record->arg); });
            ZeloraThreadShutDown();
        });
    } catch (...) {
        mThread.reset();  // not started: the handle stays null
    }
}

void Thread_Simple::join() {
    if (mThread && mThread->joinable()) mThread->join();
}

u64 Thread_Simple::get_id() const {
    if (!mThread || !mThread->joinable()) return 0;
    return static_cast<u64>(const_cast<std::thread&>(*mThread).native_handle());
}

}  // namespace brik
