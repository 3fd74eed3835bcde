#include "FunctionTestKit.h"
#include "Nodes/Functions/ENode_Func_Random.h"
#include "Streams/Streams.h"
#include "Values/I_Value.h"

namespace brik {
namespace {

using namespace fntest;

smart_ptr<I_ENode> Typed(i32 type) { return smart_ptr<I_ENode>(new TestColumn({}, 1, type)); }
smart_ptr<I_ENode> Column(u32 table, std::vector<std::optional<double>> values = {}) {
    return smart_ptr<I_ENode>(new TestColumn(std::move(values), table));
}

TEST(FunctionNode, ResultTypeFollowsThePromotionTable) {
    struct Case {
        std::vector<i32> types;
        i32 expected;
    };
    const Case kCases[] = {
        {{kExpr_INT, kExpr_DOUBLE}, kExpr_DOUBLE},
        {{kExpr_DATE, kExpr_TIME}, kExpr_DATETIME},
        {{kExpr_STRING, kExpr_DATETIME}, kExpr_STRING},
        {{kExpr_DATETIME, kExpr_STRING}, kExpr_STRING},
        {{kExpr_INT, kExpr_VARIANT, kExpr_STRING}, kExpr_VARIANT},
        {{kExpr_ARRAY, kExpr_VARIANT}, kExpr_VARIANT},
        {{kExpr_POINTER, kExpr_INT}, kExpr_INT},
        {{kExpr_MONEY, kExpr_DOUBLE}, kExpr_MONEY},
        {{}, kExpr_NULL},
    };
    for (const Case& c : kCases) {
        smart_ptr<ENode_Func> node(new ENode_Func());
        for (i32 type : c.types) node->AddChild(Typed(type));
        EXPECT_EQ(node->get_Type(), c.expected) << c.types.size() << " arguments";
    }
}

TEST(FunctionNode, JoinIndexCombinesTheArguments) {
    using K = JoinIndex::Kind;
    struct Case {
        std::vector<smart_ptr<I_ENode>> args;
        JoinIndex expected;
    };
    const Case kCases[] = {
        {{Column(2), Column(2)}, {K::SingleTable, 2}},
        {{Column(2), Column(3)}, {K::MultiTable, 0}},
        {{Int(1), Dbl(2)}, {K::NoTable, 0}},
        {{Int(1), Column(4)}, {K::SingleTable, 4}},
        {{}, {K::NoTable, 0}},
    };
    for (const Case& c : kCases) {
        smart_ptr<ENode_Func> node(new ENode_Func());
        for (const smart_ptr<I_ENode>& arg : c.args) node->AddChild(arg);
        EXPECT_EQ(node->get_JoinIndex(), c.expected) << c.args.size() << " arguments";
    }
    // Several tables below decide at once.
    smart_ptr<ENode_Func> inner(new ENode_Func(Column(1), Column(2)));
    smart_ptr<ENode_Func> outer(new ENode_Func(Column(1), smart_ptr<I_ENode>(inner.get())));
    EXPECT_EQ(outer->get_JoinIndex(), (JoinIndex{K::MultiTable, 0}));
}

TEST(FunctionNode, ArgumentListGrowsByDoublingAndIgnoresPositionsOutside) {
    smart_ptr<ENode_Func> node(new ENode_Func());
    EXPECT_EQ(node->get_ArgCapacity(), 0u);
    std::vector<u16> rooms;
    for (int i = 1; i <= 7; ++i) {
        node->AddChild(Int(i));
        rooms.push_back(node->get_ArgCapacity());
    }
    EXPECT_EQ(rooms, (std::vector<u16>{3, 3, 3, 6, 6, 6, 12}));
    node->RemoveChildAt(0);
    node->RemoveChildAt(8);
    node->put_Child(0, Int(100));
    node->put_Child(8, Int(100));
    ASSERT_EQ(node->get_ChildCount(), 7u);
    node->RemoveChildAt(2);
    std::vector<i64> left;
    for (u32 i = 1; i <= node->get_ChildCount(); ++i) left.push_back(node->get_Child(i)->get_LLong(0));
    EXPECT_EQ(left, (std::vector<i64>{1, 3, 4, 5, 6, 7}));
    EXPECT_EQ(node->get_Child(0), nullptr);
    EXPECT_EQ(node->get_Child(7), nullptr);
    smart_ptr<I_ENode> five(node->get_Child(4));
    EXPECT_EQ(node->IndexOfChild(five), 4u);
    node->RemoveChild(five);
    EXPECT_EQ(node->IndexOfChild(five), 0u);
    EXPECT_EQ(node->get_ChildCount(), 5u);
}

TEST(FunctionNode, CloneKeepsASharedArgumentShared) {
    smart_ptr<I_ENode> shared(new ENode_Func_Abs());
    static_cast<ENode_Func&>(*shared).SetArguments(Args({Column(1, {-4.0})}));
    smart_ptr<ENode_Func> node(new ENode_Func(shared, shared));
    smart_ptr<I_ENode> copy = static_cast<I_ENode&>(*node).Clone();
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->get_ChildCount(), 2u);
    EXPECT_EQ(copy->get_Child(1), copy->get_Child(2));
    EXPECT_NE(copy->get_Child(1), shared.get());
    EXPECT_NE(copy->get_Child(1)->get_Child(1), shared->get_Child(1));
    EXPECT_EQ(copy->get_Child(1)->get_Double(1), 4.0);

