#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "Simd/BitMaps.h"
#include "Simd/Simd.h"

using namespace brik;
using namespace brik::simd;

namespace {

class SimdTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "processor without AVX2";
    }
    std::mt19937 rng{12345};
};

std::vector<u8> RandomSkipMap(std::mt19937& rng, u32 count, int density) {
    std::vector<u8> map((count + 7) / 8 + 2, 0);
    for (u32 k = 0; k < count; ++k)
        if (int(rng() % 100) < density) map[k / 8] |= u8(1u << (k % 8));
    return map;
}

bool Skipped(const u8* map, u32 k) { return map && (map[k / 8] >> (k % 8)) & 1; }

// Plain-loop references of the aggregate family.
template <class R, class T, class Op>
R RefAggregate(const T* v, const u8* map, u32 count, u32 block, decltype(R::value) neutral, Op op) {
    R r{neutral, (count / block) * block, 0};
    for (u32 k = 0; k < r.processed; ++k) {
        if (Skipped(map, k)) continue;
        ++r.nonNullCount;
        r.value = op(r.value, static_cast<decltype(R::value)>(v[k]));
    }
    return r;
}

// Lane j of 4 collects positions j and j + 4 of each block of 8.
SumBatchResult_f64 RefSumF64(const double* v, const u8* map, u32 count) {
    double s[4] = {0, 0, 0, 0};
    u32 processed = (count / 8) * 8, nonNull = 0;
    for (u32 b = 0; b < processed; b += 8)
        for (u32 k = 0; k < 8; ++k) {
            bool skip = Skipped(map, b + k);
            nonNull += !skip;
            s[k % 4] = s[k % 4] + (skip ? 0.0 : v[b + k]);
        }
    return {(s[2] + s[0]) + (s[3] + s[1]), processed, nonNull};
}

SumBatchResult_f64 RefSumF32(const float* v, const u8* map, u32 count) {
    double p[16] = {};
    u32 processed = (count / 16) * 16, nonNull = 0;
    for (u32 b = 0; b < processed; b += 16)
        for (u32 k = 0; k < 16; ++k) {
            bool skip = Skipped(map, b + k);
            nonNull += !skip;
            p[k] = p[k] + (skip ? 0.0 : double(v[b + k]));
        }
    double e[4];
    for (int j = 0; j < 4; ++j) e[j] = (p[12 + j] + p[8 + j]) + (p[4 + j] + p[j]);
    return {(e[2] + e[0]) + (e[3] + e[1]), processed, nonNull};
}

template <class R>
void ExpectSame(const R& got, const R& want, u32 count) {
    EXPECT_EQ(got.processed, want.processed) << "count " << count;
    EXPECT_EQ(got.nonNullCount, want.nonNullCount) << "count " << count;
    if constexpr (std::is_floating_point_v<decltype(R::value)>) {
        // Bit-exact: the lane order is fixed.
        EXPECT_EQ(std::memcmp(&got.value, &want.value, sizeof(double)), 0)
            << "count " << count << " got " << got.value << " want " << want.value;
    } else {
        EXPECT_EQ(got.value, want.value) << "count " << count;
    }
}

}  // namespace

TEST_F(SimdTest, ReverseCopyEdgeCases) {
    u32 src[4] = {0, 7, 8, 9};  // a leading slot: src ends one before the first id copied
    u32 dst[3] = {0, 0, 0};
    u32* d = dst;
    u32* s = src + 3;
    u32 count = 3;
    ReverseCopy(d, s, count);
    EXPECT_EQ(dst[0], 9u);
    EXPECT_EQ(dst[1], 8u);
    EXPECT_EQ(dst[2], 7u);
    EXPECT_EQ(count, 0xFFFFFFFFu);
    EXPECT_EQ(d, dst + 3);
    EXPECT_EQ(s, src);

    u32 one = 42, out = 0;
    d = &out;
    s = &one;
    count = 0;
    ReverseCopy(d, s, count);
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(count, 0xFFFFFFFFu);
    EXPECT_EQ(d, &out);
}

