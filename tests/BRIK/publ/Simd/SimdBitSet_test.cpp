#include <gtest/gtest.h>

#include "Sets/BitSet.h"
#include "Simd/Simd.h"

using namespace brik;

TEST(SimdBitSet, AppendGroupMapPositionsIntoBitSet) {
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "processor without AVX2";
    smart_ptr<BitSet> set(new BitSet(100));
    set->Append(3);
    // Nine words: a whole zero block of 8 is skipped, the ninth is walked alone.
    u32 words[10] = {0b1101, 0, 0, 0, 0, 0, 0, 0, 0x1, 0x10};
    simd::AppendGroupMapPositions(words, 10, 0, set.get());
    // Bits 0, 2, 3 of word 0: id 0 ignored, ids 2 and 3 (3 already there); word 8 bit 0: id 256 > 100.
    EXPECT_EQ(set->get_Count(), 2u);
    EXPECT_TRUE(set->Include(2));
    EXPECT_TRUE(set->Include(3));
    simd::AppendGroupMapPositions(words, 1, 97, set.get());
    // ids 97, 99, 100 (the maximum)
    EXPECT_TRUE(set->Include(97));
    EXPECT_TRUE(set->Include(99));
    EXPECT_TRUE(set->Include(100));
    EXPECT_EQ(set->get_Count(), 5u);
}
