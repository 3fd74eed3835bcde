// The kernel runs for the whole program: fields need its value factories, and tables their link hooks.
#include <gtest/gtest.h>

#include "Start/KernelStart.h"

namespace {

class ObjectPtrKernel : public ::testing::Environment {
  public:
    void SetUp() override { brik::ZeloraInit(1048576); }
    void TearDown() override { brik::ZeloraShutDown(); }
};

[[maybe_unused]] ::testing::Environment* const kObjectPtrKernel =
    ::testing::AddGlobalTestEnvironment(new ObjectPtrKernel);

}  // namespace
