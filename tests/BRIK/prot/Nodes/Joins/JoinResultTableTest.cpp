// The result table of a join: its name and kind, the copied fields by table, nullability after outer
// pairs, the rows read through it, the read-only storage and the "Joins" explain step.
#include "JoinTestKit.h"

namespace brik::jointest {
namespace {

struct ResultOfPersonPhone : PersonPhoneLinked {
    smart_ptr<I_TableEx> JoinOf(EJoinType type, const JoinFields& fields = {}, Node_Explain* explain = nullptr) {
        return Join(PairOf(AliasOf(person.get()), Records(1, 4), AliasOf(phone.get()), Records(1, 5), link.get(), type),
                    false, fields, nullptr, explain);
    }
};

TEST_F(ResultOfPersonPhone, NameKindAndFieldsByTable) {
    db->mTaken.insert("tmp_table_3");  // the negation of the next temporary id is taken: the next number
    db->mTakenTable = person.get();
    smart_ptr<I_TableEx> result = JoinOf(kInnerJoin);
    ASSERT_TRUE(result);
    EXPECT_EQ(test::Utf8(result->get_Name()), "tmp_table_4");
    ASSERT_EQ(db->mRequests.size(), 1u);
    EXPECT_EQ(db->mRequests[0].kind, u32(kTblResultTable));
    EXPECT_EQ(db->mRequests[0].storage, 0u);
    EXPECT_EQ(db->mRequests[0].structure, 5u);
    const ArrayOfFields& fields = result->get_RecordPtr()->get_Fields();
    struct Expect {
        const char* name;
        u32 type;
        u32 column;
    } expected[] = {{"RecID", kTypeULong, 1}, {"OID", kTypeLLong, 1}, {"n", kTypeLong, 1},
                    {"RecID", kTypeULong, 2}, {"OID", kTypeLLong, 2}, {"n", kTypeLong, 2}};
    ASSERT_EQ(fields.get_Count(), 6u);
    for (u32 i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(test::Utf8(fields[i]->get_Name()), expected[i].name);
        EXPECT_EQ(fields[i]->get_Type(), expected[i].type);
        EXPECT_EQ(dynamic_cast<I_FieldEx*>(fields[i])->get_JoinColumnIndex(), expected[i].column);
        EXPECT_FALSE(fields[i]->get_Nullable());  // inner pairs keep each copy's nullability
    }
    // A field list keeps only the listed fields, still in table order.
    smart_ptr<I_TableEx> some = JoinOf(kInnerJoin, {phone->get_Field(String("RecID")), person->get_Field(String("n"))});
    const ArrayOfFields& listed = some->get_RecordPtr()->get_Fields();
    ASSERT_EQ(listed.get_Count(), 2u);
    EXPECT_EQ(dynamic_cast<I_FieldEx*>(listed[0])->get_JoinColumnIndex(), 1u);
    EXPECT_EQ(test::Utf8(listed[1]->get_Name()), "RecID");
}

TEST_F(ResultOfPersonPhone, OuterRowsReadNullThroughNullableCopies) {
    smart_ptr<Node_Explain> root(new Node_Explain());
    smart_ptr<I_TableEx> all = JoinOf(kLeftOuterJoin);
    const ArrayOfFields& every = all->get_RecordPtr()->get_Fields();
    for (u32 i = 0; i < every.get_Count(); ++i) EXPECT_TRUE(every[i]->get_Nullable());
    // The record-id copies read through formulas over the joined records, which the record buffer
    // does not evaluate yet: the rows are read through the value fields.
    smart_ptr<I_TableEx> result =
        JoinOf(kLeftOuterJoin, {person->get_Field(String("n")), phone->get_Field(String("n"))}, root.get());
    ASSERT_TRUE(result);
    const ArrayOfFields& fields = result->get_RecordPtr()->get_Fields();
    auto* table = dynamic_cast<Table*>(static_cast<I_Table*>(result.get()));
    std::vector<std::pair<i64, i64>> seen;  // (person n, phone n), -1 for NULL
    for (bool more = table->FirstRecord(); more; more = table->NextRecord()) {
        auto read = [&](u32 i) { return fields[i]->get_Value()->get_IsNull() ? -1 : fields[i]->get_Value()->get_LLong(); };
        seen.emplace_back(read(0), read(1));
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::pair<i64, i64>>{{10, 10}, {10, 20}, {20, 30}, {30, -1}, {40, 40}}));
    // The rows are the join's alone: the storage refuses to be made writable.
    try {
        result->get_TableStorage()->put_IsReadOnly(false);
        ADD_FAILURE() << "writable";
    } catch (xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
        EXPECT_NE(test::MessageOf(e).find("Read-only access for particular join-array-table"), std::string::npos);
    }
    ASSERT_EQ(root->mSteps.size(), 1u);
    EXPECT_EQ(test::Utf8(root->mSteps[0]->mAction), "Joins");
    EXPECT_EQ(root->mSteps[0]->mRows, 5u);
    EXPECT_EQ(root->mSteps[0]->mSteps.size(), 1u);  // the pair's own step below it
}

TEST_F(ResultOfPersonPhone, NoPairsNoResult) {
    smart_ptr<Node_Explain> root(new Node_Explain());
    EXPECT_FALSE(Join(JoinPairs{}, false, {}, nullptr, root.get()));
    ASSERT_EQ(root->mSteps.size(), 1u);
    EXPECT_EQ(test::Utf8(root->mSteps[0]->mAction), "Joins");
    EXPECT_EQ(root->mSteps[0]->mRows, 0u);
    EXPECT_TRUE(db->mRequests.empty());
}

}  // namespace
}  // namespace brik::jointest
