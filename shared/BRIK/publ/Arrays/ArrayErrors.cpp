#include "Arrays/ArrayErrors.h"

#include <limits>
#include <new>
#include <string>

#include "Exceptions/Exceptions.h"

namespace brik::internal {

void ThrowArrayIndexError(u32 position, u32 count) {
    std::string text = "array position " + std::to_string(position) + " outside count " +
                       std::to_string(count);
    BRIK_THROW_INTERNAL(ERR_INTERNAL_ERROR, text.c_str());
}

u32 NextArrayRoom(u32 count) {
    constexpr u32 kMax = std::numeric_limits<u32>::max();
    if (count == 0) return 10;
    if (count == kMax) throw std::bad_alloc();
    return count > kMax / 2 ? kMax : count * 2;
}

}  // namespace brik::internal