TEST_F(SimdTest, ReverseCopyMatchesLoop) {
    for (u32 n = 0; n < 45; ++n) {
        // src[0] is a leading slot; the ids are src[1..n].
        std::vector<u32> src(n + 1), dst(n + 2, 0xAAAAAAAA);
        for (auto& x : src) x = u32(rng());
        u32* d = dst.data();
        u32* s = src.data() + n;
        u32 count = n;
        ReverseCopy(d, s, count);
        for (u32 k = 0; k < n; ++k) ASSERT_EQ(dst[k], src[n - k]) << n << " " << k;
        EXPECT_EQ(s, src.data());
        EXPECT_EQ(dst[n], 0xAAAAAAAAu);
        EXPECT_EQ(d, dst.data() + n);
    }
}

TEST_F(SimdTest, SeqFillWritesAscendingRun) {
    u32 p[12];
    std::fill(p, p + 12, 0u);
    SeqFill(p, 5, 10);
    for (u32 k = 0; k < 10; ++k) EXPECT_EQ(p[k], 5 + k);
    EXPECT_EQ(p[10], 0u);
    for (u32 n = 0; n < 40; ++n) {
        std::vector<u32> v(n + 1, 77);
        u32 start = 0xFFFFFFF0u + n;  // crosses the u32 wrap for some n
        SeqFill(v.data(), start, n);
        for (u32 k = 0; k < n; ++k) ASSERT_EQ(v[k], start + k);
        EXPECT_EQ(v[n], 77u);
    }
}

