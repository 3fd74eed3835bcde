// Runs a scenario that would hang if the code under test deadlocked, so that the test fails instead.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

namespace brik::testing {

// Runs fn on a thread of its own and waits for it at most `bound` (a deadline, never a pause:
// a scenario that finishes returns at once). What fn throws reaches the caller. A scenario still
// running at the deadline is a hang: the test fails and the process ends, since the stuck threads
// still use the test's objects and could not be joined.
inline void RunWithDeadline(const char* what, const std::function<void()>& fn,
                            std::chrono::seconds bound = std::chrono::seconds(120)) {
    std::packaged_task<void()> task(fn);
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    if (done.wait_for(bound) != std::future_status::ready) {
        ADD_FAILURE() << what << ": did not finish within " << bound.count() << " s (deadlock)";
        std::fprintf(stderr, "%s: hung, ending the test program\n", what);
        std::fflush(nullptr);
        std::_Exit(1);
    }
    runner.join();
    done.get();
}

}  // namespace brik::testing
