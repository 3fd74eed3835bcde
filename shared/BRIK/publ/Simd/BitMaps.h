// Whole-bitmap loops for the record-id sets: combining two bit maps with the count of the result
// in the same pass, counting, copying with a count, and finding the next or previous word that is
// not all zeros (or all ones). Byte counts need not be multiples of the block size.
#pragma once

#include "Base/Types.h"

namespace brik::simd {

enum class BitOp : u32 { kOr, kAnd, kAndNot, kXor };

// dst[i] = a[i] op b[i] for i < byteCount (kAndNot: a & ~b); dst may be a or b but must not
// overlap them otherwise. Returns the number of 1 bits written.
u64 CombineCount(BitOp op, u8* dst, const u8* a, const u8* b, u64 byteCount);
// Number of 1 bits in the bytes.
u64 PopCount(const u8* bytes, u64 byteCount);
// Copies the bytes (not overlapping) and returns their number of 1 bits.
u64 CopyCount(u8* dst, const u8* src, u64 byteCount);

// Over the little-endian 32-bit words of a bit map: the first index in [from, to) whose word
// differs from `skip` (0 to find a 1 bit, 0xFFFFFFFF to find a 0 bit), or `to` when none does.
u64 FindWordNot(const u8* bytes, u64 from, u64 to, u32 skip);
// The last such index in [from, to), plus one; `from` when none.
u64 FindLastWordNot(const u8* bytes, u64 from, u64 to, u32 skip);

}  // namespace brik::simd
