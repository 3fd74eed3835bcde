#include <gtest/gtest.h>

#include <vector>

#include "ValueTestSupport.h"
#include "Values/I_ValueArray.h"
#include "Values/I_ValueVariant.h"
#include "Values/Value_Convert.h"
#include "Values/Value_Numeric.h"
#include "Values/Value_string.h"

namespace brik::test {
namespace {

// A variant as the matrix sees it: type 38 answering I_ValueVariant around one inner value.
class FakeVariant : public Value_long, public I_ValueVariant {
  public:
    u32 AddRef() const override { return Value_long::AddRef(); }
    u32 Release() const override { return Value_long::Release(); }
    u32 get_RefsCount() const override { return Value_long::get_RefsCount(); }
    void* QueryInterface(u32 id) const override {
        if (id == iid::I_ValueVariant) return const_cast<I_ValueVariant*>(static_cast<const I_ValueVariant*>(this));
        return Value_long::QueryInterface(id);
    }
    u32 get_Type() const override { return kTypeVariant; }

    u32 get_VariantValueType() override { return mInner ? mInner->get_Type() : 0; }
    smart_ptr<I_Value> get_VariantValue() override { return mInner ? mInner->Clone(true) : smart_ptr<I_Value>(); }
    void put_VariantValue(smart_ptr<const I_Value> value) override {
        if (refuse) throw xValueError(0x62000);
        mInner = value->Clone(true);
    }

    smart_ptr<I_Value> mInner;
    bool refuse = false;
};

// An array of Long items as the literal writer sees it.
class FakeArray : public Value_long, public I_ValueArray {
  public:
    u32 AddRef() const override { return Value_long::AddRef(); }
    u32 Release() const override { return Value_long::Release(); }
    u32 get_RefsCount() const override { return Value_long::get_RefsCount(); }
    void* QueryInterface(u32 id) const override {
        if (id == iid::I_ValueArray) return const_cast<I_ValueArray*>(static_cast<const I_ValueArray*>(this));
        return Value_long::QueryInterface(id);
    }
    u32 get_Type() const override { return kTypeArray; }

    u32 get_ItemsType() override { return kTypeLong; }
    void put_ItemsType(u32) override {}
    u32 get_DimSize() override { return static_cast<u32>(items.size()); }
    void put_DimSize(u32) override {}
    smart_ptr<I_Value> get_ValueAt(u32 index) override { return items.at(index - 1)->Clone(true); }
    void put_ValueAt(u32 index, smart_ptr<I_Value> value) override { items.at(index - 1) = value; }

    std::vector<smart_ptr<I_Value>> items;
};

class VariantPath : public RegisteredValues {};

TEST_F(VariantPath, ArrayLiterals) {
    smart_ptr<FakeArray> array(new FakeArray);
    for (i32 n : {1, 2}) {
        smart_ptr<I_Value> item(new Value_long_null);
        item->put_Long(n);
        array->items.push_back(item);
    }
    array->items.push_back(smart_ptr<I_Value>(new Value_long_null));
    String out(u"", 0);
    Value2StringAlg(kTypeArray, static_cast<Value_long*>(array.get()), kLiteralSQL, out);
    EXPECT_EQ(U(out), u"ARRAY[1,2,NULL]");
    out = String(u"", 0);
    Value2StringAlg(kTypeArray, static_cast<Value_long*>(array.get()), 0, out);
    EXPECT_EQ(U(out), u"[1,2,NULL]");
    out = String(u"", 0);
    Value2StringAlg(kTypeArray, static_cast<Value_long*>(array.get()), kLiteralJSON | kLiteralSQL, out);
    EXPECT_EQ(U(out), u"[1,2,null]");
}

TEST_F(VariantPath, InnerValueIsConvertedAndStored) {
    smart_ptr<FakeVariant> variant(new FakeVariant);
    Value_string text(10, nullptr);
    EXPECT_FALSE(ConvertValue(variant.get(), &text));  // empty variant

    smart_ptr<I_Value> seven(new Value_long);
    seven->put_Long(7);
    EXPECT_TRUE(ConvertValue(seven.get(), static_cast<Value_long*>(variant.get())));
    EXPECT_EQ(variant->get_VariantValueType(), 8u);
    EXPECT_TRUE(ConvertValue(static_cast<Value_long*>(variant.get()), &text));
    EXPECT_EQ(U(text.get_String()), u"7");

    String out(u"", 0);
    Value2StringAlg(kTypeVariant, static_cast<Value_long*>(variant.get()), 0, out);
    EXPECT_EQ(U(out), u"LONG'7'");
    out = String(u"", 0);
    Value2StringAlg(kTypeVariant, static_cast<Value_long*>(variant.get()), kLiteralJSON, out);
    EXPECT_EQ(U(out), u"7");

    // A value on the stack (count 0) goes in as a copy and is left alone.
    Value_short onStack;
    onStack.put_Short(-4);
    EXPECT_TRUE(ConvertValue(&onStack, static_cast<Value_long*>(variant.get())));
    EXPECT_EQ(variant->get_VariantValueType(), 4u);
    EXPECT_EQ(onStack.get_RefsCount(), 0u);
    EXPECT_EQ(onStack.get_Short(), -4);

    variant->refuse = true;
    EXPECT_FALSE(ConvertValue(seven.get(), static_cast<Value_long*>(variant.get())));
    Value_long plain;
    EXPECT_FALSE(ConvertValue(kTypeLong, kTypeVariant, seven.get(), &plain));  // no variant face
}

TEST_F(VariantPath, ClientSideTextKeepsItsBytes) {
    Value_string v(5, nullptr);
    v.put_IsRemote(true);
    // Bytes are counted against the room (12 bytes), not the characters.
    v.put_String("abcdefghijklmnop", nullptr);
    EXPECT_TRUE(v.get_IsSingleByte());
    EXPECT_EQ(v.get_ByteLength(), 11u);
    char buf[16];
    EXPECT_EQ(v.get_String(buf, 4), buf + 4);
    EXPECT_STREQ(buf, "abcd");
    char16_t wide[16];
    v.get_String(wide, 15);
    EXPECT_EQ(std::u16string(wide), u"abcdefghijk");
    EXPECT_EQ(v.get_Long(), 0);
    v.put_String("123", nullptr);
    EXPECT_EQ(v.get_Long(), 123);
    Value_string twoByte(5, nullptr);
    twoByte.put_IsRemote(true);
    twoByte.put_String(u"abc");
    EXPECT_EQ(twoByte.get_String(buf, 7), nullptr);
}

}  // namespace
}  // namespace brik::test
