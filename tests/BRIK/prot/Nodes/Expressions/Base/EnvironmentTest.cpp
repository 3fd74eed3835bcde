#include <gtest/gtest.h>

#include "../ExprTestNodes.h"
#include "Nodes/Expressions/Environment/Environment.h"
#include "Nodes/Expressions/Variables/ENode_ParameterDef.h"
#include "Services/Utilities/TableOrAlias.h"

namespace brik {
namespace {

TEST(Environment, ACopySharesTheVariablesButNotTheTableList) {
    Environment outer(nullptr, nullptr, nullptr);
    outer.mVariables = new VariableList(4);
    outer.mTables->AddItem(new TableOrAlias(nullptr));

    Environment inner(outer);
    inner.mVariables->AddItem(new ENode_ParameterDef());
    EXPECT_EQ(outer.mVariables->get_Count(), 1u);
    EXPECT_EQ(inner.mVariables.get(), outer.mVariables.get());

    // The inner list starts with the outer entries and grows on its own.
    ASSERT_NE(inner.mTables.get(), outer.mTables.get());
    ASSERT_EQ(inner.mTables->get_Count(), 1u);
    EXPECT_EQ((*inner.mTables)[0], (*outer.mTables)[0]);
    inner.mTables->AddItem(new TableOrAlias(nullptr));
    EXPECT_EQ(outer.mTables->get_Count(), 1u);
    EXPECT_EQ(inner.mTables->get_Count(), 2u);
}

TEST(Environment, TheCollatorIsTheDatabases) {
    Environment none(nullptr, nullptr, nullptr);
    EXPECT_EQ(none.mDatabase, nullptr);
    EXPECT_EQ(none.mCollator, nullptr);

    smart_ptr<test::TestDatabase> database(new test::TestDatabase());
    ASSERT_NE(database->get_Collator(), nullptr);
    Environment env(smart_ptr<I_Database>(database.get()), nullptr, nullptr);
    EXPECT_EQ(env.mDatabase, database.get());
    EXPECT_EQ(env.mCollator, database->get_Collator());
    Environment copy(env);
    EXPECT_EQ(copy.mCollator, database->get_Collator());

    env.SetDatabase(nullptr);
    EXPECT_EQ(env.mCollator, nullptr);
}

}  // namespace
}  // namespace brik
