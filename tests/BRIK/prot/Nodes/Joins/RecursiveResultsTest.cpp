// Recursive link searches collected into result rows over a three-level tree: descendants,
// ancestors and brothers of start records, their order, and the copied fields.
#include "JoinTestKit.h"

#include "Nodes/Joins/RecursiveResults.h"

namespace brik::jointest {
namespace {

constexpr u32 kAll = 0xFFFFFFFFu;

struct Tree : ::testing::Test {
    // 1 -> 2, 3; 2 -> 4, 5; 3 -> 6, 7
    void SetUp() override {
        db = smart_ptr<JoinDatabase>(new JoinDatabase());
        t = MakeTable(db.get(), "T", 1, 7);
        link = smart_ptr<linktest::TestLink>(new linktest::TestLink(db.get(), "tree", t.get(), t.get()));
        for (auto [p, c] : {std::pair<REC_ID, REC_ID>{1, 2}, {1, 3}, {2, 4}, {2, 5}, {3, 6}, {3, 7}}) link->Add(p, c);
    }
    static Rows RowsOfResult(const smart_ptr<I_TableEx>& result) {
        return RowsOf(dynamic_cast<TableStorage_Join_Array*>(result->get_TableStorage()));
    }
    smart_ptr<JoinDatabase> db;
    smart_ptr<Table> t;
    smart_ptr<linktest::TestLink> link;
};

TEST_F(Tree, DescendantsAncestorsAndBrothers) {
    EXPECT_EQ(RowsOfResult(CollectDescendants(SetOf({1}), link.get(), kAll, false, false, nullptr)),
              (Rows{{1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}}));
    EXPECT_EQ(RowsOfResult(CollectAncestors(SetOf({4}), link.get(), kAll, false, false, nullptr)), (Rows{{4, 2}, {4, 1}}));
    const Rows brothers = RowsOfResult(CollectBrothers(SetOf({4}), link.get(), 1, false, false, nullptr));
    EXPECT_EQ(brothers, (Rows{{4, 5}}));
    // The rows of each start record follow those of the one before, in start-set order.
    EXPECT_EQ(RowsOfResult(CollectDescendants(SetOf({3, 2}), link.get(), 1, false, false, nullptr)),
              (Rows{{3, 6}, {3, 7}, {2, 4}, {2, 5}}));
}

TEST_F(Tree, NoStartRecordsGiveNoRowsButEveryField) {
    for (RowSetPtr start : {RowSetPtr(), SetOf({})}) {
        smart_ptr<I_TableEx> result = CollectDescendants(start, link.get(), kAll, false, false, nullptr);
        ASSERT_TRUE(result);
        EXPECT_TRUE(RowsOfResult(result).empty());
        const ArrayOfFields& fields = result->get_RecordPtr()->get_Fields();
        ASSERT_EQ(fields.get_Count(), 3u);
        EXPECT_EQ(fields[0]->get_Type(), u32(kTypeULong));  // RecID
        EXPECT_EQ(fields[1]->get_Type(), u32(kTypeLLong));  // OID
        for (u32 i = 0; i < 3; ++i) EXPECT_EQ(dynamic_cast<I_FieldEx*>(fields[i])->get_JoinColumnIndex(), 2u);
    }
}

TEST_F(Tree, TheResultReadsTheSecondRecordOfEachRow) {
    smart_ptr<I_TableEx> result = CollectAncestors(SetOf({6}), link.get(), kAll, false, false, nullptr);
    auto* table = dynamic_cast<Table*>(static_cast<I_Table*>(result.get()));
    std::vector<i32> seen;
    for (bool more = table->FirstRecord(); more; more = table->NextRecord())
        seen.push_back(table->get_Field(String("n"))->get_Value()->get_Long());
    EXPECT_EQ(seen, (std::vector<i32>{30, 10}));
}

}  // namespace
}  // namespace brik::jointest
