// The raw bit vector behind bit sets: position p is bit (p-1) mod 8 of byte (p-1) div 8.
#pragma once

#include <atomic>
#include <cstring>

#include "Base/Types.h"
#include "Simd/BitMaps.h"

namespace brik {

// Invariants: no array and length 0 exactly when the maximum is 0 (or the vector was emptied);
// otherwise the length is the next multiple of 4 strictly above ceil(maximum / 8), and every bit
// above the maximum is 0.
class Bits {
  public:
    static const u8 sMasks[8];
    static const u32 sBitsCount[256];
    static const u32 sFirstBitIndex[256];

    // Fills above this many bytes and copies of at least this many use the thread pool.
    static constexpr u64 kParallelFillBytes = 10000000;
    // Counting and combining arrays above this many bytes (800,000 ids) is shared between the
    // caller and the thread pool's polling workers, which join an offered pass with nothing queued
    // (PassOffer). Measured on 8 shared cores (medians, one thread against a pool of 4 and 8) at
    // 1,000,000 ids: union 4.3 against 2.9-3.2 us, intersection 4.3 against 2.9-4.0, difference
    // 5.2 against 4.4-4.8, count 2.9 against 1.9-2.1.
    static constexpr u64 kParallelPassBytes = 100000;
    // One more thread per this many bytes, at least two (a pass of 1,000,000 ids goes to the caller
    // and one worker; the passes are bound by cache and memory bandwidth: at 10,000,000 ids four
    // threads take 35-36 us, two 36-38, one 51-57; a count 15, 18 and 26-28 us).
    static constexpr u64 kPassBytesPerThread = 262144;
    // Chunks this long outlast a wake-up: for them sleeping workers are woken, smaller passes take
    // the workers that are polling.
    static constexpr u64 kWakeChunkBytes = 1048576;

    explicit Bits(u32 maximum = 0);
    Bits(const Bits& other);
    Bits(Bits&& other) noexcept;
    ~Bits();

    // Frees the array and builds a cleared one for the new maximum.
    void InitSelf(u32 maximum);
    static u32 ByteLengthFor(u32 maximum);

    u32 get_MaxValue() const { return mMax; }
    // Changes the maximum; bits above a lower maximum are cleared, a higher one beyond the
    // array's room grows the array.
    void put_MaxValue(u32 maximum);
    u32 get_BytesInArray() const { return mLength; }
    u32 get_Size() const { return mLength; }
    u8* get_ArrayPtr() { return mArray; }
    const u8* get_ArrayPtr() const { return mArray; }
    bool get_IsEmpty() const { return mCount == 0; }
    u32 get_Bits_1_Count() const { return mCount; }
    u32 get_Bits_0_Count() const { return mMax - mCount; }
    void put_Count_1(u32 count) { mCount = count; }

    static u32 Loc(u32 bitIndex) { return bitIndex >> 3; }
    static u8 Mask(u32 bitIndex) { return static_cast<u8>(1u << (bitIndex & 7)); }
    void SetBit(u8* byte, u8 mask) {
        if (!(*byte & mask)) {
            *byte |= mask;
            ++mCount;
        }
    }
    void ClearBit(u8* byte, u8 mask) {
        if (*byte & mask) {
            *byte &= static_cast<u8>(~mask);
            --mCount;
        }
    }

    // Inline: the per-id loops of the sets call these once per item.
    void Append(REC_ID id) {
        if (id == 0 || id > mMax) return;
        SetBit(mArray + Loc(id - 1), Mask(id - 1));
    }
    void Remove(REC_ID id) {
        if (id == 0 || id > mMax) return;
        ClearBit(mArray + Loc(id - 1), Mask(id - 1));
    }
    bool Include(REC_ID id) const {
        if (mCount == 0 || id == 0 || id > mMax) return false;
        return (mArray[Loc(id - 1)] & Mask(id - 1)) != 0;
    }
    void AppendSorted_123(REC_ID const* first, REC_ID const* last);
    void AppendSorted_321(REC_ID const* before, REC_ID const* lastItem);
    void SetItemsInRange(REC_ID low, REC_ID high) { SetBits(low, high); }

    void SetBits(u32 low, u32 high);
    void ClearBits(u32 low, u32 high);
    void SetAll();
    void ClearAll();
    void Invert();

    u32 CountBits_1() const;
    void RefreshCount_1() { mCount = CountBits_1(); }
    u32 CountInRange(u32 low, u32 high) const;
    u32 FindFirst_1_Bit() const;
    u32 FindNth_1_Bit(u32 n) const;
    // Indexes of the first and last non-zero 32-bit words; all zero: first = word count, last = first - 1.
    void get_NonZeroBounds(i64& first, i64& last) const;

