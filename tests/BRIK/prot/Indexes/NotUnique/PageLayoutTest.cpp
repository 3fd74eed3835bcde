#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "IndexKit.h"

namespace brik {
namespace {

using index_test::Held;
using index_test::Ids;
using index_test::IndexStorage;
using index_test::Long;
using index_test::NewIndex;
using index_test::PageView;
using index_test::SetOf;
using index_test::ViewPage;

class PageLayout : public ::testing::Test {
  protected:
    void SetUp() override {
        storage = std::make_unique<IndexStorage>(Held::Cached);
        index = NewIndex(storage->file);
        index->Create();
    }
    void TearDown() override {
        if (index && index->get_IsOpen()) index->Close();
        index = nullptr;
    }
    // Inserts the RecIDs first..last (step) for value v.
    void Fill(i32 v, REC_ID first, REC_ID last, REC_ID step = 1) {
        for (REC_ID r = first; r <= last; r += step) index->AddRecord(Long(v).get(), r);
    }
    std::unique_ptr<IndexStorage> storage;
    smart_ptr<Index_NotUnique> index;
};

TEST_F(PageLayout, ListsAreSortedWithTheSmallestNearestThePageEnd) {
    for (REC_ID r : {5u, 3u, 9u}) index->AddRecord(Long(1).get(), r);
    EXPECT_EQ(ViewPage(index.get(), 2).slots, (std::vector<REC_ID>{3, 5, 9}));
}

TEST_F(PageLayout, OnePageHolds1021RecIDsOfOneFourByteValue) {
    Fill(7, 1, 1021);
    ASSERT_EQ(index->get_DataPageCount(), 1u);
    const PageView page = ViewPage(index.get(), 2);
    EXPECT_EQ(page.recIds, 1021u);
    EXPECT_EQ(index->get_NotUniquePage()->BigPageCapacity(), 1021u);
    EXPECT_EQ(index->get_NotUniquePage()->FreeSpace(), 0u);
    EXPECT_FALSE(page.big);
}

struct SplitCase {
    const char* name;
    REC_ID newId;     // inserted into a page of RecIDs 2, 4, ..., 2042
    u32 firstCount;   // RecIDs on the run's first page afterwards
    u32 secondCount;
};

class SplitIntoBigRun : public PageLayout, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(SplitIntoBigRun, The1022ndRecIDSplitsThePageIntoARunOf511And510First) {
    Fill(7, 2, 2042, 2);  // 1021 RecIDs
    index->AddRecord(Long(7).get(), GetParam().newId);
    ASSERT_EQ(index->get_DataPageCount(), 2u);
    const PageView first = ViewPage(index.get(), 2);
    const PageView second = ViewPage(index.get(), 3);
    EXPECT_TRUE(first.big && first.firstBig);
    EXPECT_TRUE(second.big && !second.firstBig);
    EXPECT_EQ(first.recIds, GetParam().firstCount);
    EXPECT_EQ(second.recIds, GetParam().secondCount);
    // RecIDs ascend across the run.
    EXPECT_LT(first.slots.back(), second.slots.front());
    u32 count = 0;
    ASSERT_TRUE(index->FindCount(Long(7).get(), &count));
    EXPECT_EQ(count, 1022u);
    EXPECT_EQ(index->get_ValueCount(), 1u);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

INSTANTIATE_TEST_SUITE_P(NewRecID, SplitIntoBigRun,
                         ::testing::Values(SplitCase{"Largest", 5000, 511, 511}, SplitCase{"Smallest", 1, 512, 510},
                                           SplitCase{"InTheLowerHalf", 101, 512, 510},
                                           SplitCase{"InTheUpperHalf", 2001, 511, 511}),
                         [](const ::testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

TEST_F(PageLayout, AscendingInsertsAtTheEndFillPagesWithoutSplitting) {
    for (i32 v = 1; v <= 3000; ++v) index->AddRecord(Long(v).get(), static_cast<REC_ID>(v));
    const u32 pages = index->get_DataPageCount();
    ASSERT_GT(pages, 1u);
    for (u32 p = 2; p < pages + 1; ++p) EXPECT_EQ(ViewPage(index.get(), p).values, 341u) << "page " << p;
    EXPECT_EQ(ViewPage(index.get(), pages + 1).values, 3000u - 341u * (pages - 1));
}

TEST_F(PageLayout, AnotherValueBesideAFullOneValuePageGetsAPageOfItsOwn) {
    Fill(10, 1, 1021);
    index->AddRecord(Long(20).get(), 5000);  // after it
    index->AddRecord(Long(5).get(), 6000);   // before it
    ASSERT_EQ(index->get_DataPageCount(), 3u);
    for (u32 p = 2; p <= 4; ++p) EXPECT_FALSE(ViewPage(index.get(), p).big);
    EXPECT_EQ(ViewPage(index.get(), 2).slots, std::vector<REC_ID>{6000});
    EXPECT_EQ(ViewPage(index.get(), 3).recIds, 1021u);
    EXPECT_EQ(ViewPage(index.get(), 4).slots, std::vector<REC_ID>{5000});
    u32 count = 0;
    ASSERT_TRUE(index->FindCount(Long(10).get(), &count));
    EXPECT_EQ(count, 1021u);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

TEST_F(PageLayout, AddValuesOfSetFillsPagesOf341Entries) {
    std::vector<REC_ID> values(342);
    std::iota(values.begin(), values.end(), 1u);
    index->AddValuesOfSet(SetOf(values), 77);
    ASSERT_EQ(index->get_DataPageCount(), 2u);
    const PageView first = ViewPage(index.get(), 2);
    const PageView second = ViewPage(index.get(), 3);
    EXPECT_EQ(first.values, 341u);
    EXPECT_EQ(first.recIds, 341u);
    EXPECT_EQ(second.values, 1u);
    EXPECT_EQ(second.recIds, 1u);
    EXPECT_EQ(index->get_ValueCount(), 342u);
    EXPECT_EQ(index->get_RecordCount(), 342u);
    EXPECT_EQ(Ids(index->FindAsBitSet(Long(342).get(), 100)), std::vector<REC_ID>{77});
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

TEST_F(PageLayout, AddValueWithSetOf1025WritesARunOf1021And4) {
    std::vector<REC_ID> ids(1025);
    std::iota(ids.begin(), ids.end(), 1u);
    index->AddValueWithSet(Long(3).get(), SetOf(ids));
    ASSERT_EQ(index->get_DataPageCount(), 2u);
    const PageView first = ViewPage(index.get(), 2);
    const PageView second = ViewPage(index.get(), 3);
    EXPECT_TRUE(first.big && first.firstBig);
    EXPECT_TRUE(second.big && !second.firstBig);
    EXPECT_EQ(first.recIds, 1021u);
    EXPECT_EQ(first.slots.front(), 1u);  // the smallest at PageSize - 4
    EXPECT_EQ(second.slots, (std::vector<REC_ID>{1022, 1023, 1024, 1025}));
    EXPECT_EQ(index->get_ValueCount(), 1u);
    EXPECT_EQ(index->get_RecordCount(), 1025u);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

TEST_F(PageLayout, AddValueWithSetOf1024InsertsPairByPair) {
    std::vector<REC_ID> ids(1024);
    std::iota(ids.begin(), ids.end(), 1u);
    index->AddValueWithSet(Long(3).get(), SetOf(ids));
    // One by one: the 1022nd pair split the full page at half, so no page holds 1021.
    EXPECT_NE(ViewPage(index.get(), 2).recIds, 1021u);
    u32 count = 0;
    ASSERT_TRUE(index->FindCount(Long(3).get(), &count));
    EXPECT_EQ(count, 1024u);
    EXPECT_EQ(index->get_RecordCount(), 1024u);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

TEST_F(PageLayout, AddValueWithSetWithoutRecordsIsAnIndexError) {
    try {
        index->AddValueWithSet(Long(3).get(), SetOf({}));
        FAIL();
    } catch (xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x83000u);
    }
}

TEST_F(PageLayout, RemovingEveryRecordDeletesEveryDataPage) {
    for (REC_ID r = 1; r <= 3000; ++r) index->AddRecord(Long(static_cast<i32>(r % 50)).get(), r);
    ASSERT_GT(index->get_DataPageCount(), 3u);
    for (REC_ID r = 1; r <= 3000; ++r) index->DeleteRecord(Long(static_cast<i32>(r % 50)).get(), r);
    EXPECT_EQ(index->get_DataPageCount(), 0u);
    EXPECT_EQ(index->get_ValueCount(), 0u);
    EXPECT_EQ(index->get_RecordCount(), 0u);
    EXPECT_EQ(index->get_PhysicalPageCount(), 2u);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

TEST_F(PageLayout, MoreDataPagesThanOneInventoryPageMapsKeepTheirOrder) {
    // 341 pairs a page: 1100 pages need a second inventory page, which takes a data page's place.
    const i32 n = 341 * 1100;
    for (i32 v = 0; v < n; ++v) index->AddRecord(Long(v).get(), static_cast<REC_ID>(v + 1));
    EXPECT_EQ(index->get_InventoryPageCount(), 2u);
    EXPECT_EQ(index->get_DataPageCount(), 1100u);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
    for (i32 v : {0, 340, 341, 200000, n - 1}) {
        EXPECT_EQ(Ids(index->FindAsArraySet(Long(v).get(), 5)), std::vector<REC_ID>{static_cast<REC_ID>(v + 1)});
    }
    // Emptying pages from the front gives the second inventory page back.
    for (i32 v = 0; v < 341 * 200; ++v) index->DeleteRecord(Long(v).get(), static_cast<REC_ID>(v + 1));
    EXPECT_EQ(index->get_InventoryPageCount(), 1u);
    EXPECT_EQ(index->get_DataPageCount(), 900u);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
    EXPECT_EQ(index->get_RecordCount(), static_cast<u32>(n - 341 * 200));
}

}  // namespace
}  // namespace brik
