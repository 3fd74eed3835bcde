// AVX2 bodies of the bit-map loops (this file is compiled with -mavx2, which brings POPCNT).
// Counts use the nibble table: two byte shuffles per 32 bytes, summed with SAD into 64-bit lanes.
#include <immintrin.h>

#include <bit>
#include <cstring>

#include "Simd/BitMaps.h"

namespace brik::simd {

namespace {

inline __m256i Load(const u8* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void Store(u8* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// Per-byte population counts (0..8).
inline __m256i ByteCounts(__m256i v) {
    const __m256i table = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4,  //
                                           0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
    const __m256i low = _mm256_set1_epi8(0x0F);
    const __m256i lo = _mm256_and_si256(v, low);
    const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(v, 4), low);
    return _mm256_add_epi8(_mm256_shuffle_epi8(table, lo), _mm256_shuffle_epi8(table, hi));
}

inline __m256i AddCounts(__m256i acc, __m256i byteCounts) {
    return _mm256_add_epi64(acc, _mm256_sad_epu8(byteCounts, _mm256_setzero_si256()));
}

inline u64 Sum(__m256i acc) {
    const __m128i s = _mm_add_epi64(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
    return static_cast<u64>(_mm_cvtsi128_si64(s)) + static_cast<u64>(_mm_extract_epi64(s, 1));
}

inline u64 Load64(const u8* p) {
    u64 w;
    std::memcpy(&w, p, 8);
    return w;
}
inline void Store64(u8* p, u64 w) { std::memcpy(p, &w, 8); }
inline u32 Load32(const u8* p) {
    u32 w;
    std::memcpy(&w, p, 4);
    return w;
}

template <BitOp op>
inline __m256i Apply(__m256i a, __m256i b) {
    if constexpr (op == BitOp::kOr) return _mm256_or_si256(a, b);
    if constexpr (op == BitOp::kAnd) return _mm256_and_si256(a, b);
    if constexpr (op == BitOp::kAndNot) return _mm256_andnot_si256(b, a);
    if constexpr (op == BitOp::kXor) return _mm256_xor_si256(a, b);
}

template <BitOp op, class W>
inline W ApplyScalar(W a, W b) {
    if constexpr (op == BitOp::kOr) return static_cast<W>(a | b);
    if constexpr (op == BitOp::kAnd) return static_cast<W>(a & b);
    if constexpr (op == BitOp::kAndNot) return static_cast<W>(a & static_cast<W>(~b));
    if constexpr (op == BitOp::kXor) return static_cast<W>(a ^ b);
}

template <BitOp op>
u64 CombineCountOf(u8* dst, const u8* a, const u8* b, u64 n) {
    u64 i = 0;
    __m256i acc = _mm256_setzero_si256();
    for (; i + 64 <= n; i += 64) {
        const __m256i v0 = Apply<op>(Load(a + i), Load(b + i));
        const __m256i v1 = Apply<op>(Load(a + i + 32), Load(b + i + 32));
        Store(dst + i, v0);
        Store(dst + i + 32, v1);
        acc = AddCounts(acc, _mm256_add_epi8(ByteCounts(v0), ByteCounts(v1)));
    }
    for (; i + 32 <= n; i += 32) {
        const __m256i v = Apply<op>(Load(a + i), Load(b + i));
        Store(dst + i, v);
        acc = AddCounts(acc, ByteCounts(v));
    }
    u64 count = Sum(acc);
    for (; i + 8 <= n; i += 8) {
        const u64 w = ApplyScalar<op>(Load64(a + i), Load64(b + i));
        Store64(dst + i, w);
        count += static_cast<u64>(std::popcount(w));
    }
    for (; i < n; ++i) {
        const u8 w = ApplyScalar<op>(a[i], b[i]);
        dst[i] = w;
        count += static_cast<u64>(std::popcount(w));
    }
    return count;
}

}  // namespace

u64 CombineCount(BitOp op, u8* dst, const u8* a, const u8* b, u64 byteCount) {
    switch (op) {
        case BitOp::kOr: return CombineCountOf<BitOp::kOr>(dst, a, b, byteCount);
        case BitOp::kAnd: return CombineCountOf<BitOp::kAnd>(dst, a, b, byteCount);
        case BitOp::kAndNot: return CombineCountOf<BitOp::kAndNot>(dst, a, b, byteCount);
        case BitOp::kXor: return CombineCountOf<BitOp::kXor>(dst, a, b, byteCount);
    }
    return 0;
}

u64 PopCount(const u8* bytes, u64 byteCount) {
    u64 i = 0;
    __m256i acc = _mm256_setzero_si256();
    for (; i + 128 <= byteCount; i += 128) {
        // Up to 4 * 8 per byte: no byte lane overflows before the SAD.
        __m256i c = _mm256_add_epi8(ByteCounts(Load(bytes + i)), ByteCounts(Load(bytes + i + 32)));
        c = _mm256_add_epi8(c, ByteCounts(Load(bytes + i + 64)));
        c = _mm256_add_epi8(c, ByteCounts(Load(bytes + i + 96)));
        acc = AddCounts(acc, c);
    }
    for (; i + 32 <= byteCount; i += 32) acc = AddCounts(acc, ByteCounts(Load(bytes + i)));
    u64 count = Sum(acc);
    for (; i + 8 <= byteCount; i += 8) count += static_cast<u64>(std::popcount(Load64(bytes + i)));
    for (; i < byteCount; ++i) count += static_cast<u64>(std::popcount(bytes[i]));
    return count;
}

u64 CopyCount(u8* dst, const u8* src, u64 byteCount) {
    u64 i = 0;
    __m256i acc = _mm256_setzero_si256();
    for (; i + 64 <= byteCount; i += 64) {
        const __m256i v0 = Load(src + i);
        const __m256i v1 = Load(src + i + 32);
        Store(dst + i, v0);
        Store(dst + i + 32, v1);
        acc = AddCounts(acc, _mm256_add_epi8(ByteCounts(v0), ByteCounts(v1)));
    }
    u64 count = Sum(acc);
    for (; i + 8 <= byteCount; i += 8) {
        const u64 w = Load64(src + i);
        Store64(dst + i, w);
        count += static_cast<u64>(std::popcount(w));
    }
    for (; i < byteCount; ++i) {
        dst[i] = src[i];
        count += static_cast<u64>(std::popcount(src[i]));
    }
    return count;
}

namespace {

// Bit k set when 32-bit word k of the 8 at p differs from skip.
inline u32 DiffMask(const u8* p, __m256i skip) {
    const __m256i eq = _mm256_cmpeq_epi32(Load(p), skip);
    return ~static_cast<u32>(_mm256_movemask_ps(_mm256_castsi256_ps(eq))) & 0xFFu;
}

// Whether any of the 16 words at p differs from skip.
inline bool AnyDiff16(const u8* p, __m256i skip) {
    const __m256i d = _mm256_or_si256(_mm256_xor_si256(Load(p), skip), _mm256_xor_si256(Load(p + 32), skip));
    return !_mm256_testz_si256(d, d);
}

}  // namespace

u64 FindWordNot(const u8* bytes, u64 from, u64 to, u32 skip) {
    const __m256i s = _mm256_set1_epi32(static_cast<int>(skip));
    u64 i = from;
    // A few words one by one first: the next one is often close.
    for (const u64 head = from + 4 < to ? from + 4 : to; i < head; ++i)
        if (Load32(bytes + 4 * i) != skip) return i;
    while (i + 16 <= to && !AnyDiff16(bytes + 4 * i, s)) i += 16;
    for (; i + 8 <= to; i += 8) {
        const u32 m = DiffMask(bytes + 4 * i, s);
        if (m) return i + static_cast<u64>(std::countr_zero(m));
    }
    for (; i < to; ++i)
        if (Load32(bytes + 4 * i) != skip) return i;
    return to;
}

u64 FindLastWordNot(const u8* bytes, u64 from, u64 to, u32 skip) {
    const __m256i s = _mm256_set1_epi32(static_cast<int>(skip));
    u64 i = to;  // words [from, i) are left to look at
    for (const u64 head = to > from + 4 ? to - 4 : from; i > head; --i)
        if (Load32(bytes + 4 * (i - 1)) != skip) return i;
    while (i >= from + 16 && !AnyDiff16(bytes + 4 * (i - 16), s)) i -= 16;
    for (; i >= from + 8; i -= 8) {
        const u32 m = DiffMask(bytes + 4 * (i - 8), s);
        if (m) return i - 8 + static_cast<u64>(32 - std::countl_zero(m));
    }
    for (; i > from; --i)
        if (Load32(bytes + 4 * (i - 1)) != skip) return i;
    return from;
}

}  // namespace brik::simd
