#include "EncodingTestKit.h"
#include "Nodes/Expressions/Constants/ENode_HexStr.h"
#include "Nodes/Functions/ENode_Func_Binary.h"
#include "Nodes/Expressions/Utilities/ValueUtilities.h"
#include "Values/Value_Registry.h"

namespace brik {
// Named, so that its helpers never meet a neighbour's inside one unity source.
namespace binary_cases {

using namespace enctest;
using fntest::Dbl;
using fntest::Int;
using fntest::Narrow;
using fntest::Null;
using strtest::Show;

const std::nullopt_t NUL = std::nullopt;

smart_ptr<I_ENode> Bytes(const char* hex) { return smart_ptr<I_ENode>(new ENode_VarBinary(hex)); }

// A field reference whose field holds one value (the record is ignored).
class FieldLeaf : public ENode {
  public:
    explicit FieldLeaf(smart_ptr<I_Field> field) : ENode(kNode_Field), mField(std::move(field)) { mType = kExpr_STRING; }
    FieldLeaf(const FieldLeaf& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new FieldLeaf(*this)); }
    i32 get_Level() override { return kImmutable; }
    I_Field* FindSingleField() override { return mField.get(); }
    I_Field* get_SingleField() override { return mField.get(); }
    void ReadRecord(REC_ID) override { ++reads; }
    int reads = 0;

