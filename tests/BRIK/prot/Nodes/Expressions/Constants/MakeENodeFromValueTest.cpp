#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConstantsTestKit.h"
#include "Nodes/Expressions/Constants/ENode_Array.h"
#include "Nodes/Expressions/Constants/ENode_Variant.h"
#include "Nodes/Expressions/Constants/MakeENodeFromValue.h"
#include "Values/Array/Value_Array.h"
#include "Values/Binary/I_ValueBinary.h"
#include "Values/Binary/Value_Raw.h"
#include "Values/DateTime/Value_date.h"
#include "Values/I_ValueArray.h"
#include "Values/I_ValueVariant.h"
#include "Values/Value_Convert.h"
#include "Values/Value_enum.h"

namespace brik::constants_test {
namespace value_factory {

using ConstantFromValue = ConstantsTest;

smart_ptr<I_Value> Nullable(u32 type) { return smart_ptr<I_Value>(internal::CreateValue(type, 1)); }

smart_ptr<I_Value> WithLLong(u32 type, i64 v) {
    smart_ptr<I_Value> value = Nullable(type);
    value->put_LLong(v);
    return value;
}

smart_ptr<I_Value> WithDouble(u32 type, double v) {
    smart_ptr<I_Value> value = Nullable(type);
    value->put_Double(v);
    return value;
}

smart_ptr<I_Value> Text(const char16_t* text) {
    smart_ptr<I_Value> value(internal::CreateValue_String(1, 20, nullptr, false));
    value->put_String(String(text));
    return value;
}

smart_ptr<I_Value> Binary(std::vector<u8> bytes) {
    smart_ptr<I_Value> value(new Value_fixedbinary_null(static_cast<u32>(bytes.size()), 0));
    QueryInterfaceAs<I_ValueBinary>(value.get(), iid::I_ValueBinary)->put_Data(bytes.data(), static_cast<u32>(bytes.size()));
    value->put_IsNull(false);
    return value;
}

smart_ptr<I_Value> LongArray() {
    smart_ptr<I_Value> value(new Value_Array_null(smart_ptr<I_Database>()));
    auto* face = QueryInterfaceAs<I_ValueArray>(value.get(), iid::I_ValueArray);
    face->put_ItemsType(kTypeLong);
    face->put_DimSize(3);
    value->put_IsNull(false);
    face->put_ValueAt(1, WithLLong(kTypeLong, 1));
    face->put_ValueAt(3, WithLLong(kTypeLong, 3));
    return value;
}

smart_ptr<I_Value> Variant(smart_ptr<I_Value> inner) {
    smart_ptr<I_Value> value = Nullable(kTypeVariant);
    QueryInterfaceAs<I_ValueVariant>(value.get(), iid::I_ValueVariant)->put_VariantValue(smart_ptr<const I_Value>(inner.get()));
    value->put_IsNull(false);
    return value;
}

// Every stored value comes back from its constant as an equal value.
TEST_F(ConstantFromValue, EveryTypeMakesTheRoundTrip) {
    smart_ptr<I_Type_Enumerated> colours(new TestEnumType());
    smart_ptr<I_Value> green(internal::CreateValue_Enum(colours, 1, false));
    green->put_ULong(2);
    const smart_ptr<I_Value> values[] = {
        WithLLong(kTypeLong, -70000),
        WithLLong(kTypeULLong, -1),
        WithDouble(kTypeDouble, -2.75),
        WithDouble(kTypeMoney, 12.5),
        Text(u"h\u00e9llo"),
        Binary({0x00, 0x0A, 0xFF, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E}),
        smart_ptr<I_Value>(new Value_date_null(2024, 2, 29, nullptr)),
        smart_ptr<I_Value>(new Value_time_null(10, 30, 15, 250, nullptr)),
        smart_ptr<I_Value>(new Value_datetime_null(2024, 2, 29, 10, 30, 15, 250, nullptr)),
        green,
        LongArray(),
    };
    for (const auto& v : values) {
        SCOPED_TRACE(v->get_Type());
        smart_ptr<I_ENode> node = MakeConstENodeFromValue(v);
        ASSERT_TRUE(node);
        EXPECT_FALSE(node->get_IsNull());
        smart_ptr<I_Value> back = node->get_Value();
        ASSERT_TRUE(back);
        EXPECT_FALSE(back->get_IsNull());
        EXPECT_EQ(SmartCompare(smart_ptr<const I_Value>(back.get()), smart_ptr<const I_Value>(v.get())), 0);
        // A clone answers the same value.
        smart_ptr<I_Value> fromClone = node->Clone()->get_Value();
        EXPECT_EQ(SmartCompare(smart_ptr<const I_Value>(fromClone.get()), smart_ptr<const I_Value>(v.get())), 0);
    }
}

TEST_F(ConstantFromValue, VariantsAndNulls) {
    smart_ptr<I_Value> five = Variant(WithLLong(kTypeLong, 5));
    smart_ptr<I_ENode> inner = MakeConstENodeFromValue(five);
    EXPECT_EQ(inner->get_Type(), kExpr_INT);
    EXPECT_EQ(inner->get_Long(0), 5);
    smart_ptr<ENode> variant = MakeENodeFromValue(five);
    EXPECT_TRUE(dynamic_cast<ENode_Variant*>(variant.get()));
    EXPECT_EQ(variant->get_Long(0), 5);

    smart_ptr<I_Value> nullLong = Nullable(kTypeLong);
    nullLong->put_IsNull(true);
    for (const auto& v : {nullLong, Variant(nullLong), smart_ptr<I_Value>()}) {
        smart_ptr<I_ENode> node = MakeConstENodeFromValue(v);
        EXPECT_EQ(node->get_SpecialTag(), kTag_NullLiteral);
        EXPECT_TRUE(node->get_IsNull());
    }
    // The typed factory keeps the type of a null value.
    smart_ptr<ENode> typed = MakeENodeFromValue(nullLong);
    EXPECT_EQ(typed->get_ValueType(), static_cast<i32>(kTypeLong));
    EXPECT_TRUE(typed->get_IsNull());
    EXPECT_TRUE(typed->get_Value()->get_IsNull());
}

TEST_F(ConstantFromValue, ClassOfEachType) {
    struct Case {
        u32 type;
        i32 nodeType;
        i32 nodeValueType;
    };
    const Case cases[] = {
        {kTypeBoolean, kExpr_INT, kTypeBoolean}, {kTypeByte, kExpr_INT, kTypeByte},
        {kTypeShort, kExpr_INT, kTypeShort},     {kTypeUShort, kExpr_INT, kTypeUShort},
        {kTypeMedium, kExpr_INT, kTypeMedium},   {kTypeUMedium, kExpr_INT, kTypeUMedium},
        {kTypeLong, kExpr_INT, kTypeLong},       {kTypeULong, kExpr_INT, kTypeULong},
        {kTypeLLong, kExpr_INT, kTypeLLong},     {kTypeULLong, kExpr_INT, kTypeULLong},
        {kTypeDouble, kExpr_DOUBLE, kTypeDouble}, {kTypeMoney, kExpr_MONEY, kTypeMoney},
        {kTypeDate, kExpr_DATE, kTypeDate},      {kTypeTime, kExpr_TIME, kTypeTime},
        {kTypeDateTime, kExpr_DATETIME, kTypeDateTime}, {kTypeString, kExpr_STRING, kTypeString},
        {kTypeVarBinary, kExpr_STRING, kTypeVarBinary}, {kTypeVariant, kExpr_VARIANT, kTypeVariant},
        {kTypeArray, kExpr_ARRAY, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        smart_ptr<I_Value> value = Nullable(c.type);
        ASSERT_TRUE(value);
        value->put_IsNull(false);
        smart_ptr<ENode> node = MakeENodeFromValue(value);
        EXPECT_EQ(node->get_Type(), c.nodeType);
        EXPECT_EQ(node->get_ValueType(), c.nodeValueType);
    }
}

}  // namespace value_factory
}  // namespace brik::constants_test
