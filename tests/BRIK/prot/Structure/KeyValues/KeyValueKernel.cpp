// The kernel runs for the whole program: error texts, caches, the table classes.
#include <gtest/gtest.h>

#include "Start/KernelStart.h"

namespace brik::kvtest {

namespace {

class KeyValueKernel : public ::testing::Environment {
  public:
    void SetUp() override { ZeloraInit(1048576); }
    void TearDown() override { ZeloraShutDown(); }
};

[[maybe_unused]] ::testing::Environment* const kKeyValueKernel =
    ::testing::AddGlobalTestEnvironment(new KeyValueKernel);

}  // namespace

}  // namespace brik::kvtest
