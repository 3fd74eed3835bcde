#include <gtest/gtest.h>

#include <vector>

#include "Codecs/VarInt.h"

using namespace brik;

namespace {

std::vector<u8> Put(u64 v) {
    u8 buf[12] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    int n = PutVarInt64(buf, v);
    EXPECT_EQ(buf[n], 0xEE) << "wrote past its answer";
    return std::vector<u8>(buf, buf + n);
}

struct VarIntCase {
    u64 value;
    std::vector<u8> bytes;
};

}  // namespace

TEST(VarInt, WritesTheDocumentedForms) {
    const VarIntCase cases[] = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x81, 0x00}},
        {16383, {0xFF, 0x7F}},
        {16384, {0x81, 0x80, 0x00}},
        {0x1FFFFF, {0xFF, 0xFF, 0x7F}},
        {(1ull << 56) - 1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
        {1ull << 56, {0x80, 0xC0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}},
        {~0ull, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) EXPECT_EQ(Put(c.value), c.bytes) << c.value;
}

TEST(VarInt, RoundTripsAcrossEveryLength) {
    for (int shift = 0; shift < 64; ++shift) {
        for (u64 v : {1ull << shift, (1ull << shift) - 1, (1ull << shift) + 1, ~0ull >> shift}) {
            u8 buf[9];
            int n = PutVarInt64(buf, v);
            u64 back = 0;
            EXPECT_EQ(GetVarInt64(buf, &back), n) << v;
            EXPECT_EQ(back, v);
        }
    }
}

TEST(VarInt, NinthByteCarriesEightFullBits) {
    const u8 all[9] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    u64 v = 0;
    EXPECT_EQ(GetVarInt64(all, &v), 9);
    EXPECT_EQ(v, ~0ull);
    // The reader stops after nine bytes even if the ninth has its high bit set.
    const u8 high[10] = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01};
    EXPECT_EQ(GetVarInt64(high, &v), 9);
    EXPECT_EQ(v, 0x80u);
}

TEST(VarInt, ThirtyTwoBitReaderSaturatesButCountsTrueBytes) {
    u8 buf[9];
    int n = PutVarInt64(buf, 1ull << 32);
    ASSERT_EQ(n, 5);
    u32 v = 0;
    EXPECT_EQ(GetVarInt32_(buf, &v), 5);
    EXPECT_EQ(v, 0xFFFFFFFFu);

    n = PutVarInt64(buf, 0xFFFFFFFEull);
    EXPECT_EQ(GetVarInt32_(buf, &v), n);
    EXPECT_EQ(v, 0xFFFFFFFEu);
    n = PutVarInt64(buf, 300);
    EXPECT_EQ(GetVarInt32_(buf, &v), 2);
    EXPECT_EQ(v, 300u);
}
