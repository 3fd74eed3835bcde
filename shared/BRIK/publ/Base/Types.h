// Fixed-width integer names used across every deliverable.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brik {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i8 = std::int8_t;
using i16 = std::int16_t;
using i32 = std::int32_t;
using i64 = std::int64_t;
using uchar = unsigned char;

// UTF-16 code unit; the system's wide character everywhere.
using UChar16 = char16_t;

// Windows long is 32 bits; keep stored and wire layouts identical.
using wlong = std::int32_t;
using wulong = std::uint32_t;

// Record ids: 0 is never a record.
using REC_ID = u32;

}  // namespace brik
