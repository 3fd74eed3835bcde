// AVX2 bodies of the vector kernels; this file alone is compiled with -mavx2.
#include <immintrin.h>

#include <cstring>
#include <limits>

#include "Simd/Simd.h"

namespace brik::simd {

namespace {

inline __m256i Load256(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
inline void Store256(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }

}  // namespace

void ReverseCopy(u32*& dst, u32*& src, u32& count) {
    const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    while (count >= 8) {
        // src points at the last of the 8 ids to move: they are src[-7] .. src[0].
        __m256i v = Load256(src - 7);
        Store256(dst, _mm256_permutevar8x32_epi32(v, reverse));
        dst += 8;
        src -= 8;
        count -= 8;
    }
    while (count--) *dst++ = *src--;
}

void SeqFill(u32* p, u32 start, u32 count) {
    __m256i v = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(start)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i step = _mm256_set1_epi32(8);
    u32 k = 0;
    for (; k + 8 <= count; k += 8) {
        Store256(p + k, v);
        v = _mm256_add_epi32(v, step);
    }
    for (; k < count; ++k) p[k] = start + k;
}

u32* FindItem(u32* first, const u32* last, u32 value) {
    if (!first || !last) return nullptr;
    const __m256i needle = _mm256_set1_epi32(static_cast<int>(value));
    while (last - first >= 8) {
        __m256i eq = _mm256_cmpeq_epi32(Load256(first), needle);
        int mask = _mm256_movemask_ps(_mm256_castsi256_ps(eq));
        if (mask) return first + __builtin_ctz(static_cast<unsigned>(mask));
        first += 8;
    }
    for (; first < last; ++first)
        if (*first == value) return first;
    return nullptr;
}

void DeinterleaveRecIDs(u32* dst, const u32* src, u32 count) {
    const __m256i oddsLow = _mm256_setr_epi32(1, 3, 5, 7, 0, 0, 0, 0);
    const __m256i oddsHigh = _mm256_setr_epi32(0, 0, 0, 0, 1, 3, 5, 7);
    u32 k = 0;
    for (; k + 8 <= count; k += 8) {
        __m256i a = _mm256_permutevar8x32_epi32(Load256(src + 2 * k), oddsLow);
        __m256i b = _mm256_permutevar8x32_epi32(Load256(src + 2 * k + 8), oddsHigh);
        Store256(dst + k, _mm256_blend_epi32(a, b, 0xF0));
    }
    for (; k < count; ++k) dst[k] = src[2 * k + 1];
}

void InterleaveRecIDs(u32* dst, const u32* src, u32 count) {
    u32 k = 0;
    for (; k + 8 <= count; k += 8) {
        __m256i v = Load256(src + k);
        // Each id widened to 64 bits and moved to the high half: the pair (0, id) in memory.
        __m256i lo = _mm256_slli_epi64(_mm256_cvtepu32_epi64(_mm256_castsi256_si128(v)), 32);
        __m256i hi = _mm256_slli_epi64(_mm256_cvtepu32_epi64(_mm256_extracti128_si256(v, 1)), 32);
        Store256(dst + 2 * k, lo);
        Store256(dst + 2 * k + 8, hi);
    }
    for (; k < count; ++k) {
        dst[2 * k] = 0;
        dst[2 * k + 1] = src[k];
    }
}

namespace {

template <class VecOp, class ByteOp>
inline void BitOp(u8*& dst, const u8*& src, u32 byteCount, VecOp vecOp, ByteOp byteOp) {
    u32 i = 0;
    for (; i + 32 <= byteCount; i += 32) Store256(dst + i, vecOp(Load256(dst + i), Load256(src + i)));
    for (; i < byteCount; ++i) dst[i] = byteOp(dst[i], src[i]);
    dst += byteCount;
    src += byteCount;
}

}  // namespace

void BitOr(u8*& dst, const u8*& src, u32 byteCount) {
    BitOp(dst, src, byteCount, [](__m256i a, __m256i b) { return _mm256_or_si256(a, b); },
          [](u8 a, u8 b) { return static_cast<u8>(a | b); });
}
void BitAnd(u8*& dst, const u8*& src, u32 byteCount) {
    BitOp(dst, src, byteCount, [](__m256i a, __m256i b) { return _mm256_and_si256(a, b); },
          [](u8 a, u8 b) { return static_cast<u8>(a & b); });
}
void BitAndNot(u8*& dst, const u8*& src, u32 byteCount) {
    // andnot(x, y) is (NOT x) AND y: the source goes first.
    BitOp(dst, src, byteCount, [](__m256i a, __m256i b) { return _mm256_andnot_si256(b, a); },
          [](u8 a, u8 b) { return static_cast<u8>(a & ~b); });
}
void BitXor(u8*& dst, const u8*& src, u32 byteCount) {
    BitOp(dst, src, byteCount, [](__m256i a, __m256i b) { return _mm256_xor_si256(a, b); },
          [](u8 a, u8 b) { return static_cast<u8>(a ^ b); });
}

namespace {

inline void IncludeWord(u32 word, u32 wordIndex, u32 base, u8* bits, u32 maxId, u32& count) {
    while (word) {
        u32 j = static_cast<u32>(__builtin_ctz(word));
        word &= word - 1;
        u32 id = base + 32u * wordIndex + j;
        if (id == 0 || id > maxId) continue;
        u32 bit = id - 1;
        u8 mask = static_cast<u8>(1u << (bit & 7));
        if (!(bits[bit >> 3] & mask)) {
            bits[bit >> 3] |= mask;
            ++count;
        }
    }
}

}  // namespace

void AppendGroupMapPositionsToBits(const u32* words, u32 wordCount, u32 base, u8* bits, u32 maxId,
                                   u32& count) {
    if (!words || !bits) return;
    u32 w = 0;
    for (; w + 8 <= wordCount; w += 8) {
        __m256i v = Load256(words + w);
        if (_mm256_testz_si256(v, v)) continue;
        for (u32 k = 0; k < 8; ++k) IncludeWord(words[w + k], w + k, base, bits, maxId, count);
    }
    for (; w < wordCount; ++w) IncludeWord(words[w], w, base, bits, maxId, count);
}

// ---- Aggregates -------------------------------------------------------------------------------

namespace {

// Skip bits of the block that starts at value `start` (a multiple of 8), `bytes` map bytes wide.
inline u32 BlockSkipBits(const u8* skipMap, u32 start, u32 bytes) {
    if (!skipMap) return 0;
    u32 bitsOfBlock = skipMap[start / 8];
    if (bytes == 2) bitsOfBlock |= static_cast<u32>(skipMap[start / 8 + 1]) << 8;
    return bitsOfBlock;
}

// All-ones 64-bit lanes where bits 4g .. 4g+3 of the skip bits are set.
inline __m256i LaneMask(u32 skipBits, u32 group) {
    const __m256i lanes = _mm256_setr_epi64x(1, 2, 4, 8);
    __m256i b = _mm256_set1_epi64x(static_cast<long long>((skipBits >> (4 * group)) & 0xF));
    return _mm256_cmpeq_epi64(_mm256_and_si256(b, lanes), lanes);
}

// Four values of group g widened to 64-bit lanes.
inline __m256i Widen(const i16* p) { return _mm256_cvtepi16_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))); }
inline __m256i Widen(const u16* p) { return _mm256_cvtepu16_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))); }
inline __m256i Widen(const i32* p) { return _mm256_cvtepi32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))); }
inline __m256i Widen(const u32* p) { return _mm256_cvtepu32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))); }
inline __m256i Widen(const i64* p) { return Load256(p); }
inline __m256i Widen(const u64* p) { return Load256(p); }
inline __m256d WidenPd(const float* p) { return _mm256_cvtps_pd(_mm_loadu_ps(p)); }
inline __m256d WidenPd(const double* p) { return _mm256_loadu_pd(p); }

