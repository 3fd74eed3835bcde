#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Nodes/Expressions/Base/ENode.h"
#include "Nodes/Expressions/Constants/ENode_Array.h"
#include "Nodes/Expressions/Constants/ENode_Numeric.h"
#include "Nodes/Expressions/Utilities/ValueUtilities.h"
#include "Values/Binary/I_ValueBinary.h"
#include "Values/Array/Value_Array.h"
#include "Values/I_ValueArray.h"
#include "Values/I_ValueVariant.h"
#include "Values/Value_Registry.h"

namespace brik {
namespace {

class ValueUtilities : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { internal::RegisterStandardValues(); }
};

smart_ptr<I_Value> Make(u32 type, u16 flags = 0) { return smart_ptr<I_Value>(internal::CreateValue(type, flags)); }

smart_ptr<I_Value> Long(i32 v) {
    smart_ptr<I_Value> value = Make(kTypeLong);
    value->put_Long(v);
    return value;
}

// The value's stored image as a number (dates, times and date-times are their packed words).
i64 Raw(const I_Value& value) {
    char image[8] = {};
    const u32 n = value.get_BinaryRepresentationByteLength();
    if (n > sizeof image) return -1;
    value.ToBinaryRepresentation(image);
    if (n == 4) {
        i32 v;
        std::memcpy(&v, image, 4);
        return v;
    }
    i64 v;
    std::memcpy(&v, image, 8);
    return v;
}

std::vector<u8> Bytes(I_Value& value) {
    auto* binary = QueryInterfaceAs<I_ValueBinary>(&value, iid::I_ValueBinary);
    std::vector<u8> out(64);
    out.resize(binary ? binary->get_Data(out.data(), 64) : 0);
    return out;
}

// A node that answers fixed readings.
struct FakeNode : public ENode {
  public:
    FakeNode(i32 type, i32 valueType) {
        mType = type;
        mValueType = valueType;
    }
    bool get_IsNull() override { return mNull; }
    using ENode::mType;
    using ENode::mValueType;
    i32 get_Long(REC_ID r) override { return static_cast<i32>(get_LLong(r)); }
    i64 get_LLong(REC_ID r) override {
        mLastRecord = r;
        return mNull ? 0 : mInt;
    }
    double get_Double(REC_ID) override { return mNull ? 0 : mReal; }
    char16_t* get_String(REC_ID, char16_t* buffer, u32 maxChars) override {
        const size_t n = std::min<size_t>(maxChars, mText.size());
        std::memcpy(buffer, mText.data(), n * 2);
        buffer[n] = 0;
        return buffer + n;
    }
    String get_String(REC_ID, i32) override { return String(mText.c_str()); }
    smart_ptr<I_ValueVariant> get_Variant(REC_ID) override { return mVariant; }
    const u8* get_Bytes() override { return mOwnBytes.empty() ? nullptr : mOwnBytes.data(); }
    u32 get_StringLength(REC_ID) override {
        return static_cast<u32>(mOwnBytes.empty() ? mText.size() : mOwnBytes.size());
    }

