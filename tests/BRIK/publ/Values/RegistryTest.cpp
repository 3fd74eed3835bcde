#include <gtest/gtest.h>

#include "ValueTestSupport.h"
#include "Values/Value_Numeric.h"
#include "Values/Value_Registry.h"
#include "Values/Value_string.h"

namespace brik::test {
namespace {

class Registry : public RegisteredValues {};

TEST_F(Registry, UnregisteredCodesMakeNothing) {
    for (u32 code : {0u, 1u, 14u, 15u, 26u, 27u, 31u, 32u, 33u, 34u, 35u, 36u, 99u, 100u, 5000u}) {
        EXPECT_EQ(internal::CreateValue(code, 0, nullptr, nullptr, false), nullptr) << code;
    }
}

TEST_F(Registry, RecIdAndOidAreCarriedByULongAndULLong) {
    smart_ptr<I_Value> rec = Make(kTypeRecID);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->get_Type(), 9u);
    EXPECT_EQ(U(rec->get_TypeString()), u"Unsigned Long");
    smart_ptr<I_Value> oid = Make(kTypeOID);
    ASSERT_TRUE(oid);
    EXPECT_EQ(oid->get_Type(), 11u);
}

TEST_F(Registry, EveryRegisteredNumberKindHasItsCodeAndCategory) {
    struct Row {
        u32 code;
        u32 type;
        VALUE_CATEGORY category;
        u32 maxChars;
    };
    const Row rows[] = {{2, 2, vcUInteger, 7},   {3, 3, vcUInteger, 3},   {4, 4, vcInteger, 6},
                        {5, 5, vcUInteger, 5},   {6, 6, vcInteger, 11},   {7, 7, vcUInteger, 10},
                        {8, 8, vcInteger, 11},   {9, 9, vcUInteger, 10},  {10, 10, vcInteger, 20},
                        {11, 11, vcUInteger, 20}, {30, 30, vcUInteger, 10}};
    for (const Row& r : rows) {
        for (u16 flags : {u16(0), u16(1)}) {
            smart_ptr<I_Value> v = Make(r.code, flags);
            ASSERT_TRUE(v) << r.code;
            EXPECT_EQ(v->get_Type(), r.type);
            EXPECT_EQ(v->get_Category(), r.category);
            EXPECT_EQ(v->get_MaxChars(), r.maxChars);
            EXPECT_EQ(v->get_IsNullable(), flags == 1) << r.code;
            EXPECT_EQ(v->get_IsNull(), flags == 1) << r.code;
            EXPECT_EQ(v->get_CompareType(), BinaryCompare);
            EXPECT_EQ(v->get_RefsCount(), 1u);
        }
    }
}

TEST_F(Registry, BlobAndPictureAreAlwaysNullableAndNull) {
    for (u32 code : {kTypeBLOB, kTypePicture}) {
        smart_ptr<I_Value> v = Make(code, 0);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->get_Type(), 9u);
        EXPECT_TRUE(v->get_IsNullable());
        EXPECT_TRUE(v->get_IsNull());
    }
    smart_ptr<I_Value> text = Make(kTypeText, 0);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->get_IsNullable());
}

TEST_F(Registry, StringTakesItsMaximumFromTheFirstArgument) {
    smart_ptr<I_Value> def = Make(kTypeString, 1);
    ASSERT_TRUE(def);
    EXPECT_TRUE(def->get_IsNullable());
    EXPECT_EQ(def->get_MaxChars(), 20u);
    int fifty = 50;
    smart_ptr<I_Value> big = Make(kTypeString, 1, &fifty);
    EXPECT_EQ(big->get_MaxChars(), 50u);
    smart_ptr<I_Value> varchar = Make(kTypeVarChar, 0);
    EXPECT_EQ(varchar->get_MaxChars(), 2044u);
    EXPECT_EQ(varchar->get_Type(), 19u);
    smart_ptr<I_Value> viaHelper(internal::CreateValue_VarChar(0, 7, nullptr, false));
    EXPECT_EQ(viaHelper->get_MaxChars(), 7u);
}

TEST_F(Registry, RemoteFlagReachesValueAndClones) {
    smart_ptr<I_Value> v(internal::CreateValue(kTypeLong, 1, nullptr, nullptr, true));
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->get_IsRemote());
    EXPECT_TRUE(v->Clone(true)->get_IsRemote());
    EXPECT_TRUE(v->Clone(false)->get_IsRemote());
    smart_ptr<I_Value> s(internal::CreateValue_String(0, 5, nullptr, true));
    EXPECT_TRUE(s->Clone(false)->get_IsRemote());
}

