#include "ArrayJsonTestKit.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_Logic.h"
#include "Nodes/Functions/ENode_Func_Case.h"
#include "Nodes/Functions/ENode_Func_Cast.h"
#include "Nodes/Functions/ENode_Func_Conditional.h"
#include "Nodes/Functions/NodeFactories.h"
#include "Streams/Streams.h"

namespace brik {
// Named, so that its helpers never meet a neighbour's inside one unity source.
namespace case_cases {

using namespace fntest;
using namespace arrtest;

smart_ptr<ENodeItems> Items(const Nodes& nodes) {
    smart_ptr<ENodeItems> items(new ENodeItems(10));
    for (const smart_ptr<I_ENode>& node : nodes) items->AddItem(node.get());
    return items;
}

smart_ptr<PredItems> Conditions(const std::vector<smart_ptr<ENode_Pred>>& conditions) {
    smart_ptr<PredItems> items(new PredItems(10));
    for (const smart_ptr<ENode_Pred>& condition : conditions) items->AddItem(condition.get());
    return items;
}

smart_ptr<ENode_Func_SimpleCase> Simple(smart_ptr<I_ENode> value, const Nodes& whens, const Nodes& thens,
                                        smart_ptr<I_ENode> otherwise = nullptr) {
    return smart_ptr<ENode_Func_SimpleCase>(new ENode_Func_SimpleCase(value, Items(whens), Items(thens), otherwise));
}

smart_ptr<ENode_Func_SearchedCase> Searched(const std::vector<smart_ptr<ENode_Pred>>& whens, const Nodes& thens,
                                            smart_ptr<I_ENode> otherwise = nullptr) {
    return smart_ptr<ENode_Func_SearchedCase>(new ENode_Func_SearchedCase(Conditions(whens), Items(thens), otherwise));
}

smart_ptr<ENode_Pred> Truth(i64 value) { return MakePredExpr(Int(value)); }

// A leaf that reports an aggregate (SUM(x) of a grouped query).
class AggregateLeaf : public ENode {
  public:
    AggregateLeaf() : ENode(kNode_Func) { mType = kExpr_INT; }
    AggregateLeaf(const AggregateLeaf& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new AggregateLeaf(*this)); }
    bool get_HasAggregate() override { return true; }
    i32 get_Level() override { return kVolatile; }
    i64 get_LLong(REC_ID) override {
        mIsNull = false;
        return 5;
    }
};

// A leaf that notes the current records handed to it.
class RecordsLeaf : public ENode {
  public:
    RecordsLeaf() : ENode(kNode_Field) { mType = kExpr_INT; }
    RecordsLeaf(const RecordsLeaf& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new RecordsLeaf(*this)); }
    void put_CurrentRecords(const REC_ID* records) override { seen = records; }
    const REC_ID* seen = nullptr;
};

std::string DumpOf(const I_Node& node) {
    String text;
    smart_ptr<String_Stream> stream(new String_Stream(&text));
    node.Dump(*stream);
    return Narrow(text);
}

TEST(CaseForms, ReadTheChosenBranch) {
    struct Case {
        const char* label;
        smart_ptr<ENode_Func_Case> node;
        Text expected;
    };
    const std::vector<Case> cases = {
        {"CASE 2 WHEN 1 THEN 'a' WHEN 2 THEN 'b' ELSE 'c'",
         Simple(Int(2), {Int(1), Int(2)}, {Str(u"a"), Str(u"b")}, Str(u"c")), u"b"},
        {"CASE 3 WHEN 1 THEN 'a'", Simple(Int(3), {Int(1)}, {Str(u"a")}), std::nullopt},
        {"CASE NULL WHEN 1 THEN 'a' ELSE 'z'", Simple(Null(), {Int(1)}, {Str(u"a")}, Str(u"z")), u"z"},
        {"CASE 'x' WHEN 'x' THEN 'y'", Simple(Str(u"x"), {Str(u"x")}, {Str(u"y")}), u"y"},
        {"CASE 1.5 WHEN 1.5 THEN 'y'", Simple(Dbl(1.5), {Dbl(1.5)}, {Str(u"y")}), u"y"},
        {"CASE WHEN 0 THEN 'a' WHEN 1 THEN 'b'", Searched({Truth(0), Truth(1)}, {Str(u"a"), Str(u"b")}), u"b"},
        {"CASE WHEN 0 THEN 'a'", Searched({Truth(0)}, {Str(u"a")}), std::nullopt},
        {"CASE WHEN 0 THEN 'a' ELSE 'e'", Searched({Truth(0)}, {Str(u"a")}, Str(u"e")), u"e"},
        // A condition of an empty place reads as not true.
        {"CASE WHEN <none> THEN 'a' ELSE 'e'", Searched({nullptr}, {Str(u"a")}, Str(u"e")), u"e"},
    };
    for (const Case& c : cases) {
        Prepare(*c.node);
        EXPECT_EQ(strtest::Show(strtest::ReadText(*c.node, 0, -1)), strtest::Show(c.expected)) << c.label;
        c.node->get_LLong(0);
        EXPECT_EQ(c.node->get_IsNull(), !c.expected.has_value()) << c.label;
    }
}