enum class IntOp { kMinS, kMaxS, kMinU, kMaxU, kSum };

template <IntOp op>
inline __m256i Combine(__m256i acc, __m256i v) {
    if constexpr (op == IntOp::kSum) {
        return _mm256_add_epi64(acc, v);
    } else {
        __m256i a = acc, b = v;
        if constexpr (op == IntOp::kMinU || op == IntOp::kMaxU) {
            // Unsigned order through the signed compare: flip the sign bits.
            const __m256i sign = _mm256_set1_epi64x(std::numeric_limits<long long>::min());
            a = _mm256_xor_si256(a, sign);
            b = _mm256_xor_si256(b, sign);
        }
        __m256i accGreater = _mm256_cmpgt_epi64(a, b);
        if constexpr (op == IntOp::kMinS || op == IntOp::kMinU)
            return _mm256_blendv_epi8(acc, v, accGreater);
        else
            return _mm256_blendv_epi8(v, acc, accGreater);
    }
}

template <IntOp op>
inline u64 CombineScalar(u64 a, u64 b) {
    switch (op) {
        case IntOp::kMinS: return static_cast<i64>(a) < static_cast<i64>(b) ? a : b;
        case IntOp::kMaxS: return static_cast<i64>(a) > static_cast<i64>(b) ? a : b;
        case IntOp::kMinU: return a < b ? a : b;
        case IntOp::kMaxU: return a > b ? a : b;
        case IntOp::kSum: return a + b;
    }
    return a;
}

