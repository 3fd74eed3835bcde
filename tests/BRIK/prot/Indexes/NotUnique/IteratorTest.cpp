#include <gtest/gtest.h>

#include <vector>

#include "IndexKit.h"

namespace brik {
namespace {

using index_test::Held;
using index_test::IndexStorage;
using index_test::LLong;
using index_test::Long;
using index_test::NewIndex;
using index_test::PageView;
using index_test::ViewPage;

class NotUniqueIterator : public ::testing::Test {
  protected:
    void SetUp() override {
        storage = std::make_unique<IndexStorage>(Held::Cached);
        index = NewIndex(storage->file);
        index->Create();
    }
    void TearDown() override {
        it = nullptr;
        if (index && index->get_IsOpen()) index->Close();
        index = nullptr;
    }
    std::unique_ptr<IndexStorage> storage;
    smart_ptr<Index_NotUnique> index;
    smart_ptr<I_IndexIterator> it;
};

TEST_F(NotUniqueIterator, WalksTheRecordsOfOneValueInListOrder) {
    for (REC_ID r : {9u, 3u, 5u}) index->AddRecord(Long(4).get(), r);
    it = index->CreateIterator();
    bool starts = true;
    EXPECT_EQ(it->First(), 3u);
    EXPECT_EQ(it->Next(&starts), 5u);
    EXPECT_FALSE(starts);
    EXPECT_EQ(it->Next(&starts), 9u);
    EXPECT_FALSE(starts);
    EXPECT_EQ(it->Next(&starts), 0u);
    EXPECT_TRUE(starts);
}

TEST_F(NotUniqueIterator, NewValuesAndPagesStartValuesExceptInsideABigRun) {
    index->AddRecord(Long(1).get(), 100000);
    for (REC_ID r = 1; r <= 1022; ++r) index->AddRecord(Long(2).get(), r);  // run of 511 + 511
    index->AddRecord(Long(3).get(), 200000);
    it = index->CreateIterator();
    std::vector<REC_ID> forward;
    std::vector<u32> startsAt;
    bool starts = true;
    for (REC_ID r = it->First(); r != 0; r = it->Next(&starts)) {
        if (starts) startsAt.push_back(static_cast<u32>(forward.size()));
        forward.push_back(r);
    }
    ASSERT_EQ(forward.size(), 1024u);
    // Value 1 at 0, value 2 at 1 (its run continues across pages with no new start), value 3 last.
    EXPECT_EQ(startsAt, (std::vector<u32>{0, 1, 1023}));
    std::vector<REC_ID> backward;
    for (REC_ID r = it->Last(); r != 0; r = it->Prev(&starts)) backward.push_back(r);
    ASSERT_EQ(backward.size(), forward.size());
    EXPECT_TRUE(std::equal(forward.begin(), forward.end(), backward.rbegin()));
    // Bulk read: the same records, the same starts.
    std::vector<REC_ID> ids(2000);
    std::vector<u32> bits(2000 / 32 + 1, 0);
    ASSERT_EQ(it->BulkReadAllPairs(ids.data(), bits.data(), 2000), 1024u);
    EXPECT_TRUE(std::equal(forward.begin(), forward.end(), ids.begin()));
    std::vector<u32> bulkStarts;
    for (u32 j = 0; j < 1024; ++j)
        if (bits[j / 32] & (1u << (j % 32))) bulkStarts.push_back(j);
    EXPECT_EQ(bulkStarts, startsAt);
}

TEST_F(NotUniqueIterator, BulkReadWithAFilterStartsAValueAtItsFirstMemberRead) {
    for (REC_ID r : {3u, 4u, 5u}) index->AddRecord(Long(1).get(), r);
    for (REC_ID r : {7u, 8u}) index->AddRecord(Long(2).get(), r);
    it = index->CreateIterator();
    BitSet filter(100);
    for (REC_ID r : {4u, 5u, 7u, 8u}) filter.Append(r);
    std::vector<REC_ID> ids(10);
    std::vector<u32> bits(1, 0);
    ASSERT_EQ(it->BulkReadAllPairs(ids.data(), bits.data(), 10, &filter), 4u);
    EXPECT_EQ(std::vector<REC_ID>(ids.begin(), ids.begin() + 4), (std::vector<REC_ID>{4, 5, 7, 8}));
    EXPECT_EQ(bits[0], 0b0101u);
    EXPECT_EQ(it->BulkReadAllPairs(ids.data(), bits.data(), 0), 0u);
    IndexStorage emptyStorage(Held::Ram);
    smart_ptr<Index_NotUnique> empty = NewIndex(emptyStorage.file);
    empty->Create();
    smart_ptr<I_IndexIterator> none = empty->CreateIterator();
    EXPECT_EQ(none->BulkReadAllPairs(ids.data(), bits.data(), 10), 0u);
    EXPECT_EQ(none->First(), 0u);
    EXPECT_EQ(none->Last(), 0u);
}

TEST_F(NotUniqueIterator, PrevCrossesToThePreviousDataPageAndStopsAtTheFirst) {
    for (i32 v = 1; v <= 400; ++v) index->AddRecord(Long(v).get(), static_cast<REC_ID>(v));
    ASSERT_EQ(index->get_DataPageCount(), 2u);
    it = index->CreateIterator();
    ASSERT_TRUE(it->LoadPage(3, false));
    EXPECT_EQ(it->get_RecID(), 342u);
    bool starts = false;
    EXPECT_EQ(it->Prev(&starts), 341u);
    EXPECT_TRUE(starts);
    EXPECT_EQ(it->First(), 1u);
    EXPECT_EQ(it->Prev(&starts), 0u);
}

TEST_F(NotUniqueIterator, NextValueSkipsTheRestOfAValueAndAWholeRun) {
    index->AddRecord(Long(1).get(), 7);
    index->AddRecord(Long(1).get(), 8);
    for (REC_ID r = 10; r < 10 + 2100; ++r) index->AddRecord(Long(2).get(), r);
    index->AddRecord(Long(3).get(), 5);
    it = index->CreateIterator();
    EXPECT_EQ(it->First(), 7u);
    EXPECT_EQ(it->NextValue(), 10u);
    EXPECT_EQ(it->NextValue(), 5u);
    EXPECT_EQ(it->NextValue(), 0u);
}

TEST_F(NotUniqueIterator, SeekStandsOnTheFirstValueNotSmaller) {
    for (i32 v = 0; v < 2000; v += 2) index->AddRecord(Long(v).get(), static_cast<REC_ID>(v + 1));
    it = index->CreateIterator();
    bool pastEnd = true;
    ASSERT_EQ(it->First(), 1u);
    EXPECT_EQ(it->Seek(Long(1500).get(), &pastEnd), 1501u);
    EXPECT_FALSE(pastEnd);
    // Between two values: 0, standing on the larger.
    EXPECT_EQ(it->Seek(Long(1601).get(), &pastEnd), 0u);
    EXPECT_FALSE(pastEnd);
    EXPECT_EQ(it->get_RecID(), 1603u);
    // Past every value.
    EXPECT_EQ(it->Seek(Long(5000).get(), &pastEnd), 0u);
    EXPECT_TRUE(pastEnd);
}

TEST_F(NotUniqueIterator, CloneAndAssignKeepThePosition) {
    for (i32 v = 1; v <= 10; ++v) index->AddRecord(Long(v).get(), static_cast<REC_ID>(v * 10));
    it = index->CreateIterator();
    it->First();
    it->Next(nullptr);
    smart_ptr<I_IndexIterator> copy = it->Clone();
    EXPECT_EQ(copy->get_RecID(), 20u);
    EXPECT_EQ(copy->Next(nullptr), 30u);
    EXPECT_TRUE(it->Assign(copy.get()));
    EXPECT_EQ(it->get_RecID(), 30u);
    smart_ptr<I_Value> v = it->get_ValueTemplate();
    it->GetValue(v.get());
    EXPECT_EQ(v->get_Long(), 3);
    // An iterator of another index is not taken.
    IndexStorage otherStorage(Held::Ram);
    smart_ptr<Index_NotUnique> other = NewIndex(otherStorage.file);
    other->Create();
    other->AddRecord(Long(1).get(), 1);
    smart_ptr<I_IndexIterator> foreign = other->CreateIterator();
    foreign->First();
    EXPECT_FALSE(it->Assign(foreign.get()));
    EXPECT_EQ(it->get_RecID(), 30u);
}

TEST_F(NotUniqueIterator, AppendBuildsPagesInAscendingOrder) {
    smart_ptr<I_IndexIterator> keep = index->CreateIterator();
    auto* appender = dynamic_cast<IndexIterator_Imp*>(keep.get());
    ASSERT_TRUE(appender);
    for (i32 v = 1; v <= 500; ++v) {
        appender->AppendValue(Long(v).get(), 2);
        appender->AppendRecID(static_cast<REC_ID>(2 * v));
        appender->AppendRecID(static_cast<REC_ID>(2 * v + 1));
    }
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
    it = index->CreateIterator();
    u32 n = 0;
    for (REC_ID r = it->First(); r != 0; r = it->Next(nullptr)) EXPECT_EQ(r, 2 + n++);
    EXPECT_EQ(n, 1000u);
}

TEST_F(NotUniqueIterator, AppendingMoreThanAPageOfRecIDsStartsABigRun) {
    smart_ptr<I_IndexIterator> keep = index->CreateIterator();
    auto* appender = dynamic_cast<IndexIterator_Imp*>(keep.get());
    ASSERT_TRUE(appender);
    appender->AppendValue(Long(1).get(), 1);
    appender->AppendRecID(1);
    appender->AppendValue(Long(2).get(), 1022);
    for (REC_ID r = 10; r < 10 + 1022; ++r) appender->AppendRecID(r);
    ASSERT_EQ(index->get_DataPageCount(), 3u);
    EXPECT_TRUE(ViewPage(index.get(), 3).firstBig);
    EXPECT_TRUE(ViewPage(index.get(), 4).big);
    EXPECT_EQ(ViewPage(index.get(), 3).recIds, 1021u);
    EXPECT_EQ(ViewPage(index.get(), 4).recIds, 1u);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

// With 8-byte keys a page holds 1020 RecIDs of one value: a value of 1021 must start a run too.
TEST(NotUniqueAppend, BigRunThresholdFollowsTheKeySize) {
    IndexStorage storage(Held::Cached);
    smart_ptr<Index_NotUnique> index = NewIndex(storage.file, Value_llong(0));
    index->Create();
    smart_ptr<I_IndexIterator> keep = index->CreateIterator();
    auto* appender = dynamic_cast<IndexIterator_Imp*>(keep.get());
    ASSERT_TRUE(appender);
    EXPECT_EQ(index->get_NotUniquePage()->BigPageCapacity(), 1020u);
    appender->AppendValue(LLong(5).get(), 1021);
    for (REC_ID r = 1; r <= 1021; ++r) appender->AppendRecID(r);
    ASSERT_EQ(index->get_DataPageCount(), 2u);
    EXPECT_TRUE(ViewPage(index.get(), 2).firstBig);
    EXPECT_EQ(ViewPage(index.get(), 2).recIds, 1020u);
    EXPECT_EQ(ViewPage(index.get(), 3).recIds, 1u);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
    keep = nullptr;
    smart_ptr<I_IndexIterator> it = index->CreateIterator();
    u32 n = 0;
    for (REC_ID r = it->First(); r != 0; r = it->Next(nullptr)) EXPECT_EQ(r, ++n);
    EXPECT_EQ(n, 1021u);
    it = nullptr;
    index->Close();
}

}  // namespace
}  // namespace brik

namespace brik {
namespace {

TEST(NotUniqueIteratorLifeCycle, AnIteratorFollowsTheIndexThroughCloseAndOpen) {
    index_test::IndexStorage storage(index_test::Held::Cached);
    smart_ptr<Index_NotUnique> index = index_test::NewIndex(storage.file);
    index->Create();
    for (i32 v = 1; v <= 500; ++v) index->AddRecord(index_test::Long(v).get(), static_cast<REC_ID>(v));
    smart_ptr<I_IndexIterator> it = index->CreateIterator();
    EXPECT_EQ(it->First(), 1u);
    index->Close();
    // A closed index is an error, not a crash.
    EXPECT_THROW(it->Next(nullptr), xException);
    index->Open();
    EXPECT_EQ(it->First(), 1u);
    EXPECT_EQ(it->Next(nullptr), 2u);
    EXPECT_EQ(it->Last(), 500u);
    it = nullptr;
    index->Close();
}

}  // namespace
}  // namespace brik
