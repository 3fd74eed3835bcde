// Bulk loops over record ids, bit maps and column batches, 256 bits at a time.
// The kernels use AVX2 without a run-time check: zshared needs a processor that has it.
#pragma once

#include "Base/Types.h"

namespace brik::simd {

// Result of a minimum or maximum over a batch: `processed` leading values were consumed
// (a multiple of the block size), `nonNullCount` of them were included.
struct MinMaxBatchResult_s64 {
    i64 value;
    u32 processed;
    u32 nonNullCount;
};
struct MinMaxBatchResult_u64 {
    u64 value;
    u32 processed;
    u32 nonNullCount;
};
struct MinMaxBatchResult_f64 {
    double value;
    u32 processed;
    u32 nonNullCount;
};
struct SumBatchResult_s64 {
    i64 value;
    u32 processed;
    u32 nonNullCount;
};
struct SumBatchResult_u64 {
    u64 value;
    u32 processed;
    u32 nonNullCount;
};
struct SumBatchResult_f64 {
    double value;
    u32 processed;
    u32 nonNullCount;
};

// dst[k] = src[-k] for k < count; dst advances, src moves back by count, count ends at 0xFFFFFFFF.
void ReverseCopy(u32*& dst, u32*& src, u32& count);
// p[k] = start + k.
void SeqFill(u32* p, u32 start, u32 count);
// First element of [first, last) equal to value, or null.
u32* FindItem(u32* first, const u32* last, u32 value);
// dst[k] = src[2k + 1]: the ids out of count record-id pairs.
void DeinterleaveRecIDs(u32* dst, const u32* src, u32 count);
// dst[2k] = 0, dst[2k + 1] = src[k].
void InterleaveRecIDs(u32* dst, const u32* src, u32 count);

// dst[i] = dst[i] op src[i]; both pointers advance by byteCount.
void BitOr(u8*& dst, const u8*& src, u32 byteCount);
void BitAnd(u8*& dst, const u8*& src, u32 byteCount);
void BitAndNot(u8*& dst, const u8*& src, u32 byteCount);
void BitXor(u8*& dst, const u8*& src, u32 byteCount);

// Sets bit id - 1 of `bits` for every id = base + 32*w + j with bit j of words[w] set, when
// 1 <= id <= maxId; count is raised by one for each bit that was clear.
void AppendGroupMapPositionsToBits(const u32* words, u32 wordCount, u32 base, u8* bits, u32 maxId,
                                   u32& count);

// Includes those ids in a BitSet (through its bit array, maximum and member count).
template <class TBitSet>
void AppendGroupMapPositions(const u32* words, u32 wordCount, u32 base, TBitSet* set) {
    if (!set || !set->get_ArrayPtr()) return;
    u32 count = set->get_Bits_1_Count();
    AppendGroupMapPositionsToBits(words, wordCount, base, set->get_ArrayPtr(), set->get_MaxValue(), count);
    set->put_Count_1(count);
}

// Aggregates over whole blocks only; bit k of skipMap (LSB first) set excludes value k.
// A null skipMap includes every value.
MinMaxBatchResult_s64 MinBatch_s16_to_s64(const i16* values, const u8* skipMap, u32 count);
MinMaxBatchResult_s64 MinBatch_s32_to_s64(const i32* values, const u8* skipMap, u32 count);
MinMaxBatchResult_s64 MinBatch_s64_to_s64(const i64* values, const u8* skipMap, u32 count);
MinMaxBatchResult_s64 MaxBatch_s16_to_s64(const i16* values, const u8* skipMap, u32 count);
MinMaxBatchResult_s64 MaxBatch_s32_to_s64(const i32* values, const u8* skipMap, u32 count);
MinMaxBatchResult_s64 MaxBatch_s64_to_s64(const i64* values, const u8* skipMap, u32 count);
MinMaxBatchResult_u64 MinBatch_u16_to_u64(const u16* values, const u8* skipMap, u32 count);
MinMaxBatchResult_u64 MinBatch_u32_to_u64(const u32* values, const u8* skipMap, u32 count);
MinMaxBatchResult_u64 MinBatch_u64_to_u64(const u64* values, const u8* skipMap, u32 count);
MinMaxBatchResult_u64 MaxBatch_u16_to_u64(const u16* values, const u8* skipMap, u32 count);
MinMaxBatchResult_u64 MaxBatch_u32_to_u64(const u32* values, const u8* skipMap, u32 count);
MinMaxBatchResult_u64 MaxBatch_u64_to_u64(const u64* values, const u8* skipMap, u32 count);
MinMaxBatchResult_f64 MinBatch_f32_to_f64(const float* values, const u8* skipMap, u32 count);
MinMaxBatchResult_f64 MinBatch_f64_to_f64(const double* values, const u8* skipMap, u32 count);
MinMaxBatchResult_f64 MaxBatch_f32_to_f64(const float* values, const u8* skipMap, u32 count);
MinMaxBatchResult_f64 MaxBatch_f64_to_f64(const double* values, const u8* skipMap, u32 count);
SumBatchResult_s64 SumBatch_s16_to_s64(const i16* values, const u8* skipMap, u32 count);
SumBatchResult_s64 SumBatch_s32_to_s64(const i32* values, const u8* skipMap, u32 count);
SumBatchResult_s64 SumBatch_s64_to_s64(const i64* values, const u8* skipMap, u32 count);
SumBatchResult_u64 SumBatch_u16_to_u64(const u16* values, const u8* skipMap, u32 count);
SumBatchResult_u64 SumBatch_u32_to_u64(const u32* values, const u8* skipMap, u32 count);
SumBatchResult_u64 SumBatch_u64_to_u64(const u64* values, const u8* skipMap, u32 count);
SumBatchResult_f64 SumBatch_f32_to_f64(const float* values, const u8* skipMap, u32 count);
SumBatchResult_f64 SumBatch_f64_to_f64(const double* values, const u8* skipMap, u32 count);

}  // namespace brik::simd
