#include <mutex>
#include <thread>

#include "Nodes/Expressions/Variables/GlobalVariables.h"
#include "Nodes/Expressions/Constants/ENode_Const.h"
#include "Nodes/Expressions/Errors/ENode_ErrorConst.h"
#include "Nodes/Expressions/Variables/ENode_Indirect.h"
#include "Nodes/Expressions/Variables/ENode_ParameterDef.h"
#include "Nodes/Expressions/Variables/VariableLookup.h"
#include "Nodes/Expressions/Predicates/ComparisonFactory.h"
#include "VariablesTestKit.h"

namespace brik::vartest {
namespace {

[[maybe_unused]] ::testing::Environment* const kStandardValues =
    ::testing::AddGlobalTestEnvironment(new StandardValues());

smart_ptr<ENode_TypeDef> IntType() {
    smart_ptr<ENode_TypeDef> def(new ENode_TypeDef());
    def->mTypeName = String("INT");
    def->mDataType = static_cast<i32>(kTypeLong);
    return def;
}

smart_ptr<ENode_ParameterDef> Declare(const char* name, smart_ptr<ENode_TypeDef> type, i32 mode, Environment& env) {
    smart_ptr<ENode_ParameterDef> variable(new ENode_ParameterDef(String(name), std::move(type), mode, nullptr));
    variable->Preprocess(env);
    return variable;
}

smart_ptr<ENode_ParameterDef> Session(const char* name, Environment& env) {
    smart_ptr<ENode> node = FindVariable(env, String(name));
    return smart_ptr<ENode_ParameterDef>(dynamic_cast<ENode_ParameterDef*>(node.get()));
}

using SessionVariables = WithGlobalVariables;

TEST_F(SessionVariables, EachClientKeepsItsOwnValue) {
    smart_ptr<ENode_ParameterDef> x = Session("@x", mEnv);
    ASSERT_TRUE(x);
    EXPECT_EQ(Session("@x", mEnv).get(), x.get());
    x->Assign(Int(5));
    {
        AsClient one(1);
        EXPECT_EQ(x->get_LLong(0), 0);
        EXPECT_TRUE(x->get_IsNull());
        x->Assign(Int(10));
    }
    {
        AsClient two(2);
        x->Assign(Int(20));
    }
    const struct {
        u64 client;
        i64 value;
    } reads[] = {{1, 10}, {2, 20}, {0, 5}, {2, 20}, {1, 10}};
    for (const auto& read : reads) {
        AsClient client(read.client);
        EXPECT_EQ(x->get_LLong(0), read.value) << "client " << read.client;
    }

    // A clone starts without per-client values.
    smart_ptr<I_ENode> copy = test::CloneExpr(*x);
    {
        AsClient two(2);
        EXPECT_EQ(copy->get_LLong(0), 0);
        EXPECT_TRUE(copy->get_IsNull());
        EXPECT_EQ(x->get_LLong(0), 20);
    }

    // Client 1 leaves while its value is the selected one.
    {
        AsClient one(1);
        EXPECT_EQ(x->get_LLong(0), 10);
    }
    DropClientVariableValues(1);
    EXPECT_EQ(x->get_LLong(0), 5);
    {
        AsClient one(1);
        EXPECT_EQ(x->get_LLong(0), 0);
        EXPECT_TRUE(x->get_IsNull());
    }
    {
        AsClient two(2);
        EXPECT_EQ(x->get_LLong(0), 20);
    }
}

TEST_F(SessionVariables, AssigningAnExpressionOverTheVariableEvaluatesItOnce) {
    smart_ptr<ENode_ParameterDef> x = Session("@x", mEnv);
    x->Assign(Int(5));
    smart_ptr<OpNode> plusOne = Sum({E(x), Int(1)});
    x->Assign(E(plusOne));
    EXPECT_EQ(x->get_LLong(0), 6);
    EXPECT_FALSE(x->get_IsNull());
    x->Assign(E(plusOne));
    EXPECT_EQ(x->get_LLong(0), 7);
    EXPECT_EQ(x->get_LLong(0), 7);

    // Through another variable and back: no cycle is ever built.
    smart_ptr<ENode_ParameterDef> y = Session("@y", mEnv);
    y->Assign(E(x));
    x->Assign(E(Sum({E(y), Int(100)})));
    EXPECT_EQ(x->get_LLong(0), 107);
    EXPECT_EQ(y->get_LLong(0), 107);
    x->Assign(E(x));
    EXPECT_EQ(x->get_LLong(0), 107);
}

TEST_F(SessionVariables, UnknownSystemVariableIsNotMade) {
    EXPECT_EQ(FindVariable(mEnv, String("@@nope")), nullptr);
    EXPECT_TRUE(gGlobalVariables->systemVariables.empty());
    smart_ptr<VariableName_List> names(new VariableName_List());
    names->mNames = {String("@@nope")};
    try {
        MakeENodeArrayFromNames(mEnv, names);
        FAIL();
    } catch (const xDBError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x51500u);
        EXPECT_EQ(MessageOf(e), "Identifier \"@@nope\" is not found.");
    }
    EXPECT_TRUE(gGlobalVariables->systemVariables.empty());
}

TEST_F(SessionVariables, DepartureRacesWithUseWithoutHarm) {
    smart_ptr<ENode_ParameterDef> x = Session("@x", mEnv);
    std::mutex engineLock;
    std::vector<std::thread> clients;
    for (u64 key = 1; key <= 3; ++key) {
        clients.emplace_back([&, key] {
            AsClient client(key);
            for (int i = 0; i < 200; ++i) {
                std::lock_guard<std::mutex> lock(engineLock);
                x->Assign(Int(static_cast<i64>(key) * 1000 + i));
                const i64 value = x->get_LLong(0);
                // Its own value, or none when its departure came in between.
                if (!x->get_IsNull()) {
                    EXPECT_EQ(value, static_cast<i64>(key) * 1000 + i);
                }
            }
        });
    }
    // The server reports departures from its own thread, without the engine lock.
    std::thread server([] {
        for (int i = 0; i < 200; ++i) DropClientVariableValues(static_cast<u64>(i % 3 + 1));
    });
    for (std::thread& client : clients) client.join();
    server.join();
}

TEST(LocalVariables, TypedVariableConvertsAndDumpsItsDeclaration) {
    Environment env(nullptr, nullptr, nullptr);
    smart_ptr<ENode_ParameterDef> v = Declare("v", IntType(), kParam_InOut, env);
    EXPECT_EQ(v->get_Long(0), 0);
    EXPECT_TRUE(v->get_IsNull());
    v->Assign(Str("42"));
    EXPECT_EQ(v->get_Long(0), 42);
    EXPECT_EQ(v->get_Type(), kExpr_INT);
    EXPECT_TRUE(v->get_IsIndirect());
    EXPECT_EQ(v->get_ValueNode()->get_Long(0), 42);

    // An IN parameter holds a volatile constant of its type.
    smart_ptr<ENode_ParameterDef> in = Declare("p", IntType(), kParam_In, env);
    EXPECT_EQ(in->get_Level(), kVolatile);
    EXPECT_FALSE(in->get_IsIndirect());
    in->Assign(Str("7"));
    EXPECT_EQ(in->get_Long(0), 7);

    smart_ptr<ENode_ParameterDef> untyped(new ENode_ParameterDef(String("@x"), nullptr, kParam_InOut, nullptr));
    EXPECT_EQ(DumpText(*untyped), "ParameterDef\n\t@x\n\t3\n");
    EXPECT_EQ(DumpText(*v), "ParameterDef\n\tv\n\tENode_TypeDef\n\tPRDEFINED_TYPE\n\tDataType = 8\n\t\tINT\n\t3\n");

    // Preparing again drops the value.
    v->Preprocess(env);
    v->get_Long(0);
    EXPECT_TRUE(v->get_IsNull());
}

TEST_F(SessionVariables, ListLookupTakesTheLaterOfTwoAndAnswersHolderOrVariable) {
    smart_ptr<ENode_ParameterDef> first = Declare("v", IntType(), kParam_InOut, mEnv);
    smart_ptr<ENode_ParameterDef> second = Declare("V", IntType(), kParam_InOut, mEnv);
    smart_ptr<ENode_ParameterDef> session = Declare("@s", nullptr, kParam_InOut, mEnv);
    smart_ptr<VariableList> list(new VariableList());
    list->AddItem(first.get());
    list->AddItem(session.get());
    list->AddItem(second.get());

    EXPECT_EQ(FindVariableInList(list.get(), String("v"), false).get(), AsENode(second->get_ValueNode().get()));
    EXPECT_EQ(FindVariableInList(list.get(), String("v"), true).get(), AsENode(first->get_ValueNode().get()));
    EXPECT_EQ(FindVariableInList(list.get(), String("@s"), false).get(), static_cast<ENode*>(session.get()));
    EXPECT_EQ(FindVariableInList(list.get(), String("w"), false), nullptr);
    EXPECT_EQ(FindVariableInList(nullptr, String("v"), false), nullptr);

    // INTO lists: in order, none for none, an unknown name fails naming it.
    mEnv.mVariables = list;
    smart_ptr<VariableName_List> names(new VariableName_List());
    EXPECT_EQ(MakeENodeArrayFromNames(mEnv, names)->get_Count(), 0u);
    names->mNames = {String("@s"), String("v")};
    smart_ptr<ENodeArray> targets = MakeENodeArrayFromNames(mEnv, names);
    ASSERT_EQ(targets->get_Count(), 2u);
    // A name with an at sign is the server-wide variable, whatever the lists hold.
    EXPECT_EQ((*targets)[0], static_cast<I_ENode*>(Session("@s", mEnv).get()));
    EXPECT_NE((*targets)[0], static_cast<I_ENode*>(session.get()));
    EXPECT_EQ((*targets)[1], second->get_ValueNode().get());
    names->mNames = {String("v"), String("nope")};
    try {
        MakeENodeArrayFromNames(mEnv, names);
        FAIL();
    } catch (const xDBError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x51500u);
        EXPECT_EQ(MessageOf(e), "Identifier \"nope\" is not found.");
    }
}

