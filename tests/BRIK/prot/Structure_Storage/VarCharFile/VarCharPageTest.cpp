#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Structure_Storage/VarCharFile/VarCharPage_T.h"

namespace brik {
namespace {

using PageT = VarCharPage_T<u16, u16>;

// A page over its own heap buffer of exactly one page, so ASan sees any byte outside it.
struct PlainPage {
    std::vector<u8> bytes = std::vector<u8>(PageT::kPageSize, 0);
    PageT page;
    explicit PlainPage(REC_ID first = 1) {
        page.AttachBody(bytes.data());
        page.SetFirstRecID(first);
    }
    u16 RawU16(u32 pos) const { return static_cast<u16>(bytes[pos] | (bytes[pos + 1] << 8)); }
};

std::string ReadAll(const PageT& page, REC_ID r) {
    std::string out(PageT::kPageSize, '\0');
    u32 n = page.Read(r, out.data(), static_cast<u32>(out.size()));
    out.resize(n);
    return out;
}

// Every directory entry ascending, data end before the directory, and bytes after the data zero.
void ExpectSound(const PlainPage& p) {
    const u32 n = p.page.ItemCount();
    ASSERT_LE(n, PageT::kMaxItemCount);
    for (u32 k = 0; k < n; ++k) ASSERT_LE(p.page.Entry(k), p.page.Entry(k + 1)) << k;
    const u32 end = p.page.Entry(n);
    ASSERT_LE(end, PageT::DataLimit(n));
    for (u32 i = end; i < PageT::DataLimit(n); ++i) ASSERT_EQ(p.bytes[i], 0) << "byte " << i;
}

TEST(VarCharPageTest, LayoutConstantsOfFourKilobytePages) {
    EXPECT_EQ(PageT::kMaxItemCount, 2046u);
    EXPECT_EQ(PageT::kValueLimit, 4090u);
    EXPECT_EQ(PageT::DataLimit(0), 4092u);
    EXPECT_EQ(PageT::DataLimit(3), 4086u);
}

TEST(VarCharPageTest, EmptyItemsFillThePageWithDirectoryOnly) {
    PlainPage p(7);
    EXPECT_EQ(p.page.FreeSpace(), 4092);
    EXPECT_EQ(p.page.AppendEmptyItems(5000), 5000u - 2046u);
    EXPECT_EQ(p.page.ItemCount(), 2046u);
    EXPECT_EQ(p.page.FreeSpace(), 0);
    EXPECT_EQ(p.page.LastRecID(), 7u + 2045u);
    EXPECT_EQ(p.page.ItemLength(7), 0u);
    EXPECT_EQ(p.page.ItemLength(7 + 2045), 0u);
    EXPECT_FALSE(p.page.CanAppend(0));
    EXPECT_EQ(p.page.AppendEmptyItems(3), 3u);
    // Count at page size - 2, entry 0 at page size - 4.
    EXPECT_EQ(p.RawU16(4094), 2046u);
}

TEST(VarCharPageTest, AppendedValuesReadBackAndStayInsideTheirRun) {
    PlainPage p(100);
    const std::vector<std::string> values = {"alpha", "", "a somewhat longer value", "z"};
    for (const auto& v : values) {
        ASSERT_TRUE(p.page.CanAppend(static_cast<u32>(v.size())));
        p.page.Append(v.data(), static_cast<u32>(v.size()));
    }
    EXPECT_EQ(p.page.ItemCount(), 4u);
    for (u32 k = 0; k < values.size(); ++k) EXPECT_EQ(ReadAll(p.page, 100 + k), values[k]);
    EXPECT_FALSE(p.page.Contains(99));
    EXPECT_FALSE(p.page.Contains(104));
    EXPECT_EQ(ReadAll(p.page, 99), "");
    EXPECT_EQ(ReadAll(p.page, 104), "");
    char small[3];
    EXPECT_EQ(p.page.Read(100, small, 3), 3u);
    EXPECT_EQ(std::string(small, 3), "alp");
    // Data grows from the start: the values' bytes stand one after another.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p.bytes.data()), 5 + 23 + 1), "alphaa somewhat longer valuez");
    ExpectSound(p);
}

TEST(VarCharPageTest, AppendLimitsLeaveRoomForOneMoreEntry) {
    PlainPage p;
    EXPECT_TRUE(p.page.CanAppend(4090));
    EXPECT_FALSE(p.page.CanAppend(4091));
    std::string big(100, 'x');
    p.page.Append(big.data(), 100);
    // 4092 - 2 - 100 = 3990 free; one more entry costs 2.
    EXPECT_EQ(p.page.FreeSpace(), 3990);
    EXPECT_TRUE(p.page.CanAppend(3988));
    EXPECT_FALSE(p.page.CanAppend(3989));
}

TEST(VarCharPageTest, ResizeNeedsGrowthStrictlyBelowFreeSpace) {
    PlainPage p;
    p.page.Append("", 0);
    // A lone item can grow to 4089 bytes but not to 4090.
    EXPECT_TRUE(p.page.CanResizeItem(1, PageT::kValueLimit - 1));
    EXPECT_FALSE(p.page.CanResizeItem(1, PageT::kValueLimit));
    std::string v(PageT::kValueLimit - 1, 'q');
    p.page.Update(1, v.data(), static_cast<u32>(v.size()));
    EXPECT_EQ(ReadAll(p.page, 1), v);
    EXPECT_EQ(p.page.FreeSpace(), 1);
    EXPECT_TRUE(p.page.CanResizeItem(1, 10));
    ExpectSound(p);
}

struct UpdateCase {
    const char* name;
    u32 index;
    std::string value;
};

TEST(VarCharPageTest, UpdateMovesFollowingValuesAndZeroesFreedBytes) {
    const std::vector<UpdateCase> cases = {
        {"grow first", 0, std::string(50, 'G')},
        {"shrink first", 0, "g"},
        {"grow middle", 2, std::string(300, 'M')},
        {"shrink middle", 2, ""},
        {"grow last", 4, std::string(77, 'L')},
        {"shrink last", 4, "l"},
        {"same length", 1, "BBBBBBBBBB"},
        {"empty to value", 3, "was empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlainPage p(10);
        std::vector<std::string> ref = {"first value", "bbbbbbbbbb", std::string(40, 'm'), "", "the last one"};
        for (const auto& v : ref) p.page.Append(v.data(), static_cast<u32>(v.size()));
        ref[c.index] = c.value;
        ASSERT_TRUE(p.page.CanResizeItem(10 + c.index, static_cast<u32>(c.value.size())));
        p.page.Update(10 + c.index, c.value.data(), static_cast<u32>(c.value.size()));
        for (u32 k = 0; k < ref.size(); ++k) EXPECT_EQ(ReadAll(p.page, 10 + k), ref[k]) << k;
        ExpectSound(p);
    }
}

TEST(VarCharPageTest, RandomUpdatesAgreeWithReference) {
    std::mt19937 rng(12345);
    PlainPage p(1);
    std::vector<std::string> ref(60);
    p.page.AppendEmptyItems(60);
    for (int step = 0; step < 3000; ++step) {
        const u32 k = static_cast<u32>(rng() % 60);
        std::string v(rng() % 120, static_cast<char>('a' + rng() % 26));
        if (!p.page.CanResizeItem(k + 1, static_cast<u32>(v.size()))) continue;
        p.page.Update(k + 1, v.data(), static_cast<u32>(v.size()));
        ref[k] = v;
    }
    for (u32 k = 0; k < ref.size(); ++k) ASSERT_EQ(ReadAll(p.page, k + 1), ref[k]) << k;
    ExpectSound(p);
}

// Split then check the two halves hold the old values in order.
void SplitAndCheck(const std::vector<std::string>& values, REC_ID r, u32 len) {
    PlainPage p(50);
    for (const auto& v : values) p.page.Append(v.data(), static_cast<u32>(v.size()));
    const u32 dataEnd = p.page.Entry(p.page.ItemCount());
    const REC_ID split = p.page.FindSplitRecID(r, len);
    ASSERT_GT(split, 50u);                         // item F never moves
    ASSERT_LE(split, 50u + values.size() - 1);     // with two or more items one moves
    // The chosen boundary is the first past the middle.
    const u64 half = (u64(len) + dataEnd) / 2;
    for (REC_ID i = 51; i < split; ++i)
        ASSERT_LE(p.page.Entry(i - 50 + 1) + (i >= r ? len : 0), half) << i;

    PlainPage upper(split);
    const u32 moved = p.page.MoveTailTo(split, upper.bytes.data());
    EXPECT_EQ(moved, 50u + values.size() - split);
    EXPECT_EQ(upper.page.ItemCount(), moved);
    EXPECT_EQ(p.page.ItemCount(), split - 50);
    for (REC_ID i = 50; i < 50 + values.size(); ++i) {
        const auto& half2 = i < split ? p.page : upper.page;
        EXPECT_EQ(ReadAll(half2, i), values[i - 50]) << i;
    }
    EXPECT_EQ(upper.page.Entry(0), 0u);
    ExpectSound(p);
    ExpectSound(upper);
}

TEST(VarCharPageTest, SplitMovesTheUpperHalfOfTheData) {
    std::vector<std::string> values;
    for (std::size_t i = 0; i < 8; ++i) values.push_back(std::string(400 + i, static_cast<char>('A' + i)));
    SplitAndCheck(values, 50, 1000);   // growing the first item
    SplitAndCheck(values, 53, 2000);   // growing a middle item
    SplitAndCheck(values, 57, 3000);   // growing the last item
    SplitAndCheck({"x", std::string(3000, 'y')}, 50, 3000);
    SplitAndCheck({std::string(3000, 'y'), "x", "z"}, 52, 10);
}

TEST(VarCharPageTest, SingleItemHasNoSplitPoint) {
    PlainPage p(9);
    p.page.Append("abc", 3);
    EXPECT_EQ(p.page.FindSplitRecID(9, 4000), 10u);
}

TEST(VarCharPageTest, ByteSwapTurnsCountAndDirectoryButNotValues) {
    PlainPage p(1);
    const std::vector<std::string> values = {"hello", "", "world!"};
    for (const auto& v : values) p.page.Append(v.data(), static_cast<u32>(v.size()));
    const std::vector<u8> native = p.bytes;

    PageT::SwapFromNative(p.bytes.data());
    // Count 3 becomes 0x0300; entries 0, 5, 5, 11 reversed.
    EXPECT_EQ(p.RawU16(4094), 0x0300);
    EXPECT_EQ(p.RawU16(4092), 0x0000);
    EXPECT_EQ(p.RawU16(4090), 0x0500);
    EXPECT_EQ(p.RawU16(4088), 0x0500);
    EXPECT_EQ(p.RawU16(4086), 0x0B00);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p.bytes.data()), 11), "helloworld!");

