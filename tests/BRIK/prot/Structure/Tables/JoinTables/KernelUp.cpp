// The join tables run with the kernel started: the table maker, field cloning and the sorter are
// those of a running engine.
#include <gtest/gtest.h>

#include "Start/KernelStart.h"

namespace brik::test {
namespace {

class JoinTablesKernel : public ::testing::Environment {
  public:
    void SetUp() override { ZeloraInit(1048576); }
    void TearDown() override { ZeloraShutDown(); }
};

[[maybe_unused]] ::testing::Environment* const kJoinTablesKernel =
    ::testing::AddGlobalTestEnvironment(new JoinTablesKernel);

}  // namespace
}  // namespace brik::test
