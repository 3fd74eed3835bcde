// The string page's length reader and byte swapper on hand-made page images, variable-length
// prefixes of binary keys included.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Indexes/String/Index_String_Page.h"
#include "Values/Binary/Value_Raw.h"
#include "Values/Value_string.h"

namespace brik {
namespace {

struct LengthCase {
    std::vector<u8> bytes;
    bool varLength;
    u32 prefix;
    u32 length;
};

TEST(StringPageTest, OneLengthReaderForBothPrefixes) {
    const LengthCase cases[] = {
        {{0x05}, false, 1, 5},
        {{0x7F}, true, 1, 127},
        {{0x82, 0x2C}, false, 1, 0x82},  // a string key's byte is its length
        {{0x82, 0x2C}, true, 2, 300},    // a binary key's varint: 2 x 128 + 44
    };
    for (const LengthCase& c : cases) {
        u32 length = 0;
        EXPECT_EQ(ReadStringEntryLength(c.bytes.data(), c.varLength, &length), c.prefix);
        EXPECT_EQ(length, c.length);
    }
}

u32 Get32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

TEST(StringPageTest, SwapperWalksEntriesByTheirLengthAndKeepsValueBytes) {
    // Entry 1: varint length 300, 300 value bytes, ValueCount 2; entry 2: length 3 "abc", ValueCount 1.
    std::vector<u8> page(4096, 0);
    const u16 vc = 2, rc = 3;
    std::memcpy(page.data(), &vc, 2);
    std::memcpy(page.data() + 2, &rc, 2);
    u8* p = page.data() + 4;
    p[0] = 0x82;
    p[1] = 0x2C;
    for (u32 i = 0; i < 300; ++i) p[2 + i] = static_cast<u8>(0x80 | i);
    const u32 c1 = 2, c2 = 1;
    std::memcpy(p + 302, &c1, 4);
    p += 306;
    p[0] = 3;
    std::memcpy(p + 1, "abc", 3);
    std::memcpy(p + 4, &c2, 4);
    for (u32 k = 0; k < 3; ++k) {
        const u32 id = 0x01020300u + k;
        std::memcpy(page.data() + 4096 - 4 - 4 * k, &id, 4);
    }
    const std::vector<u8> native = page;

    Value_varbinary key(400, 0);
    Index_String_Page_ByteSwapper swapper(&key, 4096);
    swapper.SwapPage(page.data(), false);
    EXPECT_EQ(Get32(page.data() + 4 + 302), __builtin_bswap32(c1));
    EXPECT_EQ(Get32(page.data() + 4 + 306 + 4), __builtin_bswap32(c2));
    EXPECT_EQ(Get32(page.data() + 4096 - 4), __builtin_bswap32(0x01020300u));
    EXPECT_EQ(std::memcmp(page.data() + 4, native.data() + 4, 302), 0) << "value bytes changed";
    swapper.SwapPage(page.data(), true);
    EXPECT_EQ(page, native);
}

TEST(StringPageTest, SwapperStaysOnADamagedPage) {
    // A ValuesCount far above what the page holds and lengths that run off the end.
    std::vector<u8> page(4096, 0xFF);
    Value_string key(10, nullptr);
    Index_String_Page_ByteSwapper swapper(&key, 4096);
    swapper.SwapPage(page.data(), true);
    swapper.SwapPage(page.data(), false);
    EXPECT_EQ(page, std::vector<u8>(4096, 0xFF));
}

}  // namespace
}  // namespace brik
