// Unaligned reads and writes of the counts and record ids inside a page, in the page's order as
// it lies in memory (the page cache has already converted it to the machine's order).
#pragma once

#include <cstring>

#include "Base/Types.h"

namespace brik::page_bytes {

inline u16 Get16(const u8* p) {
    u16 v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void Put16(u8* p, u16 v) { std::memcpy(p, &v, 2); }
inline u32 Get32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Put32(u8* p, u32 v) { std::memcpy(p, &v, 4); }

}  // namespace brik::page_bytes
