#include <gtest/gtest.h>

#include <string>

#include "ConstantsTestKit.h"
#include "Nodes/Expressions/Constants/ENode_Array.h"
#include "Nodes/Expressions/Constants/ENode_Enum.h"
#include "Nodes/Expressions/Constants/ENode_Numeric.h"
#include "Nodes/Expressions/Constants/ENode_Str.h"
#include "Nodes/Expressions/Constants/ENode_Variant.h"
#include "Values/I_ValueVariant.h"
#include "Values/Variant/Value_Variant.h"

namespace brik::constants_test {
namespace enum_variant_constants {

using EnumVariantConstants = ConstantsTest;

smart_ptr<I_Type_Enumerated> Colours(u16 max = 255) { return smart_ptr<I_Type_Enumerated>(new TestEnumType(max)); }

TEST_F(EnumVariantConstants, EnumNamesItsOrdinal) {
    smart_ptr<I_Type_Enumerated> type = Colours();
    smart_ptr<ENode_Enum> green(new ENode_Enum(type, 2));
    EXPECT_EQ(U(green->get_String(0, -1)), u"green");
    EXPECT_EQ(U(green->get_String(0, 3)), u"gre");
    EXPECT_EQ(green->get_Long(0), 2);
    EXPECT_EQ(green->get_LLong(0), 2);
    EXPECT_DOUBLE_EQ(green->get_Double(0), 2.0);
    EXPECT_EQ(DumpOf(*green), u"ENode_Enum( 2 )\n");
    EXPECT_TRUE(green->get_BoundObject());
    smart_ptr<I_Value> value = green->get_Value();
    EXPECT_EQ(value->get_Type(), static_cast<u32>(kTypeEnum8));
    EXPECT_EQ(value->get_ULong(), 2u);

    // The text follows the type.
    static_cast<TestEnumType*>(type.get())->Rename(2, u"lime");
    EXPECT_EQ(U(green->get_String(0, -1)), u"lime");
    char16_t buffer[8] = {};
    EXPECT_EQ(green->get_String(0, buffer, 7), buffer + 4);
}

TEST_F(EnumVariantConstants, EnumRefusesWhatTheTypeDoesNotDefine) {
    smart_ptr<I_Type_Enumerated> type = Colours();
    EXPECT_EQ(CodeOf([&] { ENode_Enum(type, 7); }), 0x62509u);
    // Beyond 16 bits the ordinal is refused rather than cut to an identifier.
    EXPECT_EQ(CodeOf([&] { ENode_Enum(type, 65537); }), 0x62509u);
    EXPECT_EQ(CodeOf([&] { ENode_Enum(type, 0); }), 0u);

    smart_ptr<ENode_Enum> node(new ENode_Enum(type, 1));
    struct Case {
        smart_ptr<I_ENode> source;
        u32 code;
        i32 ordinal;
    };
    const Case cases[] = {
        {smart_ptr<I_ENode>(new ENode_Str("blue")), 0, 3},
        {smart_ptr<I_ENode>(new ENode_Str("2")), 0, 2},
        {smart_ptr<I_ENode>(new ENode_Int(1)), 0, 1},
        {smart_ptr<I_ENode>(new ENode_Str("purple")), 0x62509, 1},
        {smart_ptr<I_ENode>(new ENode_Int(9)), 0x62509, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CodeOf([&] { node->Assign(c.source); }), c.code);
        EXPECT_EQ(node->get_Long(0), c.ordinal);
    }
    node->Assign(smart_ptr<I_ENode>(new ENode_Null()));
    EXPECT_TRUE(node->get_IsNull());
    EXPECT_TRUE(node->get_Value()->get_IsNull());

    smart_ptr<ENode_Enum> wide(new ENode_Enum(Colours(1000), 1));
    try {
        wide->get_Value();
        FAIL() << "a type of 1000 identifiers made a value";
    } catch (const xFeatureError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
        EXPECT_EQ(U(e.get_Param(1)), u"Not enum8 or enum16");
    }
    EXPECT_EQ(smart_ptr<ENode_Enum>(new ENode_Enum(Colours(65535), 3))->get_Value()->get_Type(),
              static_cast<u32>(kTypeEnum16));
}

smart_ptr<I_ValueVariant> VariantOf(smart_ptr<I_Value> inner) {
    smart_ptr<I_Value> holder(internal::CreateValue(kTypeVariant, 1));
    auto variant = QueryInterfacePtr<I_ValueVariant>(holder, iid::I_ValueVariant);
    if (inner) variant->put_VariantValue(smart_ptr<const I_Value>(inner.get()));
    return variant;
}

smart_ptr<I_Value> LongValue(i32 v) {
    smart_ptr<I_Value> value(internal::CreateValue(kTypeLong, 1));
    value->put_Long(v);
    return value;
}

TEST_F(EnumVariantConstants, VariantReadsItsInnerValue) {
    smart_ptr<ENode_Variant> five(new ENode_Variant(VariantOf(LongValue(5))));
    EXPECT_EQ(five->get_Long(0), 5);
    EXPECT_EQ(five->get_LLong(0), 5);
    EXPECT_DOUBLE_EQ(five->get_Double(0), 5.0);
    EXPECT_EQ(U(five->get_String(0, -1)), u"5");
    EXPECT_FALSE(five->get_IsNull());
    EXPECT_FALSE(five->get_Array(0));
    EXPECT_FALSE(five->get_IsNull());
    EXPECT_EQ(DumpOf(*five), u"ENode_Variant() \n");
    smart_ptr<I_Value> value = five->get_Value();
    EXPECT_EQ(value->get_Type(), static_cast<u32>(kTypeVariant));
    EXPECT_EQ(QueryInterfacePtr<I_ValueVariant>(value, iid::I_ValueVariant)->get_VariantValue()->get_Long(), 5);

    // A clone holds a copy: assigning into the source leaves it alone.
    smart_ptr<I_ENode> clone = static_cast<I_ENode*>(five.get())->Clone();
    five->Assign(smart_ptr<I_ENode>(new ENode_Int(8)));
    EXPECT_EQ(five->get_LLong(0), 8);
    EXPECT_EQ(clone->get_LLong(0), 5);
    // A variant source replaces the variant.
    five->Assign(clone);
    EXPECT_EQ(five->get_LLong(0), 5);
    five->Assign(smart_ptr<I_ENode>(new ENode_Null()));
    EXPECT_EQ(five->get_Long(0), 0);
    EXPECT_TRUE(five->get_IsNull());
}

// A variant with nothing inside, or a null inside, reads as null (it read through a null
// pointer or answered a non-null 0).
TEST_F(EnumVariantConstants, EmptyOrNullVariantReadsNull) {
    smart_ptr<I_Value> nullLong(internal::CreateValue(kTypeLong, 1));
    nullLong->put_IsNull(true);
    const smart_ptr<I_ValueVariant> variants[] = {nullptr, VariantOf(nullptr), VariantOf(nullLong)};
    for (const auto& variant : variants) {
        smart_ptr<ENode_Variant> node(new ENode_Variant(variant));
        EXPECT_EQ(node->get_Long(0), 0);
        EXPECT_TRUE(node->get_IsNull());
        EXPECT_EQ(node->get_LLong(0), 0);
        EXPECT_TRUE(node->get_IsNull());
        EXPECT_DOUBLE_EQ(node->get_Double(0), 0.0);
        EXPECT_EQ(node->get_String(0, -1).length(), 0);
        EXPECT_TRUE(node->get_IsNull());
        char16_t buffer[4] = {};
        EXPECT_EQ(node->get_String(0, buffer, 3), nullptr);
        EXPECT_EQ(node->get_StringLength(0), 0u);
        smart_ptr<I_Value> value = node->get_Value();
        ASSERT_TRUE(value);
        EXPECT_TRUE(value->get_IsNull());
        node->Assign(smart_ptr<I_ENode>(new ENode_Int(3)));
        EXPECT_EQ(node->get_Long(0), 3);
        EXPECT_FALSE(node->get_IsNull());
    }
}

}  // namespace enum_variant_constants
}  // namespace brik::constants_test