    PageT::SwapToNative(p.bytes.data());
    EXPECT_EQ(p.bytes, native);
}

TEST(VarCharPageTest, SwappingADamagedCountStaysInsideThePage) {
    PlainPage p;
    p.bytes[4094] = 0xFF;
    p.bytes[4095] = 0xFF;
    PageT::SwapToNative(p.bytes.data());   // ASan guards the bounds
    PageT::SwapFromNative(p.bytes.data());
    EXPECT_EQ(p.RawU16(4094), 0xFFFF);
}

TEST(VarCharPageTest, DamagedDirectoryIsReportedNotFollowed) {
    PlainPage p(1);
    p.page.Append("abc", 3);
    p.page.Append("def", 3);
    p.page.SetEntry(2, 4095);   // end beyond the directory
    try {
        ReadAll(p.page, 2);
        FAIL() << "no exception";
    } catch (const xInternalError& e) {
        EXPECT_EQ(e.get_ErrorCode(), ERR_INTERNAL_VARCHAR_CORRUPTED);
    }
    p.page.SetEntry(2, 2);      // end before start
    EXPECT_THROW(ReadAll(p.page, 2), xInternalError);
    EXPECT_THROW(p.page.Update(2, "x", 1), xInternalError);
    p.page.SetItemCount(3000);  // more items than a page can hold
    EXPECT_THROW(ReadAll(p.page, 1), xInternalError);

    PlainPage q(1);
    for (const char* v : {"abc", "def", "ghi"}) q.page.Append(v, 3);
    q.page.SetEntry(1, 50);     // first item ends past the end of all data
    EXPECT_THROW(q.page.Update(1, "xy", 2), xInternalError);
}

