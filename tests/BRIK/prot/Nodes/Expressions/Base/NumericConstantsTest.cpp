#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../ExprTestNodes.h"
#include "Nodes/Expressions/Constants/ENode_Const.h"
#include "Nodes/Expressions/Constants/ENode_Numeric.h"
#include "Values/I_Value.h"
#include "Values/I_ValueVariant.h"
#include "Values/Value_Registry.h"

namespace brik {
namespace {

using test::DumpText;
using test::Narrow;

// Values are made by the factories the kernel's start enters.
class NumericConstants : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { internal::RegisterStandardValues(); }
};
using NullConstant = NumericConstants;
using Constants = NumericConstants;

TEST_F(NumericConstants, IntegersReadInEveryForm) {
    smart_ptr<ENode_Int> big(new ENode_Int(5000000000LL));
    EXPECT_EQ(big->get_Long(0), 705032704);
    EXPECT_EQ(big->get_LLong(0), 5000000000LL);
    EXPECT_EQ(Narrow(big->get_String(0, -1)), "5000000000");
    EXPECT_EQ(big->get_StringLength(0), 10u);

    smart_ptr<ENode_UInt> top(new ENode_UInt(18446744073709551615ULL));
    EXPECT_EQ(top->get_LLong(0), -1);
    EXPECT_EQ(top->get_Double(0), 1.8446744073709552e19);
    EXPECT_EQ(Narrow(top->get_String(0, -1)), "18446744073709551615");
    EXPECT_EQ(DumpText(*top), "ENode_UInt( 18446744073709551615 )\n");

    smart_ptr<ENode_Double> negative(new ENode_Double(-2.75));
    EXPECT_EQ(negative->get_Long(0), -2);
    EXPECT_EQ(negative->get_LLong(0), -2);
}

TEST_F(NumericConstants, TextIsCutToTheRoomGiven) {
    smart_ptr<ENode_Int> node(new ENode_Int(12345));
    EXPECT_EQ(Narrow(node->get_String(0, 3)), "123");
    char16_t buffer[8] = {u'x', u'x', u'x', u'x', u'x', u'x', u'x', u'x'};
    char16_t* end = node->get_String(0, buffer, 2);
    EXPECT_EQ(end, buffer + 2);
    EXPECT_EQ(buffer[0], u'1');
    EXPECT_EQ(buffer[1], u'2');
    EXPECT_EQ(buffer[2], u'\0');
    EXPECT_EQ(buffer[3], u'x');
}

TEST_F(NumericConstants, ANewValueReplacesTheCachedText) {
    smart_ptr<ENode_Int> node(new ENode_Int(7));
    EXPECT_EQ(Narrow(node->get_String(0, -1)), "7");
    node->put_LLong(42);
    EXPECT_EQ(Narrow(node->get_String(0, -1)), "42");
    EXPECT_EQ(node->get_StringLength(0), 2u);

    smart_ptr<ENode_Double> d(new ENode_Double(1.5));
    EXPECT_EQ(Narrow(d->get_String(0, -1)), "1.5");
    d->put_Double(-20.25);
    EXPECT_EQ(Narrow(d->get_String(0, -1)), "-20.25");
}

// An unsigned holder takes a new number: it is not left with its old value.
TEST_F(NumericConstants, UnsignedHoldersTakeANumber) {
    smart_ptr<ENode_ULLong> node(new ENode_ULLong(0));
    EXPECT_EQ(Narrow(node->get_String(0, -1)), "0");
    node->SetNull();
    node->put_LLong(5);
    EXPECT_EQ(node->get_LLong(0), 5);
    EXPECT_FALSE(node->get_IsNull());
    EXPECT_EQ(Narrow(node->get_String(0, -1)), "5");
    smart_ptr<I_Value> value = node->get_Value();
    ASSERT_NE(value, nullptr);
    EXPECT_FALSE(value->get_IsNull());
    EXPECT_EQ(value->get_LLong(), 5);
}

TEST_F(NumericConstants, DoublesBeyondTheIntegersAreHeldAtTheLimits) {
    constexpr i32 kMaxL = std::numeric_limits<i32>::max(), kMinL = std::numeric_limits<i32>::min();
    constexpr i64 kMaxLL = std::numeric_limits<i64>::max(), kMinLL = std::numeric_limits<i64>::min();
    const struct {
        double value;
        i32 asLong;
        i64 asLLong;
    } cases[] = {
        {std::nan(""), 0, 0},
        {1e300, kMaxL, kMaxLL},
        {-1e300, kMinL, kMinLL},
        {std::numeric_limits<double>::infinity(), kMaxL, kMaxLL},
        {-std::numeric_limits<double>::infinity(), kMinL, kMinLL},
        {2147483648.0, kMaxL, 2147483648LL},
        {-2147483649.0, kMinL, -2147483649LL},
        {9223372036854775808.0, kMaxL, kMaxLL},
        {-9223372036854775808.0, kMinL, kMinLL},
        {2147483647.9, kMaxL, 2147483647LL},
        {-0.5, 0, 0},
    };
    for (const auto& c : cases) {
        smart_ptr<ENode_Double> node(new ENode_Double(c.value));
        EXPECT_EQ(node->get_Long(0), c.asLong) << c.value;
        EXPECT_EQ(node->get_LLong(0), c.asLLong) << c.value;
    }
}

TEST_F(NumericConstants, EachClassHasItsValueTypeAndDumpLine) {
    const struct {
        smart_ptr<ENode_Const> node;
        i32 valueType;
        const char* dump;
    } cases[] = {
        {new ENode_Int(-3), kTypeLLong, "ENode_Int( -3 )\n"},
        {new ENode_Bit(1), kTypeBoolean, "Bit( 1 )\n"},
        {new ENode_Bool(true), kTypeBoolean, "ENode_Bool( 1 )\n"},
        {new ENode_Short(-3), kTypeShort, "ENode_Short( -3 )\n"},
        {new ENode_Long(70000), kTypeLong, "ENode_Long( 70000 )\n"},
        {new ENode_UShort(9), kTypeUShort, "ENode_UShort( 9 )\n"},
        {new ENode_ULong(7), kTypeULong, "ENode_ULong( 7 )\n"},
        {new ENode_Double(-2.75), kTypeDouble, "ENode_Double( -2.75 )\n"},
        {new ENode_Money(2.5), kTypeMoney, "ENode_Money( 2.5 )\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.node->get_ValueType(), c.valueType) << c.dump;
        EXPECT_EQ(DumpText(*c.node), c.dump);
        EXPECT_EQ(c.node->get_LengthClass(), kLength_Fixed) << c.dump;
        smart_ptr<I_Value> value = c.node->get_Value();
        ASSERT_NE(value, nullptr) << c.dump;
        EXPECT_EQ(value->get_Type(), static_cast<u32>(c.valueType)) << c.dump;
    }
}

// Preparation recomputes the length class; a number's text stays formatted once per value.
TEST_F(NumericConstants, PreparationKeepsTheFixedLengthClass) {
    Environment env(nullptr, nullptr, nullptr);
    const smart_ptr<ENode_Const> nodes[] = {new ENode_Int(12), new ENode_UInt(34), new ENode_Double(5.5),
                                            new ENode_Money(1.25), new ENode_Bit(1)};
    for (const smart_ptr<ENode_Const>& node : nodes) {
        EXPECT_EQ(node->Preprocess(env), nullptr);
        EXPECT_EQ(node->get_LengthClass(), kLength_Fixed) << DumpText(*node);
    }
}

TEST_F(NumericConstants, BoolMakesABooleanValue) {
    smart_ptr<ENode_Bool> node(new ENode_Bool(true));
    smart_ptr<I_Value> value = node->get_Value();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->get_Type(), static_cast<u32>(kTypeBoolean));
    EXPECT_TRUE(value->get_Boolean());
    EXPECT_FALSE(value->get_IsNull());
}

TEST_F(NumericConstants, AssignFromNullSetsTheFlag) {
    smart_ptr<ENode_Int> node(new ENode_Int(7));
    node->Assign(smart_ptr<I_ENode>(new ENode_Null()));
    EXPECT_TRUE(node->get_IsNull());
    smart_ptr<I_Value> value = node->get_Value();
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(value->get_IsNull());

    node->Assign(smart_ptr<I_ENode>(new ENode_Double(-2.75)));
    EXPECT_FALSE(node->get_IsNull());
    EXPECT_EQ(node->get_LLong(0), -2);
    EXPECT_EQ(Narrow(node->get_String(0, -1)), "-2");
}

TEST_F(NullConstant, ReadsAsNull) {
    smart_ptr<ENode_Null> node(new ENode_Null());
    EXPECT_EQ(node->get_Long(0), 0);
    EXPECT_TRUE(node->get_IsNull());
    EXPECT_EQ(Narrow(node->get_String(0, -1)), "");
    EXPECT_TRUE(node->get_IsNull());
    EXPECT_EQ(node->get_SpecialTag(), kTag_NullLiteral);
    EXPECT_EQ(DumpText(*node), "ENode_Null\n");
    smart_ptr<I_Value> value = node->get_Value();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->get_Type(), static_cast<u32>(kTypeLong));
    EXPECT_TRUE(value->get_IsNull());
}

