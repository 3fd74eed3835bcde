// The kernel runs for the whole program: real tables, the process's page caches, temporary
// volumes in a private folder.
#include "ProgramKernel.h"

namespace brik::robustness {
namespace {

[[maybe_unused]] ::testing::Environment* const kRobustnessKernel = test::AddProgramKernel("zrobusttmp");

}  // namespace
}  // namespace brik::robustness