TEST_F(SessionVariables, BlockConditionOverADeclaredVariable) {
    // The block declares v INT; an inner statement's environment is a copy whose parent is the block.
    Environment block(nullptr, nullptr, nullptr);
    block.mVariables = new VariableList();
    smart_ptr<ENode_ParameterDef> v = Declare("v", IntType(), kParam_InOut, block);
    block.mVariables->AddItem(v.get());
    Environment inner(block);
    inner.mVariables = new VariableList();
    inner.mParent = &block;

    smart_ptr<ENode> found = FindVariable(inner, String("v"));
    ASSERT_TRUE(found);
    // v > 3 as the SQL layer builds it: the factory over the variable and a constant, prepared once.
    smart_ptr<I_ENode> greater = CreateComparisonPredicate(E(found), Int(3), kPred_Greater, false);
    ASSERT_TRUE(greater);
    if (smart_ptr<I_ENode> replacement = greater->Preprocess(inner)) greater = replacement;

    const struct {
        smart_ptr<I_ENode> value;
        i32 truth;
        bool unknown;
    } cases[] = {{Int(2), 0, false}, {Int(5), 1, false}, {smart_ptr<I_ENode>(new ENode_Null()), 0, true}};
    for (const auto& c : cases) {
        v->Assign(c.value);
        EXPECT_EQ(greater->get_Long(0), c.truth);
        EXPECT_EQ(greater->get_IsNull(), c.unknown);
    }

    // The error variable the SQL database sets is found and reads once.
    smart_ptr<ENode> made;
    FindGlobalVariable(made, String("@@LastErrorNumber"), &mEnv);
    ASSERT_TRUE(made);
    made->Assign(E(smart_ptr<ENode_Error_Int>(new ENode_Error_Int(0x51500))));
    smart_ptr<ENode> lastError = FindVariable(inner, String("@@LastErrorNumber"));
    ASSERT_EQ(lastError.get(), made.get());
    EXPECT_EQ(lastError->get_Long(0), 0x51500);
    EXPECT_EQ(lastError->get_Long(0), 0);
}

}  // namespace
}  // namespace brik::vartest