TEST_F(Constants, VariantsHoldTheValue) {
    smart_ptr<ENode_Int> seven(new ENode_Int(7));
    smart_ptr<I_ValueVariant> variant = seven->get_Variant(0);
    ASSERT_NE(variant, nullptr);
    EXPECT_EQ(variant->get_VariantValueType(), static_cast<u32>(kTypeLLong));
    smart_ptr<I_Value> inner = variant->get_VariantValue();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->get_LLong(), 7);

    // A variant given a NULL value is itself NULL and keeps no inner value.
    smart_ptr<ENode_Null> null(new ENode_Null());
    variant = null->get_Variant(0);
    ASSERT_NE(variant, nullptr);
    auto* asValue = QueryInterfaceAs<I_Value>(variant.get(), iid::I_Value);
    ASSERT_NE(asValue, nullptr);
    EXPECT_TRUE(asValue->get_IsNull());
    EXPECT_EQ(variant->get_VariantValueType(), 0u);
    EXPECT_EQ(variant->get_VariantValue(), nullptr);
}

TEST_F(Constants, ACloneKeepsValueLevelAndClass) {
    smart_ptr<ENode_Int> node(new ENode_Int(7));
    node->put_Level(kStable);
    smart_ptr<I_ENode> copy = test::CloneExpr(*node);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), static_cast<I_ENode*>(node.get()));
    EXPECT_EQ(copy->get_Level(), kStable);
    EXPECT_EQ(copy->get_LLong(0), 7);
    EXPECT_NE(dynamic_cast<ENode_Int*>(copy.get()), nullptr);
    // The copy is independent.
    copy->put_LLong(8);
    EXPECT_EQ(node->get_LLong(0), 7);

    smart_ptr<ENode_Null> null(new ENode_Null());
    smart_ptr<I_ENode> nullCopy = test::CloneExpr(*null);
    EXPECT_EQ(nullCopy->get_SpecialTag(), kTag_NullLiteral);
    EXPECT_EQ(nullCopy->get_Level(), kConst);

    smart_ptr<ENode_Bit> bit(new ENode_Bit(1));
    EXPECT_EQ(test::DumpText(*QueryInterfaceAs<I_Node>(test::CloneExpr(*bit).get(), iid::I_Node)), "Bit( 1 )\n");
}

}  // namespace
}  // namespace brik
