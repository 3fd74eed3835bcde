#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "WithOrderKit.h"

namespace brik {
namespace {

using index_test::Held;
using index_test::Ids;
using index_test::IndexStorage;
using index_test::ListUp;
using index_test::Long;
using index_test::NewOrdered;
using index_test::Report;
using index_test::SetOf;
using index_test::StoredList;

u32 CodeOf(const std::function<void()>& f) {
    try {
        f();
    } catch (xException& e) {
        return e.get_ErrorCode();
    }
    return 0;
}

std::vector<REC_ID> Sequence(REC_ID from, u32 count, bool down = false) {
    std::vector<REC_ID> ids(count);
    std::iota(ids.begin(), ids.end(), from);
    if (down) std::reverse(ids.begin(), ids.end());
    return ids;
}

class WithOrderOn : public ::testing::TestWithParam<Held> {
  protected:
    void SetUp() override {
        storage = std::make_unique<IndexStorage>(GetParam());
        index = NewOrdered(storage->file, true);
        index->Create();
    }
    void TearDown() override {
        if (index && index->get_IsOpen()) index->Close();
        index = nullptr;
    }
    void Set(i32 v, const std::vector<REC_ID>& ids) { index->SetRecIDsOrdered(Long(v).get(), SetOf(ids)); }
    void Reopen() {
        index->Close();
        index = NewOrdered(storage->Reopened(), true);
        index->Open();
    }

    std::unique_ptr<IndexStorage> storage;
    smart_ptr<Index_NotUnique_WithOrder> index;
};

INSTANTIATE_TEST_SUITE_P(Storages, WithOrderOn, ::testing::Values(Held::Ram, Held::Cached, Held::CachedForeign),
                         [](const ::testing::TestParamInfo<Held>& info) { return test::Name(info.param); });

TEST_P(WithOrderOn, AListIsStoredFromTheLowestAddressUpInTheCallersOrder) {
    Set(10, {7, 3, 5});
    EXPECT_EQ(index->get_ValueCount(), 1u);
    EXPECT_EQ(index->get_RecordCount(), 3u);
    Index_NotUnique_Page* page = index->get_WithOrderPage();
    ASSERT_TRUE(page->Load(2, false));
    ASSERT_EQ(page->get_ValuesCount(), 1u);
    EXPECT_EQ(page->ValueCountOf(0), 3u);
    EXPECT_EQ(ListUp(page, 0), (std::vector<REC_ID>{7, 3, 5}));
    // A value's search answers the caller's order, not flagged sorted; a limit takes its head.
    EXPECT_EQ(Ids(index->FindAsArraySet(Long(10).get(), 10)), (std::vector<REC_ID>{7, 3, 5}));
    EXPECT_FALSE(index->FindAsArraySet(Long(10).get(), 10)->get_IsSorted());
    EXPECT_EQ(Ids(index->FindAsArraySet(Long(10).get(), 2)), (std::vector<REC_ID>{7, 3}));
    EXPECT_EQ(index->FindSingleValue(Long(10).get()), 7u);
    // The dump walks from the page end: last to first.
    Report dump;
    index->Dump(dump.stream.get());
    EXPECT_NE(dump.str().find("1:\tValueCount = 3\t Value = 10\n\t{ 5,3,7, } "), std::string::npos) << dump.str();
    Reopen();
    EXPECT_EQ(StoredList(index.get(), 10), (std::vector<REC_ID>{7, 3, 5}));
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

// Replacing {7, 3, 5} of value 10 between neighbours 5 and 20.
struct ReplaceCase {
    const char* name;
    std::vector<REC_ID> list;
    i32 valuesDelta;
    i32 recIdsDelta;
};

class WithOrderReplace : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(WithOrderReplace, CountersFollowTheNewList) {
    const ReplaceCase& c = GetParam();
    IndexStorage storage(Held::Ram);
    smart_ptr<Index_NotUnique_WithOrder> index = NewOrdered(storage.file);
    index->Create();
    index->SetRecIDsOrdered(Long(5).get(), SetOf({40, 41}));
    index->SetRecIDsOrdered(Long(10).get(), SetOf({7, 3, 5}));
    index->SetRecIDsOrdered(Long(20).get(), SetOf({50, 52, 51}));
    const u32 values = index->get_ValueCount();
    const u32 records = index->get_RecordCount();
    index->SetRecIDsOrdered(Long(10).get(), SetOf(c.list));
    EXPECT_EQ(static_cast<i64>(index->get_ValueCount()) - values, c.valuesDelta);
    EXPECT_EQ(static_cast<i64>(index->get_RecordCount()) - records, c.recIdsDelta);
    EXPECT_EQ(StoredList(index.get(), 10), c.list);
    // The neighbours keep their lists.
    EXPECT_EQ(StoredList(index.get(), 5), (std::vector<REC_ID>{40, 41}));
    EXPECT_EQ(StoredList(index.get(), 20), (std::vector<REC_ID>{50, 52, 51}));
    Index_NotUnique_Page* page = index->get_WithOrderPage();
    ASSERT_TRUE(page->Load(2, false));
    EXPECT_EQ(page->get_RecIDsCount(), 5u + c.list.size());
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
    index->Close();
}

INSTANTIATE_TEST_SUITE_P(Cases, WithOrderReplace,
                         ::testing::Values(ReplaceCase{"ShrinkToOne", {3}, 0, -2},
                                           ReplaceCase{"Empty", {}, -1, -3},
                                           ReplaceCase{"SameLengthOtherOrder", {5, 7, 3}, 0, 0},
                                           ReplaceCase{"Grow", {9, 8, 3, 7, 5}, 0, 2},
                                           ReplaceCase{"OtherRecords", {100, 90}, 0, -1}),
                         [](const ::testing::TestParamInfo<ReplaceCase>& info) { return info.param.name; });

TEST_P(WithOrderOn, ALongListBecomesARunAndAShortOneCollapsesIntoTheNormalPageBefore) {
    Set(1, {11, 12});
    Set(5, {7, 3, 5});
    const std::vector<REC_ID> longList = Sequence(2000, 1500, true);
    Set(5, longList);
    Index_Page_Inventory* inventory = index->get_Inventory();
    ASSERT_EQ(index->get_LogicalPageCount(), 4u);
    EXPECT_FALSE(inventory->IsBig(2));
    EXPECT_TRUE(inventory->IsFirstBig(3));
    EXPECT_TRUE(inventory->IsBig(4));
    EXPECT_FALSE(inventory->IsFirstBig(4));
    EXPECT_EQ(StoredList(index.get(), 5), longList);
    EXPECT_EQ(index->get_ValueCount(), 2u);
    EXPECT_EQ(index->get_RecordCount(), 1502u);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));

