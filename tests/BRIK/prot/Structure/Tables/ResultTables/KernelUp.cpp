// The result tables run with the kernel started: field cloning, field nodes and the table classes'
// hooks are those of a running engine.
#include <gtest/gtest.h>

#include "Start/KernelStart.h"

namespace brik::test {
namespace {

class ResultTablesKernel : public ::testing::Environment {
  public:
    void SetUp() override { ZeloraInit(1048576); }
    void TearDown() override { ZeloraShutDown(); }
};

[[maybe_unused]] ::testing::Environment* const kResultTablesKernel =
    ::testing::AddGlobalTestEnvironment(new ResultTablesKernel);

}  // namespace
}  // namespace brik::test
