// The kernel runs for the whole program: real tables, the process's page caches, temporary
// volumes in a private folder.
#include "ProgramKernel.h"

namespace brik::dbdisk {
namespace {

[[maybe_unused]] ::testing::Environment* const kDiskKernel = test::AddProgramKernel("zdbdisktmp");

}  // namespace
}  // namespace brik::dbdisk
