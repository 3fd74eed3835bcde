#include "HooksTestKit.h"
#include "Nodes/Functions/ENode_Func_Random.h"

namespace brik {
namespace udftest {

using namespace hooktest;

[[maybe_unused]] ::testing::Environment* const gKernel = ::testing::AddGlobalTestEnvironment(new KernelRunning);

// CREATE FUNCTION's registration, then the call resolved through the database's registry.
smart_ptr<ENode_Func> MakeCall(HookDatabase& db, const char* name, i32 resultType, smart_ptr<FuncArgs> args) {
    RegisterStoredFunction(db.mFunctions, String(name), resultType);
    smart_ptr<ENode_Func> node = MakeFunction(name, std::move(args), smart_ptr<I_DatabaseEx>(&db));
    PrepareIn(*node, &db);
    return node;
}

TEST(StoredFunctionCall, EachReadingLoadsTheRecordIntoTheArgumentsAndRunsTheHookOnce) {
    HookInstalled hook;
    smart_ptr<HookDatabase> db(new HookDatabase);
    db->AddProcedure("f");
    smart_ptr<I_ENode> column(new LoadedColumn({10.0, 20.0, 30.0}));
    smart_ptr<ENode_Func> call = MakeCall(*db, "F", kExpr_DOUBLE, Args({column, Int(1)}));

    for (REC_ID r = 1; r <= 3; ++r) {
        gHookCalls.clear();
        EXPECT_DOUBLE_EQ(call->get_Double(r), 10.0 * r + 1.0);
        EXPECT_FALSE(call->get_IsNull());
        ASSERT_EQ(gHookCalls.size(), 1u) << "record " << r;
        EXPECT_EQ(gHookCalls[0].name, "f");
        EXPECT_EQ(gHookCalls[0].database, db.get());
        EXPECT_EQ(gHookCalls[0].values, (std::vector<double>{10.0 * r, 1.0}));
    }
    // A number and a text reading of one record run the function twice.
    gHookCalls.clear();
    EXPECT_EQ(call->get_LLong(2), 21);
    EXPECT_EQ(Narrow(call->get_String(2, -1)), Narrow(Dbl(21.0)->get_String(0, -1)));
    EXPECT_EQ(gHookCalls.size(), 2u);
}

TEST(StoredFunctionCall, EveryReadingIsNullWithoutAHookOrWithoutAnAnswer) {
    smart_ptr<HookDatabase> db(new HookDatabase);
    db->AddProcedure("f");
    smart_ptr<ENode_Func> call = MakeCall(*db, "f", kExpr_INT, Args({Int(5)}));
    char16_t buffer[8] = {u'x', u'x', 0};
    auto readAll = [&] {
        std::vector<bool> nulls;
        (void)call->get_Long(1);
        nulls.push_back(call->get_IsNull());
        (void)call->get_LLong(1);
        nulls.push_back(call->get_IsNull());
        (void)call->get_Double(1);
        nulls.push_back(call->get_IsNull());
        EXPECT_EQ(call->get_String(1, buffer, 8), buffer);
        EXPECT_EQ(buffer[0], 0);
        nulls.push_back(call->get_IsNull());
        EXPECT_EQ(call->get_String(1, -1).length(), 0);
        nulls.push_back(call->get_IsNull());
        EXPECT_EQ(call->get_Array(1), nullptr);
        nulls.push_back(call->get_IsNull());
        EXPECT_EQ(call->get_Variant(1), nullptr);
        nulls.push_back(call->get_IsNull());
        return nulls;
    };
    ASSERT_EQ(pUDF_Execute, nullptr);
    EXPECT_EQ(readAll(), std::vector<bool>(7, true));

    HookInstalled hook;
    gHookAnswersNothing = true;
    EXPECT_EQ(readAll(), std::vector<bool>(7, true));
    EXPECT_EQ(gHookCalls.size(), 7u);
}

TEST(StoredFunctionCall, StringResultLengthIsTheDeclaredOneLookedUpOnce) {
    smart_ptr<HookDatabase> db(new HookDatabase);
    db->AddProcedure("f", kSP_SQL, kConst, 40);
    smart_ptr<ENode_Func> call = MakeCall(*db, "f", kExpr_STRING, Args({}));
    EXPECT_EQ(call->get_Type(), kExpr_STRING);
    EXPECT_FALSE(call->get_IsStandard());

    const u32 before = db->procedureLookups;
    EXPECT_EQ(call->CalcStringLength(0), 40u);
    EXPECT_EQ(call->CalcStringLength(0), 40u);
    EXPECT_EQ(db->procedureLookups, before + 1);

    // A copy keeps the length and is not bound.
    smart_ptr<ENode_Func_UDF> copy(dynamic_cast<ENode_Func_UDF*>(call->Clone().get()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->get_BoundDatabase(), nullptr);
    EXPECT_EQ(copy->CalcStringLength(0), 40u);

    // The procedure is gone before a fresh call asks.
    smart_ptr<ENode_Func> other = MakeCall(*db, "g", kExpr_STRING, Args({}));
    try {
        other->CalcStringLength(0);
        FAIL() << "no error for a missing procedure";
    } catch (xStoredProcedureError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x92501u);
        EXPECT_EQ(Message(e), "Stored procedure \"g\" not found.");
    }
}

TEST(StoredFunctionCall, FactoriesGiveTheirResultTypeAndNoneForPointerOrEnum) {
    for (i32 type : {0, 1, 2, 3, 4, 5, 6, 9, 10, 11}) {
        FuncFactory factory = StoredFunctionFactory(type);
        ASSERT_TRUE(factory) << type;
        smart_ptr<ENode_Func> node(factory());
        EXPECT_FALSE(node->get_IsStandard());
        if (type != 0) {
            EXPECT_EQ(node->get_Type(), type);
        }
    }
    for (i32 type : {7, 8, 12, -1}) EXPECT_FALSE(StoredFunctionFactory(type)) << type;
    FunctionRegistry registry;
    EXPECT_THROW(RegisterStoredFunction(registry, String("p"), kExpr_POINTER), xFeatureError);
    EXPECT_TRUE(RegisterStoredFunction(registry, String("F"), kExpr_INT));
    EXPECT_FALSE(RegisterStoredFunction(registry, String("f"), kExpr_DOUBLE));
    // Type 0 takes the kind of its arguments.
    smart_ptr<ENode_Func> untyped(StoredFunctionFactory(0)());
    untyped->SetArguments(Args({Dbl(1.5)}));
    EXPECT_EQ(untyped->get_Type(), kExpr_DOUBLE);
}

struct LevelCase {
    const char* what;
    i32 procedureLevel;  // 0: no procedure
    bool volatileArgument;
    bool bound;
    i32 expected;
};

TEST(StoredFunctionCall, LevelIsTheLowerOfTheProcedureAndTheArguments) {
    const LevelCase cases[] = {
        {"volatile procedure, constant arguments", kVolatile, false, true, kVolatile},
        {"constant procedure, volatile argument", kConst, true, true, kVolatile},
        {"immutable procedure, constant arguments", kImmutable, false, true, kImmutable},
        {"constant procedure, constant arguments", kConst, false, true, kConst},
        {"dropped procedure", 0, false, true, kVolatile},
        {"not bound", kConst, false, false, kVolatile},
    };
    for (const LevelCase& c : cases) {
        smart_ptr<HookDatabase> db(new HookDatabase);
        if (c.procedureLevel) db->AddProcedure("f", kSP_SQL, c.procedureLevel);
        smart_ptr<I_ENode> argument =
            c.volatileArgument ? smart_ptr<I_ENode>(new ENode_Func_Rand) : Int(3);
        RegisterStoredFunction(db->mFunctions, String("f"), kExpr_INT);
        smart_ptr<ENode_Func> call = MakeFunction("f", Args({argument}), &db->mFunctions);
        if (c.bound) PrepareIn(*call, db.get());
        EXPECT_EQ(call->get_Level(), c.expected) << c.what;
    }
}

TEST(StoredFunctionCall, ABuiltinOfTheSameNameWins) {
    HookInstalled hook;
    smart_ptr<HookDatabase> db(new HookDatabase);
    db->AddProcedure("abs");
    RegisterStoredFunction(db->mFunctions, String("abs"), kExpr_INT);
    smart_ptr<ENode_Func> node = MakeFunction("ABS", Args({Int(-4)}), smart_ptr<I_DatabaseEx>(db.get()));
    EXPECT_TRUE(node->get_IsStandard());
    EXPECT_EQ(node->get_LLong(0), 4);
    EXPECT_TRUE(gHookCalls.empty());
    // A name no registry holds.
    ExpectMethodError([&] { MakeFunction("NoSuch", Args({}), smart_ptr<I_DatabaseEx>(db.get())); }, 0x90511, "NoSuch");
}

}  // namespace udftest
}  // namespace brik
