#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "SetTestHelpers.h"
#include "Sets/Bits.h"

namespace brik {
namespace {

using testing::Ids;
using testing::MakeBits;

std::vector<u32> Positions(const Bits& b) {
    std::vector<u32> out;
    for (u32 p = 1; p <= b.get_BytesInArray() * 8; ++p) {
        if (b.get_ArrayPtr()[(p - 1) / 8] & (1u << ((p - 1) % 8))) out.push_back(p);
    }
    return out;
}

TEST(BitsTest, ByteLengthIsNextMultipleOfFourAboveTheBytesNeeded) {
    struct Case {
        u32 maximum;
        u32 bytes;
    } cases[] = {{0, 0}, {1, 4}, {24, 4}, {25, 8}, {32, 8}, {33, 8}, {56, 8}, {57, 12}, {88, 12}, {89, 16}};
    for (const Case& c : cases) {
        Bits b(c.maximum);
        EXPECT_EQ(b.get_BytesInArray(), c.bytes) << c.maximum;
        EXPECT_EQ(b.get_ArrayPtr() == nullptr, c.bytes == 0) << c.maximum;
    }
}

TEST(BitsTest, TotalSizeFollowsAllocations) {
    const u32 before = Bits::get_TotalSize();
    {
        Bits a(100);
        EXPECT_EQ(Bits::get_TotalSize(), before + 16);
        Bits b(a);
        EXPECT_EQ(Bits::get_TotalSize(), before + 32);
        Bits c(std::move(b));
        EXPECT_EQ(Bits::get_TotalSize(), before + 32);
        a.InitSelf(8);
        EXPECT_EQ(Bits::get_TotalSize(), before + 20);
    }
    EXPECT_EQ(Bits::get_TotalSize(), before);
}

TEST(BitsTest, EmptyVector) {
    Bits b(0);
    EXPECT_FALSE(b.Include(1));
    EXPECT_EQ(b.CountBits_1(), 0u);
    b.Append(1);
    b.SetAll();
    b.SetBits(1, 5);
    EXPECT_EQ(b.get_Bits_1_Count(), 0u);
    BitsIterator_RO it(b);
    EXPECT_EQ(it.FirstItem(), 0u);
    EXPECT_EQ(it.LastItem(), 0u);
}

TEST(BitsTest, SingleIdsIgnoreZeroAndIdsAboveTheMaximum) {
    Bits b(10);
    b.Append(0);
    b.Append(11);
    EXPECT_EQ(b.get_Bits_1_Count(), 0u);
    b.Append(10);
    b.Append(10);
    EXPECT_EQ(b.get_Bits_1_Count(), 1u);
    EXPECT_TRUE(b.Include(10));
    EXPECT_FALSE(b.Include(11));
    b.Remove(10);
    b.Remove(10);
    EXPECT_EQ(b.get_Bits_1_Count(), 0u);
    EXPECT_EQ(b.get_Bits_0_Count(), 10u);
}

TEST(BitsTest, SetAllInvertAndFindNth) {
    Bits b(10);
    b.SetAll();
    EXPECT_EQ(b.get_Bits_1_Count(), 10u);
    EXPECT_EQ(b.CountBits_1(), 10u);
    EXPECT_EQ(b.FindNth_1_Bit(10), 10u);
    EXPECT_EQ(b.FindNth_1_Bit(11), 0u);
    EXPECT_EQ(b.FindNth_1_Bit(0), 0u);
    EXPECT_EQ(Positions(b).size(), 10u);  // nothing above the maximum
    b.Invert();
    EXPECT_EQ(b.get_Bits_1_Count(), 0u);
    EXPECT_TRUE(Positions(b).empty());
    b.Append(3);
    b.Invert();
    EXPECT_EQ(b.get_Bits_1_Count(), 9u);
    EXPECT_FALSE(b.Include(3));
    EXPECT_EQ(b.CountBits_1(), 9u);
}

TEST(BitsTest, FindNthWithinOneByte) {
    Bits b(40);
    b = "000111110000";  // positions 4 to 8, the byte 0xF8
    EXPECT_EQ(b.get_ArrayPtr()[0], 0xF8);
    EXPECT_EQ(b.FindNth_1_Bit(1), 4u);
    EXPECT_EQ(b.FindNth_1_Bit(5), 8u);
    EXPECT_EQ(b.FindNth_1_Bit(6), 0u);
    EXPECT_EQ(b.FindFirst_1_Bit(), 4u);
    b.Append(40);
    EXPECT_EQ(b.FindNth_1_Bit(6), 40u);
}

TEST(BitsTest, CountInRange) {
    Bits b(10);
    b.SetAll();
    struct Case {
        u32 low, high, count;
    } cases[] = {{0, 5, 0}, {3, 100, 8}, {1, 10, 10}, {5, 4, 0}, {11, 20, 0}, {10, 10, 1}, {2, 3, 2}};
    for (const Case& c : cases) EXPECT_EQ(b.CountInRange(c.low, c.high), c.count) << c.low << ".." << c.high;
    Bits big(1000);
    for (u32 id = 7; id <= 1000; id += 7) big.Append(id);
    u32 expected = 0;
    for (u32 id = 33; id <= 901; ++id) expected += id % 7 == 0;
    EXPECT_EQ(big.CountInRange(33, 901), expected);
}

TEST(BitsTest, SetAndClearRanges) {
    Bits b(10);
    b.SetBits(0, 3);
    EXPECT_EQ(Positions(b), (std::vector<u32>{1, 2, 3}));
    b.SetBits(5, 3);
    b.SetBits(11, 12);
    EXPECT_EQ(b.get_Bits_1_Count(), 3u);
    b.SetBits(2, 50);
    EXPECT_EQ(b.get_Bits_1_Count(), 10u);
    EXPECT_EQ(Positions(b).size(), 10u);
    b.ClearBits(4, 7);
    EXPECT_EQ(Positions(b), (std::vector<u32>{1, 2, 3, 8, 9, 10}));
    EXPECT_EQ(b.get_Bits_1_Count(), 6u);

    Bits wide(300);
    wide.Append(100);
    wide.SetBits(20, 250);
    EXPECT_EQ(wide.get_Bits_1_Count(), 231u);
    EXPECT_EQ(wide.CountBits_1(), 231u);
    wide.ClearBits(31, 200);
    EXPECT_EQ(wide.get_Bits_1_Count(), 61u);
    EXPECT_EQ(wide.CountBits_1(), 61u);
}

TEST(BitsTest, PatternAddsToTheBitsPresent) {
    Bits b(10);
    b = "0110";
    EXPECT_EQ(Positions(b), (std::vector<u32>{2, 3}));
    Bits c(10);
    c.Append(1);
    c = "0110";
    EXPECT_EQ(Positions(c), (std::vector<u32>{1, 2, 3}));
    Bits d(3);
    d = "00011";  // beyond the maximum
    EXPECT_EQ(d.get_Bits_1_Count(), 0u);
}

TEST(BitsTest, AssignmentTakesTheOtherBitsWithinThisMaximum) {
    Bits small(20);
    small.Append(2);
    small.Append(19);
    Bits big(100);
    big.Append(1);
    big.Append(90);
    big = small;
    EXPECT_EQ(big.get_MaxValue(), 100u);
    EXPECT_EQ(Positions(big), (std::vector<u32>{2, 19}));
    EXPECT_EQ(big.get_Bits_1_Count(), 2u);
    Bits tiny(3);
    tiny = big;
    EXPECT_EQ(Positions(tiny), (std::vector<u32>{2}));
}

TEST(BitsTest, InPlaceAlgebraKeepsBitsAboveTheMaximumClear) {
    Bits a(10);
    a = "1100000001";
    Bits b(40);
    b = "0101010101010101010101010101010101010101";
    Bits u(a);
    u.UnionInPlace(b);
    EXPECT_EQ(Positions(u), (std::vector<u32>{1, 2, 4, 6, 8, 10}));
    EXPECT_EQ(u.get_Bits_1_Count(), 6u);
    Bits i(b);
    i.IntersectionInPlace(a);
    EXPECT_EQ(Positions(i), (std::vector<u32>{2, 10}));
    Bits d(a);
    d.DifferenceInPlace(b);
    EXPECT_EQ(Positions(d), (std::vector<u32>{1}));
    Bits x(a);
    x.SymmetricDifferenceInPlace(b);
    EXPECT_EQ(Positions(x), (std::vector<u32>{1, 4, 6, 8}));
}

TEST(BitsTest, BinaryRepresentationRoundTrip) {
    Bits b(70);
    b = "1001";
    b.Append(70);
    std::vector<char> buffer(b.get_BinaryRepresentationByteLength());
    EXPECT_EQ(buffer.size(), 12u + 8u);
    b.ToBinaryRepresentation(buffer.data());
    Bits c(5);
    c.FromBinaryRepresentation(buffer.data());
    EXPECT_TRUE(c.IsEqual(b));
    EXPECT_EQ(c.get_Bits_1_Count(), 3u);

    i32 bad[3] = {4, 33, 0};  // a maximum beyond 4 bytes
    EXPECT_THROW(c.FromBinaryRepresentation(reinterpret_cast<const char*>(bad)), xSetError);
    EXPECT_TRUE(c.IsEqual(b));  // unchanged
}

TEST(BitsTest, NonZeroBounds) {
    Bits b(200);
    i64 first, last;
    b.get_NonZeroBounds(first, last);
    EXPECT_EQ(first, 7);
    EXPECT_EQ(last, 6);
    b.Append(40);
    b.Append(130);
    b.get_NonZeroBounds(first, last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 4);
}

TEST(BitsTest, RaisingTheMaximumBeyondTheRoomGrows) {
    Bits b(8);
    b.Append(8);
    b.put_MaxValue(100);
    EXPECT_GE(b.get_BytesInArray() * 8, 100u);
    b.Append(100);
    EXPECT_TRUE(b.Include(8));
    EXPECT_TRUE(b.Include(100));
    b.put_MaxValue(50);
    EXPECT_FALSE(b.Include(100));
    EXPECT_EQ(b.get_Bits_1_Count(), 1u);
    EXPECT_EQ(b.CountBits_1(), 1u);
}

// Counts and combinations shared with the pool against the same work on one thread, just below,
// at and above the threshold, with maxima off the word and chunk edges and operands of different
// lengths. Only arrays above the threshold reach the pool.
TEST(BitsTest, PassesOnThePoolAgreeWithOneThread) {
    struct Case {
        u32 maxA, maxB;
        bool split;
    } cases[] = {{799968, 799968, false},  // 100,000 bytes
                 {800000, 800000, true},   // 100,004 bytes
                 {799968, 800000, false},  // the common words stay below
                 {9999937, 7777777, true},
                 {7777777, 9999937, true}};
    const simd::BitOp ops[] = {simd::BitOp::kOr, simd::BitOp::kAnd, simd::BitOp::kAndNot, simd::BitOp::kXor};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.maxA << " with " << c.maxB);
        std::mt19937 rng(c.maxA ^ c.maxB);
        auto randomBits = [&rng](u32 maximum) {
            Bits b(maximum);
            for (u32 id = 1; id <= maximum; id += 1 + static_cast<u32>(rng() % 5)) b.Append(id);
            b.Append(maximum);
            return b;
        };
        const Bits a = randomBits(c.maxA);
        const Bits b = randomBits(c.maxB);
        struct Result {
            u32 count;
            std::vector<Bits> combined, inPlace;
        };
        auto run = [&] {
            Result r{a.CountBits_1(), {}, {}};
            for (simd::BitOp op : ops) {
                r.combined.push_back(Bits::Combination(a, b, op, 0, 0x7FFFFFFF));
                Bits x(a);
                switch (op) {
                    case simd::BitOp::kOr: x.UnionInPlace(b); break;
                    case simd::BitOp::kAnd: x.IntersectionInPlace(b); break;
                    case simd::BitOp::kAndNot: x.DifferenceInPlace(b); break;
                    case simd::BitOp::kXor: x.SymmetricDifferenceInPlace(b); break;
                }
                r.inPlace.push_back(std::move(x));
            }
            return r;
        };
        const Result alone = run();
        testing::TestPool pool(4);
        const Result shared = run();
        // Below the threshold nothing is offered to the pool; above it the caller shares the pass
        // with whichever workers are awake, so whether one started is up to the scheduler.
        if (!c.split) {
            EXPECT_EQ(testing::TestPool::Tasks(), 0);
        }
        EXPECT_EQ(shared.count, alone.count);
        for (size_t i = 0; i < alone.combined.size(); ++i) {
            EXPECT_TRUE(shared.combined[i].IsEqual(alone.combined[i])) << "op " << i;
            EXPECT_EQ(shared.combined[i].get_Bits_1_Count(), alone.combined[i].CountBits_1()) << "op " << i;
            EXPECT_TRUE(shared.inPlace[i].IsEqual(alone.inPlace[i])) << "op " << i;
            EXPECT_EQ(shared.inPlace[i].get_Bits_1_Count(), alone.inPlace[i].CountBits_1()) << "op " << i;
        }
    }
}