    // Copied on its own (not through I_ENode::Clone) the node still keeps the operand shared.
    smart_ptr<I_Node> direct = node->ENode_Func::Clone();
    auto* directNode = QueryInterfaceAs<I_ENode>(direct.get(), iid::I_ENode);
    ASSERT_TRUE(directNode);
    EXPECT_EQ(directNode->get_Child(1), directNode->get_Child(2));
}

TEST(FunctionNode, DumpWritesNameAndJoinIndex) {
    smart_ptr<ENode_Func> abs = MakeFunction("ABS", Args({Int(-3)}));
    String text;
    String_Stream stream(&text);
    abs->DumpLine(stream);
    EXPECT_EQ(Narrow(text), "abs {join_index = (Kind::NoTable) 0}\n");

    String tree;
    String_Stream treeStream(&tree);
    smart_ptr<ENode_Func> pow = MakeFunction("pow", Args({Column(2), smart_ptr<I_ENode>(abs.get())}));
    pow->Dump(treeStream);
    const std::string dumped = Narrow(tree);
    EXPECT_EQ(dumped.rfind("pow {join_index = (Kind::SingleTable) 2}\n", 0), 0u) << dumped;
    EXPECT_NE(dumped.find("abs {join_index = (Kind::NoTable) 0}"), std::string::npos) << dumped;
}

TEST(FunctionNode, ValueOfTheResultKeepsItsTypeAndNullFlag) {
    smart_ptr<ENode_Func> root = MakeFunction("sqrt", Args({Int(-1)}));
    smart_ptr<I_Value> value = root->get_Value();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->get_Type(), kTypeDouble);
    EXPECT_TRUE(value->get_IsNull());

    root = MakeFunction("sqrt", Args({Int(16)}));
    value = root->get_Value();
    ASSERT_TRUE(value);
    EXPECT_FALSE(value->get_IsNull());
    EXPECT_EQ(value->get_Double(), 4.0);

    value = MakeFunction("ceil", Args({Dbl(1.5)}))->get_Value();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->get_Type(), kTypeLLong);
    EXPECT_EQ(value->get_LLong(), 2);
}

TEST(FunctionNode, ArgumentCountIsCheckedAgainAtPreparation) {
    smart_ptr<ENode_Func> node = MakeFunction("abs", Args({Int(-1)}));
    node->AddChild(Int(2));
    ExpectMethodError([&] { Prepare(*node); }, 0x9050D, "abs", "1");
    EXPECT_EQ(node->get_ChildCount(), 2u);
    // A node made without a count word takes any number, none included.
    smart_ptr<ENode_Func> any(new ENode_Func(Args({})));
    EXPECT_EQ(any->get_ArgCountWord(), 0xFFFF0000u);
    Prepare(*any);
}

TEST(FunctionNode, LevelIsTheLeastOfTheArguments) {
    EXPECT_EQ(MakeFunction("pi", Args({}))->get_Level(), kConst);
    EXPECT_EQ(MakeFunction("pow", Args({Int(2), Int(3)}))->get_Level(), kConst);
    EXPECT_EQ(MakeFunction("pow", Args({Int(2), Column(1)}))->get_Level(), kImmutable);
    smart_ptr<I_ENode> rand(MakeFunction("rand", Args({})).get());
    EXPECT_EQ(rand->get_Level(), kVolatile);
    EXPECT_EQ(MakeFunction("abs", Args({rand}))->get_Level(), kVolatile);
}

TEST(FunctionNode, FoldingLeavesTheVariableArgumentsAndOneConstantLast) {
    smart_ptr<I_ENode> column = Column(1, {10.0});
    smart_ptr<TestSum> sum(new TestSum());
    sum->SetArguments(Args({Int(2), column, Int(3)}));
    sum->FoldArguments();
    ASSERT_EQ(sum->get_ChildCount(), 2u);
    EXPECT_EQ(sum->get_Child(1), column.get());
    EXPECT_EQ(sum->get_Child(2)->get_Level(), kConst);
    EXPECT_EQ(sum->get_Child(2)->get_LLong(0), 5);
    EXPECT_EQ(sum->get_LLong(1), 15);

    smart_ptr<TestSum> constants(new TestSum());
    constants->SetArguments(Args({Int(2), Null()}));
    constants->FoldArguments();
    ASSERT_EQ(constants->get_ChildCount(), 1u);
    constants->get_Child(1)->get_LLong(0);
    EXPECT_TRUE(constants->get_Child(1)->get_IsNull());
    EXPECT_EQ(constants->get_Child(1)->get_Type(), kExpr_INT);

    // A random argument is never constant.
    smart_ptr<TestSum> random(new TestSum());
    smart_ptr<I_ENode> rand(MakeFunction("rand_int", Args({Int(1), Int(6)})).get());
    random->SetArguments(Args({rand, Int(1)}));
    random->FoldArguments();
    ASSERT_EQ(random->get_ChildCount(), 2u);
    EXPECT_EQ(random->get_Child(1), rand.get());
}

