#include <gtest/gtest.h>

#include <cstring>
#include <atomic>
#include <thread>
#include <vector>

#include "Codecs/CRC32.h"

using namespace brik;

namespace {

// The bytewise definition: MSB first, poly 0x04C11DB7, init and final XOR all ones.
u32 Reference(const u8* p, size_t n) {
    u32 c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= static_cast<u32>(p[i]) << 24;
        for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
    }
    return c ^ 0xFFFFFFFFu;
}

u32 Crc(const char* s) { return CRC32(reinterpret_cast<const u8*>(s), static_cast<u32>(std::strlen(s))); }

}  // namespace

TEST(CRC32, CheckValueOfTheBzip2Parameters) {
    EXPECT_EQ(Crc("123456789"), 0xFC891918u);
}

TEST(CRC32, EmptyInputIsZero) {
    EXPECT_EQ(Crc(""), 0u);
    u8 b = 0;
    EXPECT_EQ(CRC32(&b, 0), 0u);
}

TEST(CRC32, WordStepMatchesBytewiseDefinitionForEveryTailAndAlignment) {
    std::vector<u8> data(300);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<u8>(i * 131 + 7);
    for (size_t offset = 0; offset < 4; ++offset)
        for (size_t n = 0; n + offset <= 64; ++n)
            EXPECT_EQ(CRC32(data.data() + offset, static_cast<u32>(n)), n ? Reference(data.data() + offset, n) : 0u)
                << "offset " << offset << " length " << n;
    EXPECT_EQ(CRC32(data.data(), 300), Reference(data.data(), 300));
}

TEST(CRC32, DetectsASingleFlippedBit) {
    std::vector<u8> data(64, 0x5A);
    u32 before = CRC32(data.data(), 64);
    data[37] ^= 0x10;
    EXPECT_NE(CRC32(data.data(), 64), before);
}

TEST(CRC32, ConcurrentCallersAgree) {
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            if (Crc("123456789") != 0xFC891918u) ++wrong;
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}
