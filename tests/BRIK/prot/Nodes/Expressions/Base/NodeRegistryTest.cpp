#include <gtest/gtest.h>

#include <cstdlib>
#include <latch>
#include <thread>
#include <vector>

#include "../ExprTestNodes.h"
#include "Nodes/Expressions/Constants/ENode_Numeric.h"
#include "Nodes/Expressions/Registries/NodeRegistry.h"

namespace brik {
namespace {

using test::Op;
using test::TestBlock;
using test::TestConstraint;
using test::TestOp;
using test::TestReferences;

// Addresses only: the registries never look behind them.
char gSlots[4];
void* const kS = &gSlots[0];
void* const kT = &gSlots[1];
void* const kC1 = &gSlots[2];
void* const kC2 = &gSlots[3];

TEST(NodeRegistry, TheFirstCopyStaysAndNullsChangeNothing) {
    smart_ptr<NodeRegistry> registry(new NodeRegistry());
    registry->Register(kS, kC1);
    registry->Register(kS, kC2);
    EXPECT_EQ(registry->Find(kS), kC1);
    EXPECT_EQ(registry->get_Count(), 1);
    registry->Register(nullptr, kC2);
    registry->Unregister(nullptr);
    EXPECT_EQ(registry->get_Count(), 1);
    EXPECT_EQ(registry->Find(nullptr), nullptr);
    registry->Unregister(kS);
    EXPECT_EQ(registry->Find(kS), nullptr);
    EXPECT_EQ(registry->get_Count(), 0);
}

TEST(NodeRegistryEx, ListsEveryRegistrationAndUnregisterDropsTheFirst) {
    smart_ptr<NodeRegistryEx> registry(new NodeRegistryEx());
    registry->Register(kS, kC1);
    registry->Register(kT, kC2);
    registry->Register(kS, kC2);
    registry->Register(nullptr, kC1);
    registry->Unregister(nullptr);
    EXPECT_EQ(registry->Find(kS), kC1);
    ASSERT_EQ(registry->get_ListCount(), 3);
    EXPECT_EQ(registry->get_ListItem(1), kS);
    EXPECT_EQ(registry->get_ListItem(3), kS);
    EXPECT_EQ(registry->get_ListItem(4), nullptr);

    registry->Unregister(kS);
    ASSERT_EQ(registry->get_ListCount(), 2);
    EXPECT_EQ(registry->get_ListItem(1), kT);
    EXPECT_EQ(registry->get_ListItem(2), kS);
    EXPECT_EQ(registry->Find(kS), nullptr);

    registry->Clear();
    EXPECT_EQ(registry->get_ListCount(), 0);
    EXPECT_EQ(registry->get_Count(), 0);
}

// The first call must happen in a process of its own: the death-test child runs only this test.
TEST(NodeCloneRegistriesDeathTest, ConcurrentFirstCallsMakeOneObject) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            constexpr int kThreads = 8;
            std::latch start(kThreads);
            std::vector<NodeCloneRegistries*> seen(kThreads, nullptr);
            std::vector<std::thread> threads;
            for (int i = 0; i < kThreads; ++i) {
                threads.emplace_back([&, i] {
                    start.arrive_and_wait();
                    seen[static_cast<size_t>(i)] = GetNodeCloneRegistries();
                });
            }
            for (std::thread& t : threads) t.join();
            bool one = seen[0] != nullptr;
            for (NodeCloneRegistries* r : seen) one = one && r == seen[0];
            std::exit(one ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(NodeCloneRegistries, HoldFourRegistries) {
    NodeCloneRegistries* registries = GetNodeCloneRegistries();
    ASSERT_NE(registries, nullptr);
    EXPECT_EQ(GetNodeCloneRegistries(), registries);
    const void* parts[] = {registries->get_General(), registries->get_Constraints(), registries->get_References(),
                           registries->get_Blocks()};
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_NE(parts[i], nullptr);
        for (size_t j = 0; j < i; ++j) EXPECT_NE(parts[i], parts[j]);
    }
}

// (1 + 4) under both products of (s * 2) + (s * 3).
smart_ptr<TestOp> SharedOperandTree(smart_ptr<TestOp>& shared) {
    shared = Op('+', {new ENode_Int(1), new ENode_Int(4)});
    return Op('+', {Op('*', {shared, new ENode_Int(2)}), Op('*', {shared, new ENode_Int(3)})});
}

TEST(Cloning, AnOperandUnderTwoParentsIsCopiedOnce) {
    smart_ptr<TestOp> shared;
    smart_ptr<TestOp> root = SharedOperandTree(shared);
    smart_ptr<I_ENode> copy = test::CloneExpr(*root);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy.get(), static_cast<I_ENode*>(root.get()));
    I_ENode* left = copy->get_Child(1)->get_Child(1);
    I_ENode* right = copy->get_Child(2)->get_Child(1);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left, right);
    EXPECT_NE(left, static_cast<I_ENode*>(shared.get()));
    // Held by its two parents only.
    EXPECT_EQ(left->get_RefsCount(), 2u);
    EXPECT_EQ(copy->get_LLong(0), 25);
    // No pair outlives the run.
    EXPECT_EQ(GetNodeCloneRegistries()->get_General()->get_Count(), 0);
}

