// Predicate simplification over columns of a real table: x NOT NULL, n nullable, d a NOT NULL
// double. Each case is written as a tree and read back in a short text form.
#include <gtest/gtest.h>

#include <cstdio>

#include "Nodes/Expressions/Constants/ENode_Const.h"
#include "Nodes/Expressions/Constants/ENode_Numeric.h"
#include "Nodes/Expressions/Fields/ENode_TypeField.h"
#include "Nodes/Expressions/Predicates/ComparisonFactory.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_Between.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_In.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_Logic.h"
#include "CrashSeeds.h"
#include "TableTestKit.h"

namespace brik::test {
namespace simplify_cases {

using Node = smart_ptr<I_ENode>;

std::string Text(I_ENode* n);

std::string List(I_ENode* n, u32 from, const char* separator) {
    std::string text;
    for (u32 i = from; i <= n->get_ChildCount(); ++i) text += (i > from ? separator : "") + Text(n->get_Child(i));
    return text;
}

std::string Text(I_ENode* n) {
    if (auto* field = AsFieldNode(n)) return Utf8(field->get_Field()->get_Name());
    if (auto* truth = dynamic_cast<ENode_Truth_Value*>(n))
        return truth->get_Value() == kTruth_True ? "TRUE" : truth->get_Value() == kTruth_False ? "FALSE" : "UNKNOWN";
    auto* predicate = dynamic_cast<ENode_Pred*>(n);
    if (!predicate) {
        if (n->get_Type() == kExpr_DOUBLE) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%g", n->get_Double(0));
            return buffer;
        }
        const i64 value = n->get_LLong(0);
        return n->get_IsNull() ? "NULL" : std::to_string(value);
    }
    static const char* const kOperators[] = {"", "<", "<=", "<>", ">=", ">", "="};
    const i32 kind = predicate->get_PredKind();
    if (kind >= kPred_Less && kind <= kPred_Equal) return Text(n->get_Child(1)) + kOperators[kind] + Text(n->get_Child(2));
    switch (kind) {
        case kPred_And: return "AND(" + List(n, 1, ",") + ")";
        case kPred_Or: return "OR(" + List(n, 1, ",") + ")";
        case kPred_IsNull:
            return Text(n->get_Child(1)) + (dynamic_cast<ENode_Pred_IsNull*>(n)->get_IsNot() ? " IS NOT NULL" : " IS NULL");
        case kPred_In: {
            auto* in = dynamic_cast<ENode_Pred_In*>(n);
            return Text(in->get_Left()) + (in->get_IsNot() ? " NOT IN (" : " IN (") + List(n, 1, ",") + ")";
        }
        case kPred_Between:
            return Text(n->get_Child(1)) + (dynamic_cast<ENode_Pred_Between*>(n)->get_IsNot() ? " NOT BETWEEN " : " BETWEEN ") +
                   Text(n->get_Child(2)) + " AND " + Text(n->get_Child(3));
        default: return "?";
    }
}

Node Int(i64 v) { return Node(new ENode_Long(v)); }
Node Dbl(double v) { return Node(new ENode_Double(v)); }
Node Truth(i32 v) { return Node(new ENode_Truth_Value(v)); }
Node Cmp(Node a, u32 op, Node b) { return Node(CreateComparisonPredicate(a, b, op, false).get()); }
smart_ptr<FuncArgs> Args(std::initializer_list<Node> nodes) {
    smart_ptr<FuncArgs> args(new FuncArgs());
    for (const Node& node : nodes) args->AddItem(node.get());
    return args;
}
Node And(std::initializer_list<Node> nodes) { return Node(new ENode_Pred_And(Args(nodes))); }
Node Or(std::initializer_list<Node> nodes) { return Node(new ENode_Pred_Or(Args(nodes))); }
Node In(Node x, std::initializer_list<Node> items, bool isNot = false) { return Node(new ENode_Pred_In(x, Args(items), isNot)); }
Node Between(Node x, Node low, Node high, bool isNot = false) { return Node(new ENode_Pred_Between(x, low, high, isNot)); }
Node IsNull(Node x, bool isNot = false) { return Node(new ENode_Pred_IsNull(x, isNot)); }

class Simplification : public ::testing::Test {
  protected:
    void SetUp() override {
        db = smart_ptr<TableTestDatabase>(new TableTestDatabase());
        table = MakeMemoryTable(db.get(), "t", 3);
        xField = table->CreateField(String("x"), 8, 0, nullptr);
        nField = table->CreateField(String("n"), 8, kFldNullable, nullptr);
        dField = table->CreateField(String("d"), 13, 0, nullptr);
    }
    Node Column(const smart_ptr<I_Field>& field, u32 joinIndex = 1) {
        smart_ptr<ENode_Field> node = CreateFieldNode(nullptr, field.get(), kRef_Current);
        node->put_JoinPosition(joinIndex);
        return Node(node.get());
    }
    Node x() { return Column(xField); }
    Node n() { return Column(nField); }
    Node d() { return Column(dField); }
    static std::string Simplified(const Node& root) {
        Node replacement = root->Simplify();
        return Text(replacement ? replacement.get() : root.get());
    }