struct IntBatch {
    u64 value;
    u32 processed;
    u32 nonNullCount;
};

// Block = groups x 4 values; skipped values become the neutral value before they are combined.
template <IntOp op, u32 groups, class T>
IntBatch RunIntBatch(const T* values, const u8* skipMap, u32 count, u64 neutral) {
    constexpr u32 block = groups * 4;
    const __m256i neutralVec = _mm256_set1_epi64x(static_cast<long long>(neutral));
    __m256i acc = neutralVec;
    u32 processed = 0, nonNull = 0;
    for (; processed + block <= count; processed += block) {
        u32 skip = BlockSkipBits(skipMap, processed, block / 8);
        nonNull += block - static_cast<u32>(__builtin_popcount(skip));
        for (u32 g = 0; g < groups; ++g) {
            __m256i v = Widen(values + processed + 4 * g);
            v = _mm256_blendv_epi8(v, neutralVec, LaneMask(skip, g));
            acc = Combine<op>(acc, v);
        }
    }
    alignas(32) u64 lanes[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), acc);
    u64 result = lanes[0];
    for (int i = 1; i < 4; ++i) result = CombineScalar<op>(result, lanes[i]);
    return {result, processed, nonNull};
}

template <class R, IntOp op, u32 groups, class T>
R IntKernel(const T* values, const u8* skipMap, u32 count, u64 neutral) {
    IntBatch b = RunIntBatch<op, groups>(values, skipMap, count, neutral);
    R r{};
    r.value = static_cast<decltype(r.value)>(b.value);
    r.processed = b.processed;
    r.nonNullCount = b.nonNullCount;
    return r;
}

constexpr u64 kMaxS64 = static_cast<u64>(std::numeric_limits<i64>::max());
constexpr u64 kMinS64 = static_cast<u64>(std::numeric_limits<i64>::min());
constexpr u64 kMaxU64 = std::numeric_limits<u64>::max();

enum class FloatOp { kMin, kMax };

// Minimum or maximum over blocks of 8 values, one 4-lane accumulator.
template <FloatOp op, class T>
MinMaxBatchResult_f64 RunFloatMinMax(const T* values, const u8* skipMap, u32 count) {
    const double neutral = op == FloatOp::kMin ? std::numeric_limits<double>::infinity()
                                               : -std::numeric_limits<double>::infinity();
    const __m256d neutralVec = _mm256_set1_pd(neutral);
    __m256d acc = neutralVec;
    u32 processed = 0, nonNull = 0;
    for (; processed + 8 <= count; processed += 8) {
        u32 skip = BlockSkipBits(skipMap, processed, 1);
        nonNull += 8 - static_cast<u32>(__builtin_popcount(skip));
        for (u32 g = 0; g < 2; ++g) {
            __m256d v = WidenPd(values + processed + 4 * g);
            v = _mm256_blendv_pd(v, neutralVec, _mm256_castsi256_pd(LaneMask(skip, g)));
            acc = op == FloatOp::kMin ? _mm256_min_pd(acc, v) : _mm256_max_pd(acc, v);
        }
    }
    alignas(32) double lanes[4];
    _mm256_store_pd(lanes, acc);
    double result = lanes[0];
    for (int i = 1; i < 4; ++i) {
        if (op == FloatOp::kMin)
            result = lanes[i] < result ? lanes[i] : result;
        else
            result = lanes[i] > result ? lanes[i] : result;
    }
    return {result, processed, nonNull};
}

}  // namespace