TEST(FunctionNode, FlattenOpensOneLevelOfTheSameOperator) {
    auto node = [](i32 code, bool firstOnly, std::initializer_list<smart_ptr<I_ENode>> args) {
        smart_ptr<TestFlat> flat(new TestFlat(code, firstOnly));
        flat->SetArguments(Args(args));
        return smart_ptr<I_ENode>(flat.get());
    };
    const smart_ptr<I_ENode> a = Int(1), b = Int(2), c = Int(3), d = Int(4);
    auto children = [](I_ENode& n) {
        std::vector<I_ENode*> list;
        for (u32 i = 1; i <= n.get_ChildCount(); ++i) list.push_back(n.get_Child(i));
        return list;
    };

    smart_ptr<I_ENode> andNode = node(1, false, {a, node(1, false, {b, c}), d});
    static_cast<ENode_Func&>(*andNode).Flatten();
    EXPECT_EQ(children(*andNode), (std::vector<I_ENode*>{a, b, c, d}));

    smart_ptr<I_ENode> mixed = node(1, false, {a, node(2, false, {b, c})});
    static_cast<ENode_Func&>(*mixed).Flatten();
    EXPECT_EQ(mixed->get_ChildCount(), 2u);

    smart_ptr<I_ENode> leftNested = node(3, true, {node(3, true, {a, b}), c});
    static_cast<ENode_Func&>(*leftNested).Flatten();
    EXPECT_EQ(children(*leftNested), (std::vector<I_ENode*>{a, b, c}));
    smart_ptr<I_ENode> rightNested = node(3, true, {a, node(3, true, {b, c})});
    static_cast<ENode_Func&>(*rightNested).Flatten();
    EXPECT_EQ(rightNested->get_ChildCount(), 2u);
}

smart_ptr<I_ENode> Sourced(I_Field* field, I_Table* table = nullptr, I_Collator* collator = nullptr) {
    smart_ptr<TestColumn> column(new TestColumn({}, 1, kExpr_DOUBLE, field));
    column->put_Source(table, collator);
    return smart_ptr<I_ENode>(column.get());
}

TEST(FunctionNode, FieldTableAndCollatorComeFromTheVariableArguments) {
    smart_ptr<I_Field> x(new TestField(kTypeLong, nullptr));
    smart_ptr<I_Field> y(new TestField(kTypeLong, nullptr));
    smart_ptr<I_Table> t(new TestTable());
    TestCollator c1(1), c1Again(1), c2(2), statement(3);
    auto func = [](std::initializer_list<smart_ptr<I_ENode>> args) { return smart_ptr<ENode_Func>(new ENode_Func(Args(args))); };

    // One field for all non-constant arguments, or none.
    EXPECT_EQ(func({Sourced(x), Int(1), Sourced(x)})->FindSingleField(), x.get());
    EXPECT_EQ(func({Int(1), Sourced(x)})->FindSingleField(), x.get());
    EXPECT_EQ(func({Sourced(x), Sourced(y)})->FindSingleField(), nullptr);
    EXPECT_EQ(func({Int(1), Int(2)})->FindSingleField(), nullptr);

    // Only the first argument gives the table.
    EXPECT_EQ(func({Sourced(x, t)})->get_Table().get(), t.get());
    EXPECT_EQ(func({Sourced(x, t), Sourced(x, t)})->get_Table().get(), nullptr);
    EXPECT_EQ(func({})->get_Table().get(), nullptr);

    // Equal collators agree; a different one leaves none; preparation falls back on the statement's.
    EXPECT_EQ(func({Sourced(x, nullptr, &c1), Sourced(x, nullptr, &c1Again)})->get_Collator(), &c1);
    EXPECT_EQ(func({Int(1), Sourced(x, nullptr, &c2)})->get_Collator(), &c2);
    smart_ptr<ENode_Func> differing = func({Sourced(x, nullptr, &c1), Sourced(x, nullptr, &c2)});
    EXPECT_EQ(differing->get_Collator(), nullptr);
    Environment env(nullptr, nullptr, nullptr);
    env.mCollator = &statement;
    differing->Preprocess(env);
    EXPECT_EQ(differing->get_Collator(), &statement);
    EXPECT_EQ(differing->get_SingleField(), x.get());
}

TEST(FunctionNode, ExpressionNameTakesTheFirstNamedArgument) {
    smart_ptr<ENode_Func> inner = MakeFunction("sqrt", Args({Column(1)}));
    smart_ptr<ENode_Func> outer = MakeFunction("abs", Args({smart_ptr<I_ENode>(inner.get())}));
    EXPECT_EQ(Narrow(outer->get_Description(kConst)), "abs::sqrt::col");
    EXPECT_EQ(Narrow(outer->get_Description(kImmutable)), "");
}

}  // namespace
}  // namespace brik
