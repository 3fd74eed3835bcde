#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "UniqueKit.h"

namespace brik {
namespace {

using index_test::Held;
using index_test::Ids;
using index_test::IndexStorage;
using index_test::Long;
using index_test::NewUnique;
using index_test::PageCounts;
using index_test::Report;
using index_test::Utf8;

// The code of the xException f raises, and its first parameter.
struct Raised {
    u32 code = 0;
    std::string param;
};

Raised RaisedBy(const std::function<void()>& f) {
    Raised r;
    try {
        f();
    } catch (xException& e) {
        r.code = e.get_ErrorCode();
        r.param = Utf8(e.get_Param(1));
    }
    return r;
}

class UniqueOn : public ::testing::TestWithParam<Held> {
  protected:
    void SetUp() override {
        storage = std::make_unique<IndexStorage>(GetParam());
        index = NewUnique(storage->file, Value_long(0), index_test::FieldStandIn());
        index->Create();
    }
    void TearDown() override {
        if (index && index->get_IsOpen()) index->Close();
        index = nullptr;
    }
    void Reopen() {
        index->Flush();
        index->Close();
        index = NewUnique(storage->Reopened(), Value_long(0), index_test::FieldStandIn());
        index->Open();
    }

    std::unique_ptr<IndexStorage> storage;
    smart_ptr<Index_Unique> index;
};

INSTANTIATE_TEST_SUITE_P(Storages, UniqueOn,
                         ::testing::Values(Held::Ram, Held::Disk, Held::Embedded, Held::Cached, Held::CachedForeign),
                         [](const ::testing::TestParamInfo<Held>& info) { return test::Name(info.param); });

TEST_P(UniqueOn, APageHolds511FourByteEntries) {
    for (i32 v = 0; v < 511; ++v) index->AddRecord(Long(v * 2).get(), static_cast<REC_ID>(v + 1));
    EXPECT_EQ(PageCounts(index.get()), (std::vector<u32>{511}));
    Index_Unique_Page* page = index->get_UniquePage();
    ASSERT_TRUE(page->Load(2, false));
    EXPECT_EQ(page->FreeSpace(), 4096u - 4u - 511u * 8u);
    // The 512th splits the page in halves, 255 staying; the value then goes where it belongs.
    index->AddRecord(Long(2000).get(), 1000);
    EXPECT_EQ(PageCounts(index.get()), (std::vector<u32>{255, 257}));
    index->AddRecord(Long(-1).get(), 1001);
    EXPECT_EQ(PageCounts(index.get()), (std::vector<u32>{256, 257}));
    EXPECT_EQ(index->get_ValueCount(), 513u);
    EXPECT_EQ(index->get_RecordCount(), 513u);
    Reopen();
    EXPECT_EQ(index->FindSingleValue(Long(2000).get()), 1000u);
    EXPECT_EQ(index->FindSingleValue(Long(508).get()), 255u);
    EXPECT_EQ(index->FindSingleValue(Long(509).get()), 0u);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
    // The unique kind's dump prints nothing.
    Report dump;
    index->Dump(dump.stream.get());
    EXPECT_EQ(dump.str(), "");
}

TEST_P(UniqueOn, ASecondInsertOfAValueRaisesAUniqueViolationAndChangesNothing) {
    for (i32 v = 0; v < 511; ++v) index->AddRecord(Long(v).get(), static_cast<REC_ID>(v + 1));
    const Raised r = RaisedBy([&] { index->AddRecord(Long(300).get(), 9999); });
    EXPECT_EQ(r.code, 0x83504u);
    EXPECT_EQ(r.param, "uniq");
    // Found before the full page is split for it.
    EXPECT_EQ(PageCounts(index.get()), (std::vector<u32>{511}));
    EXPECT_EQ(index->get_RecordCount(), 511u);
    EXPECT_EQ(index->FindSingleValue(Long(300).get()), 301u);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

TEST_P(UniqueOn, ARemoveTakesTheEntryWhateverItsRecID) {
    index->AddRecord(Long(5).get(), 50);
    index->AddRecord(Long(6).get(), 60);
    index->DeleteRecord(Long(5).get(), 77);
    EXPECT_EQ(index->FindSingleValue(Long(5).get()), 0u);
    EXPECT_EQ(index->get_RecordCount(), 1u);
    EXPECT_EQ(index->get_ValueCount(), 1u);
    const Raised absent = RaisedBy([&] { index->DeleteRecord(Long(5).get(), 50); });
    EXPECT_EQ(absent.code, 0x83500u);
    EXPECT_EQ(absent.param, "uniq");
    index->DeleteRecord(Long(6).get(), 60);
    EXPECT_EQ(index->get_DataPageCount(), 0u);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

TEST_P(UniqueOn, PrevFromTheFirstEntryOfTheSecondPageIsTheLastOfTheFirst) {
    for (i32 v = 0; v < 600; ++v) index->AddRecord(Long(v).get(), static_cast<REC_ID>(1000 + v));
    ASSERT_EQ(PageCounts(index.get()), (std::vector<u32>{255, 345}));
    smart_ptr<I_IndexIterator> it = index->CreateIterator();
    ASSERT_TRUE(it->LoadPage(3, false));
    EXPECT_EQ(it->get_RecID(), 1255u);
    bool starts = false;
    EXPECT_EQ(it->Prev(&starts), 1254u);
    EXPECT_TRUE(starts);
    smart_ptr<I_Value> value(new Value_long(0));
    it->GetValue(value.get());
    EXPECT_EQ(value->get_Long(), 254);
    // Back over the page end, and on to the end.
    EXPECT_EQ(it->Next(&starts), 1255u);
    EXPECT_EQ(it->Last(), 1599u);
    EXPECT_EQ(it->Next(&starts), 0u);
    EXPECT_EQ(it->First(), 1000u);
    EXPECT_EQ(it->Prev(&starts), 0u);
}

TEST_P(UniqueOn, BulkReadGivesEveryRecordAStartBit) {
    for (i32 v = 0; v < 700; ++v) index->AddRecord(Long(700 - v).get(), static_cast<REC_ID>(v + 1));
    smart_ptr<I_IndexIterator> it = index->CreateIterator();
    std::vector<REC_ID> ids(800, 0);
    std::vector<u32> starts(25, 0);
    ASSERT_EQ(it->BulkReadAllPairs(ids.data(), starts.data(), 800), 700u);
    for (u32 i = 0; i < 700; ++i) {
        ASSERT_EQ(ids[i], 700u - i) << i;
        ASSERT_TRUE(starts[i / 32] & (1u << (i % 32))) << i;
    }
    EXPECT_EQ(starts[700 / 32] >> (700 % 32), 0u);
    // With a filter, only its members.
    BitSet filter(1000);
    filter.Append(3);
    filter.Append(650);
    std::fill(starts.begin(), starts.end(), 0u);
    ASSERT_EQ(it->BulkReadAllPairs(ids.data(), starts.data(), 800, &filter), 2u);
    EXPECT_EQ(ids[0], 650u);
    EXPECT_EQ(ids[1], 3u);
    EXPECT_EQ(starts[0], 3u);
}

// Random inserts and removes against a map: single values, ranges and the walk.
TEST_P(UniqueOn, RandomChangesMatchAModel) {
    std::mt19937 gen(static_cast<u32>(GetParam()) + 5u);
    auto rng = [&gen] { return static_cast<u32>(gen()); };
    std::map<i32, REC_ID> model;
    REC_ID next = 1;
    for (u32 step = 0; step < 6000; ++step) {
        const i32 v = static_cast<i32>(rng() % 8000) - 4000;
        if (rng() % 3 != 0) {
            if (model.count(v)) {
                EXPECT_EQ(RaisedBy([&] { index->AddRecord(Long(v).get(), next); }).code, 0x83504u);
                continue;
            }
            index->AddRecord(Long(v).get(), next);
            model[v] = next++;
        } else if (!model.empty()) {
            auto it = model.lower_bound(v);
            if (it == model.end()) it = model.begin();
            index->DeleteRecord(Long(it->first).get(), it->second);
            model.erase(it);
        }
        if (step == 3000) Reopen();
    }
    Reopen();
    EXPECT_EQ(index->get_RecordCount(), model.size());
    EXPECT_EQ(index->get_ValueCount(), model.size());
    for (const auto& [v, r] : model) ASSERT_EQ(index->FindSingleValue(Long(v).get()), r) << v;
    EXPECT_EQ(index->FindSingleValue(Long(INT_MAX).get()), 0u);
    EXPECT_EQ(Ids(index->FindAsBitSet(Long(model.begin()->first).get(), 100000)),
              std::vector<REC_ID>{model.begin()->second});
    // Ranges with both kinds of ends.
    for (u32 i = 0; i < 200; ++i) {
        i32 a = static_cast<i32>(rng() % 8200) - 4100;
        i32 b = a + static_cast<i32>(rng() % 300);
        const bool leftIn = rng() & 1;
        const bool rightIn = rng() & 1;
        std::vector<REC_ID> want;
        for (auto it = leftIn ? model.lower_bound(a) : model.upper_bound(a);
             it != model.end() && (rightIn ? it->first <= b : it->first < b); ++it)
            want.push_back(it->second);
        smart_ptr<Range> range(MakeNewRange(leftIn, smart_ptr<I_Value const>(Long(a)), smart_ptr<I_Value const>(Long(b)),
                                            rightIn));
        ASSERT_EQ(Ids(index->FindAsArraySet(range.get(), 0xFFFFFFFFu)), want) << a << ".." << b;
    }
    // The walk in value order, every record starting a value.
    smart_ptr<I_IndexIterator> it = index->CreateIterator();
    smart_ptr<I_Value> value(new Value_long(0));
    auto m = model.begin();
    bool starts = false;
    for (REC_ID r = it->First(); r != 0; r = it->Next(&starts), ++m) {
        ASSERT_NE(m, model.end());
        it->GetValue(value.get());
        ASSERT_EQ(value->get_Long(), m->first);
        ASSERT_EQ(r, m->second);
    }
    EXPECT_EQ(m, model.end());
    Report report;
    EXPECT_TRUE(index->Diagnose(report.stream.get(), 3)) << report.str();
}

// ---------------------------------------------------------------- self-check and damage

struct DamageCase {
    const char* name;
    bool countTooBig;
    const char* message;
};

class UniqueDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(UniqueDamage, IsReportedAndADamagedCountRefusesTheSearch) {
    IndexStorage storage(Held::Ram);
    smart_ptr<Index_Unique> index = NewUnique(storage.file);
    index->Create();
    for (i32 v = 1; v <= 10; ++v) index->AddRecord(Long(v).get(), static_cast<REC_ID>(v));
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
    Index_Unique_Page* page = index->get_UniquePage();
    ASSERT_TRUE(page->Load(2, false));
    page->SetDirty();
    if (GetParam().countTooBig) {
        page->put_Count32(512);
    } else {
        u8 first[4];
        std::memcpy(first, page->Entry(3), 4);
        std::memcpy(page->Entry(3), page->Entry(4), 4);
        std::memcpy(page->Entry(4), first, 4);
    }
    Report report;
    EXPECT_FALSE(index->Diagnose(report.stream.get(), 3));
    EXPECT_NE(report.str().find(GetParam().message), std::string::npos) << report.str();
    if (GetParam().countTooBig) {
        EXPECT_EQ(RaisedBy([&] { index->FindSingleValue(Long(3).get()); }).code, 0x83500u);
    }
    index->Close();
}

INSTANTIATE_TEST_SUITE_P(Cases, UniqueDamage,
                         ::testing::Values(DamageCase{"CountAboveCapacity", true, "Corrupted Header. "},
                                           DamageCase{"ValuesOutOfOrder", false, "Values have wrong order! "}),
                         [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

TEST(UniqueByteSwapper, SwapsTheCountAndRecIDsButNotTheValues) {
    Value_long key(0);
    Index_Unique_Page_ByteSwapper swapper(&key, 4096);
    std::vector<u8> page(4096, 0);
    const u32 count = 2;
    std::memcpy(page.data(), &count, 4);
    const u8 entries[16] = {1, 2, 3, 4, 0x10, 0, 0, 0, 5, 6, 7, 8, 0x20, 0, 0, 0};
    std::memcpy(page.data() + 4, entries, 16);
    std::vector<u8> file(page);
    swapper.Swap(file.data(), false);
    const u8 expected[20] = {0, 0, 0, 2, 1, 2, 3, 4, 0, 0, 0, 0x10, 5, 6, 7, 8, 0, 0, 0, 0x20};
    EXPECT_EQ(std::memcmp(file.data(), expected, 20), 0);
    swapper.Swap(file.data(), true);
    EXPECT_EQ(file, page);
    // A damaged count stays inside the page.
    std::vector<u8> damaged(4096, 0xFF);
    swapper.Swap(damaged.data(), true);
}

// ---------------------------------------------------------------- bulk load

u32 KeyOf(i32 v) { return static_cast<u32>(v) ^ 0x80000000u; }

TEST(UniqueBulkLoad, RepeatedKeysRaiseAUniqueViolationAndWriteNothing) {
    IndexStorage storage(Held::Ram);
    smart_ptr<Index_Unique> index = NewUnique(storage.file);
    index->Create();
    smart_ptr<MapSet> pairs = index_test::PairsOf({{5, 10}, {5, 11}});
    const Raised r = RaisedBy([&] { index->LoadFromSortedPairs(pairs.get()); });
    EXPECT_EQ(r.code, 0x83504u);
    EXPECT_EQ(r.param, "uniq");
    EXPECT_EQ(index->get_DataPageCount(), 0u);
    EXPECT_EQ(index->get_RecordCount(), 0u);
    // Keys out of order, or an index that holds records, are refused too.
    smart_ptr<MapSet> unordered = index_test::PairsOf({{6, 10}, {5, 11}});
    EXPECT_EQ(RaisedBy([&] { index->LoadFromSortedPairs(unordered.get()); }).code, 0x83000u);
    index->AddRecord(Long(1).get(), 1);
    smart_ptr<MapSet> fine = index_test::PairsOf({{KeyOf(7), 10}});
    EXPECT_EQ(RaisedBy([&] { index->LoadFromSortedPairs(fine.get()); }).code, 0x83000u);
    // No pair: nothing to do.
    smart_ptr<MapSet> none(new MapSet(0));
    index->LoadFromSortedPairs(none.get());
    EXPECT_EQ(index->get_RecordCount(), 1u);
    index->Close();
}

struct KeyCase {
    const char* name;
    bool signedKey;
    u32 key;
    i64 stored;
};

class UniqueBulkKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(UniqueBulkKey, APairKeyTurnsBackIntoTheValue) {
    const KeyCase& c = GetParam();
    IndexStorage storage(Held::Ram);
    smart_ptr<I_Value> key = c.signedKey ? smart_ptr<I_Value>(new Value_long(0)) : smart_ptr<I_Value>(new Value_ulong(0));
    smart_ptr<Index_Unique> index = NewUnique(storage.file, *key);
    index->Create();
    smart_ptr<MapSet> pairs = index_test::PairsOf({{c.key, 42}});
    index->LoadFromSortedPairs(pairs.get());
    smart_ptr<I_IndexIterator> it = index->CreateIterator();
    ASSERT_EQ(it->First(), 42u);
    smart_ptr<I_Value> value = key->Clone(false);
    it->GetValue(value.get());
    EXPECT_EQ(c.signedKey ? static_cast<i64>(value->get_Long()) : static_cast<i64>(value->get_ULong()), c.stored);
    index->Close();
}

INSTANTIATE_TEST_SUITE_P(Cases, UniqueBulkKey,
                         ::testing::Values(KeyCase{"SignedMiddle", true, 0x80000000u, 0},
                                           KeyCase{"SignedLowest", true, 0, INT_MIN},
                                           KeyCase{"SignedHighest", true, 0xFFFFFFFFu, INT_MAX},
                                           KeyCase{"UnsignedAsItIs", false, 0x80000000u, 0x80000000ll}),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

TEST_P(UniqueOn, ABulkLoadFillsWholePagesAndEveryRecordStartsAValue) {
    std::vector<MapSetPair> list;
    for (i32 v = -1500; v < 1500; v += 2) list.push_back({KeyOf(v), static_cast<REC_ID>(v + 2000)});
    smart_ptr<MapSet> pairs = index_test::PairsOf(list);
    index->LoadFromSortedPairs(pairs.get());
    EXPECT_EQ(PageCounts(index.get()), (std::vector<u32>{511, 511, 478}));
    EXPECT_EQ(index->get_RecordCount(), 1500u);
    EXPECT_EQ(index->get_ValueCount(), 1500u);
    Reopen();
    for (i32 v = -1500; v < 1500; ++v)
        ASSERT_EQ(index->FindSingleValue(Long(v).get()), v % 2 == 0 ? static_cast<REC_ID>(v + 2000) : 0u) << v;
    std::vector<REC_ID> ids(1500);
    std::vector<u32> starts(47, 0);
    smart_ptr<I_IndexIterator> it = index->CreateIterator();
    ASSERT_EQ(it->BulkReadAllPairs(ids.data(), starts.data(), 1500), 1500u);
    for (u32 i = 0; i < 1500; ++i) ASSERT_TRUE(starts[i / 32] & (1u << (i % 32))) << i;
    // Ordinary inserts go on from there.
    index->AddRecord(Long(1).get(), 9000);
    EXPECT_EQ(index->FindSingleValue(Long(1).get()), 9000u);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

}  // namespace
}  // namespace brik