  private:
    smart_ptr<I_Field> mField;
};

TEST(BinaryFunctions, EncodeIsBlowfishOverWholeBlocksOfTheFirstLBytes) {
    const Text encoded = TextOf("str_encode", {u"abcdefgh", u"password"});
    EXPECT_EQ(Show(encoded), Show(std::u16string(u"\u905B\u744C\uBEE1\uD0F0efgh")));
    // Three characters are six bytes, of which the first three count: no whole block.
    EXPECT_EQ(Show(TextOf("str_encode", {u"abc", u"pw"})), "abc");
    for (const char* function : {"str_encode", "str_decode"}) {
        EXPECT_EQ(TextOf(function, {u"abcdefgh", u""}), NUL) << function;
        EXPECT_EQ(TextOf(function, {NUL, u"pw"}), NUL) << function;
        EXPECT_EQ(TextOf(function, {u"abcdefgh", NUL}), NUL) << function;
    }
}

TEST(BinaryFunctions, DecodeRestoresWhatEncodeMade) {
    const std::vector<std::u16string> texts = {u"", u"a", u"abcdefgh", u"0123456789abcdefghijklmnopqrstuvwxyz",
                                               u"\u00E9t\u00E9 \U0001F600 \u65E5\u672C\u8A9E.........", std::u16string(u"\0\uFFFFx", 3) + char16_t(0xD800)};
    const std::vector<std::u16string> passwords = {u"p", u"password", u"a much longer pass phrase \u00E9"};
    for (const std::u16string& text : texts) {
        for (const std::u16string& password : passwords) {
            smart_ptr<I_ENode> encode = Call("str_encode", {strtest::Str(text), strtest::Str(password)});
            smart_ptr<ENode_Func> decode = Call("str_decode", {encode, strtest::Str(password)});
            EXPECT_EQ(Show(strtest::ReadText(*decode, 0, -1)), Show(text)) << Show(password);
        }
    }
}

TEST(BinaryFunctions, DigestsMatchPublishedVectorsAndHashTheWhole8BitForm) {
    const struct {
        std::u16string text;
        const char* md5;
    } cases[] = {
        {u"", "d41d8cd98f00b204e9800998ecf8427e"},
        {u"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {u"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {u"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        // H1: two bytes of UTF-8 for one unit; before, 'é', 'ê' and 'à' all hashed only the byte C3.
        {u"\u00E9", "66ddcd97cfdeabb2f6fb8a999b4bc76f"},
    };
    for (const auto& c : cases) EXPECT_EQ(Show(TextOf("md5", {c.text})), c.md5) << Show(c.text);
    EXPECT_EQ(TextOf("md5", {NUL}), NUL);
    EXPECT_EQ(Show(TextOf("md5", {u"abc"}, 5)), "90015");
    EXPECT_NE(TextOf("md5", {u"\u00EA"}), TextOf("md5", {u"\u00E0"}));
}

TEST(BinaryFunctions, MurmurHashReadsUnsignedAs64BitsAndSignedAs32) {
    const struct {
        std::u16string text;
        i64 hash;
    } cases[] = {{u"abc", 291020647}, {u"Zelora", 2870257839}, {u"\u00E9", 4091664571}};
    for (const auto& c : cases) {
        smart_ptr<ENode_Func> node = Call("murmurhash", {strtest::Str(c.text)});
        // The accumulator starts afresh for every reading.
        for (int reading = 0; reading < 2; ++reading) {
            EXPECT_EQ(node->get_LLong(0), c.hash) << Show(c.text);
            EXPECT_EQ(node->get_Long(0), static_cast<i32>(static_cast<u32>(c.hash))) << Show(c.text);
        }
        EXPECT_EQ(Narrow(node->get_String(0, -1)), std::to_string(c.hash));
    }
    EXPECT_EQ(Call("murmurhash", {strtest::Str(u"Zelora")})->get_Long(0), -1424709457);
    smart_ptr<ENode_Func> null = Call("murmurhash", {Null()});
    null->get_LLong(0);
    EXPECT_TRUE(null->get_IsNull());
}

TEST(BinaryFunctions, BinaryDigitsAndHexOfTexts) {
    const struct {
        const char* function;
        Text arg;
        i32 limit;
        Text expected;
    } cases[] = {
        {"tobin", u"0100000100000000", -1, u"A"},
        {"tobin", u"01000001", -1, NUL},
        {"tobin", u"", -1, u""},
        {"tobin", u"0100000x00000000", -1, u"@"},  // other characters count as 0
        {"tobin", NUL, -1, NUL},
        {"frombin", u"A", -1, u"0100000100000000"},
        {"frombin", u"A", 3, u"010"},
        {"frombin", NUL, -1, NUL},
        {"rawtohex", u"A", -1, u"4100"},
        {"rawtohex", u"\u20AC", -1, u"AC20"},
        {"rawtohex", u"", -1, u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Show(TextOf(c.function, {c.arg}, c.limit)), Show(c.expected)) << c.function << " " << Show(c.arg);
    }
    // The text reading cuts at the limit, the buffer reading keeps whole pairs.
    smart_ptr<ENode_Func> hex = Call("rawtohex", {strtest::Str(u"AB")});
    EXPECT_EQ(Narrow(hex->get_String(0, 5)), "41004");
    char16_t buffer[8] = {};
    EXPECT_EQ(hex->get_String(0, buffer, 5), buffer + 4);
    EXPECT_EQ(Show(std::u16string(buffer)), "4100");
    for (const std::u16string text : {u"", u"x", u"\u00E9\U0001F600z"}) {
        smart_ptr<I_ENode> bits = Call("frombin", {strtest::Str(text)});
        EXPECT_EQ(Show(strtest::ReadText(*Call("tobin", {bits}), 0, -1)), Show(text));
    }
}

TEST(BinaryFunctions, BinaryValuesGiveTheirOwnBytes) {
    // B1: the value's byte length, not the argument's maximum.
    EXPECT_EQ(Show(strtest::ReadText(*Call("rawtohex", {Bytes("01ABFF")}), 0, -1)), "01ABFF");
    EXPECT_EQ(Show(strtest::ReadText(*Call("frombin", {Bytes("01ABFF")}), 0, -1)), "000000011010101111111111");
    const struct {
        Text len;
        Text expected;
    } lefts[] = {{u"2", u"01AB"}, {u"10", u"01ABFF"}, {u"0", u""}, {u"-1", u""}, {NUL, NUL}};
    for (const auto& c : lefts) {
        smart_ptr<ENode_Func> left = Call("binary_left", {Bytes("01ABFF"), TextArg(c.len)});
        EXPECT_EQ(Show(strtest::ReadText(*left, 0, -1)), Show(c.expected)) << Show(c.len);
        EXPECT_EQ(left->get_SpecialTag(), kTag_Left);
    }
    EXPECT_EQ(Show(strtest::ReadText(*Call("binary_left", {Bytes("01ABFF"), Int(3)}), 0, 3)), "01A");
}

TEST(BinaryFunctions, FieldReferencesAreReadAtTheRecord) {
    smart_ptr<I_Value> value(internal::CreateValue(kTypeVarBinary, 1));
    value->Assign(*MakeValueFromNode(Bytes("0102030405").get(), 0));
    smart_ptr<I_Field> field(new fntest::TestField(kTypeVarBinary, value));
    smart_ptr<FieldLeaf> leaf(new FieldLeaf(field));
    smart_ptr<ENode_Func> left = Call("binary_left", {smart_ptr<I_ENode>(leaf.get()), Int(2)});
    EXPECT_EQ(Show(strtest::ReadText(*left, 7, -1)), "0102");
    smart_ptr<ENode_Func> length = Call("binary_length", {smart_ptr<I_ENode>(leaf.get())});
    EXPECT_EQ(length->get_LLong(7), 5);
    EXPECT_GE(leaf->reads, 3);
    value->put_IsNull(true);
    length->get_LLong(7);
    EXPECT_TRUE(length->get_IsNull());
}

TEST(BinaryFunctions, HexAndBinaryLength) {
    const struct {
        smart_ptr<I_ENode> arg;
        Text hex;
    } hexes[] = {{Int(255), u"0xFF"}, {Int(0), u"0x0"}, {Int(-1), u"0xFFFFFFFFFFFFFFFF"}, {Null(), NUL}};
    for (const auto& c : hexes) EXPECT_EQ(Show(strtest::ReadText(*Call("hex", {c.arg}), 0, -1)), Show(c.hex));
    EXPECT_EQ(Show(strtest::ReadText(*Call("hex", {Int(255)}), 0, 3)), "0xF");

    const struct {
        smart_ptr<I_ENode> arg;
        std::optional<i64> size;
    } sizes[] = {
        {Int(1), 8},
        {Dbl(1.5), 8},
        {Typed(kExpr_DATE, {1036389.0}), 4},
        {Typed(kExpr_TIME, {1.0}), 4},
        {Typed(kExpr_DATETIME, {1.0}), 8},
        {Typed(kExpr_DATE, {std::nullopt}), std::nullopt},
        {Null(), std::nullopt},
        {Bytes("01ABFF"), 3},
    };
    for (const auto& c : sizes) {
        smart_ptr<ENode_Func> node = Call("binary_length", {c.arg});
        const i64 size = node->get_LLong(0);
        EXPECT_EQ(node->get_IsNull() ? std::nullopt : std::optional<i64>(size), c.size) << (&c - sizes);
    }
}

TEST(BinaryFunctions, UuidIsNewAtEveryReading) {
    smart_ptr<ENode_Func> node = Call("uuid", {});
    EXPECT_EQ(node->get_Level(), kVolatile);
    const std::string first = Narrow(node->get_String(0, -1));
    const std::string second = Narrow(node->get_String(0, -1));
    ASSERT_EQ(first.size(), 36u);
    EXPECT_EQ(second.size(), 36u);
    EXPECT_NE(first, second);
    for (size_t dash : {8u, 13u, 18u, 23u}) EXPECT_EQ(first[dash], '-');
    fntest::ExpectMethodError([] { Call("uuid", {Int(1)}); }, 0x9050D, "uuid");
}

}  // namespace binary_cases
}  // namespace brik
