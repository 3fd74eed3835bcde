// Failures shared by the array templates, kept out of line.
#pragma once

#include "Base/Types.h"

namespace brik::internal {

// xInternalError 0x99000 naming the position and the count.
[[noreturn]] void ThrowArrayIndexError(u32 position, u32 count);

// The room after growing a full array of `count` items: twice the count, 10 when empty.
// Throws std::bad_alloc when no larger room can be expressed.
u32 NextArrayRoom(u32 count);

}  // namespace brik::internal