TEST(BitsIteratorTest, WalksTheOneBits) {
    Bits b(20);
    b.Append(3);
    b.Append(9);
    b.Append(17);
    BitsIterator_RO it(b);
    EXPECT_EQ(it.FirstItem(), 3u);
    EXPECT_EQ(it.NextItem(), 9u);
    EXPECT_EQ(it.NextItem(), 17u);
    EXPECT_EQ(it.NextItem(), 0u);
    EXPECT_EQ(it.LastItem(), 17u);
    EXPECT_EQ(it.PrevItem(), 9u);
    EXPECT_TRUE(it.GoTo(3));
    EXPECT_EQ(it.GetPosition(), 17u);
    EXPECT_FALSE(it.GoTo(4));
    EXPECT_EQ(it.GetPosition(), 0u);
}

TEST(BitsIteratorTest, NeverPassesTheMaximum) {
    Bits b(12);
    b.SetAll();
    BitsIterator_RO it(b);
    EXPECT_TRUE(it.GoToBit(12));
    EXPECT_EQ(it.NextItem(), 0u);
    EXPECT_LE(it.GetPosition(), 12u);
    std::vector<u32> seen;
    for (u32 id = it.FirstItem(); id; id = it.NextItem()) seen.push_back(id);
    EXPECT_EQ(seen.size(), 12u);
    EXPECT_EQ(seen.back(), 12u);
    EXPECT_FALSE(it.GoToBit(13));
    EXPECT_FALSE(it.GoToBit(0));
}