TEST(CaseForms, PreparationChecksPairsAndKinds) {
    ExpectMethodError([] { Prepare(*Simple(Dbl(1.0), {Int(1)}, {Str(u"a")})); }, 0x9050B, "SimpleCase", "1");
    ExpectMethodError([] { Prepare(*Simple(Int(1), {Int(1), Int(2)}, {Str(u"a"), Int(3)})); }, 0x9050B,
                      "SimpleCase", "2");
    ExpectMethodError([] { Prepare(*Searched({Truth(1)}, {Int(1)}, Str(u"x"))); }, 0x9050B, "SearchedCase", "Else");
    ExpectMethodError([] { Prepare(*Simple(Int(1), {Int(1), Int(2)}, {Str(u"a")})); }, 0x9050C, "SimpleCase",
                      "when clauses MUST BE equal to then clauses");
    ExpectMethodError([] { Prepare(*Searched({}, {})); }, 0x90504, "SearchedCase");
    // A NULL result fixes no kind: the node takes the first kind that is not NULL.
    smart_ptr<ENode_Func_SearchedCase> nullFirst = Searched({Truth(0)}, {Null()}, Int(1));
    Prepare(*nullFirst);
    EXPECT_EQ(nullFirst->get_Type(), kExpr_INT);
    EXPECT_EQ(nullFirst->get_LLong(0), 1);
    smart_ptr<ENode_Func_SearchedCase> nullElse = Searched({Truth(1)}, {Int(1)}, Null());
    Prepare(*nullElse);
    EXPECT_EQ(nullElse->get_Type(), kExpr_INT);
}

TEST(CaseForms, WalksReachEveryPart) {
    smart_ptr<I_ENode> aggregate(new AggregateLeaf());
    smart_ptr<ENode_Pred> positive = MakeComparison(aggregate, kPred_Greater, Int(0));
    smart_ptr<ENode_Func_SearchedCase> searched = Searched({positive}, {Int(1)});
    EXPECT_TRUE(searched->get_HasAggregate());
    EXPECT_EQ(searched->get_Level(), kVolatile);
    smart_ptr<ENode_Func_SimpleCase> inElse = Simple(Int(1), {Int(1)}, {Int(2)}, aggregate);
    EXPECT_TRUE(inElse->get_HasAggregate());
    smart_ptr<ENode_Func_SimpleCase> plain = Simple(Int(1), {Int(1)}, {Int(2)}, Int(3));
    EXPECT_FALSE(plain->get_HasAggregate());
    EXPECT_EQ(plain->get_Level(), kConst);
    smart_ptr<ENode_Func_SimpleCase> column = Simple(smart_ptr<I_ENode>(new TestColumn({1.0}, 2)), {Int(1)}, {Int(2)});
    EXPECT_TRUE(column->get_UsesFields());
    EXPECT_EQ(column->get_JoinIndex(), (JoinIndex{JoinIndex::Kind::SingleTable, 2}));

    auto* switchLeaf = new RecordsLeaf();
    auto* elseLeaf = new RecordsLeaf();
    smart_ptr<ENode_Func_SimpleCase> handed =
        Simple(smart_ptr<I_ENode>(switchLeaf), {Int(1)}, {Int(2)}, smart_ptr<I_ENode>(elseLeaf));
    const REC_ID records[2] = {4, 9};
    handed->put_CurrentRecords(records);
    EXPECT_EQ(switchLeaf->seen, records);
    EXPECT_EQ(elseLeaf->seen, records);
}