    bool IsEqual(const Bits& other) const;
    // Copies the other's bits over this vector's positions (this maximum is kept); positions the
    // other does not cover are cleared.
    Bits& operator=(const Bits& other);
    // Adds the positions of the non-'0' characters of a digit pattern.
    Bits& operator=(const char* pattern);

    void UnionInPlace(const Bits& other) { CombineInPlace(other, simd::BitOp::kOr); }
    void IntersectionInPlace(const Bits& other) { CombineInPlace(other, simd::BitOp::kAnd); }
    void DifferenceInPlace(const Bits& other) { CombineInPlace(other, simd::BitOp::kAndNot); }
    void SymmetricDifferenceInPlace(const Bits& other) { CombineInPlace(other, simd::BitOp::kXor); }

    // A new vector for the larger of the two maxima holding a op b (kAndNot: a and not b) on the
    // 32-bit words fromWord..toWord and 0 elsewhere; a word beyond an operand's array counts as 0.
    // The caller passes a span outside which the result is 0 anyway.
    static Bits Combination(const Bits& a, const Bits& b, simd::BitOp op, i64 fromWord, i64 toWord);

    u32 get_BinaryRepresentationByteLength() const { return mLength + 8; }
    void ToBinaryRepresentation(char* out) const;
    // Throws xSetError for a representation that breaks the invariants.
    void FromBinaryRepresentation(const char* in);

    static u32 get_TotalSize() { return sTotalSize.load(); }

    // Word access (little-endian words; the length is a multiple of 4).
    u32 WordCount() const { return mLength / 4; }
    u32 GetWord(u32 index) const {
        u32 w;
        std::memcpy(&w, mArray + 4 * static_cast<size_t>(index), 4);
        return w;
    }
    void PutWord(u32 index, u32 word) { std::memcpy(mArray + 4 * static_cast<size_t>(index), &word, 4); }
    // Clears every bit above the maximum.
    void ClearAboveMax();

    // Moves the array out (for From): this vector takes the other's array and maximum.
    void Swap(Bits& other) noexcept;

  private:
    struct Uncleared {};
    // The array is left as it comes from the allocator.
    Bits(u32 maximum, Uncleared);

    void CombineInPlace(const Bits& other, simd::BitOp op);
    // Number of 1 bits above the maximum (0 while the invariants hold).
    u32 CountAboveMax() const;
    void Allocate(u32 maximum, bool clear);
    void Free();
    void FillBytes(u32 from, u32 count, u8 value);
    // SetBits (set) or ClearBits (not set).
    void ChangeBits(u32 low, u32 high, bool set);

    u32 mMax = 0;
    u32 mLength = 0;
    u8* mArray = nullptr;
    u32 mCount = 0;

    static std::atomic<u32> sTotalSize;
};

// A cursor over a bit vector; borrows the vector, which must outlive it.
class BitsIterator_RO {
  public:
    explicit BitsIterator_RO(const Bits& bits) : mBits(&bits) {}
    BitsIterator_RO(const BitsIterator_RO&) = default;
    BitsIterator_RO(BitsIterator_RO&&) = default;
    BitsIterator_RO& operator=(const BitsIterator_RO&) = default;
    virtual ~BitsIterator_RO() = default;

    bool FirstBit_1();
    bool LastBit_1();
    bool NextBit_1();
    bool PrevBit_1();
    bool FirstBit_0();
    bool LastBit_0();
    bool NextBit_0();
    bool PrevBit_0();
    bool FirstBit();
    bool LastBit();
    bool NextBit();
    bool PrevBit();
    bool GoToBit(u32 position);
    bool is_1() const;
    u32 GetPosition() const { return mPos; }

    REC_ID FirstItem() { return FirstBit_1() ? mPos : 0; }
    REC_ID LastItem() { return LastBit_1() ? mPos : 0; }
    REC_ID NextItem() { return NextBit_1() ? mPos : 0; }
    REC_ID PrevItem() { return PrevBit_1() ? mPos : 0; }
    // The n-th 1 bit in ascending order; failing, the position becomes 0.
    bool GoTo(u32 n);

  protected:
    const Bits* mBits;
    u32 mPos = 1;

  private:
    bool SearchUp(bool one);
    bool SearchDown(bool one);
};

class BitsIterator : public BitsIterator_RO {
  public:
    explicit BitsIterator(Bits& bits) : BitsIterator_RO(bits) {}
    BitsIterator(const BitsIterator&) = default;
    BitsIterator(BitsIterator&&) = default;
    // Keeps the vector's count right.
    void SetCurrentBitTo(bool value);
};

}  // namespace brik
