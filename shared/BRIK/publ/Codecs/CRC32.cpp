#include "Codecs/CRC32.h"

#include <cstring>

namespace brik {
namespace {

constexpr u32 kPoly = 0x04C11DB7u;

u32 ByteSwap(u32 v) { return __builtin_bswap32(v); }

// Remainders of each byte, most significant bit first, stored byte-swapped so the register can
// run byte-swapped and eat little-endian words.
struct CrcTable {
    u32 swapped[256];
    CrcTable() {
        for (u32 b = 0; b < 256; ++b) {
            u32 r = b << 24;
            for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ kPoly : (r << 1);
            swapped[b] = ByteSwap(r);
        }
    }
};

const CrcTable& Table() {
    static const CrcTable table;  // built once, thread-safe
    return table;
}

}  // namespace

u32 CRC32(const u8* data, u32 length) {
    if (length == 0 || data == nullptr) return 0;
    const u32* t = Table().swapped;

    // Byte-swapped register: bswap(crc << 8 ^ T[crc >> 24 ^ b]) == (R >> 8) ^ Ts[(R ^ b) & 0xFF].
    u32 r = 0xFFFFFFFFu;
    u32 words = length / 4;
    for (u32 i = 0; i < words; ++i, data += 4) {
        u32 w;
        std::memcpy(&w, data, 4);
        if constexpr (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__) w = ByteSwap(w);
        r ^= w;
        r = (r >> 8) ^ t[r & 0xFF];
        r = (r >> 8) ^ t[r & 0xFF];
        r = (r >> 8) ^ t[r & 0xFF];
        r = (r >> 8) ^ t[r & 0xFF];
    }

    // Tail bit by bit in the plain register.
    u32 crc = ByteSwap(r);
    for (u32 i = 0; i < length % 4; ++i) {
        crc ^= static_cast<u32>(data[i]) << 24;
        for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ kPoly : (crc << 1);
    }
    return crc ^ 0xFFFFFFFFu;
}

}  // namespace brik
