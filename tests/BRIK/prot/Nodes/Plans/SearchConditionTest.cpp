// The search conditions of indirect tables resolve through WHERE plans once the plan layer has
// installed itself: within the input set when one is given.
#include "Nodes/Plans/PlanSeams.h"
#include "PlanTestKit.h"
#include "Services/Seams/SearchCondition.h"

namespace brik::plantest {
namespace {

using SearchCondition = SmallTable;

TEST_F(SearchCondition, ResolvesThroughAPlanWithinTheInput) {
    InstallSearchConditionResolver();
    // f = 1 .. 9 and NULL on record 10; g = 10 - r.
    smart_ptr<I_ENode> condition = Or({Cmp(C("f"), kPred_LessEqual, Int(3)), Cmp(C("g"), kPred_Equal, Int(1))});
    smart_ptr<I_Set> all = ResolveSearchCondition(table.get(), condition.get(), nullptr);
    ASSERT_TRUE(all);
    EXPECT_EQ(Ids(MakeNewRowSet(all).get()), (std::vector<REC_ID>{1, 2, 3, 9}));
    smart_ptr<I_RowSet> input = RowsOf({3, 4, 9, 10}, 16);
    smart_ptr<I_Set> within = ResolveSearchCondition(table.get(), condition.get(), input->get_Set());
    ASSERT_TRUE(within);
    EXPECT_EQ(Ids(MakeNewRowSet(within).get()), (std::vector<REC_ID>{3, 9}));
    EXPECT_FALSE(ResolveSearchCondition(table.get(), Cmp(C("f"), kPred_Equal, Int(42)).get(), nullptr));
}

}  // namespace
}  // namespace brik::plantest