    bool mNull = false;
    i64 mInt = 0;
    double mReal = 0;
    std::u16string mText;
    std::vector<u8> mOwnBytes;
    smart_ptr<I_ValueVariant> mVariant;
    REC_ID mLastRecord = 0;
};

struct BareNode : public ENode {};

constexpr i64 kDate = (2024 << 9) | (7 << 5) | 1;                       // 2024-07-01
constexpr i64 kTime = (12LL << 27) | (30LL << 21) | (15LL << 15) | 250;  // 12:30:15.250
constexpr i64 kDateTime = (kDate << 32) | kTime;

std::vector<I_Value*> Pointers(const std::vector<smart_ptr<I_Value>>& values) {
    std::vector<I_Value*> out;
    for (const auto& v : values) out.push_back(v.get());
    return out;
}

TEST_F(ValueUtilities, QuickSortOrdersAndLeavesEqualsAlone) {
    std::vector<smart_ptr<I_Value>> values;
    for (i32 v : {5, -3, 9, 0, 5, 12, -7, 3, 3, 1}) values.push_back(Long(v));
    std::vector<I_Value*> p = Pointers(values);
    QuickSort(&p.front(), &p.back());
    std::vector<i32> got;
    for (I_Value* v : p) got.push_back(v->get_Long());
    EXPECT_EQ(got, (std::vector<i32>{-7, -3, 0, 1, 3, 3, 5, 5, 9, 12}));

    // One element, or equal ones, keep their exact order.
    std::vector<smart_ptr<I_Value>> same = {Long(4), Long(4), Long(4)};
    std::vector<I_Value*> q = Pointers(same);
    const std::vector<I_Value*> before = q;
    QuickSort(&q.front(), &q.front());
    QuickSort(&q[0], &q[1]);
    EXPECT_EQ(q, before);
    QuickSort(&q.front(), &q.back());
    EXPECT_EQ(q, before);
}

TEST_F(ValueUtilities, BinarySearchFindsPositionsFromOne) {
    std::vector<smart_ptr<I_Value>> values;
    for (i32 v : {-7, -3, 0, 1, 3, 5, 9, 12}) values.push_back(Long(v));
    std::vector<I_Value*> p = Pointers(values);
    for (u32 i = 0; i < p.size(); ++i) EXPECT_EQ(BinarySearch(&p.front(), &p.back(), p[i]), i + 1);
    for (i32 missing : {-8, 2, 13}) EXPECT_EQ(BinarySearch(&p.front(), &p.back(), Long(missing).get()), 0u);
    EXPECT_EQ(BinarySearch(&p.front(), &p.front(), Long(-7).get()), 1u);
    EXPECT_EQ(BinarySearch(&p.front(), &p.front(), Long(1).get()), 0u);
}

TEST_F(ValueUtilities, MakeValueFromNodeByTypeAndClass) {
    struct Case {
        i32 nodeType;
        i32 valueType;
        u32 madeType;
        i64 raw;
    };
    const Case cases[] = {
        {kExpr_INT, kTypeLong, kTypeLong, 42},
        {kExpr_INT, kTypeBoolean, kTypeBoolean, 1},
        {kExpr_INT, kTypeULLong, kTypeULLong, 42},
        {kExpr_INT, kTypeEmpty, kTypeLLong, 42},
        {kExpr_POINTER, kTypeEmpty, kTypeLLong, 42},
        {kExpr_ENUM, kTypeEmpty, kTypeLLong, 42},
        {kExpr_DATETIME, kTypeEmpty, kTypeDateTime, kDateTime},
        {kExpr_DATE, kTypeEmpty, kTypeDate, kDate},
        {kExpr_TIME, kTypeEmpty, kTypeTime, kTime},
    };
    for (const Case& c : cases) {
        smart_ptr<FakeNode> node(new FakeNode(c.nodeType, c.valueType));
        node->mInt = c.raw == 1 ? 1 : c.raw;
        smart_ptr<I_Value> value = MakeValueFromNode(node.get(), 7);
        ASSERT_TRUE(value) << c.nodeType << "/" << c.valueType;
        EXPECT_EQ(value->get_Type(), c.madeType);
        EXPECT_EQ(Raw(*value), c.raw) << c.madeType;
        EXPECT_EQ(node->mLastRecord, 7u);
    }

    smart_ptr<FakeNode> real(new FakeNode(kExpr_DOUBLE, kTypeEmpty));
    real->mReal = 2.5;
    EXPECT_EQ(MakeValueFromNode(real.get(), 0)->get_Type(), u32(kTypeDouble));
    EXPECT_EQ(MakeValueFromNode(real.get(), 0)->get_Double(), 2.5);
    real->mType = kExpr_MONEY;
    EXPECT_EQ(MakeValueFromNode(real.get(), 0)->get_Type(), u32(kTypeMoney));

    smart_ptr<FakeNode> text(new FakeNode(kExpr_STRING, kTypeEmpty));
    text->mText = u"hello, world";
    smart_ptr<I_Value> s = MakeValueFromNode(text.get(), 0);
    EXPECT_EQ(s->get_Type(), u32(kTypeString));
    EXPECT_EQ(std::u16string(s->get_String().c_str()), u"hello, world");

    smart_ptr<FakeNode> nothing(new FakeNode(kExpr_NULL, kTypeEmpty));
    EXPECT_FALSE(MakeValueFromNode(nothing.get(), 0));
    EXPECT_FALSE(MakeValueFromNode(nullptr, 0));
}

TEST_F(ValueUtilities, MakeValueFromNodeCopiesBytes) {
    smart_ptr<FakeNode> own(new FakeNode(kExpr_STRING, kTypeVarBinary));
    own->mOwnBytes = {1, 2, 0xFF};
    smart_ptr<I_Value> v = MakeValueFromNode(own.get(), 0);
    EXPECT_EQ(v->get_Type(), u32(kTypeVarBinary));
    EXPECT_EQ(Bytes(*v), (std::vector<u8>{1, 2, 0xFF}));

    // Without a buffer of its own the node's text carries one byte per unit; a BLOB node
    // gives a fixed binary value.
    smart_ptr<FakeNode> text(new FakeNode(kExpr_STRING, kTypeBLOB));
    text->mText = std::u16string(u"\u0001\u0041\u00FE", 3);
    v = MakeValueFromNode(text.get(), 0);
    EXPECT_EQ(v->get_Type(), u32(kTypeFixedBinary));
    EXPECT_EQ(Bytes(*v), (std::vector<u8>{1, 0x41, 0xFE}));

    // Past the stack buffer.
    text->mText.assign(300, u'\u0007');
    text->mValueType = kTypeVarBinary;
    v = MakeValueFromNode(text.get(), 0);
    auto* binary = QueryInterfaceAs<I_ValueBinary>(v.get(), iid::I_ValueBinary);
    std::vector<u8> all(400);
    all.resize(binary->get_Data(all.data(), 400));
    EXPECT_EQ(all, std::vector<u8>(300, 7));
}

TEST_F(ValueUtilities, VariantTakesTheNodesValue) {
    smart_ptr<FakeNode> node(new FakeNode(kExpr_INT, kTypeEmpty));
    node->mInt = 42;
    smart_ptr<I_Value> variant = Make(kTypeVariant, 1);
    AssignFieldValueToValue(variant.get(), node.get(), 0);
    auto* face = QueryInterfaceAs<I_ValueVariant>(variant.get(), iid::I_ValueVariant);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->get_VariantValueType(), u32(kTypeLLong));
    EXPECT_EQ(face->get_VariantValue()->get_LLong(), 42);

