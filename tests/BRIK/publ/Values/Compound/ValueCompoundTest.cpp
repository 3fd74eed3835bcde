#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../ValueTestSupport.h"
#include "Packets/MemoryPacket.h"
#include "Values/Binary/Value_Raw.h"
#include "Values/Compound/Value_Compound.h"
#include "Values/Value_string.h"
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

// A stored variable part is measured from its own image (a text's length byte, a binary's
// variable-length integer), so the part after it is found; an image whose length word ends
// before a part does raises 0x83502 from every reader.
struct ImageCase {
    const char* name;
    std::function<smart_ptr<I_Value>()> first;  // the variable first part, filled
};

class CompoundImage : public ::testing::TestWithParam<ImageCase> {
  protected:
    static void SetUpTestSuite() { internal::RegisterStandardValues(); }

    // (first, n) built over a filled first part and a long.
    smart_ptr<I_Value> Key(i32 n) const {
        smart_ptr<I_Value> first = GetParam().first();
        smart_ptr<I_Value> c = MakeCompound({first, Make(kTypeLong)});
        AsC(c)->get_SubValue(1)->Assign(*first);
        AsC(c)->get_SubValue(2)->put_Long(n);
        return c;
    }
};

std::vector<u8> Image(const I_Value& key, bool swap) {
    std::vector<u8> image(key.get_ByteLengthForIndex());
    key.CopyToIndex(image.data(), swap);
    if (swap) std::swap(image[0], image[1]);  // pages of the other byte order keep the length word so
    return image;
}

TEST_P(CompoundImage, EachPartIsSteppedOverByItsStoredLength) {
    smart_ptr<I_Value> key = Key(7);
    ASSERT_TRUE(AsC(key)->get_IsVariableLength());
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "other byte order" : "machine order");
        const std::vector<u8> image = Image(*key, swap);
        smart_ptr<I_Value> back = key->Clone(false);
        back->CopyFromIndex(image.data(), swap);
        EXPECT_EQ(AsC(back)->get_SubValue(2)->get_Long(), 7);
        EXPECT_EQ(back->Compare(*key), 0);
        EXPECT_EQ(key->CompareToIndexValue(key.get(), image.data(), 0, swap), 0);
        EXPECT_GT(key->CompareToIndexValue(Key(8).get(), image.data(), 0, swap), 0);
        EXPECT_LT(key->CompareIndexValues(image.data(), Image(*Key(8), swap).data(), swap), 0);
    }
}

TEST_P(CompoundImage, ALengthWordShortOfAPartRaisesFromEveryReader) {
    smart_ptr<I_Value> key = Key(7);
    const std::vector<u8> sound = Image(*key, false);
    const u16 whole = static_cast<u16>(sound.size() - 2);
    // One byte short of the long part; only the first part's first byte.
    for (u16 length : {static_cast<u16>(whole - 1), u16{1}}) {
        SCOPED_TRACE(length);
        std::vector<u8> cut = sound;
        std::memcpy(cut.data(), &length, 2);
        const std::vector<std::function<void()>> readers = {
            [&] { key->CompareToIndexValue(key.get(), cut.data(), 0, false); },
            [&] { key->CompareIndexValues(sound.data(), cut.data(), false); },
            [&] { key->CompareIndexValues(cut.data(), sound.data(), false); },
            [&] { key->Clone(false)->CopyFromIndex(cut.data(), false); },
        };
        for (size_t i = 0; i < readers.size(); ++i) {
            try {
                readers[i]();
                ADD_FAILURE() << "reader " << i << " read past the image";
            } catch (const xIndexError& e) {
                EXPECT_EQ(e.get_ErrorCode(), 0x83502u) << "reader " << i;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Parts, CompoundImage,
    ::testing::Values(ImageCase{"Text",
                                [] {
                                    smart_ptr<I_Value> v(new Value_string(20, nullptr));
                                    v->put_String(u"abc");
                                    return v;
                                }},
                      ImageCase{"ShortBinary",
                                [] {
                                    const std::string bytes(5, 'q');
                                    return smart_ptr<I_Value>(new Value_varbinary(bytes.data(), bytes.data() + 5));
                                }},
                      ImageCase{"LongBinary",
                                [] {
                                    // 200 bytes: a two-byte length.
                                    const std::string bytes(200, 'q');
                                    return smart_ptr<I_Value>(new Value_varbinary(bytes.data(), bytes.data() + 200));
                                }}),
    [](const ::testing::TestParamInfo<ImageCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brik::test
