// A byte index over a million records of 256 values: every value's records equal the model after
// random inserts and removes, and again after the index is reopened.
#include <gtest/gtest.h>

#include <random>

#include "ByteKit.h"

namespace brik::byte_test {
namespace {

constexpr REC_ID kRecords = 1000000;
constexpr u32 kRemoves = 150000;
constexpr u32 kNoValue = 0xFFFF;

// A volume in the other byte order over a cache big enough to keep the index's pages.
struct LargeForeignStorage {
    test::ScratchFolder dir{"zbyteindex"};
    std::unique_ptr<Cache> cache = std::make_unique<Cache>(4096 * 4096, 4096, 1);
    smart_ptr<VolumeOnFile> volume =
        test::NewVolume(1, smart_ptr<I_File>(CreateFile((dir / "v.vol").c_str())), 32768, true, cache.get());
    smart_ptr<I_File> File() { return volume->CreateEmbeddedFile(index_test::kIndexName); }
    ~LargeForeignStorage() {
        try {
            if (volume && volume->get_IsOpen()) volume->Close();
        } catch (...) {
        }
        volume = nullptr;
    }
};

// Empty when FindAsBitSet of every value answers the model's records.
std::string CompareEveryValue(Index_Byte* index, const std::vector<u32>& valueOf) {
    std::vector<std::vector<REC_ID>> want(256);
    u64 records = 0;
    for (REC_ID r = 1; r <= kRecords; ++r)
        if (valueOf[r] != kNoValue) {
            want[valueOf[r]].push_back(r);
            ++records;
        }
    for (u32 v = 0; v < 256; ++v) {
        smart_ptr<I_Value> key = Byte(v);
        const std::vector<REC_ID> got = Ids(index->FindAsBitSet(key.get(), kRecords));
        if (got != want[v])
            return "value " + std::to_string(v) + ": " + std::to_string(got.size()) + " records, model " +
                   std::to_string(want[v].size());
    }
    if (index->get_RecordCount() != records) return "record count " + std::to_string(index->get_RecordCount());
    return "";
}

TEST(ByteIndexEndToEnd, MillionRecordsOf256ValuesAgreeWithTheModel) {
    LargeForeignStorage storage;
    smart_ptr<Index_Byte> index = NewByteIndex(storage.File());
    index->Create();
    ASSERT_TRUE(index->get_NeedsSwap());
    std::mt19937 rng(20);
    std::vector<u32> valueOf(kRecords + 1, kNoValue);
    for (REC_ID r = 1; r <= kRecords; ++r) {
        const u32 v = static_cast<u32>(rng() % 256);
        index->AddRecord(Byte(v).get(), r);
        valueOf[r] = v;
    }
    // More than one inventory page: the groups page has moved to the end of the file.
    ASSERT_GT(index->get_InventoryPageCount(), 1u);
    // Random removes, then some of the removed records come back with other values.
    for (u32 i = 0; i < kRemoves; ++i) {
        const REC_ID r = static_cast<REC_ID>(1 + rng() % kRecords);
        if (valueOf[r] == kNoValue) continue;
        index->DeleteRecord(Byte(valueOf[r]).get(), r);
        valueOf[r] = kNoValue;
    }
    for (u32 i = 0; i < kRemoves / 3; ++i) {
        const REC_ID r = static_cast<REC_ID>(1 + rng() % kRecords);
        if (valueOf[r] != kNoValue) continue;
        const u32 v = static_cast<u32>(rng() % 256);
        index->AddRecord(Byte(v).get(), r);
        valueOf[r] = v;
    }
    EXPECT_EQ(CompareEveryValue(index.get(), valueOf), "");
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
    index->Close();

    index = NewByteIndex(storage.File());
    index->Open();
    EXPECT_EQ(CompareEveryValue(index.get(), valueOf), "");
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
    std::vector<u32> groups;
    for (u32 v = 0; v < 256; ++v) {
        groups.push_back(FirstPage(index.get(), v));
        groups.push_back(RecsCount(index.get(), v));
    }
    index->Close();
    index = nullptr;
    storage.volume->Close();

    // The groups page, moved by the inventory's growth, is stored in the file's byte order.
    const StoredForeignIndex stored(storage.dir / "v.vol");
    const u64 at = stored.PageOffset(1);
    EXPECT_NE(at, 2u * 4096) << "the groups page did not move";
    std::vector<u32> storedGroups;
    for (u32 i = 0; i < 512; ++i) storedGroups.push_back(stored.At(at + 4 * i));
    EXPECT_EQ(storedGroups, groups);
}

}  // namespace
}  // namespace brik::byte_test
