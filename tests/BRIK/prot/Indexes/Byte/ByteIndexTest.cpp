// The byte index: its file, its groups as values come and go, page splits and merges, searches,
// the refused removes, stored pairs inserted again, and the self-check.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "ByteKit.h"
#include "FileBytes.h"
#include "Sets/Range.h"

namespace brik::byte_test {
namespace {

constexpr u32 kDataStart = 3;  // first data page

struct ByteIndexFixture : ::testing::Test {
    IndexStorage storage{Held::Ram};
    smart_ptr<Index_Byte> index = NewByteIndex(storage.file);

    void SetUp() override { index->Create(); }
    void TearDown() override {
        if (index->get_IsOpen()) index->Close();
    }
    void Add(u32 v, REC_ID r) {
        smart_ptr<I_Value> key = Byte(v);
        index->AddRecord(key.get(), r);
    }
    void Remove(u32 v, REC_ID r) {
        smart_ptr<I_Value> key = Byte(v);
        index->DeleteRecord(key.get(), r);
    }
    std::vector<u32> FirstPages(const std::vector<u32>& values) {
        std::vector<u32> out;
        for (u32 v : values) out.push_back(FirstPage(index.get(), v));
        return out;
    }
};

TEST_F(ByteIndexFixture, NewFileHoldsTheGroupsAndCatalogPages) {
    index->Flush();
    EXPECT_EQ(storage.file->get_Length(), 16384u);
    EXPECT_EQ(index->get_CatalogPageCount(), 2u);
    EXPECT_EQ(index->get_DataPageCount(), 0u);
    EXPECT_EQ(FirstPages({0, 7, 255}), (std::vector<u32>{0, 0, 0}));
    EXPECT_EQ(index->FindAsBitSet(Byte(7).get(), 100), nullptr);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
    // Page 1 is the groups object's, page 2 the catalog object's, data pages the page object's.
    Page* groups = index->get_Page(1);
    Page* catalog = index->get_Page(2);
    EXPECT_EQ(groups, static_cast<Page*>(index->Groups()));
    EXPECT_EQ(groups->get_LogicalPageNumber(), 1u);
    EXPECT_EQ(catalog->get_LogicalPageNumber(), 2u);
    EXPECT_EQ(index->get_Page(3), static_cast<Page*>(index->get_BytePage()));
}

// The first record of a value opens its group where the next value's group began.
struct FirstRecordCase {
    std::vector<u32> present;  // one record each, in this order
    u32 added;
    std::vector<u32> firstPages;  // of present + added, ascending values
};

class FirstRecordOfAValue : public ByteIndexFixture, public ::testing::WithParamInterface<FirstRecordCase> {};

TEST_P(FirstRecordOfAValue, OpensItsGroupBeforeTheNextGroup) {
    const FirstRecordCase& c = GetParam();
    REC_ID r = 1;
    for (u32 v : c.present) Add(v, r++);
    Add(c.added, 100);
    std::vector<u32> values = c.present;
    values.push_back(c.added);
    std::sort(values.begin(), values.end());
    EXPECT_EQ(FirstPages(values), c.firstPages);
    EXPECT_EQ(PageIds(index.get(), FirstPage(index.get(), c.added)), (std::vector<REC_ID>{100}));
    EXPECT_EQ(index->get_ValueCount(), values.size());
    EXPECT_EQ(RecsCount(index.get(), c.added), 1u);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

INSTANTIATE_TEST_SUITE_P(Cases, FirstRecordOfAValue,
                         ::testing::Values(FirstRecordCase{{3, 9}, 7, {3, 4, 5}},      // between: 9 moves up
                                           FirstRecordCase{{3, 9}, 0, {3, 4, 5}},      // before every group
                                           FirstRecordCase{{3, 9}, 255, {3, 4, 5}},    // after every group
                                           FirstRecordCase{{}, 7, {3}},                // the first group
                                           FirstRecordCase{{9, 3, 200}, 4, {3, 4, 5, 6}}));

// The 1024th record of a value splits its full page: 511 ids stay, 512 move; later groups move up.
struct SplitCase {
    REC_ID added;
    std::vector<REC_ID> pageCounts;  // of the value's two pages after the insert
};

class FullPageOfAValue : public ByteIndexFixture, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(FullPageOfAValue, SplitsAndMovesLaterGroups) {
    for (REC_ID r = 2; r <= 2046; r += 2) Add(5, r);  // 1023 ids: a full page
    Add(9, 5000);
    ASSERT_EQ(FirstPages({5, 9}), (std::vector<u32>{3, 4}));
    Add(5, GetParam().added);
    EXPECT_EQ(FirstPages({5, 9}), (std::vector<u32>{3, 5}));
    const std::vector<REC_ID> first = PageIds(index.get(), 3);
    const std::vector<REC_ID> second = PageIds(index.get(), 4);
    EXPECT_EQ((std::vector<REC_ID>{static_cast<REC_ID>(first.size()), static_cast<REC_ID>(second.size())}),
              GetParam().pageCounts);
    EXPECT_EQ(second.front(), 1024u);
    EXPECT_EQ(RecsCount(index.get(), 5), 1024u);
    EXPECT_EQ(index->get_RecordCount(), 1025u);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

INSTANTIATE_TEST_SUITE_P(Cases, FullPageOfAValue,
                         ::testing::Values(SplitCase{1, {512, 512}},      // into the half that stayed
                                           SplitCase{3000, {511, 513}})); // into the half that moved

// Deleting a value's last record deletes its page and its group; later groups move down.
struct LastRecordCase {
    u32 removed;
    std::vector<u32> firstPages;  // of 3, 5, 9 after the remove
};

class LastRecordOfAValue : public ByteIndexFixture, public ::testing::WithParamInterface<LastRecordCase> {};

TEST_P(LastRecordOfAValue, DeletesItsPageAndGroup) {
    Add(3, 1);
    Add(5, 2);
    Add(9, 3);
    Remove(GetParam().removed, GetParam().removed == 3 ? 1 : GetParam().removed == 5 ? 2 : 3);
    EXPECT_EQ(FirstPages({3, 5, 9}), GetParam().firstPages);
    EXPECT_EQ(index->get_DataPageCount(), 2u);
    EXPECT_EQ(index->get_ValueCount(), 2u);
    EXPECT_EQ(index->get_RecordCount(), 2u);
    EXPECT_EQ(index->FindAsBitSet(Byte(GetParam().removed).get(), 10), nullptr);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

INSTANTIATE_TEST_SUITE_P(Cases, LastRecordOfAValue,
                         ::testing::Values(LastRecordCase{3, {0, 3, 4}}, LastRecordCase{5, {3, 0, 4}},
                                           LastRecordCase{9, {3, 4, 0}}));

TEST_F(ByteIndexFixture, FindAsArraySetAnswersTheSmallestRecordsUpToTheLimit) {
    std::vector<REC_ID> ids;
    for (REC_ID r = 1; r <= 6000; ++r)
        if (r % 2 == 0) ids.push_back(r);
    std::shuffle(ids.begin(), ids.end(), std::mt19937(7));
    for (REC_ID r : ids) Add(5, r);  // 3000 records over several pages
    for (REC_ID r = 1; r <= 6000; r += 2) Add(r % 3 == 0 ? 4 : 6, r);
    ASSERT_GT(FirstPage(index.get(), 6) - FirstPage(index.get(), 5), 2u);
    EXPECT_EQ(Ids(index->FindAsArraySet(Byte(5).get(), 10)),
              (std::vector<REC_ID>{2, 4, 6, 8, 10, 12, 14, 16, 18, 20}));
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(Ids(index->FindAsArraySet(Byte(5).get(), 0xFFFFFFFFu)), ids);
    // A bit set of fewer bits keeps the records it can hold.
    EXPECT_EQ(Ids(index->FindAsBitSet(Byte(5).get(), 9)), (std::vector<REC_ID>{2, 4, 6, 8}));
    u32 count = 0;
    EXPECT_TRUE(index->FindCount(Byte(5).get(), &count));
    EXPECT_EQ(count, 3000u);
}

// Removing a record the value's pages do not hold raises 0x83503 and changes nothing.
struct AbsentCase {
    const char* what;
    u32 value;
    REC_ID recID;
};

class AbsentRecord : public ByteIndexFixture, public ::testing::WithParamInterface<AbsentCase> {};

TEST_P(AbsentRecord, RaisesTheRecListError) {
    for (REC_ID r = 1; r <= 2000; ++r) Add(r % 2 == 0 ? 5 : 9, r);
    EXPECT_EQ(test::ErrorCodeOf([&] { Remove(GetParam().value, GetParam().recID); }), 0x83503u) << GetParam().what;
    EXPECT_EQ(index->get_RecordCount(), 2000u);
    EXPECT_EQ(RecsCount(index.get(), 5), 1000u);
    EXPECT_EQ(RecsCount(index.get(), 9), 1000u);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

INSTANTIATE_TEST_SUITE_P(Cases, AbsentRecord,
                         ::testing::Values(AbsentCase{"between the value's records", 5, 7},
                                           AbsentCase{"beyond the value's records", 5, 3000},
                                           AbsentCase{"a value without records", 7, 2},
                                           AbsentCase{"a record of another value", 9, 2}));

// A stored pair inserted again changes nothing and counts nothing, also on a full page.
class StoredPairAgain : public ByteIndexFixture, public ::testing::WithParamInterface<u32> {};

TEST_P(StoredPairAgain, IsNotCounted) {
    const u32 records = GetParam();
    for (REC_ID r = 1; r <= records; ++r) Add(8, r);
    const u32 pages = index->get_DataPageCount();
    Add(8, 1);
    Add(8, records);
    EXPECT_FALSE(index->InsertValue(Byte(8).get(), records / 2 + 1));
    EXPECT_EQ(index->get_RecordCount(), records);
    EXPECT_EQ(RecsCount(index.get(), 8), records);
    EXPECT_EQ(index->get_DataPageCount(), pages);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredPairAgain, ::testing::Values(1u, 500u, 1023u));

TEST_F(ByteIndexFixture, SparsePagesMergeOnlyWithinTheirGroup) {
    Add(3, 1);
    for (REC_ID r = 10; r < 10 + 1024; ++r) Add(5, r);  // pages 4 and 5 after the split
    ASSERT_EQ(index->get_DataPageCount(), 3u);
    ASSERT_EQ(PageIds(index.get(), 4).size(), 511u);
    // The group's first page falls nearly empty: it stays, though page 3 has room.
    for (REC_ID r = 10; r < 10 + 500; ++r) Remove(5, r);
    EXPECT_EQ(index->get_DataPageCount(), 3u);
    EXPECT_EQ(PageIds(index.get(), 4).size(), 11u);
    // The second page falls sparse: it merges into the first.
    for (REC_ID r = 10 + 511; r < 10 + 511 + 400; ++r) Remove(5, r);
    EXPECT_EQ(index->get_DataPageCount(), 2u);
    EXPECT_EQ(PageIds(index.get(), 4).size(), 11u + 113u);
    EXPECT_EQ(FirstPages({3, 5}), (std::vector<u32>{3, 4}));
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

TEST_F(ByteIndexFixture, IteratorWalksGroupsInValueOrder) {
    std::map<u32, std::vector<REC_ID>> model;
    REC_ID r = 1;
    for (u32 i = 0; i < 3; ++i) model[1].push_back(r++);
    for (u32 i = 0; i < 2000; ++i) model[4].push_back(r++);  // three pages: 511, 511, 978
    model[200] = {r, r + 1};
    for (const auto& [v, ids] : model)
        for (REC_ID id : ids) Add(v, id);
    ASSERT_EQ(index->Groups()->LastPageOf(4) - FirstPage(index.get(), 4), 2u);

    smart_ptr<I_IndexIterator> it = index->CreateIterator();
    smart_ptr<I_Value> value = Byte(0);
    std::vector<std::pair<u32, REC_ID>> walked;
    std::vector<size_t> starts;
    bool valueStarts = true;
    for (REC_ID id = it->First(); id != 0; id = it->Next(&valueStarts)) {
        it->GetValue(value.get());
        if (valueStarts) starts.push_back(walked.size());
        walked.emplace_back(value->get_Byte(), id);
        valueStarts = false;
    }
    std::vector<std::pair<u32, REC_ID>> want;
    for (const auto& [v, ids] : model)
        for (REC_ID id : ids) want.emplace_back(v, id);
    EXPECT_EQ(walked, want);
    EXPECT_EQ(starts, (std::vector<size_t>{0, 3, 2003}));

    // NextValue on the first page of the three-page group goes to the next value.
    ASSERT_TRUE(it->LoadPage(FirstPage(index.get(), 4), false));
    EXPECT_EQ(it->get_ValueCount(), 2000u);
    EXPECT_EQ(it->NextValue(), model[200].front());
    it->GetValue(value.get());
    EXPECT_EQ(value->get_Byte(), 200u);
    EXPECT_EQ(it->NextValue(), 0u);

    // Prev from a page's first record answers the last record of the page before it.
    const u32 second = FirstPage(index.get(), 4) + 1;
    ASSERT_TRUE(it->LoadPage(second, false));
    const REC_ID firstOnSecond = it->get_RecID();
    const std::vector<REC_ID> before = PageIds(index.get(), second - 1);
    EXPECT_EQ(it->Prev(&valueStarts), before.back());
    EXPECT_FALSE(valueStarts);
    EXPECT_LT(before.back(), firstOnSecond);
    // Back across a group's start.
    ASSERT_TRUE(it->LoadPage(FirstPage(index.get(), 4), false));
    EXPECT_EQ(it->Prev(&valueStarts), model[1].back());
    EXPECT_TRUE(valueStarts);
    EXPECT_EQ(it->Last(), model[200].back());
    EXPECT_EQ(it->BulkReadAllPairs(nullptr, nullptr, 0), 0u);
    // The dump walks every data page and prints nothing of them.
    Report dump;
    index->Dump(dump.stream.get());
    EXPECT_EQ(dump.str(), "");
    bool pastEnd = false;
    it->First();
    EXPECT_EQ(it->Seek(Byte(200).get(), &pastEnd), model[200].front());
    EXPECT_FALSE(pastEnd);
}

TEST_F(ByteIndexFixture, AppendBuildsGroupsInValueOrder) {
    smart_ptr<I_IndexIterator> it = index->CreateIterator();
    auto* builder = static_cast<Index_Byte_Iterator*>(it.get());
    builder->AppendValue(Byte(2).get(), 1500);
    for (REC_ID r = 1; r <= 1500; ++r) builder->AppendRecID(r * 2);
    builder->AppendValue(Byte(7).get(), 3);
    for (REC_ID r : {5u, 6u, 9u}) builder->AppendRecID(r);
    index->AddToRecordCount(1503);
    index->AddValueCount(2);
    EXPECT_EQ(FirstPages({2, 7}), (std::vector<u32>{3, 5}));
    EXPECT_EQ(Ids(index->FindAsArraySet(Byte(7).get(), 0xFFFFFFFFu)), (std::vector<REC_ID>{5, 6, 9}));
    EXPECT_EQ(Ids(index->FindAsArraySet(Byte(2).get(), 0xFFFFFFFFu)).size(), 1500u);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
    // Out of order a value would break the groups.
    EXPECT_EQ(test::ErrorCodeOf([&] { builder->AppendValue(Byte(5).get(), 1); }), 0x83000u);
}

// Ranges of bytes answer the records of the values inside.
struct RangeCase {
    bool leftIncluded;
    int left;  // -1: open
    int right;
    bool rightIncluded;
};

class ByteRanges : public ByteIndexFixture, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(ByteRanges, AnswerTheValuesInside) {
    ByteModel model;
    std::mt19937 rng(11);
    for (REC_ID r = 1; r <= 4000; ++r) {
        const u32 v = std::vector<u32>{0, 3, 5, 7, 8, 200, 255}[static_cast<size_t>(rng() % 7)];
        Add(v, r);
        model[v].insert(r);
    }
    const RangeCase& c = GetParam();
    smart_ptr<I_Value const> left = c.left < 0 ? nullptr : smart_ptr<I_Value const>(Byte(static_cast<u32>(c.left)));
    smart_ptr<I_Value const> right = c.right < 0 ? nullptr : smart_ptr<I_Value const>(Byte(static_cast<u32>(c.right)));
    smart_ptr<Range> range(MakeNewRange(c.leftIncluded, left, right, c.rightIncluded));
    std::set<REC_ID> want;
    for (const auto& [v, ids] : model) {
        const int iv = static_cast<int>(v);
        const bool inLeft = c.left < 0 || iv > c.left || (c.leftIncluded && iv == c.left);
        const bool inRight = c.right < 0 || iv < c.right || (c.rightIncluded && iv == c.right);
        if (inLeft && inRight) want.insert(ids.begin(), ids.end());
    }
    EXPECT_EQ(Ids(index->FindAsBitSet(range.get(), 5000)), Sorted(want));
    std::vector<REC_ID> got = Ids(index->FindAsArraySet(range.get(), 0xFFFFFFFFu));
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, Sorted(want));
}

INSTANTIATE_TEST_SUITE_P(Cases, ByteRanges,
                         ::testing::Values(RangeCase{true, 3, 7, true}, RangeCase{false, 3, 7, false},
                                           RangeCase{true, 4, 6, true}, RangeCase{true, -1, 5, false},
                                           RangeCase{false, 8, -1, true}, RangeCase{false, 255, -1, true},
                                           RangeCase{true, -1, 0, false}, RangeCase{true, 9, 199, true},
                                           RangeCase{true, 0, 255, true}));

// Damage the self-check finds, with its message at level 3.
struct DamageCase {
    const char* message;
    std::function<void(Index_Byte*)> damage;
    bool groups;  // found by the groups check, else by the data page check
};

class ByteSelfCheck : public ByteIndexFixture, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(ByteSelfCheck, FindsDamage) {
    for (REC_ID r = 1; r <= 30; ++r) Add(r % 3 == 0 ? 3 : r % 3 == 1 ? 9 : 12, r);
    ASSERT_TRUE(index->Diagnose(nullptr, 0));
    GetParam().damage(index.get());
    EXPECT_FALSE(index->Diagnose(nullptr, 0));
    Report report;
    if (GetParam().groups) {
        EXPECT_FALSE(index->Groups()->DiagnoseSelf(report.stream.get(), 3));
    } else {
        Index_Byte_Page* page = index->get_BytePage();
        // Placed, not loaded: a load refuses a page whose count runs past it.
        ASSERT_TRUE(page->GoToLogicalPage(FirstPage(index.get(), 9)));
        EXPECT_FALSE(page->DiagnoseSelf(report.stream.get(), 3));
    }
    EXPECT_EQ(report.str(), GetParam().message);
}

void PutU32(u8* at, u32 v) { std::memcpy(at, &v, 4); }

INSTANTIATE_TEST_SUITE_P(
    Cases, ByteSelfCheck,
    ::testing::Values(
        DamageCase{"Count of recs on Groups Page must be <= of ByteIndexHeader.RecordCount.\n",
                   [](Index_Byte* i) { i->Groups()->put_RecsCount(9, 100); }, true},
        DamageCase{"GROUPS PAGE is broken in the 12 group.\n",
                   [](Index_Byte* i) { i->Groups()->put_FirstPage(12, 3); }, true},
        // An order broken across a value without a page is found too.
        DamageCase{"GROUPS PAGE is broken in the 12 group.\n",
                   [](Index_Byte* i) {
                       i->Groups()->put_FirstPage(12, i->Groups()->FirstPage(9));
                       i->Groups()->put_FirstPage(9, 0);
                       i->Groups()->put_FirstPage(10, 5);
                   },
                   true},
        DamageCase{"Corrupted Header. ",
                   [](Index_Byte* i) {
                       Index_Byte_Page* p = i->get_BytePage();
                       p->Load(FirstPage(i, 9), false);
                       PutU32(p->get_Data(), 1024);
                   },
                   false},
        DamageCase{"Corrupted Record List. ",
                   [](Index_Byte* i) {
                       Index_Byte_Page* p = i->get_BytePage();
                       p->Load(FirstPage(i, 9), false);
                       PutU32(p->get_Data() + 8, 1);
                   },
                   false}));

TEST_F(ByteIndexFixture, SelfCheckReportsTheGroupsPage) {
    Add(3, 1);
    Report report;
    EXPECT_TRUE(index->Diagnose(report.stream.get(), 4));
    EXPECT_NE(report.str().find("PAGE (2, 1) "), std::string::npos) << report.str();
}

// The swapper's conversions of a page image.
TEST(ByteSwapper, ConvertsGroupsWholeAndDataPagesByTheirCount) {
    Index_Byte_Page_ByteSwapper swapper(4096, 8192);
    std::vector<u8> page(4096, 0);
    auto at = [&](u32 offset) {
        u32 v;
        std::memcpy(&v, page.data() + offset, 4);
        return v;
    };
    // Groups: all 512 words.
    PutU32(page.data(), 3);
    PutU32(page.data() + 2044, 0x01020304);  // entry 255's RecsCount
    PutU32(page.data() + 2048, 0x0A0B0C0D);  // past the entries: left alone
    swapper.Swap(page.data(), true, false);
    EXPECT_EQ(at(0), 0x03000000u);
    EXPECT_EQ(at(2044), 0x04030201u);
    EXPECT_EQ(at(2048), 0x0A0B0C0Du);
    // Data page from native: the count is read before it is swapped.
    std::fill(page.begin(), page.end(), 0);
    PutU32(page.data(), 2);
    PutU32(page.data() + 4, 0x11);
    PutU32(page.data() + 8, 0x22);
    PutU32(page.data() + 12, 0x33);  // beyond the count
    swapper.Swap(page.data(), false, false);
    EXPECT_EQ(at(0), 0x02000000u);
    EXPECT_EQ(at(4), 0x11000000u);
    EXPECT_EQ(at(8), 0x22000000u);
    EXPECT_EQ(at(12), 0x33u);
    // And back: the count is swapped first, then used.
    swapper.Swap(page.data(), false, true);
    EXPECT_EQ((std::vector<u32>{at(0), at(4), at(8), at(12)}), (std::vector<u32>{2, 0x11, 0x22, 0x33}));
    // A damaged count stays inside the page.
    PutU32(page.data(), 0xFFFFFFFFu);
    swapper.Swap(page.data(), false, false);
    EXPECT_EQ(at(0), 0xFFFFFFFFu);
}

TEST(ByteIndexSwap, InstalledOnlyForTheOtherByteOrder) {
    for (Held held : {Held::Cached, Held::CachedForeign, Held::Ram}) {
        IndexStorage storage(held);
        smart_ptr<Index_Byte> index = NewByteIndex(storage.file);
        EXPECT_EQ(index->get_NeedsSwap(), held == Held::CachedForeign) << held;
        EXPECT_EQ(index->get_IsUnique(), false);
    }
}

// On a volume of the other byte order the stored groups page and data pages are in that order.
TEST(ByteIndexSwap, StoredPagesAreInTheFilesByteOrder) {
    IndexStorage storage(Held::CachedForeign);
    smart_ptr<Index_Byte> index = NewByteIndex(storage.file);
    index->Create();
    for (REC_ID r = 1; r <= 5; ++r) index->AddRecord(Byte(0).get(), r);
    index->AddRecord(Byte(9).get(), 0x01020304);
    index->Close();
    index = nullptr;
    storage.file = nullptr;
    storage.volume->Close();
    const StoredForeignIndex stored(storage.dir / "v.vol");
    const u64 groups = stored.PageOffset(1);
    EXPECT_EQ(stored.At(groups + 0), 3u);  // FirstPage(0)
    EXPECT_EQ(stored.At(groups + 4), 5u);  // RecsCount(0)
    EXPECT_EQ(stored.At(groups + 8 * 9), 4u);
    EXPECT_EQ(stored.At(groups + 8 * 9 + 4), 1u);
    const u64 page9 = stored.PageOffset(4);
    EXPECT_EQ(stored.At(page9), 1u);  // Count
    EXPECT_EQ(stored.At(page9 + 4), 0x01020304u);
}

// Random inserts and removes over every storage agree with a model, before and after a reopen.
class ByteIndexModel : public ::testing::TestWithParam<Held> {};

TEST_P(ByteIndexModel, RandomInsertsAndRemovesAgree) {
    IndexStorage storage(GetParam());
    smart_ptr<Index_Byte> index = NewByteIndex(storage.file);
    index->Create();
    ByteModel model;
    std::mt19937 rng(23);
    constexpr u32 kMax = 30000;
    for (u32 step = 0; step < 40000; ++step) {
        // Few values, so groups span pages; now and then every record of a value goes.
        const u32 v = static_cast<u32>(rng() % 5 == 0 ? rng() % 256 : 40 + rng() % 6);
        const REC_ID r = static_cast<REC_ID>(1 + rng() % kMax);
        smart_ptr<I_Value> key = Byte(v);
        auto& ids = model[v];
        if (rng() % 3 != 0 || ids.empty()) {
            index->AddRecord(key.get(), r);
            ids.insert(r);
        } else {
            auto it = ids.lower_bound(r);
            if (it == ids.end()) it = ids.begin();
            index->DeleteRecord(key.get(), *it);
            ids.erase(it);
        }
        if (ids.empty()) model.erase(v);
        if (step == 20000) {
            std::vector<REC_ID> all(model[41].begin(), model[41].end());
            for (REC_ID id : all) index->DeleteRecord(Byte(41).get(), id);
            model.erase(41);
        }
    }
    EXPECT_EQ(CompareWithModel(index.get(), model, kMax), "");
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
    index->Close();
    index = NewByteIndex(storage.Reopened());
    index->Open();
    EXPECT_EQ(CompareWithModel(index.get(), model, kMax), "");
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
    index->Close();
}

INSTANTIATE_TEST_SUITE_P(Storages, ByteIndexModel,
                         ::testing::Values(Held::Ram, Held::Disk, Held::Embedded, Held::Cached, Held::CachedForeign),
                         [](const ::testing::TestParamInfo<Held>& info) { return std::string(test::Name(info.param)); });

}  // namespace
}  // namespace brik::byte_test
