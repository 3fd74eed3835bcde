#include <gtest/gtest.h>

#include <string>

#include "ExprTestNodes.h"
#include "Nodes/Expressions/Constants/ENode_Const.h"
#include "Nodes/Expressions/Constants/ENode_Numeric.h"

namespace brik {
namespace {

using test::CloneExpr;
using test::DumpText;
using test::Op;
using test::TestOp;

// (s * 2) + (s * 10) with s = 1 + 4 + (-2.75 read as an integer), s under both products.
struct SharedTree {
    smart_ptr<TestOp> shared = Op('+', {new ENode_Int(1), new ENode_UInt(4), new ENode_Double(-2.75)});
    smart_ptr<TestOp> root = Op('+', {Op('*', {shared, new ENode_Long(2)}), Op('*', {shared, new ENode_Int(10)})});
};

const I_Node& AsNode(I_ENode& node) { return *QueryInterfaceAs<I_Node>(&node, iid::I_Node); }

TEST(ExpressionSpine, PreparedTreeClonesDumpsAndEvaluatesAlike) {
    SharedTree tree;
    smart_ptr<test::TestDatabase> database(new test::TestDatabase());
    Environment env(smart_ptr<I_Database>(database.get()), nullptr, nullptr);
    EXPECT_EQ(tree.root->Preprocess(env), nullptr);
    EXPECT_TRUE(tree.shared->IsPrepared());

    const std::string text = DumpText(*tree.root);
    EXPECT_EQ(text,
              "TestOp( + ) prepared\n"
              "\tTestOp( * ) prepared\n"
              "\t\tTestOp( + ) prepared\n"
              "\t\t\tENode_Int( 1 )\n"
              "\t\t\tENode_UInt( 4 )\n"
              "\t\t\tENode_Double( -2.75 )\n"
              "\t\tENode_Long( 2 )\n"
              "\tTestOp( * ) prepared\n"
              "\t\tTestOp( + ) prepared\n"
              "\t\t\tENode_Int( 1 )\n"
              "\t\t\tENode_UInt( 4 )\n"
              "\t\t\tENode_Double( -2.75 )\n"
              "\t\tENode_Int( 10 )\n");
    EXPECT_EQ(tree.root->get_LLong(0), 36);
    EXPECT_FALSE(tree.root->get_IsNull());

    smart_ptr<I_ENode> copy = CloneExpr(*tree.root);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(DumpText(AsNode(*copy)), text);
    EXPECT_EQ(copy->get_LLong(0), 36);
    EXPECT_FALSE(copy->get_IsNull());
    I_ENode* sharedCopy = copy->get_Child(1)->get_Child(1);
    EXPECT_EQ(sharedCopy, copy->get_Child(2)->get_Child(1));
    EXPECT_NE(sharedCopy, static_cast<I_ENode*>(tree.shared.get()));

    // One change in the copy's shared operand shows under both of its parents, and not in the source.
    sharedCopy->get_Child(1)->put_LLong(11);
    EXPECT_EQ(copy->get_LLong(0), 13 * 2 + 13 * 10);
    EXPECT_EQ(tree.root->get_LLong(0), 36);
}

TEST(ExpressionSpine, NullOperandsGiveNullInSourceAndCopy) {
    smart_ptr<TestOp> root = Op('*', {new ENode_Int(3), new ENode_Null()});
    Environment env(nullptr, nullptr, nullptr);
    root->Preprocess(env);
    smart_ptr<I_ENode> copy = CloneExpr(*root);
    EXPECT_EQ(root->get_LLong(0), 0);
    EXPECT_TRUE(root->get_IsNull());
    EXPECT_EQ(copy->get_LLong(0), 0);
    EXPECT_TRUE(copy->get_IsNull());
    EXPECT_EQ(DumpText(AsNode(*copy)), DumpText(*root));
}

TEST(ExpressionSpine, RepeatedCloneAndReleaseRounds) {
    SharedTree tree;
    Environment env(nullptr, nullptr, nullptr);
    tree.root->Preprocess(env);
    const std::string text = DumpText(*tree.root);
    smart_ptr<I_ENode> previous;
    for (int round = 0; round < 100; ++round) {
        // Every other round copies the last copy, so copies are sources too.
        const I_ENode& source = previous && round % 2 ? *previous : *tree.root;
        smart_ptr<I_ENode> copy = CloneExpr(source);
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(copy->get_LLong(0), 36) << round;
        ASSERT_EQ(copy->get_Child(1)->get_Child(1), copy->get_Child(2)->get_Child(1)) << round;
        ASSERT_EQ(DumpText(AsNode(*copy)), text) << round;
        previous = copy;
    }
    previous.reset();
    // The source holds the shared operand twice and the test once.
    EXPECT_EQ(tree.shared->get_RefsCount(), 3u);
    EXPECT_EQ(tree.root->get_RefsCount(), 1u);
}

}  // namespace
}  // namespace brik
