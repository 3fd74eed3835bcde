// Plan shapes the builder makes for conditions on one table, and what the resolver answers for
// constant and missing conditions.
#include "Nodes/Expressions/Fields/ENode_Pointed_Field.h"
#include "PlanTestKit.h"

namespace brik::plantest {
namespace {

const auto* const kKernel = ::testing::AddGlobalTestEnvironment(new KernelRunning());

using Shape = SmallTable;

struct ShapeCase {
    const char* name;
    std::function<smart_ptr<I_ENode>(Shape&)> make;
    const char* dump;
};

TEST_F(Shape, DumpsOfTheBuiltPlans) {
    const ShapeCase cases[] = {
        {"1 = 1", [](Shape&) { return Cmp(Int(1), kPred_Equal, Int(1)); }, "PNode_Select_All\n"},
        {"f = 1 OR f = 2 OR f = 3",
         [](Shape& t) {
             return Or({Cmp(t.C("f"), kPred_Equal, Int(1)), Cmp(t.C("f"), kPred_Equal, Int(2)),
                        Cmp(t.C("f"), kPred_Equal, Int(3))});
         },
         "PNode_Field_AV\n"},
        {"f = 1 OR f > 10",
         [](Shape& t) { return Or({Cmp(t.C("f"), kPred_Equal, Int(1)), Cmp(t.C("f"), kPred_Greater, Int(10))}); },
         "PNode_Field_AVR\n"},
        {"f < 3 OR f > 10",
         [](Shape& t) { return Or({Cmp(t.C("f"), kPred_Less, Int(3)), Cmp(t.C("f"), kPred_Greater, Int(10))}); },
         "PNode_Field_AR\n"},
        {"f <> 5 OR f = 5",
         [](Shape& t) { return Or({Cmp(t.C("f"), kPred_NotEqual, Int(5)), Cmp(t.C("f"), kPred_Equal, Int(5))}); },
         "PNode_Field_AVR\n"},
        {"s = 'a' OR s LIKE 'a%'",
         [](Shape& t) { return Or({Cmp(t.C("s"), kPred_Equal, Str("a")), Like(t.C("s"), Str("a%"))}); },
         "PNode_Pred_Or\n\tPNode_Field_Like\n\tPNode_Field_Value\n"},
        {"a = 1 OR b = 2 OR a = 3",
         [](Shape& t) {
             return Or({Cmp(t.C("a"), kPred_Equal, Int(1)), Cmp(t.C("b"), kPred_Equal, Int(2)),
                        Cmp(t.C("a"), kPred_Equal, Int(3))});
         },
         "PNode_Pred_Or\n\tPNode_Field_AV\n\tPNode_Field_Value\n"},
        {"a = 1 AND b = 2",
         [](Shape& t) { return And({Cmp(t.C("a"), kPred_Equal, Int(1)), Cmp(t.C("b"), kPred_Equal, Int(2))}); },
         "PNode_Pred_And\n\tPNode_Field_Value\n\tPNode_Field_Value\n"},
        {"f <> 3", [](Shape& t) { return Cmp(t.C("f"), kPred_NotEqual, Int(3)); }, "PNode_Field_NotValue\n"},
        {"f > 10", [](Shape& t) { return Cmp(t.C("f"), kPred_Greater, Int(10)); }, "PNode_Field_Range\n"},
        {"f IS NOT NULL", [](Shape& t) { return IsNull(t.C("f"), true); }, "PNode_Field_IsNull\n"},
        {"f IN (1)", [](Shape& t) { return In(t.C("f"), {Int(1)}); }, "PNode_Field_AV\n"},
        {"LEFT(s, 2) = 'abc'",
         [](Shape& t) { return Cmp(Func("left", {t.C("s"), Int(2)}), kPred_Equal, Str("abc")); },
         "PNode_Select_None\n"},
        {"LEFT(s, 2) = 'ab'",
         [](Shape& t) { return Cmp(Func("left", {t.C("s"), Int(2)}), kPred_Equal, Str("ab")); },
         "PNode_Field_Left\n"},
        {"LOCATE('b', s) <> 0",
         [](Shape& t) { return Cmp(Func("locate", {Str("b"), t.C("s")}), kPred_NotEqual, Int(0)); },
         "PNode_Field_Contains\n"},
        {"GREATEST(a, b) = 1 OR GREATEST(c, g) = 2 OR f = 3",
         [](Shape& t) {
             return Or({Cmp(Func("greatest", {t.C("a"), t.C("b")}), kPred_Equal, Int(1)),
                        Cmp(Func("greatest", {t.C("c"), t.C("g")}), kPred_Equal, Int(2)), Cmp(t.C("f"), kPred_Equal, Int(3))});
         },
         "PNode_Pred_Or\n\tPNode_Scan\n\t\tX\n\tPNode_Scan\n\t\tX\n\tPNode_Field_Value\n"},
    };
    for (const ShapeCase& c : cases) {
        smart_ptr<PNode> root = Build(c.make(*this));
        ASSERT_TRUE(root) << c.name;
        EXPECT_EQ(ShapeOf(*root), c.dump) << c.name;
    }
}

TEST_F(Shape, ScansWhereNoSearchAnswersExactly) {
    const std::pair<const char*, std::function<smart_ptr<I_ENode>(Shape&)>> cases[] = {
        {"5 = f", [](Shape& t) { return Cmp(Int(5), kPred_Equal, t.C("f")); }},
        {"f = g", [](Shape& t) { return Cmp(t.C("f"), kPred_Equal, t.C("g")); }},
        {"f IN (1, g)", [](Shape& t) { return In(t.C("f"), {Int(1), t.C("g")}); }},
        {"f BETWEEN 1 AND g", [](Shape& t) { return Between(t.C("f"), Int(1), t.C("g")); }},
        {"f = 1.5", [](Shape& t) { return Cmp(t.C("f"), kPred_Equal, Dbl(1.5)); }},
        {"f BETWEEN NULL AND 5", [](Shape& t) { return Between(t.C("f"), Null(), Int(5)); }},
        {"f IN (1, NULL)", [](Shape& t) { return In(t.C("f"), {Int(1), Null()}); }},
        {"f NOT IN (1, NULL)", [](Shape& t) { return In(t.C("f"), {Int(1), Null()}, true); }},
        {"s LIKE NULL", [](Shape& t) { return Like(t.C("s"), Null()); }},
        {"LOCATE('x', s) > 1", [](Shape& t) { return Cmp(Func("locate", {Str("x"), t.C("s")}), kPred_Greater, Int(1)); }},
        {"LOCATE('x', s) >= 1",
         [](Shape& t) { return Cmp(Func("locate", {Str("x"), t.C("s")}), kPred_GreaterEqual, Int(1)); }},
        {"LOCATE('x', s) < 2", [](Shape& t) { return Cmp(Func("locate", {Str("x"), t.C("s")}), kPred_Less, Int(2)); }},
        {"LEFT(s, 3) = 'ab'", [](Shape& t) { return Cmp(Func("left", {t.C("s"), Int(3)}), kPred_Equal, Str("ab")); }},
        {"LEFT(f, 3) = 'abc'", [](Shape& t) { return Cmp(Func("left", {t.C("f"), Int(3)}), kPred_Equal, Str("abc")); }},
        {"s ILIKE 'a%' (case-sensitive collation)", [](Shape& t) { return ILike(t.C("s"), Str("a%")); }},
        {"NOT (f = 1 AND g = 2)",
         [](Shape& t) { return Not(And({Cmp(t.C("f"), kPred_Equal, Int(1)), Cmp(t.C("g"), kPred_Equal, Int(2))})); }},
        {"NOT (5 = f)", [](Shape& t) { return Not(Cmp(Int(5), kPred_Equal, t.C("f"))); }},
        {"f (not a predicate)", [](Shape& t) { return t.C("f"); }},
    };
    for (const auto& [name, make] : cases) {
        auto resolver = Resolver(make(*this));
        EXPECT_TRUE(dynamic_cast<PNode_Scan*>(Plan(*resolver))) << name;
    }
}

TEST_F(Shape, NegationsAndListsKeepTheirNodes) {
    {
        // ILIKE searches on a collation that ignores case.
        auto* localizable = dynamic_cast<I_Localizable*>(F("s"));
        localizable->put_LocaleName("en_US");
        localizable->put_CollationAttribute(kStrength, 1);
        auto resolver = Resolver(ILike(C("s"), Str("a%"), true));
        auto* negation = dynamic_cast<PNode_Not*>(Plan(*resolver));
        ASSERT_TRUE(negation);
        EXPECT_TRUE(dynamic_cast<PNode_Field_ILike*>(negation->get_Child()));
    }
    {
        auto resolver = Resolver(In(C("f"), {Int(1), Int(2)}, true));
        auto* negation = dynamic_cast<PNode_Not*>(Plan(*resolver));
        ASSERT_TRUE(negation);
        EXPECT_EQ(dynamic_cast<PNode_Field_AV*>(negation->get_Child())->get_Values()->get_Count(), 2u);
    }
    {
        auto resolver = Resolver(IsNull(C("f"), true));
        auto* node = dynamic_cast<PNode_Field_IsNull*>(Plan(*resolver));
        ASSERT_TRUE(node);
        EXPECT_TRUE(node->get_IsNot());
    }
    {
        auto resolver = Resolver(Like(C("t"), Str("a%"), false, Str("!")));
        EXPECT_EQ(dynamic_cast<PNode_Field_Like*>(Plan(*resolver))->get_Escape(), u'!');
        auto plain = Resolver(Like(C("t"), Str("a%")));
        EXPECT_EQ(dynamic_cast<PNode_Field_Like*>(Plan(*plain))->get_Escape(), u'\\');
        // An empty escape text means no escape, as evaluation reads it.
        auto none = Resolver(Like(C("t"), Str("a%b"), false, Str("")));
        EXPECT_EQ(dynamic_cast<PNode_Field_Like*>(Plan(*none))->get_Escape(), 0);
    }
}

TEST_F(Shape, EveryConditionOnASelectionTableIsOneScan) {
    smart_ptr<Table> selection(new Table(db.get(), String("I"), 9, 0, kTableStorage_RAM, kStorageIndirectBitSet));
    smart_ptr<I_Field> f = selection->CreateField(String("f"), 8, kFldNullable, nullptr);
    FieldEx(f)->SetIndexedFlag(true);
    smart_ptr<I_ENode> condition = Cmp(Col(f.get()), kPred_Equal, Int(5));
    condition->FindSingleField();
    PlanContext plan;
    plan.mTable = selection.get();
    PlanBuilder builder(selection.get(), condition, &plan);
    EXPECT_TRUE(dynamic_cast<PNode_Scan*>(builder.BuildPlanNode(condition).get()));
}

TEST_F(Shape, PointedFieldsWrapTheirSearch) {
    smart_ptr<ENode_Field> target(CreateFieldNode(nullptr, F("g"), kRef_Current).get());
    smart_ptr<I_ENode> pointed(new ENode_Pointed_Field(target, smart_ptr<LinkPath>(new LinkPath())));
    WhereResolver resolver(smart_ptr<I_Table>(table.get()), Between(pointed, Int(1), Int(5), true));
    smart_ptr<I_ENode> where(resolver.get_Where());
    where->FindSingleField();
    PlanContext plan;
    plan.mTable = table.get();
    PlanBuilder builder(table.get(), where, &plan);
    smart_ptr<PNode> root = builder.BuildPlanNode(where);
    auto* point = dynamic_cast<PNode_Field_Point*>(root.get());
    ASSERT_TRUE(point);
    auto* negation = dynamic_cast<PNode_Not*>(point->get_SubNode());
    ASSERT_TRUE(negation);
    EXPECT_TRUE(dynamic_cast<PNode_Field_Range*>(negation->get_Child()));
}

TEST_F(Shape, RecordIdLists) {
    I_Field* recID = table->FindFieldByName(String("RecID"));
    if (!recID) GTEST_SKIP() << "the table has no RecID field";
    auto in = Resolver(In(Col(recID), {Int(3), Int(4)}));
    auto* node = dynamic_cast<PNode_RecIDField_In*>(Plan(*in));
    ASSERT_TRUE(node);
    EXPECT_FALSE(node->get_IsNot());
    EXPECT_EQ(Ids(in->ResolveWhere(nullptr).get()), (std::vector<REC_ID>{3, 4}));
    auto notIn = Resolver(In(Col(recID), {Int(3), Int(4)}, true));
    auto* negated = dynamic_cast<PNode_RecIDField_In*>(Plan(*notIn));
    ASSERT_TRUE(negated);
    EXPECT_TRUE(negated->get_IsNot());
}

TEST_F(Shape, ConstantAndMissingConditions) {
    auto none = Resolver(Cmp(Int(1), kPred_Equal, Int(0)));
    EXPECT_EQ(none->ResolveWhere(nullptr), nullptr);
    EXPECT_TRUE(dynamic_cast<PNode_Select_None*>(none->get_Plan()->mRoot.get()));

    auto all = Resolver(Cmp(Int(1), kPred_Equal, Int(1)));
    EXPECT_EQ(Ids(all->ResolveWhere(nullptr).get()), All());

    // An UNKNOWN constant selects nothing.
    auto unknown = Resolver(Cmp(Int(1), kPred_Equal, Null()));
    EXPECT_EQ(unknown->ResolveWhere(nullptr), nullptr);

    // A condition simplified to a plain constant.
    auto one = Resolver(Int(1));
    EXPECT_EQ(Ids(one->ResolveWhere(nullptr).get()), All());
    auto zero = Resolver(Int(0));
    EXPECT_EQ(zero->ResolveWhere(nullptr), nullptr);

    auto missing = Resolver(nullptr);
    EXPECT_EQ(missing->ResolveWhere(nullptr), nullptr);
    EXPECT_EQ(missing->get_Plan(), nullptr);
}

TEST_F(Shape, AnInvalidRegularExpressionRaisesWhatEvaluationRaises) {
    auto resolver = Resolver(RegEx(C("s"), Str("a(")));
    try {
        resolver->ResolveWhere(nullptr);
        ADD_FAILURE() << "no error";
    } catch (xMethodError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x9050Bu);
    }
    // The resolver stays without a plan.
    EXPECT_EQ(resolver->get_Plan(), nullptr);
}

TEST_F(Shape, ANewConditionReplacesThePlan) {
    auto resolver = Resolver(Cmp(C("f"), kPred_Equal, Int(2)));
    EXPECT_EQ(Ids(resolver->ResolveWhere(nullptr).get()), (std::vector<REC_ID>{2}));
    resolver->put_Where(Cmp(C("f"), kPred_Greater, Int(7)));
    EXPECT_EQ(resolver->get_Plan(), nullptr);
    EXPECT_EQ(Ids(resolver->ResolveWhere(nullptr).get()), (std::vector<REC_ID>{8, 9}));
}

}  // namespace
}  // namespace brik::plantest
