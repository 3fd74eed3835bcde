// Sort maps in memory and in files, the searches over sorted keys, the fill from an index, and the
// map an index keeps beside itself.
#include <gtest/gtest.h>

#include <vector>

#include "../NotUnique/IndexKit.h"
#include "Exceptions/Exceptions.h"
#include "Indexes/SortMaps/SM_Imp.h"
#include "Sets/ArraySet.h"

namespace brik {
namespace {

using index_test::Held;
using index_test::IndexStorage;
using index_test::Long;
using index_test::LongNull;
using index_test::NewIndex;
using index_test::Utf8;

smart_ptr<I_SM> FileMap(u32 itemSize, smart_ptr<I_File> file, u32 count) {
    switch (itemSize) {
        case 1: return smart_ptr<I_SM>(new SM_OnFile_1(std::move(file), count));
        case 2: return smart_ptr<I_SM>(new SM_OnFile_2(std::move(file), count));
        default: return smart_ptr<I_SM>(new SM_OnFile_4(std::move(file), count));
    }
}

smart_ptr<I_SM> ArrayMap(u32 itemSize, u32 count) {
    switch (itemSize) {
        case 1: return smart_ptr<I_SM>(new SM_OnArray_T<u8>(count));
        case 2: return smart_ptr<I_SM>(new SM_OnArray_T<u16>(count));
        default: return smart_ptr<I_SM>(new SM_OnArray_T<u32>(count));
    }
}

std::string MessageOf(const xException& e) { return e.has_Param(1) ? Utf8(e.get_Param(1)) : std::string(); }

// Every kind and item size keeps its keys narrowed to its width; a file map reopened in another
// object reports the count it was created with and gives the same keys back.
TEST(SortMap, KeysKeepTheirWidthAndFileMapsReopenWithTheirCount) {
    for (const Held held : {Held::Disk, Held::Cached, Held::CachedForeign}) {
        for (const u32 size : {1u, 2u, 4u}) {
            SCOPED_TRACE(std::string(test::Name(held)) + " " + std::to_string(size));
            IndexStorage storage(held);
            const u32 count = 5000;
            const u32 mask = size == 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1;
            {
                smart_ptr<I_SM> map = FileMap(size, storage.file, count);
                smart_ptr<I_SM> array = ArrayMap(size, count);
                map->Create();
                array->Create();
                EXPECT_EQ(map->get_Size(), static_cast<u64>(count) * size);
                EXPECT_EQ(array->get_Size(), static_cast<u64>(count) * size);
                EXPECT_EQ(map->GetKey(count), 0u);  // zero-filled
                for (REC_ID r = 1; r <= count; r += 7) {
                    map->PutKey(r, 0x12345600u + r);
                    array->PutKey(r, 0x12345600u + r);
                    EXPECT_EQ(array->GetKey(r), (0x12345600u + r) & mask);
                }
                map->Flush();
                map->Close();
            }
            smart_ptr<I_SM> again = FileMap(size, storage.Reopened(), 1);
            again->Open();
            EXPECT_EQ(again->get_Count(), count);
            EXPECT_EQ(again->get_ItemSize(), size);
            for (REC_ID r = 1; r <= count; ++r)
                ASSERT_EQ(again->GetKey(r), (r - 1) % 7 == 0 ? (0x12345600u + r) & mask : 0u) << r;
            // The whole file in one read gives the same keys, unsigned, in the machine's order.
            ASSERT_TRUE(again->CanLoadToRam(count));
            EXPECT_FALSE(again->CanLoadToRam(count / 4));
            LoadFileToRamBufferResult loaded = again->LoadToRam();
            ASSERT_TRUE(loaded.data);
            EXPECT_TRUE(loaded.isUnsigned);
            EXPECT_EQ(loaded.size, static_cast<u64>(count) * size);
            u32 key = 0;
            std::memcpy(&key, loaded.data.get() + 7u * size, size);
            EXPECT_EQ(key, (0x12345600u + 8) & mask);
            again->Close();
        }
    }
}

TEST(SortMap, WriteAllKeysNarrowsEachKeyInOneWrite) {
    const std::vector<u32> keys{0x01020304u, 0xFFFFFFFFu, 0x00010000u, 7u};
    for (const u32 size : {1u, 2u, 4u}) {
        IndexStorage storage(Held::CachedForeign);
        const u32 mask = size == 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1;
        for (smart_ptr<I_SM> map : {FileMap(size, storage.file, 4), ArrayMap(size, 4)}) {
            map->Create();
            map->WriteAllKeys(keys.data(), 4);
            for (REC_ID r = 1; r <= 4; ++r) EXPECT_EQ(map->GetKey(r), keys[r - 1] & mask) << size;
        }
    }
}

TEST(SortMap, ReadOnlyQuestionsAndRecordsOutsideTheMapRaise) {
    IndexStorage storage(Held::Ram);
    const smart_ptr<I_SM> maps[] = {ArrayMap(1, 3), ArrayMap(4, 3), FileMap(2, storage.file, 3),
                                    FileMap(4, nullptr, 3)};
    for (const smart_ptr<I_SM>& map : maps) {
        try {
            map->put_IsReadOnly(true);
            ADD_FAILURE();
        } catch (xFeatureError& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
            EXPECT_EQ(MessageOf(e), "Read-only access for particular sort-map");
        }
    }
    try {
        (void)maps[3]->get_IsReadOnly();
        ADD_FAILURE();
    } catch (xFeatureError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
        EXPECT_EQ(MessageOf(e), "get_IsReadOnly() for not-initted sort-map");
    }
    EXPECT_FALSE(maps[3]->get_Exists());
    EXPECT_FALSE(maps[0]->get_IsReadOnly());
    EXPECT_FALSE(maps[0]->get_Exists());
    EXPECT_THROW(maps[0]->GetKey(1), xInternalError);  // not created
    maps[0]->Create();
    maps[2]->Create();
    for (const REC_ID r : {0u, 4u}) {
        EXPECT_THROW(maps[0]->GetKey(r), xInternalError);
        EXPECT_THROW(maps[2]->PutKey(r, 1), xInternalError);
    }
}

TEST(SortMap, CopyKeyAndRankOrder) {
    smart_ptr<I_SM> map = ArrayMap(4, 5);
    map->Create();
    const u32 keys[] = {3, 0, 1, 2, 0};
    for (REC_ID r = 1; r <= 5; ++r) map->PutKey(r, keys[r - 1]);
    // A skip or no source answers false and changes nothing.
    EXPECT_FALSE(map->CopyKey(2, true, 1));
    EXPECT_FALSE(map->CopyKey(2, false, 0));
    EXPECT_EQ(map->GetKey(2), 0u);
    EXPECT_TRUE(map->CopyKey(5, false, 4));
    EXPECT_EQ(map->GetKey(5), 2u);
    map->PutKey(5, 4);
    // Rank k holds the record of key k; records of key 0 are left out, the largest key kept.
    smart_ptr<ArraySet> ranks = map->MakeRankOrderSet();
    EXPECT_EQ(std::vector<REC_ID>(ranks->begin(), ranks->end()), (std::vector<REC_ID>{3, 4, 1, 5}));
}

TEST(SortMap, SearchesOverSortedKeys) {
    const u32 up[] = {2, 4, 4, 9};
    const u32 down[] = {9, 4, 4, 2};
    struct Case {
        u32 a, notBelow, notAbove;
    };
    for (const Case c : {Case{0, 0, 4}, Case{2, 0, 3}, Case{3, 1, 3}, Case{4, 1, 1}, Case{9, 3, 0}, Case{10, 4, 0}}) {
        EXPECT_EQ(FindFirstNotBelow(c.a, up, 4), c.notBelow) << c.a;
        EXPECT_EQ(FindFirstNotAbove(c.a, down, 4), c.notAbove) << c.a;
    }
    EXPECT_EQ(FindFirstNotBelow(5, up, 0), 0u);
    EXPECT_EQ(FindFirstNotAbove(5, down, 0), 0u);
}

// Ordinals from the index: 1 for the smallest value, one more at each new value, 0 for a record the
// walk does not reach; by single keys and in one write alike.
TEST(SortMap, FillFromIndexGivesOrdinals) {
    IndexStorage storage(Held::Ram);
    smart_ptr<Index_NotUnique> index = NewIndex(storage.file);
    index->Create();
    const i32 values[] = {50, -7, 50, 0, 12, 0};  // records 1..6; record 7 is NULL
    for (REC_ID r = 1; r <= 6; ++r) index->AddRecord(Long(values[r - 1]).get(), r);
    index->AddRecord(LongNull().get(), 7);
    IndexStorage mapFile(Held::Cached);
    for (smart_ptr<I_SM> map : {ArrayMap(4, 8), FileMap(1, mapFile.file, 8)}) {
        map->Create();
        FillSortMapFromIndex(index.get(), map.get());
        std::vector<u32> got;
        for (REC_ID r = 1; r <= 8; ++r) got.push_back(map->GetKey(r));
        EXPECT_EQ(got, (std::vector<u32>{4, 1, 4, 2, 3, 2, 0, 0}));
    }
}

// A map kept beside an index follows its life cycle and is dropped (thrown out) when an insert stores
// a new value it cannot follow.
TEST(SortMap, KeptMapFollowsItsIndexUntilANewValue) {
    IndexStorage storage(Held::Ram);
    IndexStorage mapFile(Held::Cached);
    smart_ptr<Index_NotUnique> index = NewIndex(storage.file);
    smart_ptr<I_SM> map = FileMap(4, mapFile.file, 10);
    index->put_SortMap(map);
    index->Create();
    EXPECT_TRUE(map->get_Exists());
    EXPECT_EQ(index->get_Size(), storage.file->get_Size() + 40u);
    index->Close();
    EXPECT_FALSE(map->get_IsOpen());
    index = NewIndex(storage.Reopened());
    index->put_SortMap(map);
    index->Open();
    index->OpenSortMap(nullptr);
    EXPECT_TRUE(map->get_IsOpen());
    index->AddRecord(Long(5).get(), 1);  // a new value: an ordinal map cannot follow
    EXPECT_FALSE(index->get_SortMap());
    EXPECT_FALSE(map->get_Exists());
}

}  // namespace
}  // namespace brik
