#include <gtest/gtest.h>

#include <vector>

#include "IndexKit.h"

namespace brik {
namespace {

using index_test::Held;
using index_test::IndexStorage;
using index_test::Long;
using index_test::NewIndex;
using index_test::PageView;
using index_test::ViewPage;

// Two data pages of distinct values with one RecID each (12 bytes a pair): the first holds
// firstPairs values 1.., the second secondPairs values 1001..; then removals from the page named.
struct MergeCase {
    const char* name;
    u32 firstPairs;
    u32 secondPairs;
    u32 removeFrom;  // logical page the removals go to
    u32 removeCount;
    u32 pagesAfter;
};

class MergeOn : public ::testing::TestWithParam<MergeCase> {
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
    std::unique_ptr<IndexStorage> storage;
    smart_ptr<Index_NotUnique> index;
};

TEST_P(MergeOn, SparsePagesMergeOnlyIntoRoomyPredecessors) {
    const MergeCase& c = GetParam();
    // Ascending inserts fill page 2 with 341 pairs and then start page 3.
    for (u32 i = 1; i <= 341; ++i) index->AddRecord(Long(static_cast<i32>(i)).get(), i);
    for (u32 i = 1; i <= c.secondPairs; ++i) index->AddRecord(Long(static_cast<i32>(1000 + i)).get(), 1000 + i);
    ASSERT_EQ(index->get_DataPageCount(), 2u);
    // Thin the first page down to firstPairs from its top, without reaching the merge threshold
    // (the first data page never merges).
    for (u32 i = 341; i > c.firstPairs; --i) index->DeleteRecord(Long(static_cast<i32>(i)).get(), i);
    ASSERT_EQ(index->get_DataPageCount(), 2u);
    const u32 base = c.removeFrom == 2 ? 0 : 1000;
    const u32 top = c.removeFrom == 2 ? c.firstPairs : c.secondPairs;
    for (u32 i = 0; i < c.removeCount; ++i) {
        const u32 v = base + top - i;
        index->DeleteRecord(Long(static_cast<i32>(v)).get(), v);
    }
    EXPECT_EQ(index->get_DataPageCount(), c.pagesAfter);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
    u32 count = 0;
    EXPECT_TRUE(index->FindCount(Long(1).get(), &count));
}

// Free space is 4092 - 12 n for n pairs: 85 % free is n = 51 (3480 bytes); 45 % free n = 187 (1848),
// 30 % free n = 238 (1236). 0.8 x 4096 = 3276.8 (more free than that: n <= 67); 0.4 x 4096 = 1638.4.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeOn,
    ::testing::Values(MergeCase{"Predecessor45PercentFreeTakesThePage", 187, 52, 3, 1, 1},
                      MergeCase{"Predecessor30PercentFreeDoesNot", 238, 52, 3, 1, 2},
                      MergeCase{"PageNotSparseEnoughStays", 187, 69, 3, 1, 2},
                      MergeCase{"FirstDataPageNeverMerges", 10, 300, 2, 5, 2},
                      MergeCase{"EmptiedPageIsDeleted", 300, 3, 3, 3, 1}),
    [](const ::testing::TestParamInfo<MergeCase>& info) { return info.param.name; });

// ---------------------------------------------------------------- big runs

class BigRuns : public ::testing::Test {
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
    // A run of value 50 over pages 3.. after a page of value 1 (page 2), RecIDs 1..n ascending.
    void MakeRun(u32 n) {
        index->AddRecord(Long(1).get(), 100000);
        for (REC_ID r = 1; r <= n; ++r) index->AddRecord(Long(50).get(), r);
    }
    std::unique_ptr<IndexStorage> storage;
    smart_ptr<Index_NotUnique> index;
};

TEST_F(BigRuns, AscendingRecIDsOfOneValueAppendBigPagesAtTheRunsEnd) {
    // The 1022nd RecID splits the full page (511 + 511); later ones fill the run's last page and
    // then start new big pages.
    MakeRun(3 * 1021);
    ASSERT_EQ(index->get_DataPageCount(), 5u);
    const std::vector<u32> expected{511, 1021, 1021, 510};
    for (u32 i = 0; i < 4; ++i) {
        const PageView page = ViewPage(index.get(), 3 + i);
        EXPECT_TRUE(page.big) << i;
        EXPECT_EQ(page.firstBig, i == 0) << i;
        EXPECT_EQ(page.recIds, expected[i]) << i;
    }
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

TEST_F(BigRuns, DeletingTheFirstPageOfATwoPageRunLeavesAnOrdinaryPage) {
    MakeRun(1022);  // run of 511 + 511 on pages 3, 4
    ASSERT_EQ(index->get_DataPageCount(), 3u);
    ASSERT_TRUE(ViewPage(index.get(), 3).firstBig);
    for (REC_ID r = 1; r <= 511; ++r) index->DeleteRecord(Long(50).get(), r);
    ASSERT_EQ(index->get_DataPageCount(), 2u);
    const PageView left = ViewPage(index.get(), 3);
    EXPECT_FALSE(left.big);
    EXPECT_FALSE(left.firstBig);
    EXPECT_EQ(left.recIds, 511u);
    EXPECT_EQ(index->get_ValueCount(), 2u);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

TEST_F(BigRuns, DeletingTheFirstPageOfAThreePageRunMakesTheSecondFirst) {
    MakeRun(1533);  // 511, 1021, 1
    ASSERT_EQ(index->get_DataPageCount(), 4u);
    const u32 firstCount = ViewPage(index.get(), 3).recIds;
    for (REC_ID r = 1; r <= firstCount; ++r) index->DeleteRecord(Long(50).get(), r);
    ASSERT_EQ(index->get_DataPageCount(), 3u);
    const PageView a = ViewPage(index.get(), 3);
    const PageView b = ViewPage(index.get(), 4);
    EXPECT_TRUE(a.big && a.firstBig);
    EXPECT_TRUE(b.big && !b.firstBig);
    u32 count = 0;
    ASSERT_TRUE(index->FindCount(Long(50).get(), &count));
    EXPECT_EQ(count, 1533u - firstCount);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

TEST_F(BigRuns, SearchByValueOfARunCollectsEveryPageOfIt) {
    MakeRun(5 * 1021);
    index->AddRecord(Long(60).get(), 200000);
    std::vector<REC_ID> ids = index_test::Ids(index->FindAsArraySet(Long(50).get(), 0xFFFFFFFFu));
    ASSERT_EQ(ids.size(), 5u * 1021u);
    for (size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(ids[i], i + 1);
    EXPECT_EQ(index_test::Ids(index->FindAsArraySet(Long(60).get(), 5)), std::vector<REC_ID>{200000});
}

TEST_F(BigRuns, RemovingFromTheRunsLastPageMergesItIntoTheRun) {
    MakeRun(1021 + 600);
    const u32 pages = index->get_DataPageCount();
    // Thin the last page of the run until it merges back into its predecessor.
    for (REC_ID r = 1021 + 600; r > 1021 + 10; --r) index->DeleteRecord(Long(50).get(), r);
    EXPECT_LT(index->get_DataPageCount(), pages);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
    u32 count = 0;
    ASSERT_TRUE(index->FindCount(Long(50).get(), &count));
    EXPECT_EQ(count, 1031u);
}

}  // namespace
}  // namespace brik
