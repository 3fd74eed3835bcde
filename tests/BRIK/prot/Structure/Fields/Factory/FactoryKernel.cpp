// The kernel runs for the whole program: fields need its value factories and text hooks.
#include <gtest/gtest.h>

#include "Start/KernelStart.h"

namespace {

class FactoryKernel : public ::testing::Environment {
  public:
    void SetUp() override { brik::ZeloraInit(1048576); }
    void TearDown() override { brik::ZeloraShutDown(); }
};

[[maybe_unused]] ::testing::Environment* const kFactoryKernel =
    ::testing::AddGlobalTestEnvironment(new FactoryKernel);

}  // namespace
