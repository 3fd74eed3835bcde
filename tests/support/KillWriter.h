// Kill tests: the writer runs in a fresh process, this program started again with only the writer
// test (a forked copy would lack the kernel's threads), and reports each flush on a pipe.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "Base/Types.h"

namespace brik::test {

// The descriptor a started writer writes its reports to.
inline constexpr int kWriterReportFd = 3;

// Starts this program running only `writerTest` (a disabled test), with `reportFd` as its
// kWriterReportFd, its output dropped and `env` ahead of this process's environment. -1 when it
// cannot start.
inline pid_t SpawnWriterProcess(const char* writerTest, std::vector<std::string> env, int reportFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, reportFd, kWriterReportFd);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {"/proc/self/exe", std::string("--gtest_filter=") + writerTest,
                                     "--gtest_also_run_disabled_tests"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// One flush report, waiting at most `timeoutMs`: 1 read, 0 end of the pipe, -1 no report in time.
inline int ReadReport(int fd, u64* k, int timeoutMs) {
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, timeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return -1;
        const ssize_t n = ::read(fd, k, sizeof *k);
        if (n < 0 && errno == EINTR) continue;
        return n == static_cast<ssize_t>(sizeof *k) ? 1 : 0;
    }
}

}  // namespace brik::test
