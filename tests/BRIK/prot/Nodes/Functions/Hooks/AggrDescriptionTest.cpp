#include "HooksTestKit.h"
#include "Nodes/Expressions/Constants/ENode_Str.h"
#include "Nodes/Functions/UDF_Aggr_Description.h"

namespace brik {
namespace aggrtest {

using namespace hooktest;

using Pair = std::pair<const char*, smart_ptr<I_ENode>>;

smart_ptr<I_ENode> Text(const char* text) { return smart_ptr<I_ENode>(new ENode_Str(text)); }

// The seven required pairs; extra ones follow.
std::vector<Pair> Required(const char* stype = "INT", i64 minArgs = 1, i64 maxArgs = 1) {
    return {{"SFUNC", Text("Step")},
            {"STYPE", Text(stype)},
            {"RTYPE", Text("double")},
            {"ArgsDescription", Text("x")},
            {"FuncDescription", Text("Sums")},
            {"ExpectedArgCountMin", Int(minArgs)},
            {"ExpectedArgCountMax", Int(maxArgs)}};
}

smart_ptr<UDF_Aggr_Description> Describe(const std::vector<Pair>& pairs) {
    smart_ptr<AggrDefElements> elements(new AggrDefElements(static_cast<u32>(pairs.size())));
    for (const Pair& pair : pairs) elements->AddItem(new AggrDefElement(String(pair.first), pair.second));
    return smart_ptr<UDF_Aggr_Description>(new UDF_Aggr_Description(String("agg"), elements));
}

// A database with the step function step(state, x) and the final function fin(state, y).
smart_ptr<HookDatabase> AggregateDatabase(SP_Language language = kSP_SQL) {
    smart_ptr<HookDatabase> db(new HookDatabase);
    db->AddProcedure("step", language, kConst, 0, 2, 2);
    db->AddProcedure("fin", kSP_SQL, kConst, 0, 2, 2);
    RegisterStoredFunction(db->mFunctions, String("step"), kExpr_NULL);
    RegisterStoredFunction(db->mFunctions, String("fin"), kExpr_NULL);
    return db;
}

template <class Call>
void ExpectAggrError(Call call, u32 code, const char* text) {
    try {
        call();
        ADD_FAILURE() << "no error, expected " << text;
    } catch (xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), code) << text;
        EXPECT_EQ(Message(e), text);
    }
}

TEST(AggregateDescription, SevenPairsPrepareWithAnInitialStateByStateType) {
    struct Case {
        const char* stype;
        i32 kind;
    } cases[] = {{"int", kExpr_INT}, {"Double", kExpr_DOUBLE}, {"MONEY", kExpr_MONEY}, {"string", kExpr_STRING}};
    smart_ptr<HookDatabase> db = AggregateDatabase();
    for (const Case& c : cases) {
        smart_ptr<UDF_Aggr_Description> d = Describe(Required(c.stype));
        d->ApplyParameters();
        d->Prepare(smart_ptr<I_Database>(db.get()));
        EXPECT_EQ(d->mStateType, c.kind) << c.stype;
        EXPECT_EQ(d->mResultType, kExpr_DOUBLE);
        EXPECT_EQ(Narrow(d->mParams.SFUNC), "step");
        ASSERT_TRUE(d->mInitialState);
        EXPECT_EQ(d->mInitialState->get_Type(), c.kind == kExpr_MONEY ? kExpr_DOUBLE : c.kind) << c.stype;
        EXPECT_EQ(Narrow(d->mInitialState->get_String(0, -1)).empty(), c.kind == kExpr_STRING) << c.stype;
        EXPECT_EQ(d->mInitialState->get_Double(0), 0.0);
        ASSERT_TRUE(d->mStepFunction);
        EXPECT_FALSE(d->mStepFunction->get_IsStandard());
        EXPECT_EQ(d->mFinalFunction, nullptr);
    }
    // INITCOND is read in the state type.
    std::vector<Pair> pairs = Required("LLONG");
    pairs.push_back({"initcond", Text("42")});
    pairs.push_back({"FinalFunc", Text("FIN")});
    smart_ptr<UDF_Aggr_Description> d = Describe(pairs);
    d->ApplyParameters();
    d->Prepare(smart_ptr<I_Database>(db.get()));
    EXPECT_EQ(d->mInitialState->get_LLong(0), 42);
    EXPECT_EQ(d->mInitialState->get_Type(), kExpr_INT);
    ASSERT_TRUE(d->mFinalFunction);
    EXPECT_EQ(Narrow(d->mFinalFunction->get_Name()), "fin");
}

