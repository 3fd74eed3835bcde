// The kernel runs for the whole program: real tables, the process's page caches, temporary
// volumes in a private folder.
#include "ProgramKernel.h"

namespace brik::upkeepdisk {
namespace {

[[maybe_unused]] ::testing::Environment* const kUpkeepDiskKernel = test::AddProgramKernel("zupkeepdisk");

}  // namespace
}  // namespace brik::upkeepdisk