MinMaxBatchResult_s64 MinBatch_s16_to_s64(const i16* v, const u8* m, u32 n) { return IntKernel<MinMaxBatchResult_s64, IntOp::kMinS, 4>(v, m, n, kMaxS64); }
MinMaxBatchResult_s64 MinBatch_s32_to_s64(const i32* v, const u8* m, u32 n) { return IntKernel<MinMaxBatchResult_s64, IntOp::kMinS, 4>(v, m, n, kMaxS64); }
MinMaxBatchResult_s64 MinBatch_s64_to_s64(const i64* v, const u8* m, u32 n) { return IntKernel<MinMaxBatchResult_s64, IntOp::kMinS, 2>(v, m, n, kMaxS64); }
MinMaxBatchResult_s64 MaxBatch_s16_to_s64(const i16* v, const u8* m, u32 n) { return IntKernel<MinMaxBatchResult_s64, IntOp::kMaxS, 4>(v, m, n, kMinS64); }
MinMaxBatchResult_s64 MaxBatch_s32_to_s64(const i32* v, const u8* m, u32 n) { return IntKernel<MinMaxBatchResult_s64, IntOp::kMaxS, 4>(v, m, n, kMinS64); }
MinMaxBatchResult_s64 MaxBatch_s64_to_s64(const i64* v, const u8* m, u32 n) { return IntKernel<MinMaxBatchResult_s64, IntOp::kMaxS, 2>(v, m, n, kMinS64); }
MinMaxBatchResult_u64 MinBatch_u16_to_u64(const u16* v, const u8* m, u32 n) { return IntKernel<MinMaxBatchResult_u64, IntOp::kMinU, 4>(v, m, n, kMaxU64); }
MinMaxBatchResult_u64 MinBatch_u32_to_u64(const u32* v, const u8* m, u32 n) { return IntKernel<MinMaxBatchResult_u64, IntOp::kMinU, 4>(v, m, n, kMaxU64); }
MinMaxBatchResult_u64 MinBatch_u64_to_u64(const u64* v, const u8* m, u32 n) { return IntKernel<MinMaxBatchResult_u64, IntOp::kMinU, 2>(v, m, n, kMaxU64); }
MinMaxBatchResult_u64 MaxBatch_u16_to_u64(const u16* v, const u8* m, u32 n) { return IntKernel<MinMaxBatchResult_u64, IntOp::kMaxU, 4>(v, m, n, 0); }
MinMaxBatchResult_u64 MaxBatch_u32_to_u64(const u32* v, const u8* m, u32 n) { return IntKernel<MinMaxBatchResult_u64, IntOp::kMaxU, 4>(v, m, n, 0); }
MinMaxBatchResult_u64 MaxBatch_u64_to_u64(const u64* v, const u8* m, u32 n) { return IntKernel<MinMaxBatchResult_u64, IntOp::kMaxU, 2>(v, m, n, 0); }
SumBatchResult_s64 SumBatch_s16_to_s64(const i16* v, const u8* m, u32 n) { return IntKernel<SumBatchResult_s64, IntOp::kSum, 4>(v, m, n, 0); }
SumBatchResult_s64 SumBatch_s32_to_s64(const i32* v, const u8* m, u32 n) { return IntKernel<SumBatchResult_s64, IntOp::kSum, 4>(v, m, n, 0); }
SumBatchResult_s64 SumBatch_s64_to_s64(const i64* v, const u8* m, u32 n) { return IntKernel<SumBatchResult_s64, IntOp::kSum, 2>(v, m, n, 0); }
SumBatchResult_u64 SumBatch_u16_to_u64(const u16* v, const u8* m, u32 n) { return IntKernel<SumBatchResult_u64, IntOp::kSum, 4>(v, m, n, 0); }
SumBatchResult_u64 SumBatch_u32_to_u64(const u32* v, const u8* m, u32 n) { return IntKernel<SumBatchResult_u64, IntOp::kSum, 4>(v, m, n, 0); }
SumBatchResult_u64 SumBatch_u64_to_u64(const u64* v, const u8* m, u32 n) { return IntKernel<SumBatchResult_u64, IntOp::kSum, 2>(v, m, n, 0); }