I_Value* OtherBoolean(bool, void*, void*) { return nullptr; }

TEST_F(Registry, FirstRegistrationWins) {
    EXPECT_FALSE(RegisterValue(2, OtherBoolean));
    smart_ptr<I_Value> v = Make(kTypeBoolean);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->get_Type(), 2u);
    // A second standard registration changes nothing either.
    internal::RegisterStandardValues();
    EXPECT_TRUE(Make(kTypeBoolean));
}

I_Value* Unusual(bool nullable, void*, void*) { return CreateValueLong(nullable, nullptr, nullptr); }

TEST_F(Registry, NewCodeCanBeRegisteredOnce) {
    EXPECT_TRUE(RegisterValue(4321, Unusual));
    EXPECT_FALSE(RegisterValue(4321, Unusual));
    smart_ptr<I_Value> v = Make(4321, 1);
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->get_IsNull());
}

TEST(TypeNames, CodeToNameAndBack) {
    struct Row {
        u32 code;
        const char16_t* name;
    };
    const Row rows[] = {{0, u"Empty"},          {1, u"Enum"},          {2, u"Boolean"},
                        {5, u"Unsigned Short"}, {7, u"Unsigned Medium"}, {9, u"Unsigned Long"},
                        {10, u"Long Long"},     {11, u"Unsigned Long Long"}, {14, u"Long Double"},
                        {21, u"Fixed Binary"},  {23, u"BLOB"},         {25, u"Picture"},
                        {26, u"Sound"},         {28, u"RecID"},        {31, u"ObjectsPtr"},
                        {32, u"TimeStamp"},     {33, u"Enum8"},        {34, u"Enum16"},
                        {37, u"Money"},         {40, u"JSON"},         {41, u"JSONB"}};
    for (const Row& r : rows) {
        EXPECT_EQ(U(TypeCode2String(r.code)), r.name) << r.code;
        EXPECT_EQ(String2TypeCode(r.name), r.code) << r.code;
    }
    EXPECT_EQ(U(TypeCode2String(27)), u"27");
    EXPECT_EQ(U(TypeCode2String(4000000000u)), u"4000000000");
    EXPECT_EQ(U(TypeCode2String(99)), u"Compound");
    EXPECT_EQ(String2TypeCode(u"Compound"), 0xFFFFFFFFu);
    EXPECT_EQ(String2TypeCode(u"boolean"), 0xFFFFFFFFu);
    EXPECT_EQ(String2TypeCode(u"Empty"), 0u);
    EXPECT_EQ(String2TypeCode(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(String2TypeCode(u""), 0xFFFFFFFFu);
}

struct FakeFormater : public I_ValueFormater {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(FakeFormater)
  public:
    void SetFormat(const String*, EFormat, const String*) override {}
    String FormatInteger(long long) override { return String(); }
    String FormatDouble(double) override { return String(); }
    String FormatDate(DateEncoded) override { return String(); }
    String FormatTime(TimeEncoded) override { return String(); }
    String FormatDateTime(DateTimeEncoded) override { return String(); }
};

EFormat gSeenKind = kNumberFormat;
const String* gSeenPattern = nullptr;

smart_ptr<I_ValueFormater> MakeFormater(const String* pattern, EFormat kind, const String*) {
    gSeenKind = kind;
    gSeenPattern = pattern;
    return smart_ptr<I_ValueFormater>(new FakeFormater);
}

TEST(FormatterHook, PassesArgumentsThroughAndIsRemovable) {
    String pattern(u"#,##0", -1);
    EXPECT_FALSE(CreateLocalValueFormater(&pattern, kCurrencyFormat, nullptr));
    SetCreateValueFormaterFunction(MakeFormater);
    EXPECT_TRUE(CreateLocalValueFormater(&pattern, kCurrencyFormat, nullptr));
    EXPECT_EQ(gSeenKind, kCurrencyFormat);
    EXPECT_EQ(gSeenPattern, &pattern);
    SetCreateValueFormaterFunction(nullptr);
    EXPECT_FALSE(CreateLocalValueFormater(&pattern, kDateFormat, nullptr));
}

}  // namespace
}  // namespace brik::test
