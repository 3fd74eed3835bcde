// A writer process working on a database on real files, killed with SIGKILL after a random number
// of its flushes: the database it leaves reopens as the state of its last completed flush or of
// the one after it.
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
#include <string>
#include <vector>

#include "DatabaseDriver.h"
#include "FaultDisk.h"
#include "KillWriter.h"
#include "ScratchFolder.h"

namespace brik::test {
namespace dbkill {

constexpr const char* kWriter = "DatabaseKill.DISABLED_Writer";
constexpr int kReportFd = kWriterReportFd;

u16 ModeFor(u64 seed) { return static_cast<u16>(1 + (seed * 3) % 8); }

// Flush k is reported after it completed; flush 0 ends the start.
template <class Done>
void RunWriter(DatabaseWorkload& w, u64 flushes, u64 seed, Done done) {
    w.Populate();
    done(0);
    std::mt19937_64 rng(seed);
    for (u64 k = 1; k <= flushes; ++k) {
        const u64 steps = 1 + rng() % 4;
        for (u64 i = 0; i < steps; ++i) w.Step(false);
        w.Flush();
        done(k);
    }
}

pid_t SpawnWriter(const std::string& folder, const std::string& path, u64 seed, int reportFd) {
    // The kernel environment then makes no temporary folder of its own: the test's folder takes it.
    return SpawnWriterProcess(
        kWriter, {"ZELORA_KILL_WRITER_PATH=" + path, "ZELORA_DBKILL_SEED=" + std::to_string(seed), "TMPDIR=" + folder}, reportFd);
}

TEST(DatabaseKill, DISABLED_Writer) {
    const char* path = std::getenv("ZELORA_KILL_WRITER_PATH");
    const char* seedText = std::getenv("ZELORA_DBKILL_SEED");
    if (!path || !seedText) GTEST_SKIP() << "started by KilledWriterLeavesItsLastFlushOrTheNext only";
    const u64 seed = std::strtoull(seedText, nullptr, 10);
    gDriverMode = ModeFor(seed);
    DatabaseDriver db(path);
    db.Create(seed % 2 == 1);
    DatabaseWorkload w(seed, db);
    RunWriter(w, ~0ull, seed, [](u64 k) {
        if (::write(kReportFd, &k, sizeof k) != sizeof k) ::_exit(4);
    });
}

// The states after flushes 0..last of the same workload, on a simulated disk.
std::vector<DbModel> ExpectedStates(const std::string& folder, u64 seed, u64 last) {
    std::filesystem::create_directories(folder + "/model");
    FaultDisk disk(folder + "/model/", seed);
    disk.Install();
    gDriverMode = ModeFor(seed);
    DatabaseDriver db(folder + "/model/k.zdb");
    db.Create(seed % 2 == 1);
    DatabaseWorkload w(seed, db);
    std::vector<DbModel> states;
    RunWriter(w, last, seed, [&](u64) { states.push_back(w.LastAttempt()); });
    db.Close();
    return states;
}

TEST(DatabaseKill, KilledWriterLeavesItsLastFlushOrTheNext) {
    for (u64 seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ScratchFolder folder("zdbkill");
        const std::string path = folder.path() + "/k.zdb";
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        const pid_t pid = SpawnWriter(folder.path(), path, seed, fds[1]);
        ::close(fds[1]);
        ASSERT_GT(pid, 0) << "cannot start the writer";
        const u64 wanted = std::mt19937_64(seed)() % 8;
        u64 last = 0;
        bool any = false;
        bool timedOut = false;
        for (u64 got = 0; got <= wanted; ++got) {
            u64 k;
            const int r = ReadReport(fds[0], &k, 60000);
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
        for (u64 k; ReadReport(fds[0], &k, 0) == 1;) {
            last = k;
            any = true;
        }
        ::close(fds[0]);
        ASSERT_FALSE(timedOut) << "the writer sent no report for a minute";
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself with status " << status;
        ASSERT_TRUE(any) << "the writer never completed its first flush";

        const std::vector<DbModel> states = ExpectedStates(folder.path(), seed, last + 1);
        DatabaseDriver db(path);
        ASSERT_NO_THROW(db.Open());
        EXPECT_TRUE(db.Diagnose());
        const DbModel seen = db.ReadAll();
        EXPECT_TRUE(seen == states[last] || seen == states[last + 1]) << "killed after flush " << last;
        db.Close();
    }
}

}  // namespace dbkill
}  // namespace brik::test
