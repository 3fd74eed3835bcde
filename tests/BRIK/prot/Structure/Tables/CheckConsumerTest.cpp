#include <gtest/gtest.h>

#include "ConstraintKit.h"
#include "Structure/Tables/Sequence.h"

namespace brik::test::constraints {
namespace {

using CheckConsumerTest = ConstraintTest;

smart_ptr<Sequence> TemporarySequence(const char* name) {
    return smart_ptr<Sequence>(new Sequence(nullptr, String(name), 1, false, true, 1, 100, 1, false, 1));
}

// A sequence a check constraint uses cannot be renamed while the constraint is on the table; once
// the constraint is dropped (or gone) it can.
TEST_F(CheckConsumerTest, UsedSequenceRefusesRenameUntilTheCheckGoes) {
    Field_Imp& a = Long("a");
    smart_ptr<Sequence> seq = TemporarySequence("s");
    smart_ptr<AtLeast> node(new AtLeast(&a, 0));
    smart_ptr<I_Constraint> ck(new Constraint_Check(String("ck"), 1, true, &a, smart_ptr<I_ENode>(node.get()),
                                                    String("a >= 0")));
    auto* consumer = QueryInterfaceAs<I_Consumer>(ck.get(), iid::I_Consumer);
    ASSERT_NE(consumer, nullptr);
    EXPECT_EQ(consumer->get_Kind(), ESchemaObjectKind::kConstraint);
    EXPECT_EQ(Str(consumer->get_Description()), "constraint 'ck'");
    // The face is the constraint's: same identity, same references.
    EXPECT_EQ(consumer->QueryInterface(iid::I_Constraint), ck->QueryInterface(iid::I_Constraint));
    consumer->AddGoods(seq.get());
    EXPECT_EQ(seq->get_ConsumerCount(), 1u);
    Add(ck.get());

    EXPECT_EQ(ErrorOf([&] { seq->put_Name(String("s2")); }, 0x52509), "Sequence \"s\" is used by constraint 'ck'.");
    EXPECT_EQ(Str(seq->get_Name()), "s");

    table->DropConstraint(ck.get());
    EXPECT_EQ(seq->get_ConsumerCount(), 0u);
    EXPECT_EQ(consumer->get_GoodsCount(), 0u);
    seq->put_Name(String("s2"));
    EXPECT_EQ(Str(seq->get_Name()), "s2");
}

TEST_F(CheckConsumerTest, ACheckOverSeveralFieldsLeavesItsGoodsWhenReleased) {
    Field_Imp& a = Long("a");
    Field_Imp& b = Long("b");
    smart_ptr<Sequence> seq = TemporarySequence("s");
    smart_ptr<AtLeast> node(new AtLeast(&a, 0));
    {
        smart_ptr<I_Constraint> ck(new Constraint_Check_N(String("ck"), 1, true, {&a, &b},
                                                          smart_ptr<I_ENode>(node.get()), String("a >= b")));
        auto* consumer = QueryInterfaceAs<I_Consumer>(ck.get(), iid::I_Consumer);
        ASSERT_NE(consumer, nullptr);
        consumer->AddGoods(seq.get());
        ASSERT_EQ(seq->get_ConsumerCount(), 1u);
        EXPECT_EQ(Str(seq->get_Consumer(1)->get_Description()), "constraint 'ck'");
    }
    // No consumer left behind pointing at a constraint that is gone.
    EXPECT_EQ(seq->get_ConsumerCount(), 0u);
    EXPECT_NO_THROW(seq->put_Name(String("s2")));
}

}  // namespace
}  // namespace brik::test::constraints