TEST_F(SimdTest, FindItemFirstMatch) {
    u32 v[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(FindItem(v, v + 9, 9), v + 8);
    EXPECT_EQ(FindItem(v, v, 1), nullptr);
    EXPECT_EQ(FindItem(v, v + 9, 10), nullptr);
    for (int round = 0; round < 300; ++round) {
        u32 n = u32(rng() % 40);
        std::vector<u32> a(n + 1);
        for (auto& x : a) x = u32(rng() % 6);
        u32 value = u32(rng() % 6);
        u32* got = FindItem(a.data(), a.data() + n, value);
        u32* want = std::find(a.data(), a.data() + n, value);
        ASSERT_EQ(got, want == a.data() + n ? nullptr : want);
    }
}

TEST_F(SimdTest, InterleaveAndDeinterleave) {
    u32 ids[2] = {4, 5};
    u32 pairs[4] = {9, 9, 9, 9};
    InterleaveRecIDs(pairs, ids, 2);
    EXPECT_EQ(pairs[0], 0u);
    EXPECT_EQ(pairs[1], 4u);
    EXPECT_EQ(pairs[2], 0u);
    EXPECT_EQ(pairs[3], 5u);
    u32 back[2] = {0, 0};
    DeinterleaveRecIDs(back, pairs, 2);
    EXPECT_EQ(back[0], 4u);
    EXPECT_EQ(back[1], 5u);

    for (u32 n = 0; n < 40; ++n) {
        std::vector<u32> src(n), pr(2 * n + 1, 0xEE), out(n + 1, 0xDD);
        for (auto& x : src) x = u32(rng());
        InterleaveRecIDs(pr.data(), src.data(), n);
        for (u32 k = 0; k < n; ++k) {
            ASSERT_EQ(pr[2 * k], 0u);
            ASSERT_EQ(pr[2 * k + 1], src[k]);
            u64 pair;
            std::memcpy(&pair, &pr[2 * k], 8);
            ASSERT_EQ(pair >> 32, src[k]);  // the id is the high half of the little-endian pair
        }
        EXPECT_EQ(pr[2 * n], 0xEEu);
        for (u32 k = 0; k < n; ++k) pr[2 * k] = u32(rng());  // first halves are ignored
        DeinterleaveRecIDs(out.data(), pr.data(), n);
        for (u32 k = 0; k < n; ++k) ASSERT_EQ(out[k], src[k]);
        EXPECT_EQ(out[n], 0xDDu);
    }
}

TEST_F(SimdTest, BitAndNotOf33BytesAdvancesBoth) {
    std::vector<u8> a(33, 0xFF), b(33, 0x0F);
    u8* d = a.data();
    const u8* s = b.data();
    BitAndNot(d, s, 33);
    EXPECT_EQ(d, a.data() + 33);
    EXPECT_EQ(s, b.data() + 33);
    for (u8 x : a) EXPECT_EQ(x, 0xF0);
}

TEST_F(SimdTest, BitOpsMatchLoop) {
    using Fn = void (*)(u8*&, const u8*&, u32);
    struct Case {
        Fn fn;
        u8 (*ref)(u8, u8);
    } cases[] = {
        {BitOr, [](u8 x, u8 y) { return u8(x | y); }},
        {BitAnd, [](u8 x, u8 y) { return u8(x & y); }},
        {BitAndNot, [](u8 x, u8 y) { return u8(x & ~y); }},
        {BitXor, [](u8 x, u8 y) { return u8(x ^ y); }},
    };
    for (const Case& c : cases) {
        for (u32 n = 0; n < 100; n += 7) {
            std::vector<u8> a(n + 1), b(n + 1), want(n + 1);
            for (u32 i = 0; i <= n; ++i) {
                a[i] = u8(rng());
                b[i] = u8(rng());
                want[i] = i < n ? c.ref(a[i], b[i]) : a[i];
            }
            u8* d = a.data();
            const u8* s = b.data();
            c.fn(d, s, n);
            ASSERT_EQ(a, want) << n;
            EXPECT_EQ(d, a.data() + n);
            EXPECT_EQ(s, b.data() + n);
        }
    }
}

namespace {

// The accessors a BitSet offers for this kernel.
struct FakeBitSet {
    std::vector<u8> bits;
    u32 max;
    u32 count = 0;
    u8* get_ArrayPtr() { return bits.data(); }
    u32 get_MaxValue() const { return max; }
    u32 get_Bits_1_Count() const { return count; }
    void put_Count_1(u32 c) { count = c; }
    bool Has(u32 id) const { return (bits[(id - 1) / 8] >> ((id - 1) % 8)) & 1; }
};

}  // namespace

// The bit-map kernels against byte loops, at every length around the block sizes (the tails too),
// into a separate array and in place.
TEST_F(SimdTest, BitMapKernelsMatchLoop) {
    std::mt19937 rng(77);
    auto ones = [](const std::vector<u8>& v, size_t n) {
        u64 c = 0;
        for (size_t i = 0; i < n; ++i) c += static_cast<u64>(__builtin_popcount(v[i]));
        return c;
    };
    for (size_t n = 0; n <= 200; ++n) {
        std::vector<u8> a(n), b(n);
        for (size_t i = 0; i < n; ++i) {
            a[i] = static_cast<u8>(rng());
            b[i] = static_cast<u8>(rng());
        }
        for (simd::BitOp op : {simd::BitOp::kOr, simd::BitOp::kAnd, simd::BitOp::kAndNot, simd::BitOp::kXor}) {
            std::vector<u8> expected(n);
            for (size_t i = 0; i < n; ++i) {
                const u32 x = a[i], y = b[i];
                expected[i] = static_cast<u8>(op == simd::BitOp::kOr    ? x | y
                                              : op == simd::BitOp::kAnd ? x & y
                                              : op == simd::BitOp::kAndNot ? x & ~y
                                                                           : x ^ y);
            }
            std::vector<u8> out(n + 1, 0xEE);
            EXPECT_EQ(simd::CombineCount(op, out.data(), a.data(), b.data(), n), ones(expected, n)) << n;
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin())) << n;
            EXPECT_EQ(out[n], 0xEE) << "wrote past the end at " << n;
            std::vector<u8> inPlace = a;
            EXPECT_EQ(simd::CombineCount(op, inPlace.data(), inPlace.data(), b.data(), n), ones(expected, n)) << n;
            EXPECT_EQ(inPlace, expected) << n;
        }
        EXPECT_EQ(simd::PopCount(a.data(), n), ones(a, n)) << n;
        std::vector<u8> copy(n);
        EXPECT_EQ(simd::CopyCount(copy.data(), a.data(), n), ones(a, n)) << n;
        EXPECT_EQ(copy, a) << n;
    }
}

// The word searches against a scan: one differing word at each place, every range.
TEST_F(SimdTest, BitMapWordSearchesMatchScan) {
    for (u32 skip : {0u, 0xFFFFFFFFu}) {
        for (u64 words = 0; words <= 40; ++words) {
            for (u64 k = 0; k <= words; ++k) {  // k == words: no differing word
                std::vector<u32> map(words, skip);
                if (k < words) map[k] = skip ^ 0x100u;
                const u8* bytes = reinterpret_cast<const u8*>(map.data());
                for (u64 from = 0; from <= words; ++from) {
                    for (u64 to = from; to <= words; ++to) {
                        const bool inside = k >= from && k < to;
                        EXPECT_EQ(simd::FindWordNot(bytes, from, to, skip), inside ? k : to)
                            << words << " " << k << " " << from << " " << to;
                        EXPECT_EQ(simd::FindLastWordNot(bytes, from, to, skip), inside ? k + 1 : from)
                            << words << " " << k << " " << from << " " << to;
                    }
                }
            }
        }
    }
}