    // A variant node hands over its inner value.
    smart_ptr<I_Value> inner = Make(kTypeVariant, 1);
    QueryInterfaceAs<I_ValueVariant>(inner.get(), iid::I_ValueVariant)->put_VariantValue(smart_ptr<const I_Value>(Long(9).get()));
    smart_ptr<FakeNode> vnode(new FakeNode(kExpr_VARIANT, kTypeEmpty));
    vnode->mVariant = smart_ptr<I_ValueVariant>(QueryInterfaceAs<I_ValueVariant>(inner.get(), iid::I_ValueVariant));
    smart_ptr<I_Value> made = MakeValueFromNode(vnode.get(), 0);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->get_Type(), u32(kTypeVariant));
    EXPECT_EQ(QueryInterfaceAs<I_ValueVariant>(made.get(), iid::I_ValueVariant)->get_VariantValue()->get_Long(), 9);
}

TEST_F(ValueUtilities, AssignByCategory) {
    struct Case {
        u32 valueType;
        i32 nodeType;
        i64 nodeInt;
        i64 raw;
    };
    const Case cases[] = {
        {kTypeLong, kExpr_INT, -5, -5},
        {kTypeULLong, kExpr_INT, -1, -1},
        {kTypeDate, kExpr_DATETIME, kDateTime, kDate},
        {kTypeDate, kExpr_TIME, kTime, 0},
        {kTypeDate, kExpr_DATE, kDate, kDate},
        {kTypeTime, kExpr_DATETIME, kDateTime, kTime},
        {kTypeTime, kExpr_DATE, kDate, 0},
        {kTypeTime, kExpr_TIME, kTime, kTime},
        {kTypeDateTime, kExpr_DATE, kDate, kDate << 32},
        {kTypeDateTime, kExpr_TIME, kTime, kTime},
        {kTypeDateTime, kExpr_DATETIME, kDateTime, kDateTime},
    };
    for (const Case& c : cases) {
        smart_ptr<I_Value> value = Make(c.valueType);
        smart_ptr<FakeNode> node(new FakeNode(c.nodeType, kTypeEmpty));
        node->mInt = c.nodeInt;
        AssignFieldValueToValue(value.get(), node.get(), 0);
        EXPECT_EQ(Raw(*value), c.raw) << c.valueType << " from " << c.nodeType;
    }

    smart_ptr<FakeNode> real(new FakeNode(kExpr_DOUBLE, kTypeEmpty));
    real->mReal = 2.25;
    for (u32 type : {u32(kTypeDouble), u32(kTypeMoney)}) {
        smart_ptr<I_Value> value = Make(type);
        AssignFieldValueToValue(value.get(), real.get(), 0);
        EXPECT_EQ(value->get_Double(), 2.25) << type;
    }

    // Text into a date is read with the value's own format (month/day/year here).
    smart_ptr<FakeNode> text(new FakeNode(kExpr_STRING, kTypeEmpty));
    text->mText = u"07/01/2024";
    smart_ptr<I_Value> date = Make(kTypeDate);
    AssignFieldValueToValue(date.get(), text.get(), 0);
    EXPECT_EQ(Raw(*date), kDate);
}