// A count past the page's capacity puts directory entries outside the page: growing the page
// or choosing a split point must report it before reading an entry.
TEST(VarCharPageTest, DamagedCountIsReportedBeforeGrowingOrSplitting) {
    for (u32 count : {PageT::kMaxItemCount + 1, 3000u, 0xFFFFu}) {
        SCOPED_TRACE(count);
        PlainPage p(1);
        p.page.Append("abc", 3);
        p.page.SetItemCount(count);
        try {
            p.page.AppendEmptyItems(5);
            ADD_FAILURE() << "no exception from AppendEmptyItems";
        } catch (const xInternalError& e) {
            EXPECT_EQ(e.get_ErrorCode(), ERR_INTERNAL_VARCHAR_CORRUPTED);
        }
        EXPECT_THROW(p.page.FindSplitRecID(1, 100), xInternalError);
        EXPECT_EQ(p.page.ItemCount(), count);
    }
}

struct SetTable : VarCharTable {
    std::set<REC_ID> present;
    u32 count = 0;
    u32 get_RecordCount() const override { return count; }
    bool HasRecord(REC_ID id) const override { return present.count(id) != 0; }
};

TEST(VarCharPageTest, ClearDeletedValuesEmptiesOnlyAbsentRecords) {
    PlainPage p(20);
    const std::vector<std::string> values = {"keep", "drop me", "", "keep too", "drop"};
    for (const auto& v : values) p.page.Append(v.data(), static_cast<u32>(v.size()));
    SetTable table;
    table.present = {20, 23};
    table.count = 24;
    EXPECT_TRUE(p.page.ClearDeletedValues(table, 100));
    EXPECT_EQ(ReadAll(p.page, 20), "keep");
    EXPECT_EQ(ReadAll(p.page, 21), "");
    EXPECT_EQ(ReadAll(p.page, 22), "");
    EXPECT_EQ(ReadAll(p.page, 23), "keep too");
    EXPECT_EQ(ReadAll(p.page, 24), "");
    ExpectSound(p);
    EXPECT_FALSE(p.page.ClearDeletedValues(table, 100));
}

