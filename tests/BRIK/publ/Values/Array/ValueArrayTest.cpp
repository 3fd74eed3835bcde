#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../ValueTestSupport.h"
#include "Packets/MemoryPacket.h"
#include "Values/Array/Value_Array.h"
#include "Values/Binary/Value_Raw.h"
#include "Values/Factories/ValueFactories.h"
#include "Values/Value_Numeric.h"

namespace brik::test {
namespace {

class ArrayTest : public RegisteredValues {};

std::vector<u8> Bytes(const I_Value& v) {
    const char* b = v.begin();
    return b ? std::vector<u8>(b, v.end()) : std::vector<u8>();
}

smart_ptr<I_Value> L(i32 v) { return smart_ptr<I_Value>(toValue_long(v)); }

smart_ptr<Value_Array> LongArray(std::vector<int> items) {
    smart_ptr<Value_Array> a(new Value_Array(kTypeLong, static_cast<u32>(items.size())));
    for (u32 i = 0; i < items.size(); ++i) a->put_ValueAt(i + 1, L(items[i]));
    return a;
}

TEST_F(ArrayTest, NewTypedArrayStoredForm) {
    Value_Array a(kTypeLong, 3);
    std::vector<u8> expected = {8, 0, 0, 0, 3, 0, 0, 0, 1, 4, 0, 0, 0, 3, 0, 0, 0, 7, 0, 0, 0};
    EXPECT_EQ(Bytes(a), expected);
    a.put_ValueAt(2, L(5));
    std::vector<u8> bytes = Bytes(a);
    EXPECT_EQ(bytes[17], 0x05);
    EXPECT_EQ(std::vector<u8>(bytes.end() - 4, bytes.end()), (std::vector<u8>{5, 0, 0, 0}));
    EXPECT_TRUE(a.Invariant());
    Value_Array untyped;
    EXPECT_EQ(untyped.get_Length(), 9u);
    Value_Array_null n;
    EXPECT_EQ(n.get_Length(), 8u);
    EXPECT_TRUE(n.get_IsNull());
}

TEST_F(ArrayTest, IndexErrors) {
    Value_Array a(kTypeLong, 3);
    try {
        a.get_ValueAt(4);
        FAIL() << "no throw";
    } catch (const xValueError& x) {
        EXPECT_EQ(x.get_ErrorCode(), 0x62510u);
        EXPECT_EQ(U(x.get_Param(1)), u"4");
        EXPECT_EQ(U(x.get_Param(2)), u"3");
    }
    EXPECT_THROW(a.get_ValueAt(0), xValueError);
    EXPECT_THROW(a.put_ValueAt(4, L(1)), xValueError);
    Value_Array untyped;
    EXPECT_THROW(untyped.put_ValueAt(1, L(1)), xFeatureError);
}

TEST_F(ArrayTest, ItemTypeRules) {
    Value_Array a;
    a.put_ItemsType(kTypeLong);
    try {
        a.put_ItemsType(kTypeLong);
        FAIL();
    } catch (const xFeatureError& x) {
        EXPECT_EQ(U(x.get_Param(1)), u"Changing array values type");
    }
    Value_Array b;
    try {
        b.put_ItemsType(kTypeArray);
        FAIL();
    } catch (const xFeatureError& x) {
        EXPECT_EQ(U(x.get_Param(1)), u"Array-type values as Array items");
    }
    EXPECT_THROW(b.put_DimSize(0xFFFFFFFFu), xFeatureError);
}

TEST_F(ArrayTest, ConversionOnPut) {
    Value_Array a(kTypeLong, 2);
    a.put_ValueAt(1, smart_ptr<I_Value>(toValue_string(String(u"12", -1))));
    a.put_ValueAt(2, smart_ptr<I_Value>(toValue_string(String(u"x", -1))));
    EXPECT_EQ(a.get_ValueAt(1)->get_Type(), kTypeLong);
    EXPECT_EQ(a.get_ValueAt(1)->get_Long(), 12);
    EXPECT_EQ(a.get_ValueAt(2)->get_Long(), 0);
}

TEST_F(ArrayTest, TextForms) {
    smart_ptr<Value_Array> a = LongArray({1, 2});
    EXPECT_EQ(U(Array2SQL(a.get())), u"ARRAY[1,2]");
    EXPECT_EQ(U(Array2String(a.get())), u"[1,2]");
    EXPECT_EQ(U(Array2String_Bare(a.get())), u"1,2");
    Value_Array b(kTypeBoolean, 1);
    b.put_ValueAt(1, smart_ptr<I_Value>(toValue_bool(1)));
    EXPECT_EQ(U(Array2SQL(&b)), u"ARRAY[BOOLEAN'true']");
    Value_Array c(kTypeVarBinary, 2);
    smart_ptr<I_Value> bin(new Value_varbinary(2, 0));
    const u8 two[] = {1, 2};
    static_cast<Value_varbinary*>(bin.get())->put_Data(two, 2);
    c.put_ValueAt(1, bin);
    EXPECT_EQ(U(Array2JSON(&c)), u"[\"AQI=\",null]");
}

TEST_F(ArrayTest, CompareRules) {
    EXPECT_LT(LongArray({1, 2})->Compare(*LongArray({1, 3})), 0);
    EXPECT_LT(LongArray({1, 2})->Compare(*LongArray({1, 2, 0})), 0);
    Value_Array withNull(kTypeLong, 1);
    EXPECT_GT(withNull.Compare(*LongArray({5})), 0);
    EXPECT_LT(LongArray({})->Compare(*LongArray({1})), 0);
    EXPECT_EQ(LongArray({4, 5})->Compare(*LongArray({4, 5})), 0);
}

TEST_F(ArrayTest, StoredFormRoundTripThroughPutData) {
    smart_ptr<Value_Array> a(new Value_Array(kTypeString, 3));
    a->put_ValueAt(1, smart_ptr<I_Value>(toValue_string(String(u"ab", -1))));
    a->put_ValueAt(3, smart_ptr<I_Value>(toValue_string(String(u"xyz", -1))));
    std::vector<u8> stored = Bytes(*a);
    Value_Array b;
    b.put_Data(stored.data(), static_cast<u32>(stored.size()));
    EXPECT_EQ(b.get_DimSize(), 3u);
    EXPECT_EQ(U(b.get_ValueAt(3)->get_String(-1)), u"xyz");
    EXPECT_TRUE(b.get_ValueAt(2)->get_IsNull());
    EXPECT_EQ(b.Compare(*a), 0);
    EXPECT_TRUE(b.Invariant());
}

TEST_F(ArrayTest, IndexImageAndBinaryFormRoundTrip) {
    smart_ptr<Value_Array> a = LongArray({1, 2, 3});
    std::vector<u8> key(a->get_ByteLengthForIndex());
    EXPECT_EQ(a->CopyToIndex(key.data(), false), key.size());
    Value_Array b;
    b.CopyFromIndex(key.data(), false);
    EXPECT_EQ(b.Compare(*a), 0);
    std::vector<char> image(a->get_BinaryRepresentationByteLength());
    a->ToBinaryRepresentation(image.data());
    Value_Array c(kTypeLong, 1);
    c.FromBinaryRepresentation(image.data());
    EXPECT_EQ(c.get_DimSize(), 3u);
    EXPECT_EQ(c.get_ValueAt(3)->get_Long(), 3);
}

TEST_F(ArrayTest, DamagedStoredFormsAreRefused) {
    // Dimension far beyond the bytes, and an item cut short.
    std::vector<u8> huge = {8, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0};
    Value_Array a;
    EXPECT_THROW(a.put_Data(huge.data(), static_cast<u32>(huge.size())), xValueError);
    std::vector<u8> cut = {8, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0};
    Value_Array b;
    EXPECT_THROW(b.put_Data(cut.data(), static_cast<u32>(cut.size())), xValueError);
    std::vector<u8> tiny = {1, 2, 3};
    Value_Array c;
    EXPECT_THROW(c.put_Data(tiny.data(), 3), xValueError);
    EXPECT_EQ(c.get_DimSize(), 0u);  // left usable
}

TEST_F(ArrayTest, WireRoundTripRawAndElementWise) {
    smart_ptr<Value_Array> a = LongArray({7, 8, 9});
    MemoryPacketSnd out;
    a->To(&out);
    EXPECT_EQ(out.get_ItemCount(), 1);
    MemoryPacketRcv in(out);
    Value_Array back;
    back.From(&in);
    EXPECT_EQ(back.Compare(*a), 0);

    // A remote single-byte String array travels item by item.
    Value_Array s(kTypeString, 2);
    s.put_ValueAt(1, smart_ptr<I_Value>(toValue_string(String(u"hi", -1))));
    s.put_IsRemote(true);
    s.put_IsSingleByte(false);
    MemoryPacketSnd out2;
    s.To(&out2);
    MemoryPacketRcv in2(out2);
    Value_Array back2(kTypeString, 2);
    back2.From(&in2);
    EXPECT_EQ(U(back2.get_ValueAt(1)->get_String(-1)), u"hi");
    EXPECT_TRUE(back2.get_ValueAt(2)->get_IsNull());
}

TEST_F(ArrayTest, ServingSideChoosesTheWireForm) {
    FakeUtf8Converter utf8;
    Value_Array s(kTypeString, 1);
    s.put_ValueAt(1, smart_ptr<I_Value>(toValue_string(String(u"ab", -1))));
    MemoryPacketSnd text(&utf8);
    s.To(&text);
    ASSERT_FALSE(text.get_Payload().empty());
    EXPECT_EQ(text.get_Payload()[0], 0);  // element-wise: strings re-encoded
    EXPECT_EQ(text.get_ItemCount(), 1);
    MemoryPacketRcv in(text);
    in.put_Converter(&utf8);
    Value_Array back(kTypeString, 1);
    back.From(&in);
    EXPECT_EQ(U(back.get_ValueAt(1)->get_String(-1)), u"ab");

    smart_ptr<Value_Array> l = LongArray({1});
    MemoryPacketSnd raw(&utf8);
    l->To(&raw);
    EXPECT_EQ(raw.get_Payload()[0], 1);  // numbers always raw
}

TEST_F(ArrayTest, NullAndCloneAndAssign) {
    smart_ptr<Value_Array> a = LongArray({1, 2});
    a->put_IsNull(true);  // non-nullable: every item NULL
    EXPECT_FALSE(a->get_IsNull());
    EXPECT_TRUE(a->get_ValueAt(1)->get_IsNull());
    smart_ptr<Value_Array> b = LongArray({3, 4});
    smart_ptr<I_Value> c = b->Clone(false);
    EXPECT_EQ(static_cast<Value_Array*>(c.get())->get_DimSize(), 2u);
    EXPECT_TRUE(static_cast<Value_Array*>(c.get())->get_ValueAt(1)->get_IsNull());
    c->Assign(*b);
    EXPECT_EQ(c->Compare(*b), 0);
    Value_Array_null n(kTypeLong, 3);
    n.Assign(*b);  // other dimension: converted item by item
    EXPECT_FALSE(n.get_IsNull());
    EXPECT_EQ(n.get_ValueAt(2)->get_Long(), 4);
    EXPECT_TRUE(n.get_ValueAt(3)->get_IsNull());
}

// An item-wise array whose item type no array holds is refused by its code before any item is
// made, whether or not the receiving array has a type yet: arrays of arrays would nest as deep as
// the packet is long.
TEST_F(ArrayTest, WireItemTypeNoArrayHoldsIsRefused) {
    for (u32 type : {u32(0), u32(kTypeArray), u32(kTypeCompound), u32(kTypeEnum8)}) {
        for (u32 target : {u32(0), u32(kTypeLong)}) {
            SCOPED_TRACE(std::to_string(type) + " into " + std::to_string(target));
            MemoryPacketSnd out;
            for (int depth = 0; depth < 50; ++depth) {
                out.put_BoolParam(false);
                out.put_ULongParam(type);
                out.put_ULongParam(1);
                out.put_ULongParam(9);
                out.put_BoolParam(false);
            }
            MemoryPacketRcv in(out);
            Value_Array_null back(target, 0);
            u32 code = 0;
            try {
                back.From(&in);
            } catch (const xException& e) {
                code = e.get_ErrorCode();
            }
            EXPECT_EQ(code, 0x0A000u);
        }
    }
}

// Items of another type than the receiving array's are made by their own kind's factory (a date
// with its database, not with a length) and converted.
TEST_F(ArrayTest, WireItemsOfAnotherTypeAreConverted) {
    smart_ptr<I_Value> date = Make(kTypeDate);
    date->put_Long(123456);
    MemoryPacketSnd out;
    out.put_BoolParam(false);
    out.put_ULongParam(kTypeDate);
    out.put_ULongParam(2);
    out.put_ULongParam(date->get_Length());
    out.put_BoolParam(false);
    QueryInterfaceAs<I_Serializable>(date.get(), iid::I_Serializable)->To(&out);
    out.put_ULongParam(0);
    out.put_BoolParam(true);
    MemoryPacketRcv in(out);
    Value_Array back(kTypeLong, 1);
    back.From(&in);
    EXPECT_EQ(in.get_Remaining(), 0u);
    ASSERT_EQ(back.get_DimSize(), 2u);
    EXPECT_EQ(back.get_ValueAt(1)->get_Long(), 123456);
    EXPECT_TRUE(back.get_ValueAt(2)->get_IsNull());
}

// More items announced than the packet has bytes for is a broken packet, refused before the
// array is sized.
TEST_F(ArrayTest, WireItemCountBeyondThePacketIsRefused) {
    for (u32 n : {3u, 0x00FFFFFFu, 0xFFFFFFFEu}) {
        SCOPED_TRACE(n);
        MemoryPacketSnd out;
        out.put_BoolParam(false);
        out.put_ULongParam(kTypeString);
        out.put_ULongParam(n);
        out.put_ULongParam(0);
        out.put_BoolParam(true);
        MemoryPacketRcv in(out);
        Value_Array back;
        u32 code = 0;
        try {
            back.From(&in);
        } catch (const xException& e) {
            code = e.get_ErrorCode();
        }
        EXPECT_EQ(code, 0x82515u);
        EXPECT_EQ(back.get_DimSize(), 0u);
    }
}

}  // namespace
}  // namespace brik::test
