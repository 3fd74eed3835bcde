// A million signed 4-byte keys through the bulk-build path: a sort map gives each record its key, a
// map set gathers and sorts the pairs, and the index loads them in one pass; reopened, it answers
// every key with its records and passes its self-check.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "../NotUnique/IndexKit.h"
#include "Interfaces/I_IndexIterator.h"
#include "Indexes/SortMaps/MapSet.h"
#include "Indexes/SortMaps/SM_Imp.h"
#include "Indexes/Unique/Index_Unique.h"
#include "Sets/ArraySet.h"

namespace brik {
namespace {

using index_test::Held;
using index_test::Ids;
using index_test::IndexStorage;
using index_test::Report;

constexpr u32 kRecords = 1000000;

// The key a sort map keeps for a signed value.
u32 SortKey(i32 v) { return static_cast<u32>(v) ^ 0x80000000u; }

// The pairs of records 1..count with values value(r), sorted by key as a table sort leaves them.
template <class F>
smart_ptr<MapSet> SortedPairs(u32 count, F value) {
    smart_ptr<SM_OnArray_T<u32>> map(new SM_OnArray_T<u32>(count));
    map->Create();
    for (REC_ID r = 1; r <= count; ++r) map->PutKey(r, SortKey(value(r)));
    smart_ptr<ArraySet> records(new ArraySet(count));
    records->SetItemsInRange(1, count);
    smart_ptr<MapSet> pairs(new MapSet(count));
    pairs->FillRecIDs(records.get());
    pairs->FillKeys(map.get(), 0);
    SortPairsByKey(pairs->get_Pairs(), pairs->get_Pairs() + count, 1);
    pairs->CheckTies();
    return pairs;
}

// The index walk against the (value, record) pairs in order.
std::string CompareWalk(I_Index& index, const std::vector<std::pair<i32, REC_ID>>& want) {
    smart_ptr<I_IndexIterator> it = index.CreateIterator();
    Value_long value(0);
    size_t n = 0;
    bool starts = true;
    for (REC_ID r = it->First(); r != 0; r = it->Next(&starts), ++n) {
        if (n >= want.size()) return "the walk goes on past the pairs";
        it->GetValue(&value);
        const bool newValue = n == 0 || want[n - 1].first != want[n].first;
        if (value.get_Long() != want[n].first || r != want[n].second || starts != newValue)
            return "pair " + std::to_string(n) + " differs";
    }
    return n == want.size() ? std::string() : "the walk ends after " + std::to_string(n) + " pairs";
}

TEST(SortedLoadEndToEnd, AMillionDistinctKeysLoadIntoAUniqueIndex) {
    // Odd multipliers permute the 32-bit numbers: distinct values over the whole signed range.
    auto value = [](REC_ID r) { return static_cast<i32>(r * 2654435761u); };
    smart_ptr<MapSet> pairs = SortedPairs(kRecords, value);
    ASSERT_FALSE(pairs->get_HasTies());
    // In memory: a million searches through a small page cache would take minutes in a debug build.
    IndexStorage storage(Held::Ram);
    Value_long key(0);
    smart_ptr<Index_Unique> index(new Index_Unique(&key, nullptr, storage.file, 2, String("uniqueLoad")));
    index->Create();
    index->LoadFromSortedPairs(pairs.get());
    index->Flush();
    index->Close();
    index = smart_ptr<Index_Unique>(new Index_Unique(&key, nullptr, storage.Reopened(), 2, String("uniqueLoad")));
    index->Open();
    EXPECT_EQ(index->get_RecordCount(), kRecords);
    EXPECT_EQ(index->get_ValueCount(), kRecords);
    for (REC_ID r = 1; r <= kRecords; ++r) {
        Value_long v(value(r));
        ASSERT_EQ(index->FindSingleValue(&v), r) << v.get_Long();
    }
    std::vector<std::pair<i32, REC_ID>> want;
    want.reserve(kRecords);
    for (REC_ID r = 1; r <= kRecords; ++r) want.emplace_back(value(r), r);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(CompareWalk(*index, want), "");
    Report report;
    EXPECT_TRUE(index->Diagnose(report.stream.get(), 3)) << report.str().substr(0, 2000);
    index->Close();
}

TEST(SortedLoadEndToEnd, AMillionRepeatingKeysLoadIntoANotUniqueIndex) {
    // About ten records a value, and one value with runs of big pages.
    auto value = [](REC_ID r) {
        return r % 250 == 0 ? -7 : static_cast<i32>((r * 2654435761u) % 100003u) - 50000;
    };
    smart_ptr<MapSet> pairs = SortedPairs(kRecords, value);
    ASSERT_TRUE(pairs->get_HasTies());
    // Embedded in a volume of the other byte order behind a small page cache.
    IndexStorage storage(Held::CachedForeign);
    smart_ptr<Index_NotUnique> index = index_test::NewIndex(storage.file);
    index->Create();
    index->LoadFromSortedPairs(pairs.get());
    index->Flush();
    index->Close();
    index = index_test::NewIndex(storage.Reopened());
    index->Open();
    std::vector<std::pair<i32, REC_ID>> want;
    want.reserve(kRecords);
    for (REC_ID r = 1; r <= kRecords; ++r) want.emplace_back(value(r), r);
    std::sort(want.begin(), want.end());
    u32 values = 0;
    for (size_t q = 0; q < want.size();) {
        size_t e = q;
        std::vector<REC_ID> records;
        while (e < want.size() && want[e].first == want[q].first) records.push_back(want[e++].second);
        Value_long v(want[q].first);
        ASSERT_EQ(Ids(index->FindAsArraySet(&v, 0xFFFFFFFFu)), records) << v.get_Long();
        ++values;
        q = e;
    }
    EXPECT_EQ(index->get_RecordCount(), kRecords);
    EXPECT_EQ(index->get_ValueCount(), values);
    EXPECT_EQ(CompareWalk(*index, want), "");
    Report report;
    EXPECT_TRUE(index->Diagnose(report.stream.get(), 3)) << report.str().substr(0, 2000);
    index->Close();
}

}  // namespace
}  // namespace brik
