// The kernel runs for the whole program: real databases on disk, the process's page caches,
// temporary volumes in a private folder.
#include "ProgramKernel.h"

namespace brik::clonetest {
namespace {

[[maybe_unused]] ::testing::Environment* const kCloneKernel = test::AddProgramKernel("zclonetmp");

}  // namespace
}  // namespace brik::clonetest