// Records the page as it stood when the change was announced.
struct WatchedPage : PageT {
    std::vector<u8> seen;
    int calls = 0;
    void OnBeforeChange() override {
        ++calls;
        seen.assign(get_PageBytes(), get_PageBytes() + kPageSize);
    }
};

TEST(VarCharPageTest, ClearDeletedValuesAnnouncesTheChangeBeforeMakingIt) {
    std::vector<u8> bytes(PageT::kPageSize, 0);
    WatchedPage page;
    page.AttachBody(bytes.data());
    page.SetFirstRecID(1);
    for (const char* v : {"one", "two", "three"}) page.Append(v, static_cast<u32>(std::strlen(v)));
    const std::vector<u8> before = bytes;
    SetTable table;
    table.present = {2};
    ASSERT_TRUE(page.ClearDeletedValues(table, 100));
    // Once, and with the page still as it was: a cached page's old image is what gets kept.
    EXPECT_EQ(page.calls, 1);
    EXPECT_EQ(page.seen, before);
    EXPECT_NE(bytes, before);
    SetTable all;
    all.present = {1, 2, 3};
    EXPECT_FALSE(page.ClearDeletedValues(all, 100));
    EXPECT_EQ(page.calls, 1);
}

TEST(VarCharPageTest, ClearDeletedValuesSkipsItemsLongerThanTheMaximum) {
    PlainPage p(1);
    p.page.Append("0123456789", 10);
    SetTable table;
    EXPECT_FALSE(p.page.ClearDeletedValues(table, 5));
    EXPECT_EQ(ReadAll(p.page, 1), "0123456789");
}

}  // namespace
}  // namespace brik
