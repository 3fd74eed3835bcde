#include "Codecs/MD5.h"

#include <cstring>

#include "Base/Types.h"
#include "Locks/Thread_Mutex_Win.h"
#include "Strings/String.h"

namespace brik {
namespace {

// RFC 1321.
class Md5 {
  public:
    void Update(const u8* data, size_t n) {
        size_t have = static_cast<size_t>(mCount % 64);
        mCount += n;
        if (have) {
            size_t take = 64 - have < n ? 64 - have : n;
            std::memcpy(mBuffer + have, data, take);
            data += take;
            n -= take;
            if (have + take < 64) return;
            Block(mBuffer);
        }
        for (; n >= 64; n -= 64, data += 64) Block(data);
        std::memcpy(mBuffer, data, n);
    }

    void Final(u8 digest[16]) {
        u64 bits = mCount * 8;
        static const u8 pad[64] = {0x80};
        size_t have = static_cast<size_t>(mCount % 64);
        Update(pad, have < 56 ? 56 - have : 120 - have);
        u8 len[8];
        for (int i = 0; i < 8; ++i) len[i] = static_cast<u8>(bits >> (8 * i));
        Update(len, 8);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<u8>(mState[i] >> (8 * j));
    }

  private:
    static u32 Rol(u32 x, int c) { return (x << c) | (x >> (32 - c)); }

    void Block(const u8* p) {
        static const u32 K[64] = {
            0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
            0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
            0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
            0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
            0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
            0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
            0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
            0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
        static const int S[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                  5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                  4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                  6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
        u32 m[16];
        for (int i = 0; i < 16; ++i)
            m[i] = static_cast<u32>(p[4 * i]) | static_cast<u32>(p[4 * i + 1]) << 8 |
                   static_cast<u32>(p[4 * i + 2]) << 16 | static_cast<u32>(p[4 * i + 3]) << 24;
        u32 a = mState[0], b = mState[1], c = mState[2], d = mState[3];
        for (int i = 0; i < 64; ++i) {
            u32 f;
            int g;
            if (i < 16) {
                f = (b & c) | (~b & d);
                g = i;
            } else if (i < 32) {
                f = (d & b) | (~d & c);
                g = (5 * i + 1) % 16;
            } else if (i < 48) {
                f = b ^ c ^ d;
                g = (3 * i + 5) % 16;
            } else {
                f = c ^ (b | ~d);
                g = (7 * i) % 16;
            }
            u32 t = d;
            d = c;
            c = b;
            b = b + Rol(a + f + K[i] + m[g], S[i]);
            a = t;
        }
        mState[0] += a;
        mState[1] += b;
        mState[2] += c;
        mState[3] += d;
    }

    u32 mState[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    u64 mCount = 0;
    u8 mBuffer[64] = {};
};

// Guards the reading of the 8-bit form and the hashing; lives as long as the library.
Thread_Mutex_Win& Md5Mutex() {
    static Thread_Mutex_Win mutex;
    return mutex;
}

struct HexTable {
    char pairs[256][2];
    HexTable() {
        const char* digits = "0123456789ABCDEF";
        for (int i = 0; i < 256; ++i) {
            pairs[i][0] = digits[i >> 4];
            pairs[i][1] = digits[i & 0xF];
        }
    }
};

}  // namespace

void GetMD5(const String& text, unsigned char* out) {
    static const HexTable hex;
    Md5 md5;
    {
        StLocker<Thread_Mutex_Win> guard(Md5Mutex());
        size_t units = text.isEmpty() ? 0 : static_cast<size_t>(text.length());
        const char* bytes = units ? text.getBufferA(static_cast<const char*>(nullptr)) : nullptr;
        // Never read past the 8-bit form, even when an encoding folds units together.
        size_t n = bytes ? strnlen(bytes, units) : 0;
        if (n) md5.Update(reinterpret_cast<const u8*>(bytes), n);
    }
    u8 digest[16];
    md5.Final(digest);
    for (int i = 0; i < 16; ++i) {
        out[2 * i] = static_cast<unsigned char>(hex.pairs[digest[i]][0]);
        out[2 * i + 1] = static_cast<unsigned char>(hex.pairs[digest[i]][1]);
    }
}

void GetMD5OfBytes(const void* data, unsigned long long length, unsigned char digest[16]) {
    Md5 md5;
    const u8* bytes = static_cast<const u8*>(data);
    // Update takes size_t: fed in chunks so a 32-bit size_t never truncates.
    constexpr unsigned long long kChunk = 1ull << 30;
    while (length > 0) {
        const unsigned long long n = length < kChunk ? length : kChunk;
        md5.Update(bytes, static_cast<size_t>(n));
        bytes += n;
        length -= n;
    }
    u8 raw[16];
    md5.Final(raw);
    std::memcpy(digest, raw, 16);
}

}  // namespace brik
