// Plan shapes the builder makes for conditions on one table.
#include "PlanTestKit.h"

namespace brik::plantest {
namespace {

const auto* const kKernel = ::testing::AddGlobalTestEnvironment(new KernelRunning());

}  // namespace
}  // namespace brik::plantest