TEST(Cloning, TwoRunsOverOneTreeMakeTwoIndependentCopies) {
    smart_ptr<TestOp> shared;
    smart_ptr<TestOp> root = SharedOperandTree(shared);
    smart_ptr<I_ENode> first = test::CloneExpr(*root);
    smart_ptr<I_ENode> second = test::CloneExpr(*root);
    EXPECT_NE(first->get_Child(1)->get_Child(1), second->get_Child(1)->get_Child(1));
}

TEST(Cloning, TheCollatorOfACopyIsWorkedOutWhenAsked) {
    smart_ptr<test::TestDatabase> database(new test::TestDatabase());
    ASSERT_NE(database->get_Collator(), nullptr);
    Environment env(smart_ptr<I_Database>(database.get()), nullptr, nullptr);
    smart_ptr<TestOp> node = Op('+', {new ENode_Int(1)});
    EXPECT_EQ(node->Preprocess(env), nullptr);
    EXPECT_EQ(node->get_Collator(), database->get_Collator());

    smart_ptr<I_ENode> copy = test::CloneExpr(*node);
    auto* op = dynamic_cast<TestOp*>(copy.get());
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->PeekCollator(), nullptr);
    EXPECT_EQ(op->get_Collator(), database->get_Collator());
}

// block1 { block2 (outer: block1), block3 (outer: a block outside), constraint,
//          references (constraint), references (a constraint outside) }
TEST(Cloning, CrossPointersAreReAimedAtTheCopies) {
    smart_ptr<TestBlock> outside(new TestBlock());
    smart_ptr<TestConstraint> outsideConstraint(new TestConstraint());
    smart_ptr<TestBlock> block1(new TestBlock()), block2(new TestBlock()), block3(new TestBlock());
    smart_ptr<TestConstraint> constraint(new TestConstraint());
    smart_ptr<TestReferences> inner(new TestReferences()), outer(new TestReferences());
    block2->mOuter = block1.get();
    block3->mOuter = outside.get();
    inner->mConstraint = constraint.get();
    outer->mConstraint = outsideConstraint.get();
    block1->mParts = {block2, block3, constraint, inner, outer};

    smart_ptr<I_Node> copy = test::CloneStatementTree(*block1);
    auto* block1Copy = dynamic_cast<TestBlock*>(copy.get());
    ASSERT_NE(block1Copy, nullptr);
    ASSERT_EQ(block1Copy->mParts.size(), 5u);
    auto* block2Copy = dynamic_cast<TestBlock*>(block1Copy->mParts[0].get());
    auto* block3Copy = dynamic_cast<TestBlock*>(block1Copy->mParts[1].get());
    auto* constraintCopy = dynamic_cast<TestConstraint*>(block1Copy->mParts[2].get());
    auto* innerCopy = dynamic_cast<TestReferences*>(block1Copy->mParts[3].get());
    auto* outerCopy = dynamic_cast<TestReferences*>(block1Copy->mParts[4].get());
    ASSERT_TRUE(block2Copy && block3Copy && constraintCopy && innerCopy && outerCopy);
    EXPECT_NE(constraintCopy, constraint.get());

    EXPECT_EQ(block2Copy->mOuter, block1Copy);
    EXPECT_EQ(block3Copy->mOuter, nullptr);
    EXPECT_EQ(innerCopy->mConstraint, constraintCopy);
    EXPECT_EQ(outerCopy->mConstraint, nullptr);
    EXPECT_EQ(block1Copy->mOuter, nullptr);
    // The source keeps its own pointers.
    EXPECT_EQ(block2->mOuter, block1.get());
    EXPECT_EQ(outer->mConstraint, outsideConstraint.get());
}

}  // namespace
}  // namespace brik
