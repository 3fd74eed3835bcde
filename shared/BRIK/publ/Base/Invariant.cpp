#include "Base/Invariant.h"

#include <cstdio>
#include <cstdlib>

namespace brik::internal {

void InvariantFailed(const char* inWhat, const char* inCond, const char* inFile, int inLine) noexcept
{
    std::fprintf(stderr, "%s:%d: invariant broken: %s (%s)\n", inFile, inLine, inWhat, inCond);
    std::fflush(stderr);
    std::abort();
}

} // namespace brik::internal
