// The crash tests run with the kernel started, so volumes get the process's page caches.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "Services/Start/KernelStart.h"

namespace brik::test {
namespace {

// The smallest main cache the kernel makes (1 MB): big workloads overflow it and evict pages.
constexpr u32 kCacheBytes = 1048576;

class KernelEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        // Temporary volumes are real files: keep them in memory when the machine allows.
        if (::access("/dev/shm", W_OK) == 0) ::setenv("TMPDIR", "/dev/shm", 1);
        ZeloraInit(kCacheBytes);
    }
    void TearDown() override { ZeloraShutDown(); }
};

[[maybe_unused]] ::testing::Environment* const kKernel = ::testing::AddGlobalTestEnvironment(new KernelEnvironment);

}  // namespace
}  // namespace brik::test
