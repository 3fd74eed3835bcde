// The seed loop most crash tests share: the kernel started with its smallest main cache (so a
// test's volumes are cached and their pages are evicted while it works), then one scratch folder
// per seed. ZELORA_CRASH_ITERATIONS scales the seeds, ZELORA_CRASH_SEED=n runs seed n alone.
#pragma once

#include <string>
#include <utility>

#include "CrashLoop.h"
#include "ScratchFolder.h"
#include "Start/KernelStart.h"

namespace brik::test {

class CrashKernel {
  public:
    CrashKernel() { ZeloraInit(1048576); }
    ~CrashKernel() { ZeloraShutDown(); }
    CrashKernel(const CrashKernel&) = delete;
    CrashKernel& operator=(const CrashKernel&) = delete;
};

// run(folder, seed) for seeds 1..iterations; a failing seed is reported with how to repeat it.
// For programs whose kernel is already running.
template <class Fn>
void RunSeeds(const char* folderPrefix, u64 iterations, Fn run) {
    CrashLoop loop;
    loop.iterations = iterations;
    loop.scalable = true;
    loop.maxFailures = 2;
    loop.Run([&](u64 seed) {
        ScratchFolder folder(folderPrefix);
        run(folder.path(), seed);
        return true;
    });
}

template <class Fn>
void RunCrashSeeds(const char* folderPrefix, u64 iterations, Fn run) {
    CrashKernel kernel;
    RunSeeds(folderPrefix, iterations, std::move(run));
}

}  // namespace brik::test
