// The kernel runs for the whole program: result tables copy fields through its field factory.
#include <gtest/gtest.h>

#include "Start/KernelStart.h"

namespace {

class JoinKernel : public ::testing::Environment {
  public:
    void SetUp() override { brik::ZeloraInit(1048576); }
    void TearDown() override { brik::ZeloraShutDown(); }
};

[[maybe_unused]] ::testing::Environment* const kJoinKernel = ::testing::AddGlobalTestEnvironment(new JoinKernel);

}  // namespace
