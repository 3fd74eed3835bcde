#include <gtest/gtest.h>

#include <vector>

#include "../ValueTestSupport.h"
#include "Packets/MemoryPacket.h"
#include "Values/Compound/Value_Compound.h"
#include "Values/Factories/ValueFactories.h"

namespace brik::test {
namespace {

class CompoundTest : public RegisteredValues {};

smart_ptr<I_Value> MakeCompound(std::vector<smart_ptr<I_Value>> parts) {
    smart_ptr<ValueParts> list(new ValueParts());
    for (auto& p : parts) list->AddItem(p.get());
    return smart_ptr<I_Value>(CreateValueCompound(list));
}

Value_Compound* AsC(const smart_ptr<I_Value>& v) { return static_cast<Value_Compound*>(v.get()); }

TEST_F(CompoundTest, FixedSizeHasNoPrefix) {
    smart_ptr<I_Value> c = MakeCompound({Make(kTypeLong), Make(kTypeShort)});
    EXPECT_FALSE(AsC(c)->get_IsVariableLength());
    AsC(c)->get_SubValue(1)->put_Long(5);
    AsC(c)->get_SubValue(2)->put_Short(3);
    u8 key[16];
    EXPECT_EQ(c->CopyToIndex(key, false), 6u);
    EXPECT_EQ(c->get_ByteLengthForIndex(), 6u);
    i32 l;
    std::memcpy(&l, key, 4);
    EXPECT_EQ(l, 5);
}

TEST_F(CompoundTest, VariableLengthPrefixAndIndexLength) {
    int chars = 10;
    smart_ptr<I_Value> c = MakeCompound({Make(kTypeLong), Make(kTypeString, 0, &chars)});
    EXPECT_TRUE(AsC(c)->get_IsVariableLength());
    AsC(c)->get_SubValue(1)->put_Long(9);
    AsC(c)->get_SubValue(2)->put_String(String(u"abc", -1));
    u32 parts = AsC(c)->get_SubValue(1)->get_ByteLengthForIndex() + AsC(c)->get_SubValue(2)->get_ByteLengthForIndex();
    EXPECT_EQ(c->get_ByteLengthForIndex(), parts + 2);
    std::vector<u8> key(64);
    u32 written = c->CopyToIndex(key.data(), false);
    EXPECT_EQ(written, parts + 2);
    u16 prefix;
    std::memcpy(&prefix, key.data(), 2);
    EXPECT_EQ(prefix, parts);

    smart_ptr<I_Value> back = c->Clone(false);
    back->CopyFromIndex(key.data(), false);
    EXPECT_EQ(back->Compare(*c), 0);
    EXPECT_EQ(c->CompareIndexValues(key.data(), key.data(), false), 0);
    EXPECT_EQ(c->CompareToIndexValue(c.get(), key.data(), 0, false), 0);
}

TEST_F(CompoundTest, PartsAreFreshAndCloneCopiesContent) {
    int chars = 10;
    smart_ptr<I_Value> one(toValue_long(1));
    smart_ptr<I_Value> text(internal::CreateValue(kTypeString, 0, &chars));
    text->put_String(String(u"x", -1));
    smart_ptr<I_Value> c = MakeCompound({one, text});
    EXPECT_EQ(AsC(c)->get_SubValue(1)->get_Long(), 0);
    EXPECT_EQ(AsC(c)->get_SubValue(2)->get_Type(), kTypeString);
    EXPECT_EQ(AsC(c)->get_SubValue(2)->get_Length(), 0u);
    AsC(c)->get_SubValue(1)->put_Long(4);
    smart_ptr<I_Value> copy = c->Clone(true);
    EXPECT_EQ(AsC(copy)->get_SubValue(1)->get_Long(), 4);
    EXPECT_EQ(copy->Compare(*c), 0);
}

TEST_F(CompoundTest, NullRules) {
    smart_ptr<I_Value> c = MakeCompound({Make(kTypeLong, 1), Make(kTypeLong, 1)});
    AsC(c)->get_SubValue(1)->put_Long(1);
    AsC(c)->get_SubValue(2)->put_Long(1);
    EXPECT_FALSE(c->get_IsNull());
    AsC(c)->get_SubValue(2)->put_IsNull(true);
    EXPECT_TRUE(c->get_IsNull());
    c->put_IsNull(true);
    EXPECT_TRUE(AsC(c)->get_SubValue(1)->get_IsNull());
    EXPECT_TRUE(c->get_IsNullable());
}

TEST_F(CompoundTest, EffectiveCountLimitsIndexComparison) {
    smart_ptr<I_Value> key = MakeCompound({Make(kTypeLong), Make(kTypeLong)});
    AsC(key)->get_SubValue(1)->put_Long(1);
    AsC(key)->get_SubValue(2)->put_Long(2);
    u8 image[16];
    key->CopyToIndex(image, false);
    smart_ptr<I_Value> search = key->Clone(true);
    AsC(search)->get_SubValue(2)->put_Long(99);
    EXPECT_NE(key->CompareToIndexValue(search.get(), image, 0, false), 0);
    AsC(search)->put_EffectiveValueCount(1);
    EXPECT_EQ(key->CompareToIndexValue(search.get(), image, 0, false), 0);
}

TEST_F(CompoundTest, NoBinaryRepresentationAndWire) {
    smart_ptr<I_Value> c = MakeCompound({Make(kTypeLong)});
    char buf[8];
    EXPECT_THROW(c->ToBinaryRepresentation(buf), xFeatureError);
    EXPECT_THROW(c->FromBinaryRepresentation(buf), xFeatureError);
    AsC(c)->get_SubValue(1)->put_Long(77);
    MemoryPacketSnd out;
    static_cast<I_Serializable*>(c->QueryInterface(iid::I_Serializable))->To(&out);
    MemoryPacketRcv in(out);
    smart_ptr<I_Value> back = c->Clone(false);
    static_cast<I_Serializable*>(back->QueryInterface(iid::I_Serializable))->From(&in);
    EXPECT_EQ(AsC(back)->get_SubValue(1)->get_Long(), 77);
    EXPECT_EQ(U(c->get_TypeString()), u"Compound");
}

}  // namespace
}  // namespace brik::test
