// The kernel runs once for the whole program: several tables live side by side in one test.
#include <gtest/gtest.h>

#include "CrashSeeds.h"

namespace brik::test {
namespace {

class KernelEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { mKernel = std::make_unique<CrashKernel>(); }
    void TearDown() override { mKernel.reset(); }

  private:
    std::unique_ptr<CrashKernel> mKernel;
};

[[maybe_unused]] ::testing::Environment* const gBlobKernel =
    ::testing::AddGlobalTestEnvironment(new KernelEnvironment());

}  // namespace
}  // namespace brik::test