TEST_F(ValueUtilities, AssignStringReservesOnRequest) {
    smart_ptr<FakeNode> text(new FakeNode(kExpr_STRING, kTypeEmpty));
    text->mText = u"abcdefghij";
    smart_ptr<I_Value> cut(internal::CreateValue_String(0, 4, nullptr, false));
    AssignFieldValueToValue(cut.get(), text.get(), 0, false);
    EXPECT_EQ(std::u16string(cut->get_String().c_str()), u"abcd");
    smart_ptr<I_Value> whole(internal::CreateValue_String(0, 4, nullptr, false));
    AssignFieldValueToValue(whole.get(), text.get(), 0, true);
    EXPECT_EQ(std::u16string(whole->get_String().c_str()), u"abcdefghij");
}

TEST_F(ValueUtilities, NullNodeMakesTheValueNull) {
    smart_ptr<FakeNode> node(new FakeNode(kExpr_INT, kTypeEmpty));
    node->mInt = 17;
    smart_ptr<I_Value> value = Make(kTypeLong, 1);
    AssignFieldValueToValue(value.get(), node.get(), 0);
    EXPECT_FALSE(value->get_IsNull());
    EXPECT_EQ(value->get_Long(), 17);
    node->mNull = true;
    AssignFieldValueToValue(value.get(), node.get(), 0);
    EXPECT_TRUE(value->get_IsNull());

    // Compound values take nothing, not even the null flag.
    smart_ptr<I_Value> compound = Make(kTypeCompound, 1);
    if (compound) {
        AssignFieldValueToValue(compound.get(), node.get(), 0);
        EXPECT_FALSE(compound->get_IsNull());
    }
}

// An array constant fills an array value element by element; a node without array gives null.
TEST_F(ValueUtilities, ArrayNodesFillArrayValues) {
    smart_ptr<ENode_Array> array(new ENode_Array(smart_ptr<ENodeItems>(new ENodeItems())));
    array->AddItem(smart_ptr<I_ENode>(new ENode_Int(1)));
    array->AddItem(smart_ptr<I_ENode>(new ENode_Null()));
    array->AddItem(smart_ptr<I_ENode>(new ENode_Int(3)));

    smart_ptr<I_Value> made = MakeValueFromNode(array.get(), 0);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->get_Type(), static_cast<u32>(kTypeArray));
    EXPECT_FALSE(made->get_IsNull());
    auto* face = QueryInterfaceAs<I_ValueArray>(made.get(), iid::I_ValueArray);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->get_ItemsType(), static_cast<u32>(kTypeVariant));
    ASSERT_EQ(face->get_DimSize(), 3u);
    auto inner = [&](u32 i) {
        return QueryInterfacePtr<I_ValueVariant>(face->get_ValueAt(i), iid::I_ValueVariant)->get_VariantValue();
    };
    EXPECT_EQ(inner(1)->get_LLong(), 1);
    EXPECT_TRUE(face->get_ValueAt(2)->get_IsNull());
    EXPECT_EQ(inner(3)->get_LLong(), 3);

    // Into a typed array of four: positions beyond the node's items become null.
    smart_ptr<I_Value> target(new Value_Array_null(kTypeLong, 4));
    AssignFieldValueToValue(target.get(), array.get(), 0);
    auto* typed = QueryInterfaceAs<I_ValueArray>(target.get(), iid::I_ValueArray);
    EXPECT_FALSE(target->get_IsNull());
    EXPECT_EQ(typed->get_DimSize(), 4u);
    EXPECT_EQ(typed->get_ValueAt(1)->get_Long(), 1);
    EXPECT_TRUE(typed->get_ValueAt(2)->get_IsNull());
    EXPECT_EQ(typed->get_ValueAt(3)->get_Long(), 3);
    EXPECT_TRUE(typed->get_ValueAt(4)->get_IsNull());

    smart_ptr<FakeNode> noArray(new FakeNode(kExpr_ARRAY, kTypeEmpty));
    smart_ptr<I_Value> none = MakeValueFromNode(noArray.get(), 0);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->get_IsNull());
}

TEST_F(ValueUtilities, PlainNodeGivesNoValueAndANullAssignment) {
    smart_ptr<BareNode> bare(new BareNode());
    EXPECT_FALSE(MakeValueFromNode(bare.get(), 0));
    smart_ptr<I_Value> target = Make(kTypeLong, 1);
    target->put_Long(9);
    AssignFieldValueToValue(target.get(), bare.get(), 0);
    EXPECT_TRUE(target->get_IsNull());
}

}  // namespace
}  // namespace brik
