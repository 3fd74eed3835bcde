// A writer process killed with SIGKILL at a random point of its work on real files: the
// database it leaves reopens as the state of its last completed flush or of the one after it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "FaultDisk.h"
#include "KillWriter.h"
#include "ScratchFolder.h"
#include "StorageDriver.h"

namespace brik::test {
namespace {

StorageConfig ConfigFor(u64 seed) {
    StorageConfig c;
    c.mode = seed % 2 ? 4 : 1;
    c.segmentSize = seed % 3 ? 8192 : 32768;
    return c;
}

// Flush k is reported after it completed; flush 0 is the first one.
void RunWriter(Workload& w, u64 flushes, const std::function<void(u64)>& done) {
    w.Populate(3);
    done(0);
    for (u64 k = 1; k <= flushes; ++k) {
        const u64 steps = 1 + w.Rng()() % 5;
        for (u64 i = 0; i < steps; ++i) w.Step(false);
        w.Flush();
        done(k);
    }
}

// The writer runs in a fresh process: this program started again with only the writer test,
// its path, seed and report pipe in the environment (a forked copy would lack the kernel's threads).
constexpr const char* kWriterTest = "CrashSafety.DISABLED_WriterForKillTest";
constexpr int kReportFd = kWriterReportFd;

pid_t SpawnWriter(const std::string& folder, const std::string& path, u64 seed, int reportFd) {
    // Its temporary volume goes into the test's folder, removed with it after the kill.
    return SpawnWriterProcess(
        kWriterTest, {"ZELORA_KILL_WRITER_PATH=" + path, "ZELORA_KILL_WRITER_SEED=" + std::to_string(seed), "TMPDIR=" + folder}, reportFd);
}

// The writer's side: runs only when the killing test started this program for it.
TEST(CrashSafety, DISABLED_WriterForKillTest) {
    const char* path = std::getenv("ZELORA_KILL_WRITER_PATH");
    const char* seedText = std::getenv("ZELORA_KILL_WRITER_SEED");
    if (!path || !seedText) GTEST_SKIP() << "started by KilledWriterLeavesItsLastFlushOrTheNext only";
    const u64 seed = std::strtoull(seedText, nullptr, 10);
    StorageDriver db(path);
    db.Create(ConfigFor(seed));
    Workload w(seed, db);
    RunWriter(w, ~0ull, [](u64 k) {
        if (::write(kReportFd, &k, sizeof k) != sizeof k) ::_exit(4);
    });
}

// The states after flushes 0..last, from the same workload on a simulated disk.
std::vector<ModelState> ExpectedStates(const std::string& folder, u64 seed, u64 last,
                                       std::map<u64, u16>* everNamed) {
    std::filesystem::create_directories(folder + "/model");
    FaultDisk disk(folder + "/model/", seed);
    disk.Install();
    StorageDriver db(folder + "/model/k.zdb");
    db.Create(ConfigFor(seed));
    Workload w(seed, db);
    std::vector<ModelState> states;
    RunWriter(w, last, [&](u64) { states.push_back(w.Current()); });
    *everNamed = w.EverNamed();
    db.Close();
    return states;
}

TEST(CrashSafety, KilledWriterLeavesItsLastFlushOrTheNext) {
    for (u64 seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ScratchFolder folder;
        const std::string path = folder / "k.zdb";
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        const pid_t pid = SpawnWriter(folder.path(), path, seed, fds[1]);
        ::close(fds[1]);
        ASSERT_GT(pid, 0) << "cannot start the writer";
        // Kill after a random number of reported flushes; the child is somewhere in its next steps.
        // Every report is waited for at most a minute: a writer that hangs fails the test.
        constexpr int kReportTimeoutMs = 60000;
        const u64 wanted = std::mt19937_64(seed)() % 12;
        u64 last = 0;
        bool any = false;
        bool timedOut = false;
        for (u64 got = 0; got <= wanted; ++got) {
            u64 k;
            const int r = ReadReport(fds[0], &k, kReportTimeoutMs);
            if (r <= 0) {
                timedOut = r < 0;
                break;
            }
            last = k;
            any = true;
        }
        ::kill(pid, SIGKILL);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // Reports written before the kill are still in the pipe; its writer is gone, so it ends.
        for (u64 k; ReadReport(fds[0], &k, 0) == 1;) {
            last = k;
            any = true;
        }
        ::close(fds[0]);
        ASSERT_FALSE(timedOut) << "the writer sent no report for a minute";
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself with status " << status;
        ASSERT_TRUE(any) << "the writer never completed its first flush";

        std::map<u64, u16> everNamed;
        std::vector<ModelState> states = ExpectedStates(folder.path(), seed, last + 1, &everNamed);
        StorageDriver db(path);
        try {
            db.Open();
        } catch (xException& e) {
            const String message = e.get_ErrorString();
            const char* text = message.getBufferUtf8();
            FAIL() << "reopening failed: " << std::hex << e.get_ErrorCode() << std::dec << " " << (text ? text : "");
        }
        ModelState seen = Observe(db, everNamed);
        EXPECT_TRUE(seen == states[last] || seen == states[last + 1])
            << "killed after flush " << last << ": " << Difference(states[last], seen)
            << " | against flush " << last + 1 << ": " << Difference(states[last + 1], seen);
        db.Close();
    }
}

}  // namespace
}  // namespace brik::test
