// Variable-length integers: 1 to 9 bytes, big-endian 7-bit groups, the ninth byte a full 8 bits.
#pragma once

#include "Base/Types.h"

namespace brik {

// Writes v and answers the byte count (1..9); out needs room for 9 bytes.
int PutVarInt64(u8* out, u64 value);

// Reads one integer and answers the bytes consumed (1..9).
u8 GetVarInt64(const u8* in, u64* value);

// As GetVarInt64; a value above 32 bits reads as 0xFFFFFFFF (the byte count stays true).
u8 GetVarInt32_(const u8* in, u32* value);

}  // namespace brik
