#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "IndexKit.h"

namespace brik {
namespace {

using index_test::Held;
using index_test::Ids;
using index_test::IndexStorage;
using index_test::LLong;
using index_test::Long;
using index_test::LongNull;
using index_test::NewIndex;
using index_test::PageView;
using index_test::Report;
using index_test::SetOf;
using index_test::ViewPage;

class IndexFixture : public ::testing::Test {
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

// ---------------------------------------------------------------- self-check

using IndexDiagnose = IndexFixture;

TEST_F(IndexDiagnose, ASoundIndexReportsOK) {
    for (REC_ID r = 1; r <= 3000; ++r) index->AddRecord(Long(static_cast<i32>(r % 7)).get(), r);
    Report report;
    EXPECT_TRUE(index->Diagnose(report.stream.get(), 3));
    EXPECT_NE(report.str().find("OK."), std::string::npos) << report.str();
    EXPECT_NE(report.str().find("Index Inventory pages OK.\n"), std::string::npos) << report.str();
}

TEST_F(IndexDiagnose, ABigPageNotMarkedFirstIsReportedAtLevel3Only) {
    for (REC_ID r = 1; r <= 1022; ++r) index->AddRecord(Long(5).get(), r);
    ASSERT_TRUE(ViewPage(index.get(), 2).firstBig);
    index->get_Inventory()->ClearFlags(2);
    index->get_Inventory()->MarkBig(2);
    const std::string message = "Index Inventory pages CORRUPTED. Some big page is not marked as first. \n";
    Report high;
    EXPECT_FALSE(index->Diagnose(high.stream.get(), 3));
    EXPECT_NE(high.str().find(message), std::string::npos) << high.str();
    Report low;
    EXPECT_FALSE(index->Diagnose(low.stream.get(), 2));
    EXPECT_EQ(low.str().find("Index Inventory"), std::string::npos) << low.str();
}

TEST_F(IndexDiagnose, AFirstBigPageThatIsLastIsReported) {
    index->AddRecord(Long(5).get(), 1);
    index->get_Inventory()->MarkFirstBig(2);
    Report report;
    EXPECT_FALSE(index->Diagnose(report.stream.get(), 3));
    EXPECT_NE(report.str().find("First Big page is the last. But should be at least one more Big Page.\n"),
              std::string::npos)
        << report.str();
}

TEST_F(IndexDiagnose, EntriesOutOfOrderAreReportedWithTheirFirstRecIDs) {
    index->AddRecord(Long(10).get(), 4);
    index->AddRecord(Long(20).get(), 8);
    Index_NotUnique_Page* page = index->get_NotUniquePage();
    ASSERT_TRUE(page->Load(2, false));
    page->SetDirty();
    // Swap the two values, not their lists.
    u8 first[4];
    std::memcpy(first, page->Entry(0), 4);
    std::memcpy(page->Entry(0), page->Entry(1), 4);
    std::memcpy(page->Entry(1), first, 4);
    Report report;
    EXPECT_FALSE(index->Diagnose(report.stream.get(), 3));
    EXPECT_NE(report.str().find("Values have wrong order. LeftRecID, RightRecID = 4,8"), std::string::npos)
        << report.str();
    Report low;
    EXPECT_FALSE(index->Diagnose(low.stream.get(), 2));
    EXPECT_EQ(low.str().find("Values have wrong order"), std::string::npos);
}

TEST_F(IndexDiagnose, AWrongValueCounterIsReported) {
    index->AddRecord(Long(10).get(), 4);
    index->AddRecord(Long(20).get(), 8);
    Index_NotUnique_Page* page = index->get_NotUniquePage();
    ASSERT_TRUE(page->Load(2, false));
    page->SetDirty();
    page->put_ValueCountOf(1, 0);
    Report report;
    EXPECT_FALSE(index->Diagnose(report.stream.get(), 3));
    EXPECT_NE(report.str().find("At least one value counter is wrong. PageHeader.RecIDCount = 2, but calculated "
                                "TotalPairsOnPage = 1."),
              std::string::npos)
        << report.str();
}

TEST_F(IndexDiagnose, AnInventoryEntryNamingNoPageRaisesInventoryCorrupted) {
    index->AddRecord(Long(10).get(), 4);
    index->get_Inventory()->SetEntry(2, 0);
    try {
        index->FindCount(Long(10).get(), nullptr);
        index->get_NotUniquePage()->Load(1, false);
        index->get_NotUniquePage()->Load(2, false);
        FAIL() << "no error";
    } catch (xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x83501u);
        EXPECT_EQ(index_test::Utf8(e.get_Param(1)), "idx");
    }
}

// ---------------------------------------------------------------- mends

using IndexMends = IndexFixture;

TEST_F(IndexMends, APairAlreadyStoredOnANormalPageIsNotStoredTwice) {
    index->AddRecord(Long(1).get(), 3);
    index->AddRecord(Long(1).get(), 5);
    EXPECT_FALSE(index->InsertValue(Long(1).get(), 5));
    index->AddRecord(Long(1).get(), 5);
    const PageView page = ViewPage(index.get(), 2);
    EXPECT_EQ(page.slots, (std::vector<REC_ID>{3, 5}));
    EXPECT_EQ(Ids(index->FindAsArraySet(Long(1).get(), 10)), (std::vector<REC_ID>{3, 5}));
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

TEST_F(IndexMends, AnInsertThatStoresNothingDoesNotCountARecord) {
    index->AddRecord(Long(1).get(), 3);
    index->AddRecord(Long(1).get(), 3);
    EXPECT_EQ(index->get_RecordCount(), 1u);
    // A NULL value still counts every time.
    index->AddRecord(LongNull().get(), 4);
    index->AddRecord(LongNull().get(), 4);
    EXPECT_EQ(index->get_RecordCount(), 3u);
    // Also on a full page: the pair is found before any split.
    for (REC_ID r = 10; r < 10 + 1020; ++r) index->AddRecord(Long(2).get(), r);
    const u32 pages = index->get_DataPageCount();
    index->AddRecord(Long(2).get(), 500);
    EXPECT_EQ(index->get_DataPageCount(), pages);
    EXPECT_EQ(index->get_RecordCount(), 3u + 1020u);
}

TEST_F(IndexMends, APairAlreadyStoredInABigRunChangesNothing) {
    for (REC_ID r = 1; r <= 2500; ++r) index->AddRecord(Long(1).get(), r);
    const u32 pages = index->get_DataPageCount();
    EXPECT_FALSE(index->InsertValue(Long(1).get(), 1700));
    index->AddRecord(Long(1).get(), 1);
    EXPECT_EQ(index->get_RecordCount(), 2500u);
    EXPECT_EQ(index->get_DataPageCount(), pages);
    u32 count = 0;
    ASSERT_TRUE(index->FindCount(Long(1).get(), &count));
    EXPECT_EQ(count, 2500u);
}

TEST_F(IndexMends, AddValueWithSetBesideOtherValuesKeepsThemAll) {
    index->AddRecord(Long(1).get(), 90001);
    index->AddRecord(Long(100).get(), 90002);
    std::vector<REC_ID> ids(1100);
    std::iota(ids.begin(), ids.end(), 1u);
    index->AddValueWithSet(Long(50).get(), SetOf(ids));
    u32 count = 0;
    EXPECT_TRUE(index->FindCount(Long(1).get(), &count));
    EXPECT_EQ(count, 1u);
    EXPECT_TRUE(index->FindCount(Long(100).get(), &count));
    EXPECT_EQ(count, 1u);
    EXPECT_TRUE(index->FindCount(Long(50).get(), &count));
    EXPECT_EQ(count, 1100u);
    EXPECT_EQ(index->get_ValueCount(), 3u);
    EXPECT_EQ(index->get_RecordCount(), 1102u);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

TEST_F(IndexMends, AddValueWithSetOfAStoredValueAddsOnlyTheNewRecords) {
    for (REC_ID r : {3u, 2000u, 5000u}) index->AddRecord(Long(50).get(), r);
    std::vector<REC_ID> ids(1100);
    std::iota(ids.begin(), ids.end(), 1u);
    index->AddValueWithSet(Long(50).get(), SetOf(ids));
    u32 count = 0;
    EXPECT_TRUE(index->FindCount(Long(50).get(), &count));
    EXPECT_EQ(count, 1102u);
    EXPECT_EQ(index->get_ValueCount(), 1u);
    EXPECT_EQ(index->get_RecordCount(), 1102u);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

TEST_F(IndexMends, AddValuesOfSetOnAnIndexWithValuesKeepsThem) {
    index->AddRecord(Long(5).get(), 9);
    std::vector<REC_ID> values(400);
    std::iota(values.begin(), values.end(), 1u);
    index->AddValuesOfSet(SetOf(values), 77);
    EXPECT_EQ(Ids(index->FindAsArraySet(Long(5).get(), 10)), (std::vector<REC_ID>{9, 77}));
    EXPECT_EQ(index->get_ValueCount(), 400u);
    EXPECT_EQ(index->get_RecordCount(), 401u);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

TEST(IndexMendsWideKeys, AddValuesOfSetOnEightByteKeysStoresEveryValue) {
    IndexStorage storage(Held::Cached);
    smart_ptr<Index_NotUnique> index = NewIndex(storage.file, Value_llong(0));
    index->Create();
    std::vector<REC_ID> values(700);
    std::iota(values.begin(), values.end(), 1u);
    index->AddValuesOfSet(SetOf(values), 3);
    EXPECT_EQ(index->get_ValueCount(), 700u);
    for (i64 v : {1, 341, 342, 700}) EXPECT_EQ(Ids(index->FindAsArraySet(LLong(v).get(), 5)), std::vector<REC_ID>{3});
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
    index->Close();
}

}  // namespace
}  // namespace brik