TEST_F(SimdTest, AppendGroupMapPositionsEdgeCases) {
    FakeBitSet set{std::vector<u8>(8, 0), 64};
    u32 word = 1;
    AppendGroupMapPositions(&word, 1, 0, &set);  // id 0 is never an item
    EXPECT_EQ(set.count, 0u);
    AppendGroupMapPositions(&word, 1, 1, &set);
    EXPECT_EQ(set.count, 1u);
    EXPECT_TRUE(set.Has(1));
    AppendGroupMapPositions(&word, 1, 1, &set);  // already there: count unchanged
    EXPECT_EQ(set.count, 1u);
    u32 high = 0x80000000u;
    AppendGroupMapPositions(&high, 1, 33, &set);  // id 64 is the maximum
    EXPECT_EQ(set.count, 2u);
    EXPECT_TRUE(set.Has(64));
    AppendGroupMapPositions(&high, 1, 34, &set);  // id 65 is beyond it
    EXPECT_EQ(set.count, 2u);
    EXPECT_EQ(set.bits[7], 0x80);
}

TEST_F(SimdTest, AppendGroupMapPositionsMatchesLoop) {
    for (int round = 0; round < 60; ++round) {
        u32 wordCount = u32(rng() % 30);
        std::vector<u32> words(wordCount);
        for (auto& w : words) w = (rng() % 3 == 0) ? 0 : u32(rng()) & u32(rng());
        u32 base = u32(rng() % 50);
        u32 max = 1 + u32(rng() % 900);
        std::vector<u8> bits((max + 7) / 8, 0), want;
        for (auto& b : bits) b = (rng() % 4 == 0) ? u8(rng()) : 0;
        // Keep bits above the maximum clear, as a BitSet does.
        for (u32 i = max; i < bits.size() * 8; ++i) bits[i / 8] &= u8(~(1u << (i % 8)));
        want = bits;
        u32 count = 0;
        for (u8 b : bits) count += u32(__builtin_popcount(b));
        u32 wantCount = count;
        for (u32 w = 0; w < wordCount; ++w)
            for (u32 j = 0; j < 32; ++j) {
                if (!((words[w] >> j) & 1)) continue;
                u32 id = base + 32 * w + j;
                if (id == 0 || id > max) continue;
                if (!((want[(id - 1) / 8] >> ((id - 1) % 8)) & 1)) {
                    want[(id - 1) / 8] |= u8(1u << ((id - 1) % 8));
                    ++wantCount;
                }
            }
        AppendGroupMapPositionsToBits(words.data(), wordCount, base, bits.data(), max, count);
        ASSERT_EQ(bits, want);
        ASSERT_EQ(count, wantCount);
    }
}

