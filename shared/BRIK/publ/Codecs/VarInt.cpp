#include "Codecs/VarInt.h"

namespace brik {

int PutVarInt64(u8* out, u64 value) {
    if (value >> 56) {
        // Nine bytes: eight 7-bit groups carrying bits 63..8, then the low byte whole.
        out[8] = static_cast<u8>(value);
        value >>= 8;
        for (int i = 7; i >= 0; --i) {
            out[i] = static_cast<u8>((value & 0x7F) | 0x80);
            value >>= 7;
        }
        return 9;
    }
    u8 groups[9];
    int n = 0;
    do {
        groups[n++] = static_cast<u8>((value & 0x7F) | 0x80);
        value >>= 7;
    } while (value != 0);
    groups[0] &= 0x7F;  // the last byte written ends the integer
    for (int i = 0, j = n - 1; j >= 0; --j, ++i) out[i] = groups[j];
    return n;
}

u8 GetVarInt64(const u8* in, u64* value) {
    u64 v = 0;
    for (u8 i = 0; i < 8; ++i) {
        v = (v << 7) | (in[i] & 0x7F);
        if ((in[i] & 0x80) == 0) {
            *value = v;
            return static_cast<u8>(i + 1);
        }
    }
    *value = (v << 8) | in[8];
    return 9;
}

u8 GetVarInt32_(const u8* in, u32* value) {
    u64 v = 0;
    u8 n = GetVarInt64(in, &v);
    *value = v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(v);
    return n;
}

}  // namespace brik
