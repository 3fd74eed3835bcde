#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ConstantsTestKit.h"
#include "Nodes/Expressions/Constants/ENode_HexStr.h"
#include "Nodes/Expressions/Constants/ENode_Str.h"
#include "Nodes/Expressions/Environment/Environment.h"
#include "Interfaces/I_Database.h"
#include "Values/Binary/I_ValueBinary.h"

namespace brik::constants_test {
namespace string_constants {

using StringConstants = ConstantsTest;

std::vector<u8> BytesOf(I_Value& value) {
    auto* binary = QueryInterfaceAs<I_ValueBinary>(&value, iid::I_ValueBinary);
    std::vector<u8> out(64);
    out.resize(binary ? binary->get_Data(out.data(), 64) : 0);
    return out;
}

// Every text reads its numbers the same way in both string classes: the TRUE test, then the
// decimal parsers. (The UTF-8 class read its bytes as hexadecimal: '10' gave 16, 'ab' 171.)
TEST_F(StringConstants, NumbersFromTextInBothClasses) {
    struct Case {
        const char* text;
        i32 asLong;
        i64 asLLong;
        double asDouble;
    };
    const Case cases[] = {
        {"True story", 1, 1, 1.0}, {"tRuE", 1, 1, 1.0},     {"TRU", 0, 0, 0.0},
        {"10", 10, 10, 10.0},      {"ab", 0, 0, 0.0},       {"-7.5x", -7, -7, -7.5},
        {"", 0, 0, 0.0},           {"  42abc", 42, 42, 42.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        smart_ptr<ENode_Str> str(new ENode_Str(c.text));
        smart_ptr<ENode_Str_UTF8> utf8(new ENode_Str_UTF8(c.text));
        for (I_ENode* node : {static_cast<I_ENode*>(str.get()), static_cast<I_ENode*>(utf8.get())}) {
            EXPECT_EQ(node->get_Long(0), c.asLong);
            EXPECT_EQ(node->get_LLong(0), c.asLLong);
            EXPECT_DOUBLE_EQ(node->get_Double(0), c.asDouble);
        }
    }
}

// A text constant is a String column of its own length also after preparation, not a Text column.
TEST_F(StringConstants, TextsKeepAFixedLengthThroughPreparation) {
    Environment env(nullptr, nullptr, nullptr);
    const smart_ptr<I_ENode> texts[] = {smart_ptr<I_ENode>(new ENode_Str("abc")),
                                        smart_ptr<I_ENode>(new ENode_Str_UTF8("abc")),
                                        smart_ptr<I_ENode>(new ENode_HexStr("616263"))};
    for (const smart_ptr<I_ENode>& text : texts) {
        EXPECT_EQ(text->Preprocess(env), nullptr);
        EXPECT_EQ(text->get_LengthClass(), kLength_Fixed);
        i32 length = 0;
        I_PropertyContainer* properties = nullptr;
        EXPECT_EQ(text->get_ColumnType(&length, properties), static_cast<i32>(kTypeString));
        EXPECT_GT(length, 0);
    }
}

TEST_F(StringConstants, CapacityHolderAndNullAssignment) {
    smart_ptr<ENode_Str> holder(new ENode_Str(10u));
    EXPECT_EQ(holder->get_StringLength(0), 10u);
    EXPECT_EQ(U(holder->get_String(0, -1)), u"");

    smart_ptr<ENode_Str> str(new ENode_Str("kept"));
    str->Assign(smart_ptr<I_ENode>(new ENode_Null()));
    EXPECT_TRUE(str->get_IsNull());
    EXPECT_EQ(U(str->get_String(0, -1)), u"kept");
    smart_ptr<I_Value> value = str->get_Value();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->get_Type(), static_cast<u32>(kTypeString));
    EXPECT_TRUE(value->get_IsNull());

    str->Assign(smart_ptr<I_ENode>(new ENode_Str("new text")));
    EXPECT_FALSE(str->get_IsNull());
    EXPECT_EQ(str->get_StringLength(0), 8u);
    EXPECT_EQ(U(str->get_Value()->get_String(-1)), u"new text");
}

TEST_F(StringConstants, TextLimitsAndDumps) {
    smart_ptr<ENode_Str> str(new ENode_Str(u"abcdef", 4));
    EXPECT_EQ(U(str->get_String(0, 2)), u"ab");
    char16_t buffer[8] = {u'x', u'x', u'x', u'x', u'x', u'x', u'x', u'x'};
    char16_t* end = str->get_String(0, buffer, 3);
    EXPECT_EQ(end, buffer + 3);
    EXPECT_EQ(std::u16string(buffer), u"abc");

    EXPECT_EQ(DumpOf(*str), u"ENode_Str( 'abcd' )\n");
    smart_ptr<ENode_BlobText> blob(new ENode_BlobText("b"));
    EXPECT_EQ(blob->get_ValueType(), static_cast<i32>(kTypeText));
    EXPECT_EQ(blob->get_Value()->get_Type(), static_cast<u32>(kTypeString));
    EXPECT_EQ(DumpOf(*blob), u"ENode_BlobText( 'b' )\n");
    smart_ptr<ENode_Method_Str> method(new ENode_Method_Str(String("nextval('s')")));
    EXPECT_EQ(DumpOf(*method), u"ENode_Method_Str( 'nextval('s')' )\n");
}

// The UTF-8 class counts its limits in UTF-16 units of the decoded text, never cutting a
// character in two (it counted bytes).
TEST_F(StringConstants, Utf8LimitsCountUnits) {
    smart_ptr<ENode_Str_UTF8> node(new ENode_Str_UTF8("h\xC3\xA9llo"));
    EXPECT_EQ(U(node->get_String(0, 2)), u"h\u00e9");
    EXPECT_EQ(U(node->get_String(0, -1)), u"h\u00e9llo");
    char16_t buffer[8] = {};
    EXPECT_EQ(node->get_String(0, buffer, 3), buffer + 3);
    EXPECT_EQ(std::u16string(buffer), u"h\u00e9l");
    EXPECT_EQ(U(node->get_Value()->get_String(-1)), u"h\u00e9llo");
    EXPECT_EQ(DumpOf(*node), u"ENode_Str_UTF8( 'h\u00e9llo' )\n");
}

TEST_F(StringConstants, HexadecimalLiterals) {
    struct Case {
        const char* text;
        std::vector<u8> bytes;
        i32 asLong;
        i64 asLLong;
    };
    const Case cases[] = {
        {"0A1B", {0x0A, 0x1B}, 2587, 2587},
        // Decoding skips the blank; the number stops at it.
        {"41 42", {0x41, 0x42}, 65, 65},
        // Saturates and widens without sign.
        {"FFFFFFFFFF", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, -1, 4294967295},
        {"", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        smart_ptr<ENode_HexStr> node(new ENode_HexStr(c.text));
        EXPECT_EQ(std::vector<u8>(node->get_Bytes(), node->get_Bytes() + node->get_DataLength()), c.bytes);
        EXPECT_EQ(node->get_StringLength(0), c.bytes.size());
        EXPECT_EQ(node->get_Long(0), c.asLong);
        EXPECT_EQ(node->get_LLong(0), c.asLLong);
        EXPECT_DOUBLE_EQ(node->get_Double(0), static_cast<double>(c.asLLong));
        smart_ptr<I_Value> value = node->get_Value();
        EXPECT_EQ(value->get_Type(), static_cast<u32>(kTypeFixedBinary));
        EXPECT_EQ(BytesOf(*value), c.bytes);
    }
    EXPECT_EQ(DumpOf(*smart_ptr<ENode_HexStr>(new ENode_HexStr("0A1B"))), u"ENode_HexStr( '0A1B' )\n");
}

TEST_F(StringConstants, HexadecimalReading) {
    struct Case {
        const char* text;
        u32 number;
    };
    const Case cases[] = {{"  1f", 31}, {"0x1F", 31},  {"0X", 0},          {"-1", 4294967295u},
                          {"+a", 10},   {"zz", 0},      {"100000000", 4294967295u}, {"-100000000", 4294967295u}};
    for (const Case& c : cases) {
        EXPECT_EQ(internal::ReadHexNumber(c.text, std::strlen(c.text)), c.number) << c.text;
    }
}

// The bytes come out two to a unit; an odd last byte is dropped in both forms, and the buffer
// form answers the end of whole units (it copied the odd byte and answered a misaligned end).
TEST_F(StringConstants, HexadecimalTextKeepsWholeUnits) {
    smart_ptr<ENode_HexStr> node(new ENode_HexStr("414243"));
    const String text = node->get_String(0, -1);
    ASSERT_EQ(text.length(), 1);
    u16 unit;
    std::memcpy(&unit, node->get_Bytes(), 2);
    EXPECT_EQ(static_cast<u16>(text.c_str()[0]), unit);

    char16_t buffer[4] = {u'x', u'x', u'x', u'x'};
    char16_t* end = node->get_String(0, buffer, 5);
    EXPECT_EQ(end, buffer + 1);
    EXPECT_EQ(buffer[1], 0);
    EXPECT_EQ(buffer[2], u'x');
    EXPECT_EQ(node->get_String(0, buffer, 0), buffer);
    EXPECT_EQ(node->get_String(0, 0).length(), 0);
}

TEST_F(StringConstants, BinaryKindsAndTheirValues) {
    struct Case {
        smart_ptr<ENode_HexStr> node;
        i32 valueType;
        u32 madeType;
        const char16_t* dump;
    };
    const Case cases[] = {
        {smart_ptr<ENode_HexStr>(new ENode_FixedBinary("01")), kTypeFixedBinary, kTypeFixedBinary,
         u"ENode_FixedBinary( '01' )\n"},
        {smart_ptr<ENode_HexStr>(new ENode_VarBinary("01")), kTypeVarBinary, kTypeVarBinary,
         u"ENode_VarBinary( '01' )\n"},
        {smart_ptr<ENode_HexStr>(new ENode_Blob("01")), kTypeBLOB, kTypeFixedBinary, u"ENode_Blob( '01' )\n"},
        {smart_ptr<ENode_HexStr>(new ENode_BlobPicture("01")), kTypePicture, kTypePicture,
         u"ENode_BlobPicture( '01' )\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.valueType);
        EXPECT_EQ(c.node->get_ValueType(), c.valueType);
        EXPECT_EQ(c.node->get_Type(), kExpr_STRING);
        EXPECT_EQ(c.node->get_Value()->get_Type(), c.madeType);
        EXPECT_EQ(DumpOf(*c.node), c.dump);
        // A clone owns bytes of its own.
        smart_ptr<I_ENode> clone = static_cast<I_ENode*>(c.node.get())->Clone();
        ASSERT_TRUE(clone);
        EXPECT_NE(clone->get_Bytes(), c.node->get_Bytes());
        EXPECT_EQ(clone->get_Bytes()[0], 1);
        EXPECT_EQ(clone->get_ValueType(), c.valueType);
        c.node->SetNull();
        EXPECT_TRUE(c.node->get_Value()->get_IsNull());
    }
}

}  // namespace string_constants
}  // namespace brik::constants_test
