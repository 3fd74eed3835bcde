#include <gtest/gtest.h>

#include <vector>

#include "../ValueTestSupport.h"
#include "Packets/MemoryPacket.h"
#include "Values/Array/Value_Array.h"
#include "Values/DateTime/I_ValueDate.h"
#include "Values/Factories/ValueFactories.h"
#include "Values/Variant/Value_Variant.h"

namespace brik::test {
namespace {

class FactoriesTest : public RegisteredValues {};

// Every code the registry table lists, with the type the made value reports.
struct Row {
    u32 code;
    u32 reported;
};
const Row kRows[] = {
    {2, 2},   {3, 3},   {4, 4},   {5, 5},   {6, 6},   {7, 7},   {8, 8},   {9, 9},   {10, 10}, {11, 11},
    {12, 12}, {13, 13}, {16, 16}, {17, 17}, {18, 18}, {19, 19}, {20, 19}, {21, 21}, {22, 22}, {23, 9},
    {24, 24}, {25, 9},  {28, 9},  {29, 11}, {30, 30}, {37, 37}, {38, 38}, {39, 39}, {40, 40}, {41, 41},
};

// Gives the value some content of its own kind.
void Fill(I_Value& v) {
    switch (v.get_Type()) {
        case kTypeVariant:
            static_cast<Value_Variant*>(&v)->put_VariantValue(smart_ptr<const I_Value>(toValue_long(7)));
            return;
        case kTypeArray: {
            I_ValueArray* a = static_cast<I_ValueArray*>(v.QueryInterface(iid::I_ValueArray));
            a->put_ItemsType(kTypeLong);
            a->put_DimSize(2);
            a->put_ValueAt(2, smart_ptr<I_Value>(toValue_long(9)));
            return;
        }
        case kTypeJSON: v.put_String(String(u"{\"a\":[1,2]}", -1)); return;
        case kTypeJSONB: {
            v.put_Allocated(3);
            v.put_String("xyz");
            return;
        }
        default:
            v.Init();
            v.Increment();
            return;
    }
}

TEST_F(FactoriesTest, EveryListedCodeCreatesAndRoundTrips) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.code);
        for (u16 flags : {u16(0), u16(1)}) {
            SCOPED_TRACE(flags);
            smart_ptr<I_Value> v = Make(row.code, flags);
            ASSERT_TRUE(v) << "no factory";
            EXPECT_EQ(v->get_Type(), row.reported);
            Fill(*v);
            ASSERT_FALSE(v->get_IsNull());

            // Binary representation
            std::vector<char> image(v->get_BinaryRepresentationByteLength() + 1, 0x55);
            v->ToBinaryRepresentation(image.data());
            smart_ptr<I_Value> b = Make(row.code, flags);
            b->FromBinaryRepresentation(image.data());
            EXPECT_EQ(b->Compare(*v, BinaryCompare), 0) << "binary form";
            EXPECT_EQ(U(b->get_String(-1)), U(v->get_String(-1)));

            // Wire form
            MemoryPacketSnd out;
            static_cast<I_Serializable*>(v->QueryInterface(iid::I_Serializable))->To(&out);
            EXPECT_EQ(out.get_ItemCount(), 1);
            MemoryPacketRcv in(out);
            smart_ptr<I_Value> w = Make(row.code, flags);
            // Numbers carry no NULL on the wire: the receiver's state comes from its caller.
            w->put_IsNull(false);
            static_cast<I_Serializable*>(w->QueryInterface(iid::I_Serializable))->From(&in);
            EXPECT_EQ(w->Compare(*v, BinaryCompare), 0) << "wire form";
            EXPECT_EQ(in.get_Remaining(), 0u);
        }
    }
}

TEST_F(FactoriesTest, InitialStates) {
    EXPECT_TRUE(Make(kTypeLong, 1)->get_IsNull());
    smart_ptr<I_Value> zero = Make(kTypeLong, 0);
    EXPECT_FALSE(zero->get_IsNull());
    EXPECT_EQ(zero->get_Long(), 0);

    int eight = 8;
    smart_ptr<I_Value> fixed = Make(kTypeFixedBinary, 1, &eight);
    EXPECT_TRUE(fixed->get_IsNullable());
    EXPECT_FALSE(fixed->get_IsNull());
    EXPECT_EQ(fixed->get_Allocated(), 8u);
    EXPECT_EQ(fixed->get_StorageSize(), 10u);
    EXPECT_EQ(Make(kTypeVarBinary, 1, &eight)->get_StorageSize(), 8u);
    EXPECT_EQ(Make(kTypeVarBinary)->get_Allocated(), 20u);

    smart_ptr<I_Value> blob = Make(kTypeBLOB, 0);
    EXPECT_TRUE(blob->get_IsNullable());
    EXPECT_TRUE(blob->get_IsNull());
    smart_ptr<I_Value> jsonb = Make(kTypeJSONB, 0);
    EXPECT_TRUE(jsonb->get_IsNull());
    EXPECT_EQ(jsonb->begin(), nullptr);
    EXPECT_TRUE(Make(kTypeJSON, 0)->get_IsNull());
    EXPECT_TRUE(Make(kTypeVariant, 1)->get_IsNull());
    EXPECT_FALSE(Make(kTypeVariant, 0)->get_IsNull());
    EXPECT_TRUE(Make(kTypeArray, 1)->get_IsNull());
    EXPECT_EQ(Make(kTypeArray, 0)->get_Length(), 9u);
}

TEST_F(FactoriesTest, Makers) {
    smart_ptr<I_Value> b(toValue_bool(2));
    EXPECT_TRUE(b->get_Boolean());
    EXPECT_EQ(b->get_Type(), kTypeBoolean);
    smart_ptr<I_Value> s(toValue_varchar(String(u"hello", -1)));
    EXPECT_EQ(s->get_Type(), kTypeString);
    EXPECT_EQ(s->get_MaxChars(), 6u);
    EXPECT_EQ(U(s->get_String(-1)), u"hello");
    smart_ptr<I_Value> t(toValue_text(String()));
    EXPECT_TRUE(t->get_IsNull());
    smart_ptr<I_Value> t2(toValue_text(String(u"abc", -1)));
    EXPECT_FALSE(t2->get_IsNull());
    EXPECT_EQ(t2->get_Type(), kTypeText);
    smart_ptr<I_Value> d(toValue_date(21, 1, 1));
    EXPECT_EQ(static_cast<I_ValueDate*>(d->QueryInterface(iid::I_ValueDate))->get_Year(), 21);
    smart_ptr<I_Value> dt(toValue_datetime(21, 1, 1, 0, 0, 0, 0));
    EXPECT_EQ(static_cast<I_ValueDateTime*>(dt->QueryInterface(iid::I_ValueDateTime))->get_Year(), 1921);
    EXPECT_EQ(smart_ptr<I_Value>(toValue_llong(-5))->get_LLong(), -5);
    EXPECT_DOUBLE_EQ(smart_ptr<I_Value>(toValue_double(2.5))->get_Double(), 2.5);
    EXPECT_EQ(smart_ptr<I_Value>(toValue_ushort(65535))->get_UShort(), 65535);
}

}  // namespace
}  // namespace brik::test
