#include "Sets/Bits.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>

#include "Base/Invariant.h"
#include "Exceptions/Exceptions.h"
#include "System/MemoryMT.h"

static_assert(std::endian::native == std::endian::little, "bit vectors are read as little-endian words");

namespace brik {

std::atomic<u32> Bits::sTotalSize{0};

const u8 Bits::sMasks[8] = {1, 2, 4, 8, 16, 32, 64, 128};

namespace {

// Bytes per pool chunk for a pass over `bytes` bytes, or 0 to stay on this thread: one chunk per
// thread taking part (the caller is one), a thread per kPassBytesPerThread bytes but at least two,
// whole 64-byte blocks.
u64 ChunkBytesFor(u64 bytes) {
    if (bytes <= Bits::kParallelPassBytes) return 0;
    ThreadPool* const pool = GetGlobalThreadPool();
    if (!pool) return 0;
    const u64 wanted = std::max<u64>(2, bytes / Bits::kPassBytesPerThread);
    const u64 threads = std::min(static_cast<u64>(pool->get_Size()) + 1, wanted);
    const u64 chunk = (bytes + threads - 1) / threads;
    return (chunk + 63) & ~63ull;
}

// fn(offset, length) over [0, bytes), shared with the pool when large enough; the sum of the
// results.
template <class Fn>
u64 SumOverChunks(u64 bytes, Fn fn) {
    if (bytes == 0) return 0;
    const u64 chunk = ChunkBytesFor(bytes);
    if (chunk == 0) return fn(u64{0}, bytes);
    u64 sum = 0;
    for (u64 part : details::RunChunksShared_mt(bytes, chunk, fn, chunk >= Bits::kWakeChunkBytes)) sum += part;
    return sum;
}

// Bits of word w covering 0-based indexes [from, to] (both inside the word's range).
u32 RangeMask(u32 from, u32 to) {
    u32 lo = from & 31;
    u32 hi = to & 31;
    u32 upper = hi == 31 ? ~0u : ((2u << hi) - 1);
    return upper & (~0u << lo);
}

}  // namespace

const u32 Bits::sBitsCount[256] = {
#define B2(n) n, n + 1, n + 1, n + 2
#define B4(n) B2(n), B2(n + 1), B2(n + 1), B2(n + 2)
#define B6(n) B4(n), B4(n + 1), B4(n + 1), B4(n + 2)
    B6(0), B6(1), B6(1), B6(2)
#undef B6
#undef B4
#undef B2
};

const u32 Bits::sFirstBitIndex[256] = {
#define F1(v) ((v) == 0 ? 0u : static_cast<u32>(std::countr_zero(static_cast<unsigned>(v))) + 1u)
#define F4(b) F1(b), F1(b + 1), F1(b + 2), F1(b + 3)
#define F16(b) F4(b), F4(b + 4), F4(b + 8), F4(b + 12)
#define F64(b) F16(b), F16(b + 16), F16(b + 32), F16(b + 48)
    F64(0), F64(64), F64(128), F64(192)
#undef F64
#undef F16
#undef F4
#undef F1
};

u32 Bits::ByteLengthFor(u32 maximum) {
    if (maximum == 0) return 0;
    return ((((maximum - 1) / 8) + 1) & ~3u) + 4;
}

Bits::Bits(u32 maximum) { Allocate(maximum, true); }

Bits::Bits(u32 maximum, Uncleared) { Allocate(maximum, false); }

Bits::Bits(const Bits& other) : mMax(other.mMax), mLength(0), mArray(nullptr), mCount(other.mCount) {
    if (other.mLength) {
        mArray = new u8[other.mLength];
        mLength = other.mLength;
        sTotalSize.fetch_add(mLength);
        if (mLength >= kParallelFillBytes && IsGlobalThreadPoolRunning())
            details::memcpy_mt(mArray, other.mArray, mLength);
        else
            std::memcpy(mArray, other.mArray, mLength);
    }
}

Bits::Bits(Bits&& other) noexcept
    : mMax(other.mMax), mLength(other.mLength), mArray(other.mArray), mCount(other.mCount) {
    other.mMax = 0;
    other.mLength = 0;
    other.mArray = nullptr;
    other.mCount = 0;
}

Bits::~Bits() { Free(); }

void Bits::Free() {
    if (mArray) {
        delete[] mArray;
        sTotalSize.fetch_sub(mLength);
    }
    mArray = nullptr;
    mLength = 0;
    mCount = 0;
}

void Bits::Allocate(u32 maximum, bool clear) {
    mMax = maximum;
    mCount = 0;
    u32 length = ByteLengthFor(maximum);
    if (length) {
        mArray = new u8[length];
        mLength = length;
        sTotalSize.fetch_add(length);
        if (clear) FillBytes(0, length, 0);
    }
}

void Bits::InitSelf(u32 maximum) {
    Free();
    Allocate(maximum, true);
}

void Bits::Swap(Bits& other) noexcept {
    std::swap(mMax, other.mMax);
    std::swap(mLength, other.mLength);
    std::swap(mArray, other.mArray);
    std::swap(mCount, other.mCount);
}

void Bits::FillBytes(u32 from, u32 count, u8 value) {
    if (count == 0) return;
    if (count > kParallelFillBytes && IsGlobalThreadPoolRunning())
        details::memset_mt(mArray + from, value, count);
    else
        std::memset(mArray + from, value, count);
}

void Bits::ClearAboveMax() {
    if (!mArray) return;
    u32 used = mMax == 0 ? 0 : ((mMax - 1) / 8) + 1;  // bytes holding valid positions
    if (used > mLength) used = mLength;
    if (used > 0 && (mMax & 7) != 0) mArray[used - 1] &= static_cast<u8>((1u << (mMax & 7)) - 1);
    if (used < mLength) std::memset(mArray + used, 0, mLength - used);
}

void Bits::put_MaxValue(u32 maximum) {
    if (maximum > mLength * 8u) {
        // Grow the room, keeping the bits.
        u32 length = ByteLengthFor(maximum);
        u8* fresh = new u8[length];
        sTotalSize.fetch_add(length);
        if (mLength) std::memcpy(fresh, mArray, mLength);
        std::memset(fresh + mLength, 0, length - mLength);
        if (mArray) {
            delete[] mArray;
            sTotalSize.fetch_sub(mLength);
        }
        mArray = fresh;
        mLength = length;
        mMax = maximum;
        return;
    }
    bool lower = maximum < mMax;
    mMax = maximum;
    if (lower) {
        ClearAboveMax();
        RefreshCount_1();
    }
}

void Bits::AppendSorted_123(REC_ID const* first, REC_ID const* last) {
    if (!first || !last) return;
    for (REC_ID const* p = first; p < last; ++p) Append(*p);
}

void Bits::AppendSorted_321(REC_ID const* before, REC_ID const* lastItem) {
    if (!before || !lastItem) return;
    for (REC_ID const* p = lastItem; p > before; --p) Append(*p);
}

void Bits::SetBits(u32 low, u32 high) { ChangeBits(low, high, true); }

void Bits::ClearBits(u32 low, u32 high) { ChangeBits(low, high, false); }

void Bits::ChangeBits(u32 low, u32 high, bool set) {
    if (high < low || low > mMax || !mArray) return;
    if (high > mMax) high = mMax;
    if (low == 0) low = 1;
    const u32 from = low - 1;
    const u32 to = high - 1;
    const u32 wFrom = from >> 5;
    const u32 wTo = to >> 5;
    // The masked bits of one word, with the count kept.
    auto changeWord = [&](u32 index, u32 m) {
        u32 w = GetWord(index);
        if (set) {
            mCount += static_cast<u32>(std::popcount(m & ~w));
            PutWord(index, w | m);
        } else {
            mCount -= static_cast<u32>(std::popcount(m & w));
            PutWord(index, w & ~m);
        }
    };
    if (wFrom == wTo) {
        changeWord(wFrom, RangeMask(from, to));
        return;
    }
    changeWord(wFrom, RangeMask(from, wFrom * 32 + 31));
    changeWord(wTo, RangeMask(wTo * 32, to));
    if (wTo > wFrom + 1) {
        const u32 bytes = (wTo - wFrom - 1) * 4;
        u32 ones = static_cast<u32>(simd::PopCount(mArray + (wFrom + 1) * 4, bytes));
        FillBytes((wFrom + 1) * 4, bytes, set ? 0xFF : 0x00);
        if (set) mCount += bytes * 8 - ones;
        else mCount -= ones;
    }
}

void Bits::SetAll() {
    if (!mArray) return;
    FillBytes(0, mLength, 0xFF);
    ClearAboveMax();
    mCount = mMax;
}

void Bits::ClearAll() {
    if (mArray) FillBytes(0, mLength, 0x00);
    mCount = 0;
}

void Bits::Invert() {
    if (!mArray) return;
    const u32 words = mLength / 8;
    for (u32 i = 0; i < words; ++i) {
        u64 w;
        std::memcpy(&w, mArray + 8 * static_cast<size_t>(i), 8);
        w = ~w;
        std::memcpy(mArray + 8 * static_cast<size_t>(i), &w, 8);
    }
    if (mLength % 8) PutWord(WordCount() - 1, ~GetWord(WordCount() - 1));
    ClearAboveMax();
    mCount = mMax - mCount;
}

u32 Bits::CountBits_1() const {
    if (!mArray) return 0;
    const u8* base = mArray;
    const u64 sum =
        SumOverChunks(mLength, [base](u64 offset, u64 length) { return simd::PopCount(base + offset, length); });
    return sum > mMax ? mMax : static_cast<u32>(sum);
}

u32 Bits::CountInRange(u32 low, u32 high) const {
    if (low == 0 || high < low || low > mMax || !mArray) return 0;
    if (high > mMax) high = mMax;
    const u32 from = low - 1;
    const u32 to = high - 1;
    if (Loc(from) >= mLength) return 0;
    const u32 wFrom = from >> 5;
    const u32 wTo = to >> 5;
    if (wFrom == wTo) return static_cast<u32>(std::popcount(GetWord(wFrom) & RangeMask(from, to)));
    u32 sum = static_cast<u32>(std::popcount(GetWord(wFrom) & RangeMask(from, wFrom * 32 + 31)));
    sum += static_cast<u32>(std::popcount(GetWord(wTo) & RangeMask(wTo * 32, to)));
    return sum + static_cast<u32>(simd::PopCount(mArray + (wFrom + 1) * 4, (wTo - wFrom - 1) * 4));
}

u32 Bits::FindFirst_1_Bit() const {
    if (!mArray || mCount == 0) return 0;
    const u32 w = static_cast<u32>(simd::FindWordNot(mArray, 0, WordCount(), 0));
    if (w == WordCount()) return 0;
    const u32 pos = w * 32 + static_cast<u32>(std::countr_zero(GetWord(w))) + 1;
    return pos <= mMax ? pos : 0;
}

u32 Bits::FindNth_1_Bit(u32 n) const {
    if (n == 0 || n > mCount || !mArray) return 0;
    u32 seen = 0;
    const u32 words = WordCount();
    // Whole blocks of 64 words while the n-th 1 lies beyond them.
    constexpr u32 kBlock = 64;
    u32 w = 0;
    for (; w + kBlock <= words; w += kBlock) {
        const u32 c = static_cast<u32>(simd::PopCount(mArray + 4 * static_cast<size_t>(w), 4 * kBlock));
        if (seen + c >= n) break;
        seen += c;
    }
    for (; w < words; ++w) {
        u32 word = GetWord(w);
        u32 c = static_cast<u32>(std::popcount(word));
        if (seen + c >= n) {
            for (u32 k = seen; k + 1 < n; ++k) word &= word - 1;  // drop the lower 1 bits
            u32 pos = w * 32 + static_cast<u32>(std::countr_zero(word)) + 1;
            return pos <= mMax ? pos : 0;
        }
        seen += c;
    }
    return 0;
}

void Bits::get_NonZeroBounds(i64& first, i64& last) const {
    const u64 words = WordCount();
    const u64 f = words ? simd::FindWordNot(mArray, 0, words, 0) : 0;
    first = static_cast<i64>(f);
    last = f == words ? first - 1 : static_cast<i64>(simd::FindLastWordNot(mArray, f, words, 0)) - 1;
}

bool Bits::IsEqual(const Bits& other) const {
    if (mMax != other.mMax || mCount != other.mCount) return false;
    const u32 words = WordCount();
    const u32 common = std::min(words, other.WordCount());
    if (common && std::memcmp(mArray, other.mArray, 4 * static_cast<size_t>(common)) != 0) return false;
    return common == words || simd::FindWordNot(mArray, common, words, 0) == words;
}

Bits& Bits::operator=(const Bits& other) {
    if (this == &other || !mArray) return *this;
    const u32 n = std::min(mLength, other.mLength);
    if (n) {
        if (n >= kParallelFillBytes && IsGlobalThreadPoolRunning())
            details::memcpy_mt(mArray, other.mArray, n);
        else
            std::memcpy(mArray, other.mArray, n);
    }
    if (n < mLength) FillBytes(n, mLength - n, 0);
    ClearAboveMax();
    RefreshCount_1();
    return *this;
}

Bits& Bits::operator=(const char* pattern) {
    if (!pattern) return *this;
    u32 i = 1;
    for (const char* p = pattern; *p; ++p, ++i) {
        if (*p != '0' && i <= mMax) Append(i);
    }
    return *this;
}

u32 Bits::CountAboveMax() const {
    if (!mArray) return 0;
    const u32 used = std::min(mMax == 0 ? 0 : ((mMax - 1) / 8) + 1, mLength);  // bytes holding valid positions
    u32 n = 0;
    if (used > 0 && (mMax & 7) != 0) n += static_cast<u32>(std::popcount(static_cast<u32>(mArray[used - 1] >> (mMax & 7))));
    return n + static_cast<u32>(simd::PopCount(mArray + used, mLength - used));
}

void Bits::CombineInPlace(const Bits& other, simd::BitOp op) {
    const u64 n = std::min(mLength, other.mLength);
    u8* dst = mArray;
    const u8* src = other.mArray;
    u64 count = SumOverChunks(n, [dst, src, op](u64 offset, u64 length) {
        return simd::CombineCount(op, dst + offset, dst + offset, src + offset, length);
    });
    if (mLength > n) {
        // Beyond the other's array its words count as 0.
        if (op == simd::BitOp::kAnd)
            FillBytes(static_cast<u32>(n), static_cast<u32>(mLength - n), 0);
        else
            count += simd::PopCount(mArray + n, mLength - n);
    }
    // The other's maximum may be higher: what it brought above ours goes.
    count -= CountAboveMax();
    ClearAboveMax();
    mCount = count > mMax ? mMax : static_cast<u32>(count);
}

Bits Bits::Combination(const Bits& a, const Bits& b, simd::BitOp op, i64 fromWord, i64 toWord) {
    Bits r(std::max(a.mMax, b.mMax), Uncleared{});
    const u64 words = r.WordCount();
    if (words == 0) return r;
    const u64 from = static_cast<u64>(std::clamp<i64>(fromWord, 0, static_cast<i64>(words)));
    const u64 to = std::max(from, static_cast<u64>(std::clamp<i64>(toWord + 1, 0, static_cast<i64>(words))));
    r.FillBytes(0, static_cast<u32>(4 * from), 0);
    r.FillBytes(static_cast<u32>(4 * to), static_cast<u32>(4 * (words - to)), 0);
    const u64 common = std::clamp<u64>(std::min(a.WordCount(), b.WordCount()), from, to);
    u8* out = r.mArray + 4 * from;
    const u8* pa = a.mArray + 4 * from;
    const u8* pb = b.mArray + 4 * from;
    u64 count = 0;
    if (common > from) {
        count = SumOverChunks(4 * (common - from), [out, pa, pb, op](u64 offset, u64 length) {
            return simd::CombineCount(op, out + offset, pa + offset, pb + offset, length);
        });
    }
    if (to > common) {
        // Past the shorter operand: op with 0 keeps the longer one for OR and XOR, and A for AND NOT.
        const bool aLonger = a.WordCount() > b.WordCount();
        const Bits& longer = aLonger ? a : b;
        const u64 bytes = 4 * (to - common);
        if (op == simd::BitOp::kOr || op == simd::BitOp::kXor || (op == simd::BitOp::kAndNot && aLonger))
            count += simd::CopyCount(r.mArray + 4 * common, longer.mArray + 4 * common, bytes);
        else
            std::memset(r.mArray + 4 * common, 0, bytes);
    }
    ZINVARIANT(r.CountAboveMax() == 0, "1: operands keep their bits above the maximum at 0");
    r.mCount = count > r.mMax ? r.mMax : static_cast<u32>(count);
    return r;
}

void Bits::ToBinaryRepresentation(char* out) const {
    i32 length = static_cast<i32>(mLength);
    i32 maximum = static_cast<i32>(mMax);
    std::memcpy(out, &length, 4);
    std::memcpy(out + 4, &maximum, 4);
    if (!mLength) return;
    if (mLength >= kParallelFillBytes && IsGlobalThreadPoolRunning())
        details::memcpy_mt(out + 8, mArray, mLength);
    else
        std::memcpy(out + 8, mArray, mLength);
}

void Bits::FromBinaryRepresentation(const char* in) {
    u32 length;
    u32 maximum;
    std::memcpy(&length, in, 4);
    std::memcpy(&maximum, in + 4, 4);
    if (length % 4 != 0 || static_cast<u64>(maximum) > static_cast<u64>(length) * 8 ||
        (length == 0) != (maximum == 0)) {
        throw xSetError(xSetError::kDefaultCode, "Bits::FromBinaryRepresentation",
                        "inconsistent byte length and maximum");
    }
    Free();
    mMax = maximum;
    if (length) {
        mArray = new u8[length];
        mLength = length;
        sTotalSize.fetch_add(length);
        if (length >= kParallelFillBytes && IsGlobalThreadPoolRunning())
            details::memcpy_mt(mArray, in + 8, length);
        else
            std::memcpy(mArray, in + 8, length);
    }
    ClearAboveMax();
    RefreshCount_1();
}

// ---- cursors

namespace {

// First 0-based index >= from (below max) whose bit equals one; max when none. Words that hold
// no such bit are skipped by the vector scan.
u32 FindUp(const Bits& b, u32 from, bool one) {
    const u32 max = b.get_MaxValue();
    if (from >= max) return max;
    const u32 flip = one ? 0u : ~0u;
    u32 w = from >> 5;
    u32 word = (b.GetWord(w) ^ flip) & (~0u << (from & 31));
    if (!word) {
        const u32 words = ((max - 1) >> 5) + 1;  // the words holding positions
        w = static_cast<u32>(simd::FindWordNot(b.get_ArrayPtr(), w + 1, words, flip));
        if (w == words) return max;
        word = b.GetWord(w) ^ flip;
    }
    const u64 idx = static_cast<u64>(w) * 32 + static_cast<u32>(std::countr_zero(word));
    return static_cast<u32>(idx < max ? idx : max);
}

// Last 0-based index <= from (below max) whose bit equals one; -1 when none.
i64 FindDown(const Bits& b, u32 from, bool one) {
    const u32 flip = one ? 0u : ~0u;
    u32 w = from >> 5;
    const u32 bit = from & 31;
    u32 word = (b.GetWord(w) ^ flip) & (bit == 31 ? ~0u : ((2u << bit) - 1));
    if (!word) {
        const u64 end = simd::FindLastWordNot(b.get_ArrayPtr(), 0, w, flip);
        if (end == 0) return -1;
        w = static_cast<u32>(end - 1);
        word = b.GetWord(w) ^ flip;
    }
    return static_cast<i64>(w) * 32 + 31 - std::countl_zero(word);
}

}  // namespace

bool BitsIterator_RO::SearchUp(bool one) {
    const u32 max = mBits->get_MaxValue();
    if (!mBits->get_ArrayPtr() || mPos >= max) return false;
    u32 idx = FindUp(*mBits, mPos, one);  // index mPos is position mPos + 1
    if (idx >= max) {
        mPos = max;
        return false;
    }
    mPos = idx + 1;
    return true;
}

bool BitsIterator_RO::SearchDown(bool one) {
    if (!mBits->get_ArrayPtr() || mPos < 2) return false;
    u32 from = mPos - 2;  // index of position mPos - 1
    const u32 max = mBits->get_MaxValue();
    if (from >= max) from = max - 1;
    i64 idx = FindDown(*mBits, from, one);
    if (idx < 0) {
        mPos = 1;
        return false;
    }
    mPos = static_cast<u32>(idx) + 1;
    return true;
}

bool BitsIterator_RO::NextBit_1() { return SearchUp(true); }
bool BitsIterator_RO::NextBit_0() { return SearchUp(false); }
bool BitsIterator_RO::PrevBit_1() { return SearchDown(true); }
bool BitsIterator_RO::PrevBit_0() { return SearchDown(false); }

bool BitsIterator_RO::FirstBit_1() {
    if (!mBits->get_ArrayPtr() || mBits->get_MaxValue() == 0) return false;
    mPos = 1;
    return is_1() || NextBit_1();
}

bool BitsIterator_RO::LastBit_1() {
    if (!mBits->get_ArrayPtr() || mBits->get_MaxValue() == 0) return false;
    mPos = mBits->get_MaxValue();
    return is_1() || PrevBit_1();
}

bool BitsIterator_RO::FirstBit_0() {
    if (!mBits->get_ArrayPtr() || mBits->get_MaxValue() == 0) return false;
    mPos = 1;
    return !is_1() || NextBit_0();
}

bool BitsIterator_RO::LastBit_0() {
    if (!mBits->get_ArrayPtr() || mBits->get_MaxValue() == 0) return false;
    mPos = mBits->get_MaxValue();
    return !is_1() || PrevBit_0();
}

bool BitsIterator_RO::FirstBit() {
    mPos = 1;
    return mBits->get_MaxValue() > 0;
}

bool BitsIterator_RO::LastBit() {
    mPos = mBits->get_MaxValue();
    return mPos > 0;
}

bool BitsIterator_RO::NextBit() {
    if (mPos >= mBits->get_MaxValue()) return false;
    ++mPos;
    return true;
}

bool BitsIterator_RO::PrevBit() {
    if (mPos < 2) return false;
    --mPos;
    return true;
}

bool BitsIterator_RO::GoToBit(u32 position) {
    if (position < 1 || position > mBits->get_MaxValue()) return false;
    mPos = position;
    return true;
}

bool BitsIterator_RO::is_1() const {
    if (mPos == 0 || mPos > mBits->get_MaxValue() || !mBits->get_ArrayPtr()) return false;
    return (mBits->get_ArrayPtr()[Bits::Loc(mPos - 1)] & Bits::Mask(mPos - 1)) != 0;
}

bool BitsIterator_RO::GoTo(u32 n) {
    u32 pos = mBits->FindNth_1_Bit(n);
    mPos = pos;
    return pos != 0;
}

void BitsIterator::SetCurrentBitTo(bool value) {
    Bits& bits = const_cast<Bits&>(*mBits);
    if (value)
        bits.Append(mPos);
    else
        bits.Remove(mPos);
}

}  // namespace brik