TEST(AggregateDescription, ParameterChecksRaiseTheirCodes) {
    std::vector<Pair> twice = Required();
    twice[0].first = "sfunc";
    twice.push_back({"Sfunc", Text("other")});
    std::vector<Pair> six = Required();
    six.pop_back();
    std::vector<Pair> ten = Required();
    for (const char* name : {"INITCOND", "FINALFUNC", "x"}) ten.push_back({name, Text("1")});
    std::vector<Pair> unknown = Required();
    unknown.push_back({"Bogus", Text("1")});
    std::vector<Pair> missing = Required();
    missing[2] = {"INITCOND", Text("0")};  // no RTYPE
    struct Case {
        std::vector<Pair> pairs;
        u32 code;
        const char* text;
    } cases[] = {
        {twice, 0x73508, "Aggregation function \"agg\" - description param \"SFUNC\" error."},
        {six, 0x73504, "Aggregation function \"agg\" - wrong description param count. Requires at least \"7\" params."},
        {ten, 0x73505,
         "Aggregation function \"agg\" - wrong description param count. Requires not more than \"9\" params."},
        {unknown, 0x73507, "Aggregation function \"agg\" - description param \"Bogus\" is unknown."},
        {missing, 0x73506, "Aggregation function \"agg\" - description param \"RTYPE\" is not found."},
        {Required("INT", 3, 2), 0x73508,
         "Aggregation function \"agg\" - description param \"ExpectedArgCountMin or ExpectedArgCountMax\" error."},
    };
    for (const Case& c : cases) {
        smart_ptr<UDF_Aggr_Description> d = Describe(c.pairs);
        ExpectAggrError([&] { d->ApplyParameters(); }, c.code, c.text);
    }
}

TEST(AggregateDescription, PreparationChecksKindsAndFunctions) {
    std::vector<Pair> variantResult = Required();
    variantResult[2].second = Text("variant");
    std::vector<Pair> missingStep = Required();
    missingStep[0].second = Text("nope");
    std::vector<Pair> badFinal = Required();
    badFinal.push_back({"FINALFUNC", Text("onearg")});
    struct Case {
        const char* what;
        std::vector<Pair> pairs;
        u32 code;
        const char* text;
    } cases[] = {
        {"date state", Required("DATE"), 0x0A000, "\"STYPE DATE_TYPE\" is not supported."},
        {"variant result", variantResult, 0x0A000, "\"RTYPE VARIANT_TYPE\" is not supported."},
        {"step takes fewer", Required("INT", 2, 2), 0x73508,
         "Aggregation function \"agg\" - description param \"Less than expected args count in step-function\" "
         "error."},
        {"step takes more", Required("INT", 1, 0xFFFF) , 0x73508,
         "Aggregation function \"agg\" - description param \"More than expected args count in step-function\" "
         "error."},
        {"no step procedure", missingStep, 0x73506,
         "Aggregation function \"agg\" - description param \"nope\" is not found."},
        {"final of one argument", badFinal, 0x73508,
         "Aggregation function \"agg\" - description param \"Less than two args in final-function\" error."},
    };
    smart_ptr<HookDatabase> db = AggregateDatabase();
    db->AddProcedure("onearg", kSP_SQL, kConst, 0, 1, 2);
    RegisterStoredFunction(db->mFunctions, String("onearg"), kExpr_NULL);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        smart_ptr<UDF_Aggr_Description> d = Describe(c.pairs);
        ExpectAggrError(
            [&] {
                d->ApplyParameters();
                d->Prepare(smart_ptr<I_Database>(db.get()));
            },
            c.code, c.text);
    }
    // Another language skips the count checks but needs the registry entry.
    smart_ptr<HookDatabase> python = AggregateDatabase(kSP_Python);
    smart_ptr<UDF_Aggr_Description> d = Describe(Required("INT", 5, 7));
    d->ApplyParameters();
    d->Prepare(smart_ptr<I_Database>(python.get()));
    EXPECT_EQ(d->mStepFunctionLanguage, static_cast<i32>(kSP_Python));
    python->mFunctions.clear();
    ExpectAggrError([&] { d->Prepare(smart_ptr<I_Database>(python.get())); }, 0x73506,
                    "Aggregation function \"agg\" - description param \"step\" is not found.");
}

