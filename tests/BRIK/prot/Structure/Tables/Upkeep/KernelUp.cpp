// The upkeep tests run with the kernel started: the table maker, the field steps and the checks are
// those of a running engine.
#include <gtest/gtest.h>

#include "Start/KernelStart.h"

namespace brik::test {
namespace {

class UpkeepKernel : public ::testing::Environment {
  public:
    void SetUp() override { ZeloraInit(1048576); }
    void TearDown() override { ZeloraShutDown(); }
};

[[maybe_unused]] ::testing::Environment* const kUpkeepKernel =
    ::testing::AddGlobalTestEnvironment(new UpkeepKernel);

}  // namespace
}  // namespace brik::test