TEST(BitsIteratorTest, SearchesForZeroBits) {
    Bits b(20);
    b.SetBits(1, 9);
    BitsIterator_RO it(b);
    EXPECT_TRUE(it.GoToBit(1));
    EXPECT_TRUE(it.NextBit_0());
    EXPECT_EQ(it.GetPosition(), 10u);
    EXPECT_TRUE(it.LastBit_0());
    EXPECT_EQ(it.GetPosition(), 20u);
    EXPECT_TRUE(it.FirstBit_0());
    EXPECT_EQ(it.GetPosition(), 10u);
    EXPECT_FALSE(it.PrevBit_0());

    Bits full(8);
    full.SetAll();
    BitsIterator_RO f(full);
    EXPECT_TRUE(f.GoToBit(1));
    EXPECT_FALSE(f.NextBit_0());
    EXPECT_LE(f.GetPosition(), 8u);
    EXPECT_FALSE(f.FirstBit_0());
}

TEST(BitsIteratorTest, StepsAndChangesBits) {
    Bits b(40);
    BitsIterator it(b);
    EXPECT_TRUE(it.GoToBit(33));
    it.SetCurrentBitTo(true);
    it.SetCurrentBitTo(true);
    EXPECT_EQ(b.get_Bits_1_Count(), 1u);
    EXPECT_TRUE(it.is_1());
    EXPECT_TRUE(it.PrevBit());
    EXPECT_FALSE(it.is_1());
    EXPECT_TRUE(it.LastBit());
    EXPECT_FALSE(it.NextBit());
    EXPECT_TRUE(it.FirstBit());
    EXPECT_FALSE(it.PrevBit());
    EXPECT_EQ(it.NextItem(), 33u);
    it.SetCurrentBitTo(false);
    EXPECT_EQ(b.get_Bits_1_Count(), 0u);
    BitsIterator copy(it);
    EXPECT_EQ(copy.GetPosition(), 33u);
}

}  // namespace
}  // namespace brik