TEST(AggregateDescription, CopiesTakeTheBlockAndShareTheElements) {
    smart_ptr<UDF_Aggr_Description> source = Describe(Required("STRING", 2, 3));
    source->ApplyParameters();
    smart_ptr<UDF_Aggr_Description> target(new UDF_Aggr_Description(String("copy"), nullptr));
    CopyParameters(*target, *source);
    CopyElements(*source, *target);
    EXPECT_EQ(Narrow(target->mParams.STYPE), "string");
    EXPECT_EQ(Narrow(target->mParams.FuncDescription), "Sums");
    EXPECT_EQ(target->mParams.ExpectedArgCountMin, 2);
    EXPECT_EQ(target->mParams.ExpectedArgCountMax, 3);
    ASSERT_TRUE(target->mElements);
    ASSERT_NE(target->mElements.get(), source->mElements.get());
    ASSERT_EQ(target->mElements->get_Count(), 7u);
    for (u32 i = 0; i < 7; ++i) EXPECT_EQ((*target->mElements)[i], (*source->mElements)[i]);
}

// The aggregate loop of the SQL layer, reduced: the state starts from the initial state node and
// each row runs the step function with the state and the row's value; the final function last.
TEST(AggregateDescription, APreparedDescriptionDrivesAnAggregateLoop) {
    HookInstalled hook;
    smart_ptr<HookDatabase> db = AggregateDatabase();
    std::vector<Pair> pairs = Required("DOUBLE");
    pairs.push_back({"INITCOND", Text("0.5")});
    pairs.push_back({"FINALFUNC", Text("fin")});
    smart_ptr<UDF_Aggr_Description> d = Describe(pairs);
    d->ApplyParameters();
    d->Prepare(smart_ptr<I_Database>(db.get()));

    double state = d->mInitialState->get_Double(0);
    for (double row : {1.0, 2.0, 3.0}) {
        smart_ptr<ENode_Func> step(dynamic_cast<ENode_Func*>(d->mStepFunction->Clone().get()));
        step->SetArguments(Args({Dbl(state), Dbl(row)}));
        PrepareIn(*step, db.get());
        state = step->get_Double(0);
    }
    d->mFinalFunction->SetArguments(Args({Dbl(state), Dbl(100.0)}));
    PrepareIn(*d->mFinalFunction, db.get());
    EXPECT_DOUBLE_EQ(d->mFinalFunction->get_Double(0), 106.5);
    ASSERT_EQ(gHookCalls.size(), 4u);
    EXPECT_EQ(gHookCalls[0].name, "step");
    EXPECT_EQ(gHookCalls[2].values, (std::vector<double>{3.5, 3.0}));
    EXPECT_EQ(gHookCalls[3].name, "fin");
}

}  // namespace aggrtest
}  // namespace brik
