// The core's bulk load: sorted (key, record) pairs written page by page into an empty index.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "../NotUnique/IndexKit.h"
#include "Exceptions/Exceptions.h"
#include "Indexes/SortMaps/MapSet.h"

namespace brik {
namespace {

using index_test::Held;
using index_test::Ids;
using index_test::IndexStorage;
using index_test::Long;
using index_test::NewIndex;

smart_ptr<MapSet> PairsOf(const std::vector<MapSetPair>& pairs) {
    smart_ptr<MapSet> set(new MapSet(static_cast<u32>(pairs.size())));
    std::copy(pairs.begin(), pairs.end(), set->get_Pairs());
    return set;
}

// Key of a signed value as the sort maps keep it.
u32 KeyOf(i32 v) { return static_cast<u32>(v) ^ 0x80000000u; }

// A not-unique index that calls itself unique: the core's own check of repeated keys.
class UniqueLike final : public Index_NotUnique {
  public:
    using Index_NotUnique::Index_NotUnique;
    bool get_IsUnique() const override { return true; }
};

class BulkLoadOn : public ::testing::TestWithParam<Held> {
  protected:
    void SetUp() override {
        storage = std::make_unique<IndexStorage>(GetParam());
        index = NewIndex(storage->file);
        index->Create();
    }
    void Reopen() {
        index->Flush();
        index->Close();
        index = NewIndex(storage->Reopened());
        index->Open();
    }
    std::unique_ptr<IndexStorage> storage;
    smart_ptr<Index_NotUnique> index;
};

INSTANTIATE_TEST_SUITE_P(Storage, BulkLoadOn, ::testing::Values(Held::Ram, Held::Cached, Held::CachedForeign),
                         [](const auto& info) { return std::string(test::Name(info.param)); });

// A repeated key becomes one value with all its records (in ascending order whatever the pair order),
// each run adds one value, and the records survive a reopen.
TEST_P(BulkLoadOn, RunsOfEqualKeysBecomeOneValueEach) {
    smart_ptr<MapSet> pairs =
        PairsOf({{KeyOf(-5), 9}, {KeyOf(3), 8}, {KeyOf(3), 2}, {KeyOf(3), 5}, {KeyOf(40), 1}});
    index->LoadFromSortedPairs(pairs.get());
    EXPECT_EQ(index->get_ValueCount(), 3u);
    EXPECT_EQ(index->get_RecordCount(), 5u);
    Reopen();
    EXPECT_EQ(Ids(index->FindAsArraySet(Long(3).get(), 0xFFFFFFFF)), (std::vector<REC_ID>{2, 5, 8}));
    EXPECT_EQ(index->FindSingleValue(Long(-5).get()), 9u);
    EXPECT_EQ(index->FindSingleValue(Long(40).get()), 1u);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
    // The loaded index takes further inserts and removes in place.
    index->AddRecord(Long(3).get(), 4);
    index->DeleteRecord(Long(3).get(), 8);
    EXPECT_EQ(Ids(index->FindAsArraySet(Long(3).get(), 0xFFFFFFFF)), (std::vector<REC_ID>{2, 4, 5}));
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

// Many values and a value with more records than a page holds (a big run); the model agrees.
TEST_P(BulkLoadOn, LargeLoadMatchesTheModel) {
    std::vector<MapSetPair> pairs;
    std::map<i32, std::vector<REC_ID>> model;
    std::mt19937 rng(7);
    REC_ID next = 1;
    for (i32 v = -2000; v < 2000; v += 3) {
        const u32 n = v == 100 ? 2500u : 1u + static_cast<u32>(rng() % 4);
        for (u32 i = 0; i < n; ++i) {
            pairs.push_back({KeyOf(v), next});
            model[v].push_back(next++);
        }
    }
    index->LoadFromSortedPairs(PairsOf(pairs).get());
    EXPECT_EQ(index->get_RecordCount(), pairs.size());
    EXPECT_EQ(index->get_ValueCount(), model.size());
    // Searched at once (the key points learn the new pages) and after a reopen.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) Reopen();
        ASSERT_TRUE(index->Diagnose(nullptr, 0));
        for (const auto& [v, ids] : model)
            ASSERT_EQ(Ids(index->FindAsArraySet(Long(v).get(), 0xFFFFFFFF)), ids) << v << " pass " << pass;
    }
}

// Signed key types take key - 2^31, the unsigned ones the key itself.
TEST(BulkLoad, KeysStandForValuesAsTheSortMapsKeepThem) {
    IndexStorage storage(Held::Ram);
    smart_ptr<Index_NotUnique> signedIndex = NewIndex(storage.file);
    signedIndex->Create();
    signedIndex->LoadFromSortedPairs(PairsOf({{0, 1}, {0x80000000u, 2}, {0xFFFFFFFFu, 3}}).get());
    EXPECT_EQ(signedIndex->FindSingleValue(Long(INT32_MIN).get()), 1u);
    EXPECT_EQ(signedIndex->FindSingleValue(Long(0).get()), 2u);
    EXPECT_EQ(signedIndex->FindSingleValue(Long(INT32_MAX).get()), 3u);

    IndexStorage other(Held::Ram);
    smart_ptr<Index_NotUnique> unsignedIndex = NewIndex(other.file, Value_ulong(0));
    unsignedIndex->Create();
    unsignedIndex->LoadFromSortedPairs(PairsOf({{0, 1}, {0x80000000u, 2}, {0xFFFFFFFFu, 3}}).get());
    Value_ulong probe(0x80000000u);
    EXPECT_EQ(unsignedIndex->FindSingleValue(&probe), 2u);
    probe.put_ULong(0xFFFFFFFFu);
    EXPECT_EQ(unsignedIndex->FindSingleValue(&probe), 3u);
}

// Refused loads leave the index as it was: a record id 0, keys out of order, an index holding records
// (0x83000), a repeated key in a unique index (0x83504 with the index name).
TEST(BulkLoad, RefusedLoadsChangeNothing) {
    struct Case {
        std::vector<MapSetPair> pairs;
        bool filled;
        bool unique;
        u32 error;
    };
    const Case cases[] = {
        {{{1, 1}, {2, 0}}, false, false, 0x83000},
        {{{5, 1}, {4, 2}}, false, false, 0x83000},
        {{{1, 1}}, true, false, 0x83000},
        {{{1, 1}, {7, 2}, {7, 3}}, false, true, 0x83504},
    };
    for (const Case& c : cases) {
        IndexStorage storage(Held::Ram);
        const Value_long key(0);
        smart_ptr<Index_NotUnique> index =
            c.unique ? smart_ptr<Index_NotUnique>(new UniqueLike(&key, nullptr, storage.file, 7, String("uq")))
                     : NewIndex(storage.file);
        index->Create();
        if (c.filled) index->AddRecord(Long(1).get(), 9);
        const u32 records = index->get_RecordCount();
        const u32 pages = index->get_DataPageCount();
        try {
            index->LoadFromSortedPairs(PairsOf(c.pairs).get());
            ADD_FAILURE() << "no error";
        } catch (xException& e) {
            EXPECT_EQ(e.get_ErrorCode(), c.error);
            if (c.unique) {
                EXPECT_EQ(index_test::Utf8(e.get_Param(1)), "uq");
            }
        }
        EXPECT_EQ(index->get_RecordCount(), records);
        EXPECT_EQ(index->get_DataPageCount(), pages);
        EXPECT_TRUE(index->Diagnose(nullptr, 0));
    }
}

}  // namespace
}  // namespace brik
