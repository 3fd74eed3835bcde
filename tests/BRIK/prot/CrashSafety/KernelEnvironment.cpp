// The crash tests run with the kernel started, so volumes get the process's page caches.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "ScratchFolder.h"
#include "Start/KernelStart.h"

namespace brik::test {
namespace {

// The smallest main cache the kernel makes (1 MB): big workloads overflow it and evict pages.
constexpr u32 kCacheBytes = 1048576;

class KernelEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        // Temporary volumes are real files; crashed and killed runs leave theirs behind, so they
        // go to a private folder (in memory when the machine has one) removed at the end.
        // A writer started to be killed uses the folder its parent gives it (it never tidies up).
        if (!std::getenv("ZELORA_KILL_WRITER_PATH")) {
            mTemp = std::make_unique<ScratchFolder>("zcrashtmp");
            mTemp->UseAsTempFolder();
        }
        ZeloraInit(kCacheBytes);
    }
    void TearDown() override {
        ZeloraShutDown();
        mTemp.reset();
    }

  private:
    std::unique_ptr<ScratchFolder> mTemp;
};

[[maybe_unused]] ::testing::Environment* const kKernel = ::testing::AddGlobalTestEnvironment(new KernelEnvironment);

}  // namespace
}  // namespace brik::test
