#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Indexes/Compound/Index_Compound.h"

namespace brik {
namespace {

constexpr u32 kSwapPage = 4096;

void Put16At(std::vector<u8>& page, u32 at, u16 v) { std::memcpy(page.data() + at, &v, 2); }
void Put32At(std::vector<u8>& page, u32 at, u32 v) { std::memcpy(page.data() + at, &v, 4); }
u16 Get16At(const std::vector<u8>& page, u32 at) {
    u16 v;
    std::memcpy(&v, page.data() + at, 2);
    return v;
}
u32 Get32At(const std::vector<u8>& page, u32 at) {
    u32 v;
    std::memcpy(&v, page.data() + at, 4);
    return v;
}

// A page as a file of the other byte order holds it: entries {3 bytes 1 2 3, 1 RecID} and
// {1 byte 9, 2 RecIDs}; RecIDs 7, 8, 9 from the page end.
std::vector<u8> ForeignPage() {
    std::vector<u8> page(kSwapPage, 0);
    Put16At(page, 0, __builtin_bswap16(2));
    Put16At(page, 2, __builtin_bswap16(3));
    Put16At(page, 4, __builtin_bswap16(3));
    page[6] = 1;
    page[7] = 2;
    page[8] = 3;
    Put32At(page, 9, __builtin_bswap32(1));
    Put16At(page, 13, __builtin_bswap16(1));
    page[15] = 9;
    Put32At(page, 16, __builtin_bswap32(2));
    for (u32 k = 0; k < 3; ++k) Put32At(page, kSwapPage - 4 - 4 * k, __builtin_bswap32(7 + k));
    return page;
}

TEST(CompoundPageSwap, CountsAndRecIDsTurnValueBytesStay) {
    smart_ptr<Index_Compound_Page_ByteSwapper> swapper(new Index_Compound_Page_ByteSwapper(kSwapPage));
    const std::vector<u8> foreign = ForeignPage();
    std::vector<u8> page = foreign;
    swapper->Swap(page.data(), true);
    EXPECT_EQ(Get16At(page, 0), 2u);
    EXPECT_EQ(Get16At(page, 2), 3u);
    // The lengths are value bytes: still in the file's order.
    EXPECT_EQ(Get16At(page, 4), __builtin_bswap16(3));
    EXPECT_EQ(Get16At(page, 13), __builtin_bswap16(1));
    EXPECT_EQ(page[6] * 100 + page[7] * 10 + page[8], 123);
    EXPECT_EQ(page[15], 9u);
    EXPECT_EQ(Get32At(page, 9), 1u);
    EXPECT_EQ(Get32At(page, 16), 2u);
    for (u32 k = 0; k < 3; ++k) EXPECT_EQ(Get32At(page, kSwapPage - 4 - 4 * k), 7 + k);
    swapper->Swap(page.data(), false);
    EXPECT_EQ(page, foreign);
}

// Damaged counts or lengths must not lead the conversion outside the page (the sanitizer build
// watches the accesses).
TEST(CompoundPageSwap, DamagedHeaderOrLengthStaysInsideThePage) {
    smart_ptr<Index_Compound_Page_ByteSwapper> swapper(new Index_Compound_Page_ByteSwapper(kSwapPage));
    std::vector<u8> longLength = ForeignPage();
    Put16At(longLength, 13, 0xFFFF);
    swapper->Swap(longLength.data(), true);
    EXPECT_EQ(Get32At(longLength, 9), 1u);
    std::vector<u8> hugeCounts = ForeignPage();
    Put16At(hugeCounts, 0, 0xFFFF);
    Put16At(hugeCounts, 2, 0xFFFF);
    swapper->Swap(hugeCounts.data(), true);
    EXPECT_EQ(Get16At(hugeCounts, 0), 0xFFFFu);
}

}  // namespace
}  // namespace brik