TEST_F(SimdTest, AggregateEdgeCases) {
    std::vector<i32> v20(20);
    for (int i = 0; i < 20; ++i) v20[std::size_t(i)] = i + 1;
    SumBatchResult_s64 s = SumBatch_s32_to_s64(v20.data(), nullptr, 20);
    EXPECT_EQ(s.processed, 16u);
    EXPECT_EQ(s.value, 136);  // 1 + ... + 16
    EXPECT_EQ(s.nonNullCount, 16u);
    s = SumBatch_s32_to_s64(v20.data(), nullptr, 15);
    EXPECT_EQ(s.processed, 0u);
    EXPECT_EQ(s.value, 0);
    EXPECT_EQ(s.nonNullCount, 0u);

    u64 u8v[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    u8 allSkipped = 0xFF;
    MinMaxBatchResult_u64 mx = MaxBatch_u64_to_u64(u8v, &allSkipped, 8);
    EXPECT_EQ(mx.value, 0u);
    EXPECT_EQ(mx.nonNullCount, 0u);
    EXPECT_EQ(mx.processed, 8u);

    i64 big[8];
    std::fill(big, big + 8, i64(1) << 40);
    u8 none = 0;
    EXPECT_EQ(SumBatch_s64_to_s64(big, &none, 8).value, i64(1) << 43);

    i32 sixteen[16] = {};
    u8 skipAll[2] = {0xFF, 0xFF};
    MinMaxBatchResult_s64 mn = MinBatch_s32_to_s64(sixteen, skipAll, 16);
    EXPECT_EQ(mn.value, std::numeric_limits<i64>::max());
    EXPECT_EQ(mn.nonNullCount, 0u);
}

TEST_F(SimdTest, AggregateSignAndWidthHandling) {
    // Sign extension for s kernels, zero extension for u kernels.
    i16 s16[16];
    u16 u16v[16];
    for (int i = 0; i < 16; ++i) {
        s16[i] = i16(-1 - i);
        u16v[i] = u16(0xFFFF - i);
    }
    EXPECT_EQ(MinBatch_s16_to_s64(s16, nullptr, 16).value, -16);
    EXPECT_EQ(SumBatch_s16_to_s64(s16, nullptr, 16).value, -136);
    EXPECT_EQ(MaxBatch_u16_to_u64(u16v, nullptr, 16).value, 0xFFFFu);
    EXPECT_EQ(SumBatch_u16_to_u64(u16v, nullptr, 16).value, 16u * 0xFFFF - 120);
    // Unsigned order for u64: the top bit makes a value large, not negative.
    u64 u64v[8] = {1, u64(1) << 63, 5, 3, 2, 9, 7, 6};
    EXPECT_EQ(MaxBatch_u64_to_u64(u64v, nullptr, 8).value, u64(1) << 63);
    EXPECT_EQ(MinBatch_u64_to_u64(u64v, nullptr, 8).value, 1u);
    // Integer sums wrap.
    u64 wrap[8] = {~u64(0), 2, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(SumBatch_u64_to_u64(wrap, nullptr, 8).value, 1u);
}

TEST_F(SimdTest, IntegerKernelsMatchLoop) {
    auto mn = [](auto a, auto b) { return b < a ? b : a; };
    auto mx = [](auto a, auto b) { return b > a ? b : a; };
    auto sum = [](auto a, auto b) { return static_cast<decltype(a)>(static_cast<u64>(a) + static_cast<u64>(b)); };
    const i64 sMax = std::numeric_limits<i64>::max(), sMin = std::numeric_limits<i64>::min();
    const u64 uMax = std::numeric_limits<u64>::max();
    for (int round = 0; round < 40; ++round) {
        u32 count = u32(rng() % 70);
        int density = int(rng() % 101);
        std::vector<u8> map = RandomSkipMap(rng, count, density);
        std::vector<i16> a16(count + 1);
        std::vector<u16> b16(count + 1);
        std::vector<i32> a32(count + 1);
        std::vector<u32> b32(count + 1);
        std::vector<i64> a64(count + 1);
        std::vector<u64> b64(count + 1);
        for (u32 k = 0; k < count; ++k) {
            a16[k] = i16(rng());
            b16[k] = u16(rng());
            a32[k] = i32(rng());
            b32[k] = u32(rng());
            a64[k] = (i64(rng()) << 32) ^ i64(rng());
            b64[k] = (u64(rng()) << 32) ^ u64(rng());
        }
        const u8* m = map.data();
        using S = MinMaxBatchResult_s64;
        using U = MinMaxBatchResult_u64;
        ExpectSame(MinBatch_s16_to_s64(a16.data(), m, count), RefAggregate<S>(a16.data(), m, count, 16, sMax, mn), count);
        ExpectSame(MinBatch_s32_to_s64(a32.data(), m, count), RefAggregate<S>(a32.data(), m, count, 16, sMax, mn), count);
        ExpectSame(MinBatch_s64_to_s64(a64.data(), m, count), RefAggregate<S>(a64.data(), m, count, 8, sMax, mn), count);
        ExpectSame(MaxBatch_s16_to_s64(a16.data(), m, count), RefAggregate<S>(a16.data(), m, count, 16, sMin, mx), count);
        ExpectSame(MaxBatch_s32_to_s64(a32.data(), m, count), RefAggregate<S>(a32.data(), m, count, 16, sMin, mx), count);
        ExpectSame(MaxBatch_s64_to_s64(a64.data(), m, count), RefAggregate<S>(a64.data(), m, count, 8, sMin, mx), count);
        ExpectSame(MinBatch_u16_to_u64(b16.data(), m, count), RefAggregate<U>(b16.data(), m, count, 16, uMax, mn), count);
        ExpectSame(MinBatch_u32_to_u64(b32.data(), m, count), RefAggregate<U>(b32.data(), m, count, 16, uMax, mn), count);
        ExpectSame(MinBatch_u64_to_u64(b64.data(), m, count), RefAggregate<U>(b64.data(), m, count, 8, uMax, mn), count);
        ExpectSame(MaxBatch_u16_to_u64(b16.data(), m, count), RefAggregate<U>(b16.data(), m, count, 16, u64(0), mx), count);
        ExpectSame(MaxBatch_u32_to_u64(b32.data(), m, count), RefAggregate<U>(b32.data(), m, count, 16, u64(0), mx), count);
        ExpectSame(MaxBatch_u64_to_u64(b64.data(), m, count), RefAggregate<U>(b64.data(), m, count, 8, u64(0), mx), count);
        ExpectSame(SumBatch_s16_to_s64(a16.data(), m, count), RefAggregate<SumBatchResult_s64>(a16.data(), m, count, 16, i64(0), sum), count);
        ExpectSame(SumBatch_s32_to_s64(a32.data(), m, count), RefAggregate<SumBatchResult_s64>(a32.data(), m, count, 16, i64(0), sum), count);
        ExpectSame(SumBatch_s64_to_s64(a64.data(), m, count), RefAggregate<SumBatchResult_s64>(a64.data(), m, count, 8, i64(0), sum), count);
        ExpectSame(SumBatch_u16_to_u64(b16.data(), m, count), RefAggregate<SumBatchResult_u64>(b16.data(), m, count, 16, u64(0), sum), count);
        ExpectSame(SumBatch_u32_to_u64(b32.data(), m, count), RefAggregate<SumBatchResult_u64>(b32.data(), m, count, 16, u64(0), sum), count);
        ExpectSame(SumBatch_u64_to_u64(b64.data(), m, count), RefAggregate<SumBatchResult_u64>(b64.data(), m, count, 8, u64(0), sum), count);
    }
}

TEST_F(SimdTest, FloatKernelsMatchLoop) {
    auto mn = [](double a, double b) { return b < a ? b : a; };
    auto mx = [](double a, double b) { return b > a ? b : a; };
    const double inf = std::numeric_limits<double>::infinity();
    std::uniform_real_distribution<double> dist(-1e6, 1e6);
    for (int round = 0; round < 60; ++round) {
        u32 count = u32(rng() % 80);
        std::vector<u8> map = RandomSkipMap(rng, count, int(rng() % 101));
        std::vector<float> f(count + 1);
        std::vector<double> d(count + 1);
        for (u32 k = 0; k < count; ++k) {
            // Mixed magnitudes make the sum depend on the order of additions.
            double scale = std::pow(10.0, double(int(rng() % 20)) - 6);
            d[k] = dist(rng) * scale;
            f[k] = float(dist(rng) * scale);
        }
        const u8* m = (round % 5 == 0) ? nullptr : map.data();
        using F = MinMaxBatchResult_f64;
        ExpectSame(MinBatch_f32_to_f64(f.data(), m, count), RefAggregate<F>(f.data(), m, count, 8, inf, mn), count);
        ExpectSame(MaxBatch_f32_to_f64(f.data(), m, count), RefAggregate<F>(f.data(), m, count, 8, -inf, mx), count);
        ExpectSame(MinBatch_f64_to_f64(d.data(), m, count), RefAggregate<F>(d.data(), m, count, 8, inf, mn), count);
        ExpectSame(MaxBatch_f64_to_f64(d.data(), m, count), RefAggregate<F>(d.data(), m, count, 8, -inf, mx), count);
        ExpectSame(SumBatch_f32_to_f64(f.data(), m, count), RefSumF32(f.data(), m, count), count);
        ExpectSame(SumBatch_f64_to_f64(d.data(), m, count), RefSumF64(d.data(), m, count), count);
    }
}

TEST_F(SimdTest, FloatSumUsesLaneOrder) {
    // 1e16 + 1 + ... loses the ones in a left-to-right sum; the lane order keeps a known value.
    double v[8] = {1e16, 1.0, 1.0, 1.0, -1e16, 1.0, 1.0, 1.0};
    SumBatchResult_f64 r = SumBatch_f64_to_f64(v, nullptr, 8);
    // Lanes: s0 = 1e16 + -1e16 = 0, s1 = 2, s2 = 2, s3 = 2; (s2 + s0) + (s3 + s1) = 6.
    EXPECT_EQ(r.value, 6.0);
    double leftToRight = 0;
    for (double x : v) leftToRight += x;
    EXPECT_NE(leftToRight, 6.0);
}
