#include <gtest/gtest.h>

#include "../ExprTestNodes.h"
#include "Nodes/Expressions/Environment/Environment.h"
#include "Nodes/Expressions/Variables/ENode_ParameterDef.h"
#include "Services/Utilities/TableOrAlias.h"
#include "Values/I_Value.h"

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

TEST(Environment, ACopyTakesTheStatementStateButOnlyTheFirstFlag) {
    smart_ptr<BindValues> binds(new BindValues(2));
    smart_ptr<test::TestDatabase> context(new test::TestDatabase());
    Environment outer(nullptr, binds, smart_ptr<I_Unknown>(context.get()));
    outer.mFlags[0] = 7;
    outer.mFlags[1] = 9;
    outer.mUsesQualifiedVariables = 1;
    outer.mGoods.push_back(context.get());
    Environment inner(outer);
    EXPECT_EQ(inner.mBindValues.get(), binds.get());
    EXPECT_EQ(inner.mContext.get(), static_cast<I_Unknown*>(context.get()));
    EXPECT_EQ(inner.mFlags[0], 7);
    EXPECT_EQ(inner.mFlags[1], 0);
    EXPECT_EQ(inner.mUsesQualifiedVariables, 1);
    EXPECT_EQ(inner.mGoods, outer.mGoods);
    EXPECT_EQ(inner.mUsedBinds, nullptr);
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