MinMaxBatchResult_f64 MinBatch_f32_to_f64(const float* v, const u8* m, u32 n) { return RunFloatMinMax<FloatOp::kMin>(v, m, n); }
MinMaxBatchResult_f64 MinBatch_f64_to_f64(const double* v, const u8* m, u32 n) { return RunFloatMinMax<FloatOp::kMin>(v, m, n); }
MinMaxBatchResult_f64 MaxBatch_f32_to_f64(const float* v, const u8* m, u32 n) { return RunFloatMinMax<FloatOp::kMax>(v, m, n); }
MinMaxBatchResult_f64 MaxBatch_f64_to_f64(const double* v, const u8* m, u32 n) { return RunFloatMinMax<FloatOp::kMax>(v, m, n); }

SumBatchResult_f64 SumBatch_f32_to_f64(const float* values, const u8* skipMap, u32 count) {
    // One partial sum per block position: accumulator g holds positions 4g .. 4g+3.
    const __m256d zero = _mm256_setzero_pd();
    __m256d acc[4] = {zero, zero, zero, zero};
    u32 processed = 0, nonNull = 0;
    for (; processed + 16 <= count; processed += 16) {
        u32 skip = BlockSkipBits(skipMap, processed, 2);
        nonNull += 16 - static_cast<u32>(__builtin_popcount(skip));
        for (u32 g = 0; g < 4; ++g) {
            __m256d v = WidenPd(values + processed + 4 * g);
            v = _mm256_blendv_pd(v, zero, _mm256_castsi256_pd(LaneMask(skip, g)));
            acc[g] = _mm256_add_pd(acc[g], v);
        }
    }
    // e_j = (p(12+j) + p(8+j)) + (p(4+j) + p(j)); answer (e2 + e0) + (e3 + e1).
    __m256d e = _mm256_add_pd(_mm256_add_pd(acc[3], acc[2]), _mm256_add_pd(acc[1], acc[0]));
    alignas(32) double lanes[4];
    _mm256_store_pd(lanes, e);
    double sum = (lanes[2] + lanes[0]) + (lanes[3] + lanes[1]);
    return {sum, processed, nonNull};
}

SumBatchResult_f64 SumBatch_f64_to_f64(const double* values, const u8* skipMap, u32 count) {
    // Lane j collects block positions j, then j + 4.
    const __m256d zero = _mm256_setzero_pd();
    __m256d acc = zero;
    u32 processed = 0, nonNull = 0;
    for (; processed + 8 <= count; processed += 8) {
        u32 skip = BlockSkipBits(skipMap, processed, 1);
        nonNull += 8 - static_cast<u32>(__builtin_popcount(skip));
        for (u32 g = 0; g < 2; ++g) {
            __m256d v = WidenPd(values + processed + 4 * g);
            v = _mm256_blendv_pd(v, zero, _mm256_castsi256_pd(LaneMask(skip, g)));
            acc = _mm256_add_pd(acc, v);
        }
    }
    alignas(32) double lanes[4];
    _mm256_store_pd(lanes, acc);
    double sum = (lanes[2] + lanes[0]) + (lanes[3] + lanes[1]);
    return {sum, processed, nonNull};
}

}  // namespace brik::simd