    CrashKernel kernel;
    smart_ptr<TableTestDatabase> db;
    smart_ptr<Table> table;
    smart_ptr<I_Field> xField, nField, dField;
};

TEST_F(Simplification, RulesOfEachPredicate) {
    struct Row {
        Node tree;
        const char* simplified;
    };
    const std::vector<Row> rows = {
        // Range merging.
        {And({Cmp(x(), kPred_Greater, Int(1)), Cmp(x(), kPred_Less, Int(10)), Cmp(x(), kPred_Greater, Int(5))}),
         "AND(x>5,x<10)"},
        {And({Cmp(x(), kPred_Greater, Int(10)), Cmp(x(), kPred_Less, Int(5))}), "0"},
        {And({Cmp(d(), kPred_Greater, Dbl(1.5)), Cmp(d(), kPred_Less, Dbl(2.5)), Cmp(d(), kPred_GreaterEqual, Dbl(2))}),
         "AND(d>=2,d<2.5)"},
        {And({Cmp(x(), kPred_GreaterEqual, Int(3)), Cmp(x(), kPred_LessEqual, Int(3))}), "AND(x=3)"},
        // A NULL n makes both UNKNOWN, not FALSE.
        {And({Cmp(n(), kPred_Greater, Int(10)), Cmp(n(), kPred_Less, Int(5))}), "AND(n>10,n<5)"},
        // <> is two ranges: no merge.
        {And({Cmp(x(), kPred_Greater, Int(1)), Cmp(x(), kPred_NotEqual, Int(4))}), "AND(x>1,x<>4)"},
        // Folding and flattening.
        {And({Truth(kTruth_True), Cmp(x(), kPred_Greater, Int(1))}), "x>1"},
        {And({Int(1), Cmp(x(), kPred_Greater, Int(1))}), "x>1"},
        {And({Truth(kTruth_False), Cmp(x(), kPred_Greater, Int(1))}), "0"},
        {Or({Truth(kTruth_True), Cmp(x(), kPred_Greater, Int(1))}), "1"},
        {Or({Truth(kTruth_False), Cmp(x(), kPred_Greater, Int(1))}), "x>1"},
        {And({Truth(kTruth_Unknown), Cmp(x(), kPred_Greater, Int(1))}), "AND(UNKNOWN,x>1)"},
        {And({Cmp(x(), kPred_Greater, Int(1)),
              And({Cmp(n(), kPred_Less, Int(3)), And({Cmp(x(), kPred_NotEqual, Int(4)), IsNull(n())})})}),
         "AND(x>1,n<3,x<>4,n IS NULL)"},
        {Or({Cmp(x(), kPred_Less, Int(1)), Or({Cmp(n(), kPred_Less, Int(3)), Cmp(x(), kPred_Greater, Int(9))})}),
         "OR(x<1,n<3,x>9)"},
        // IN.
        {In(d(), {Dbl(1.5), Dbl(1.5), Dbl(2.5)}), "d IN (1.5,2.5)"},
        {In(x(), {x()}), "1"},
        {In(x(), {x()}, true), "0"},
        {In(n(), {n()}), "n IN (n)"},
        {In(Int(5), {Int(1), Int(5)}), "1"},
        {In(x(), {Int(2), x(), Int(2)}), "1"},
        // BETWEEN.
        {Between(x(), Int(3), Int(3)), "x=3"},
        {Between(x(), Int(3), Int(3), true), "x<>3"},
        {Between(x(), Int(5), Int(3), true), "1"},
        {Between(x(), Int(5), Int(3)), "0"},
        {Between(n(), Int(5), Int(3), true), "n NOT BETWEEN 5 AND 3"},
        {Between(Int(1), Int(0), Int(2)), "1"},
        {Between(Int(7), Int(0), Int(2)), "0"},
        {Between(Node(new ENode_Null()), Int(0), Int(2)), "NULL BETWEEN 0 AND 2"},
        {Between(Int(1), Int(3), n()), "0"},
        {Between(x(), x(), x()), "1"},
        {Between(n(), n(), n()), "n BETWEEN n AND n"},
        // IS NULL.
        {IsNull(x()), "0"},
        {IsNull(x(), true), "1"},
        {IsNull(n()), "n IS NULL"},
    };
    for (const Row& row : rows) {
        const std::string before = Text(row.tree.get());
        EXPECT_EQ(Simplified(row.tree), row.simplified) << before;
    }
}

TEST_F(Simplification, MergedRangesKeepTheColumnsPositionAndStayApartPerAlias) {
    Node merged = And({Cmp(Column(xField, 2), kPred_Greater, Int(1)), Cmp(Column(xField, 2), kPred_Less, Int(10)),
                       Cmp(Column(xField, 2), kPred_LessEqual, Int(8))});
    Node result = merged->Simplify();
    ASSERT_TRUE(result);
    ASSERT_EQ(Text(result.get()), "AND(x>1,x<=8)");
    for (u32 i = 1; i <= 2; ++i) {
        ENode_Field* column = AsFieldNode(result->get_Child(i)->get_Child(1));
        ASSERT_TRUE(column);
        EXPECT_EQ(column->get_JoinPosition(), 2u);
        EXPECT_EQ(result->get_Child(i)->get_Child(2)->get_Type(), kExpr_INT);
    }
    // The same column of two aliases (a self-join) is two columns.
    Node selfJoin = And({Cmp(Column(xField, 1), kPred_Greater, Int(1)), Cmp(Column(xField, 2), kPred_Less, Int(0))});
    EXPECT_EQ(Simplified(selfJoin), "AND(x>1,x<0)");
    // A merged condition still evaluates: x = 5 in the record buffer.
    FieldImp(xField)->get_Value(kForUpdate)->put_Long(5);
    EXPECT_EQ(result->get_Long(0), 1);
    FieldImp(xField)->get_Value(kForUpdate)->put_Long(9);
    EXPECT_EQ(result->get_Long(0), 0);
}

}  // namespace simplify_cases
}  // namespace brik::test
