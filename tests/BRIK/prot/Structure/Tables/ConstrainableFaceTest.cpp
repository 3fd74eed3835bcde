#include <gtest/gtest.h>

#include "ConstraintKit.h"

namespace brik::test::constraints {
namespace {

using ConstrainableFace = ConstraintTest;

// The table's constrainable face reaches the table's own list, maps and refusals.
TEST_F(ConstrainableFace, AnswersForTheTable) {
    Field_Imp& a = Long("a");
    Field_Imp& b = Long("b");
    WriteLong(a, 1);
    WriteLong(a, 1);
    auto* face = QueryInterfaceAs<I_Constrainable>(static_cast<I_Table*>(table.get()), iid::I_Constrainable);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(static_cast<void*>(face), static_cast<I_Constrainable*>(table.get()));

    smart_ptr<I_Constraint> u(new Constraint_Unique(String(), 1, true, &b));
    face->AddConstraint(u.get());
    face->ActivateConstraint(u.get());
    EXPECT_EQ(face->get_ConstraintCount(), 1u);
    EXPECT_EQ(face->get_Constraint(String("U_t_b")).get(), u.get());
    EXPECT_EQ(face->get_Constraint(u16(1)).get(), u.get());
    EXPECT_EQ(face->get_Constraint(u16(0)).get(), nullptr);
    EXPECT_EQ(face->get_Constraint(u16(2)).get(), nullptr);
    EXPECT_TRUE(table->get_FieldHasConstraints(2));

    // Stored duplicates refuse the key through the face as through the table; nothing stays.
    smart_ptr<I_Constraint> pk(new Constraint_PrimaryKey_1(String(), 1, true, &a));
    face->AddConstraint(pk.get());
    ErrorOf([&] { face->ActivateConstraint(pk.get()); }, 0x23508);
    EXPECT_EQ(Names(), (std::vector<std::string>{"U_t_b"}));
    EXPECT_FALSE(table->get_FieldHasConstraints(1));

    EXPECT_EQ(ErrorOf([&] { face->DropConstraint(String("x")); }, 0x2350C),
              "The table \"t\" not contains constraint with a name \"x\".");
    face->RebuildConstraintMaps();
    EXPECT_TRUE(table->get_FieldHasConstraints(2));
    face->DropConstraint(u.get());
    EXPECT_EQ(face->get_ConstraintCount(), 0u);
    EXPECT_FALSE(table->get_FieldHasConstraints(2));
}

}  // namespace
}  // namespace brik::test::constraints