    Set(5, {9, 4});
    EXPECT_EQ(index->get_LogicalPageCount(), 2u);
    Index_NotUnique_Page* page = index->get_WithOrderPage();
    ASSERT_TRUE(page->Load(2, false));
    EXPECT_EQ(page->get_ValuesCount(), 2u);
    EXPECT_EQ(ListUp(page, 1), (std::vector<REC_ID>{9, 4}));
    EXPECT_EQ(index->get_ValueCount(), 2u);
    EXPECT_EQ(index->get_RecordCount(), 4u);
    Reopen();
    EXPECT_EQ(StoredList(index.get(), 5), (std::vector<REC_ID>{9, 4}));
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

TEST_P(WithOrderOn, ARunOnTheFirstDataPageCollapsesOntoAPageOfItsOwn) {
    Set(5, Sequence(1, 1100));
    Set(9, {3});
    ASSERT_TRUE(index->get_Inventory()->IsFirstBig(2));
    Set(5, {8, 6});
    EXPECT_FALSE(index->get_Inventory()->IsBig(2));
    EXPECT_EQ(StoredList(index.get(), 5), (std::vector<REC_ID>{8, 6}));
    EXPECT_EQ(StoredList(index.get(), 9), (std::vector<REC_ID>{3}));
    EXPECT_EQ(index->get_RecordCount(), 3u);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

TEST_P(WithOrderOn, ARunIsRefilledGrownShrunkAndRemoved) {
    Set(1, {1});
    Set(5, Sequence(10, 1500));
    Set(9, {2});
    for (u32 length : {2500u, 3100u, 1100u, 1021u + 1}) {
        const std::vector<REC_ID> list = Sequence(100000 + length, length, length % 2 == 0);
        Set(5, list);
        SCOPED_TRACE(length);
        EXPECT_EQ(StoredList(index.get(), 5), list);
        EXPECT_EQ(index->get_RecordCount(), 2u + length);
        EXPECT_EQ(index->get_ValueCount(), 3u);
        EXPECT_TRUE(index->Diagnose(nullptr, 0));
    }
    Set(5, {});
    EXPECT_EQ(StoredList(index.get(), 5), std::vector<REC_ID>{});
    EXPECT_EQ(index->get_ValueCount(), 2u);
    EXPECT_EQ(index->get_RecordCount(), 2u);
    // The run's pages went; the pages of 1 and 9 stay.
    EXPECT_EQ(index->get_DataPageCount(), 2u);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

TEST_P(WithOrderOn, AValueInTheMiddleOfAPageMovesToItsOwnRun) {
    for (i32 v = 1; v <= 9; ++v) Set(v, {static_cast<REC_ID>(v), static_cast<REC_ID>(100 + v)});
    const std::vector<REC_ID> list = Sequence(5000, 1200, true);
    Set(5, list);
    for (i32 v = 1; v <= 9; ++v) {
        SCOPED_TRACE(v);
        if (v == 5)
            EXPECT_EQ(StoredList(index.get(), v), list);
        else
            EXPECT_EQ(StoredList(index.get(), v), (std::vector<REC_ID>{static_cast<REC_ID>(v), static_cast<REC_ID>(100 + v)}));
    }
    EXPECT_EQ(index->get_ValueCount(), 9u);
    EXPECT_EQ(index->get_RecordCount(), 16u + 1200u);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
    // A new value too.
    Set(0, Sequence(9000, 1100));
    EXPECT_EQ(index->get_ValueCount(), 10u);
    EXPECT_EQ(StoredList(index.get(), 0), Sequence(9000, 1100));
    EXPECT_EQ(StoredList(index.get(), 1), (std::vector<REC_ID>{1, 101}));
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

TEST_P(WithOrderOn, RemovingAnAbsentRecIDRaisesPageCorrupted) {
    Set(5, {7, 3, 5});
    EXPECT_EQ(CodeOf([&] { index->DeleteRecord(Long(5).get(), 99); }), 0x83502u);
    Set(6, Sequence(10, 2000));
    EXPECT_EQ(CodeOf([&] { index->DeleteRecord(Long(6).get(), 99999); }), 0x83502u);
    EXPECT_EQ(index->get_RecordCount(), 2003u);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

TEST_P(WithOrderOn, SingleRemovesFindTheRecIDAnywhereInTheList) {
    Set(5, {7, 3, 5, 1, 9});
    index->DeleteRecord(Long(5).get(), 5);
    EXPECT_EQ(StoredList(index.get(), 5), (std::vector<REC_ID>{7, 3, 1, 9}));
    // In a run the records are in no order: each page of the run is searched.
    std::vector<REC_ID> list = Sequence(1, 2500);
    std::shuffle(list.begin(), list.end(), std::mt19937(7));
    Set(6, list);
    for (REC_ID r : {list[0], list[1200], list[2499]}) {
        index->DeleteRecord(Long(6).get(), r);
        list.erase(std::find(list.begin(), list.end(), r));
    }
    EXPECT_EQ(StoredList(index.get(), 6), list);
    // The run's pages are part-full now; the search still answers the list in order.
    EXPECT_EQ(Ids(index->FindAsArraySet(Long(6).get(), 0xFFFFFFFFu)), list);
    EXPECT_EQ(index->get_RecordCount(), 4u + 2497u);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

// Single inserts split the pages of a run and single removes merge them: the search still answers
// the list in the caller's order (inserted RecIDs where the index put them).
TEST_P(WithOrderOn, SplitsAndMergesInsideARunKeepTheCallersOrder) {
    std::vector<REC_ID> list = Sequence(5001, 3000);
    std::shuffle(list.begin(), list.end(), std::mt19937(5));
    Set(6, list);
    const u32 pages = index->get_DataPageCount();
    // Below every stored RecID: the searches end inside the run's pages, not at its end.
    std::set<REC_ID> added;
    for (REC_ID r = 1; r <= 1500; ++r) {
        index->AddRecord(Long(6).get(), r);
        added.insert(r);
    }
    EXPECT_GT(index->get_DataPageCount(), pages);
    std::vector<REC_ID> found = Ids(index->FindAsArraySet(Long(6).get(), 0xFFFFFFFFu));
    ASSERT_EQ(found.size(), list.size() + added.size());
    std::erase_if(found, [&](REC_ID r) { return added.count(r) > 0; });
    EXPECT_EQ(found, list);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
    // Emptying most of the run merges its pages.
    for (REC_ID r : added) index->DeleteRecord(Long(6).get(), r);
    for (size_t k = 0; k < 2000; ++k) {
        index->DeleteRecord(Long(6).get(), list[500 + k]);
    }
    list.erase(list.begin() + 500, list.begin() + 2500);
    EXPECT_EQ(Ids(index->FindAsArraySet(Long(6).get(), 0xFFFFFFFFu)), list);
    EXPECT_EQ(index->get_RecordCount(), 1000u);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

TEST_P(WithOrderOn, AnInsertOfAStoredPairStoresNothingAndCountsNothing) {
    Set(5, {7, 3, 5});
    EXPECT_FALSE(index->InsertValue(Long(5).get(), 3));
    index->AddRecord(Long(5).get(), 7);
    EXPECT_EQ(StoredList(index.get(), 5), (std::vector<REC_ID>{7, 3, 5}));
    EXPECT_EQ(index->get_RecordCount(), 3u);
    std::vector<REC_ID> list = Sequence(1, 2500);
    std::shuffle(list.begin(), list.end(), std::mt19937(3));
    Set(6, list);
    const u32 pages = index->get_DataPageCount();
    for (REC_ID r : {list[0], list[1500], list[2499]}) {
        EXPECT_FALSE(index->InsertValue(Long(6).get(), r));
        index->AddRecord(Long(6).get(), r);
    }
    EXPECT_EQ(index->get_DataPageCount(), pages);
    EXPECT_EQ(index->get_RecordCount(), 2503u);
    EXPECT_EQ(StoredList(index.get(), 6), list);
    // A new record goes where the binary search over the list ends.
    index->AddRecord(Long(5).get(), 4);
    EXPECT_EQ(StoredList(index.get(), 5), (std::vector<REC_ID>{7, 4, 3, 5}));
    EXPECT_EQ(index->get_RecordCount(), 2504u);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

TEST_P(WithOrderOn, ABadListIsRefusedBeforeAnyChange) {
    Set(5, {7, 3, 5});
    EXPECT_EQ(CodeOf([&] { Set(5, {1, 2, 1}); }), 0x83000u);
    EXPECT_EQ(StoredList(index.get(), 5), (std::vector<REC_ID>{7, 3, 5}));
    // Removing an absent value changes nothing.
    Set(6, {});
    index->SetRecIDsOrdered(Long(7).get(), nullptr);
    EXPECT_EQ(index->get_DataPageCount(), 1u);
    EXPECT_EQ(index->get_RecordCount(), 3u);
    EXPECT_EQ(index->get_ValueCount(), 1u);
}

// Random whole-list replacements, single inserts and single removes against a model of ordered
// lists (a value given single inserts is compared as a set: their place is the search's).
TEST_P(WithOrderOn, RandomListsMatchAModel) {
    std::mt19937 gen(GetParam() == Held::Ram ? 11u : 12u);
    auto rng = [&gen] { return static_cast<u32>(gen()); };
    std::map<i32, std::vector<REC_ID>> model;
    std::set<i32> inserted;
    REC_ID next = 1;
    for (u32 step = 0; step < 800; ++step) {
        const i32 v = static_cast<i32>(rng() % 60);
        const u32 op = rng() % 12;
        if (op >= 10) {
            for (u32 n = 1 + rng() % 30; n > 0; --n) {
                index->AddRecord(Long(v).get(), next);
                model[v].push_back(next++);
            }
            inserted.insert(v);
        } else if (op < 6) {
            const u32 r = rng() % 100;
            const u32 length = r < 5 ? 1022 + rng() % 2000 : r < 15 ? 0 : rng() % 40;
            std::vector<REC_ID> list(length);
            for (REC_ID& id : list) id = next++;
            std::shuffle(list.begin(), list.end(), gen);
            Set(v, list);
            inserted.erase(v);
            if (list.empty())
                model.erase(v);
            else
                model[v] = list;
        } else if (!model.empty()) {
            auto it = model.lower_bound(v);
            if (it == model.end()) it = model.begin();
            std::vector<REC_ID>& list = it->second;
            const size_t at = rng() % list.size();
            index->DeleteRecord(Long(it->first).get(), list[at]);
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
            if (list.empty()) model.erase(it);
        }
        if (step % 150 == 149) Reopen();
    }
    u32 records = 0;
    for (const auto& [v, list] : model) {
        SCOPED_TRACE(v);
        std::vector<REC_ID> stored = StoredList(index.get(), v);
        std::vector<REC_ID> want = list;
        if (inserted.count(v)) {
            std::sort(stored.begin(), stored.end());
            std::sort(want.begin(), want.end());
        }
        EXPECT_EQ(stored, want);
        records += static_cast<u32>(list.size());
    }
    EXPECT_EQ(index->get_ValueCount(), model.size());
    EXPECT_EQ(index->get_RecordCount(), records);
    Report report;
    EXPECT_TRUE(index->Diagnose(report.stream.get(), 3)) << report.str();
}

}  // namespace
}  // namespace brik
