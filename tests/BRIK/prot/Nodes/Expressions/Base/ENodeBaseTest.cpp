#include <gtest/gtest.h>

#include "../ExprTestNodes.h"
#include "Nodes/Expressions/Base/ENode.h"
#include "Values/I_Value.h"

namespace brik {
namespace {

using test::DumpText;
using test::Narrow;

TEST(PlainENode, AnswersTheDefaultsAndSetsTheNullFlagOnRead) {
    smart_ptr<ENode> node(new ENode());
    EXPECT_EQ(node->get_Level(), 4);
    EXPECT_EQ(node->get_Type(), kExpr_NULL);
    EXPECT_EQ(node->get_ChildCount(), 0u);
    EXPECT_EQ(node->get_Child(1), nullptr);
    EXPECT_EQ(node->get_JoinIndex(), (JoinIndex{JoinIndex::Kind::NoTable, 0}));

    // Reading text of a plain node gives "" and leaves the flag as it was.
    EXPECT_EQ(Narrow(node->get_String(0, -1)), "");
    EXPECT_FALSE(node->get_IsNull());
    EXPECT_EQ(node->get_Long(0), 0);
    EXPECT_TRUE(node->get_IsNull());
    EXPECT_EQ(Narrow(node->get_String(0, -1)), "");
    EXPECT_TRUE(node->get_IsNull());

    EXPECT_EQ(DumpText(*node), "Dummy Node (ops?)\n");
}

TEST(PlainENode, IsOneObjectThroughEveryInterface) {
    smart_ptr<ENode> node(new ENode());
    auto* asNode = QueryInterfaceAs<I_Node>(node.get(), iid::I_Node);
    auto* asENode = QueryInterfaceAs<I_ENode>(asNode, iid::I_ENode);
    ASSERT_NE(asNode, nullptr);
    ASSERT_NE(asENode, nullptr);
    EXPECT_EQ(QueryInterfaceAs<I_Unknown>(asENode, iid::I_Unknown), static_cast<I_Unknown*>(node.get()));
    const u32 before = node->get_RefsCount();
    smart_ptr<I_ENode> held(asENode);
    EXPECT_EQ(node->get_RefsCount(), before + 1);
}

TEST(PlainENode, EqualityFollowsTheKind) {
    smart_ptr<ENode> a(new ENode()), b(new ENode()), func(new ENode(kNode_Func));
    EXPECT_TRUE(a->IsEqual(smart_ptr<I_ENode>(b.get())));
    EXPECT_FALSE(a->IsEqual(smart_ptr<I_ENode>(func.get())));
    EXPECT_FALSE(a->IsEqual(nullptr));
}

TEST(ExprTypeNames, ParseAndName) {
    const struct {
        const char* text;
        i32 type;
    } parsed[] = {{"ushort", kExpr_INT}, {"Enum", kExpr_ENUM}, {"Variant", kExpr_VARIANT}, {"float", kExpr_NULL},
                  {"double", kExpr_DOUBLE}, {"", kExpr_NULL}, {"INTX", kExpr_NULL}};
    for (const auto& c : parsed) EXPECT_EQ(ParseExprTypeName(String(c.text)), c.type) << c.text;

    const struct {
        i32 type;
        const char* name;
    } named[] = {{kExpr_ENUM, ""}, {kExpr_VARIANT, ""}, {12, ""}, {kExpr_STRING, "STRING"}, {kExpr_NULL, "NULL"}};
    for (const auto& c : named) EXPECT_EQ(Narrow(GetExprTypeName(c.type)), c.name) << c.type;
}

// A node of a chosen type whose text is a given string.
class TypedNode : public ENode {
  public:
    TypedNode(i32 type, i32 lengthClass, const char* text) : mText(text) {
        mType = type;
        mLengthClass = lengthClass;
    }
    u32 CalcStringLength(REC_ID) override { return static_cast<u32>(mText.size()); }
    std::string mText;
};

TEST(ColumnType, FollowsTheExpressionType) {
    const struct {
        i32 type;
        i32 lengthClass;
        i32 column;
        i32 length;  // -1: left as it was
    } cases[] = {
        {kExpr_NULL, kLength_Variable, kTypeLLong, -1},
        {kExpr_INT, kLength_Variable, kTypeLLong, -1},
        {kExpr_POINTER, kLength_Variable, 0, -1},
        {kExpr_STRING, kLength_Fixed, kTypeString, 5},
        {kExpr_STRING, kLength_Variable, kTypeText, -1},
    };
    for (const auto& c : cases) {
        smart_ptr<TypedNode> node(new TypedNode(c.type, c.lengthClass, "hello"));
        i32 length = -1;
        I_PropertyContainer* properties = nullptr;
        EXPECT_EQ(node->get_ColumnType(&length, properties), c.column) << c.type << "/" << c.lengthClass;
        EXPECT_EQ(length, c.length) << c.type << "/" << c.lengthClass;
    }
}

}  // namespace
}  // namespace brik