TEST(CaseForms, DumpListsTheParts) {
    smart_ptr<ENode_Func_SimpleCase> simple = Simple(Int(7), {Int(1)}, {Int(2)});
    const std::string text = DumpOf(*simple);
    const size_t switchAt = text.find("Switch\n");
    const size_t whenAt = text.find("When_Array\n");
    const size_t thenAt = text.find("Then_Array\n");
    const size_t elseAt = text.find("Else\n");
    ASSERT_NE(switchAt, std::string::npos) << text;
    ASSERT_NE(elseAt, std::string::npos) << text;
    EXPECT_LT(switchAt, whenAt);
    EXPECT_LT(whenAt, thenAt);
    EXPECT_LT(thenAt, elseAt);
    EXPECT_EQ(text.rfind("Else\n") + 5, text.size()) << "nothing follows an absent ELSE";
    EXPECT_EQ(text.compare(0, 10, "SimpleCase"), 0) << text;
    // "Switch" and "Else" sit at the node's level; the arrays one step in.
    EXPECT_EQ(text[switchAt - 1], '\n');
    EXPECT_EQ(text[elseAt - 1], '\n');
    EXPECT_NE(text[whenAt - 1], '\n');

    smart_ptr<ENode_Func_SearchedCase> searched = Searched({nullptr}, {Int(1)});
    EXPECT_NE(DumpOf(*searched).find("ERROR: Oops, NULL item in the ArrayOfSmartPtrs.\n"), std::string::npos);
}

TEST(CaseForms, AClonedTreeSharesWhatTheSourceShares) {
    // CASE COALESCE(NULL, p) WHEN CAST('2' AS INTEGER) THEN p ELSE 0 END with p = array_position([10,20,30], 20).
    smart_ptr<I_ENode> position(Call("array_position", {ArrNode({Int(10), Int(20), Int(30)}), Int(20)}).get());
    smart_ptr<I_ENode> coalesce(new ENode_Func_Coalesce(Args({Null(), position})));
    smart_ptr<I_ENode> cast(new ENode_Func_Cast(Str(u"2"), smart_ptr<I_ENode>(TypeDef(kTypeLong).get())));
    smart_ptr<ENode_Func_SimpleCase> source = Simple(coalesce, {cast}, {position}, Int(0));
    Prepare(*source);
    ASSERT_EQ(source->get_LLong(0), 2);

    smart_ptr<I_ENode> copy = static_cast<I_ENode&>(*source).Clone();
    auto* clone = dynamic_cast<ENode_Func_SimpleCase*>(copy.get());
    ASSERT_NE(clone, nullptr);
    I_ENode* thenCopy = (*clone->get_ThenArray())[0];
    I_ENode* inCoalesce = clone->get_Switch()->get_Child(2);
    EXPECT_EQ(thenCopy, inCoalesce) << "the subtree used twice is copied once";
    EXPECT_NE(thenCopy, position.get());
    EXPECT_NE(clone->get_Switch(), coalesce.get());
    Prepare(*clone);
    EXPECT_EQ(clone->get_LLong(0), 2);
    EXPECT_EQ(clone->get_Type(), kExpr_INT);
}

TEST(CaseForms, CloneENodeArrayCopiesAnArrayOnceInARun) {
    smart_ptr<ENodeItems> source = Items({Int(1), nullptr, Int(3)});
    smart_ptr<ENodeItems> first;
    smart_ptr<ENodeItems> second;
    {
        NodeCloneRun run;
        CloneENodeArray(source, first);
        CloneENodeArray(source, second);
    }
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get());
    ASSERT_EQ(first->get_Count(), 3u);
    EXPECT_EQ((*first)[1], nullptr);
    EXPECT_NE((*first)[0], (*source)[0]);
    smart_ptr<ENodeItems> none;
    CloneENodeArray(nullptr, none);
    EXPECT_FALSE(none);
}

}  // namespace case_cases
}  // namespace brik
