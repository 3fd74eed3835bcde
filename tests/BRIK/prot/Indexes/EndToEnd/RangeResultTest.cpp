// A range search answers its records in index order; when that order is not ascending, the
// answer must not call itself sorted, or every set operation that trusts the flag goes wrong.
#include <gtest/gtest.h>

#include <vector>

#include "Files/File.h"
#include "IndexModel.h"
#include "Indexes/NotUnique/Index_NotUnique.h"
#include "Sets/ArraySet.h"

namespace brik::test {
namespace {

class RangeResult : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { internal::RegisterStandardValues(); }
};

TEST_F(RangeResult, KeyOrderThatIsNotAscendingIsNotFlaggedSorted) {
    smart_ptr<I_Value> key = LongValue(0);
    smart_ptr<Index_NotUnique> index(
        new Index_NotUnique(key.get(), nullptr, smart_ptr<I_File>(new File_RAM()), 1, String("byLong")));
    index->Create();
    // Value 1 has record 5, value 2 has record 3: key order 5, 3.
    index->AddRecord(LongValue(1).get(), 5);
    index->AddRecord(LongValue(2).get(), 3);
    smart_ptr<Range> range(MakeNewRange(true, LongValue(1), LongValue(2), true));
    smart_ptr<I_RowSet> rows = index->FindAsArraySet(range.get(), 0xFFFFFFFFu);
    ASSERT_TRUE(rows);
    EXPECT_EQ(IdsOf(rows), (std::vector<REC_ID>{5, 3}));
    EXPECT_FALSE(rows->get_IsSorted());
    // What a wrong flag does: a lookup by binary search misses a record of the answer.
    EXPECT_TRUE(rows->Include(3));
    EXPECT_TRUE(rows->Include(5));
    index->Close();
}

}  // namespace
}  // namespace brik::test
