#include <gtest/gtest.h>

#include <vector>

#include "IndexKit.h"

namespace brik {
namespace {

using index_test::Held;
using index_test::Ids;
using index_test::IndexStorage;
using index_test::Long;
using index_test::NewIndex;
using index_test::Report;

class IndexSearch : public ::testing::Test {
  protected:
    void SetUp() override {
        storage = std::make_unique<IndexStorage>(Held::Ram);
        index = NewIndex(storage->file);
        index->Create();
        // Value v carries records 10 v and 10 v + 1.
        for (i32 v = 1; v <= 9; ++v) {
            index->AddRecord(Long(v).get(), static_cast<REC_ID>(10 * v));
            index->AddRecord(Long(v).get(), static_cast<REC_ID>(10 * v + 1));
        }
    }
    smart_ptr<Range> R(bool leftIn, i32 left, i32 right, bool rightIn) {
        return smart_ptr<Range>(MakeNewRange(leftIn, Long(left), Long(right), rightIn));
    }
    std::unique_ptr<IndexStorage> storage;
    smart_ptr<Index_NotUnique> index;
};

TEST_F(IndexSearch, ValuesAndRangesTogetherGiveEachRecordOnce) {
    smart_ptr<IndexValueArray> values(new IndexValueArray());
    values->AddItem(Long(2).get());
    values->AddItem(Long(7).get());
    smart_ptr<RangeList> ranges(new RangeList());
    ranges->AddItem(R(true, 1, 3, true).get());
    EXPECT_EQ(Ids(index->FindAsBitSet(values, ranges, 200)), (std::vector<REC_ID>{10, 11, 20, 21, 30, 31, 70, 71}));
    EXPECT_EQ(Ids(index->FindAsBitSet(values, nullptr, 200)), (std::vector<REC_ID>{20, 21, 70, 71}));
    EXPECT_EQ(Ids(index->FindAsBitSet(nullptr, ranges, 200)), (std::vector<REC_ID>{10, 11, 20, 21, 30, 31}));
}

struct RangeCase {
    const char* name;
    bool leftIn;
    i32 left;
    i32 right;
    bool rightIn;
    std::vector<REC_ID> expected;
};

class IndexRanges : public IndexSearch, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(IndexRanges, EndsAreTakenAsGiven) {
    const RangeCase& c = GetParam();
    EXPECT_EQ(Ids(index->FindAsArraySet(R(c.leftIn, c.left, c.right, c.rightIn).get(), 0xFFFFFFFFu)), c.expected);
    EXPECT_EQ(Ids(index->FindAsBitSet(R(c.leftIn, c.left, c.right, c.rightIn).get(), 200)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IndexRanges,
    ::testing::Values(RangeCase{"Closed", true, 3, 4, true, {30, 31, 40, 41}},
                      RangeCase{"Open", false, 3, 5, false, {40, 41}},
                      RangeCase{"BetweenValues", true, 0, 0, true, {}},
                      RangeCase{"EmptyOpen", false, 4, 5, false, {}},
                      RangeCase{"BelowEverything", true, -5, 1, false, {}},
                      RangeCase{"AboveEverything", false, 9, 50, true, {}},
                      RangeCase{"Everything", true, -100, 100, true,
                                {10, 11, 20, 21, 30, 31, 40, 41, 50, 51, 60, 61, 70, 71, 80, 81, 90, 91}}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return info.param.name; });

TEST_F(IndexSearch, OpenEndedRangesAndLimits) {
    smart_ptr<Range> upTo3(MakeNewRange(true, nullptr, Long(3), true));
    EXPECT_EQ(Ids(index->FindAsArraySet(upTo3.get(), 0xFFFFFFFFu)), (std::vector<REC_ID>{10, 11, 20, 21, 30, 31}));
    smart_ptr<Range> from8(MakeNewRange(false, Long(7), nullptr, true));
    EXPECT_EQ(Ids(index->FindAsArraySet(from8.get(), 3)), (std::vector<REC_ID>{80, 81, 90}));
    EXPECT_EQ(Ids(index->FindAsArraySet(Long(5).get(), 1)), std::vector<REC_ID>{50});
}

TEST_F(IndexSearch, BoundsBeyondEveryValueAreTheOpenEnds) {
    Index_NotUnique_Page* page = index->get_NotUniquePage();
    EXPECT_EQ(page->LowerBound(Long(100).get(), true, 0).Code, 2u);
    EXPECT_EQ(page->UpperBound(Long(-100).get(), true, 0).Code, 0u);
    const IndexKeyPosition at5 = page->LowerBound(Long(5).get(), true, 0);
    EXPECT_EQ(at5.Code, 1u);
    EXPECT_EQ(at5.Page, 2u);
    EXPECT_EQ(at5.Entry, 4u);
    EXPECT_EQ(page->LowerBound(Long(5).get(), false, 0).Entry, 5u);
    EXPECT_EQ(page->UpperBound(Long(5).get(), false, 0).Entry, 3u);
}

TEST_F(IndexSearch, DumpPrintsThePageHeadAndEntries) {
    Report report;
    index->Dump(report.stream.get());
    const std::string text = report.str();
    const std::string dashes(79, '-');
    EXPECT_EQ(text.compare(0, dashes.size(), dashes), 0) << text;
    EXPECT_EQ(text.find("\nLogicalIndex  = 2\nPhysicalIndex = 3\n\n"), dashes.size()) << text;
    EXPECT_NE(text.find("Header { ValuesCount = 9; RecIDsCount = 18; IsBig = NO }\n\n"), std::string::npos) << text;
    EXPECT_NE(text.find("1:\tValueCount = 2\t Value = 1\n\t{ 10,11, } \n\n"), std::string::npos) << text;
}

TEST_F(IndexSearch, StatisticsCountPairsAndSearches) {
    Index_Statistics& stats = index->get_Statistics();
    EXPECT_EQ(stats.Get(idxstat::kAddPair), 18);
    index->FindAsBitSet(Long(3).get(), 200);
    EXPECT_EQ(stats.Get(idxstat::kFindValue), 1);
    EXPECT_GE(stats.Get(idxstat::kValueExists), 1);
    index->DeleteRecord(Long(3).get(), 30);
    EXPECT_EQ(stats.Get(idxstat::kDeletePair), 1);
    EXPECT_GT(stats.Get(idxstat::kLoadPage), 0);
}

}  // namespace
}  // namespace brik

namespace brik {
namespace {

// With the loaded-page and key-point shortcuts off, every locate is the page search alone.
TEST(IndexSwitches, SearchesFindEveryValueWithoutTheLocateShortcuts) {
    struct Restore {
        bool opt1 = gIndex_Opt1_Allowed, opt2 = gIndex_Opt2_Allowed;
        ~Restore() {
            gIndex_Opt1_Allowed = opt1;
            gIndex_Opt2_Allowed = opt2;
        }
    } restore;
    gIndex_Opt1_Allowed = false;
    gIndex_Opt2_Allowed = false;
    index_test::IndexStorage storage(index_test::Held::Cached);
    alignas(8) static char fieldStandIn[8];
    Value_long key(0);
    smart_ptr<Index_NotUnique> index(
        new Index_NotUnique(&key, reinterpret_cast<I_FieldEx*>(fieldStandIn), storage.file, 3, String("plain")));
    index->Create();
    EXPECT_FALSE(index->get_KeyPoints());
    // Scattered values, one of them with a big run.
    for (REC_ID r = 1; r <= 6000; ++r) {
        const i32 v = r % 3 == 0 ? 500 : static_cast<i32>((r * 7919u) % 4001u);
        index->AddRecord(index_test::Long(v).get(), r);
    }
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
    u32 expected = 0;
    for (REC_ID r = 1; r <= 6000; ++r) expected += (r % 3 == 0 || (r * 7919u) % 4001u == 500u) ? 1u : 0u;
    u32 count = 0;
    ASSERT_TRUE(index->FindCount(index_test::Long(500).get(), &count));
    EXPECT_EQ(count, expected);
    for (REC_ID r = 1; r <= 6000; r += 37) {
        const i32 v = r % 3 == 0 ? 500 : static_cast<i32>((r * 7919u) % 4001u);
        smart_ptr<I_RowSet> rows = index->FindAsBitSet(index_test::Long(v).get(), 6000);
        ASSERT_TRUE(rows) << v;
        EXPECT_TRUE(rows->Include(r)) << v;
    }
    index->Close();
}

}  // namespace
}  // namespace brik
