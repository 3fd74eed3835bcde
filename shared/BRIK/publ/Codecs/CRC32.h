// 32-bit cyclic redundancy check of the storage layer (the BZIP2 parameter set).
#pragma once

#include "Base/Types.h"

namespace brik {

// Polynomial 0x04C11DB7 most significant bit first, register 0xFFFFFFFF, final XOR 0xFFFFFFFF,
// no reflection. Empty input gives 0. Stored journals and volumes depend on these exact results.
u32 CRC32(const u8* data, u32 length);

}  // namespace brik
