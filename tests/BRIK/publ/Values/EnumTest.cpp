#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "ValueTestSupport.h"
#include "Values/Value_enum.h"

namespace brik::test {
namespace {

class Enumerated : public RegisteredValues {
  protected:
    smart_ptr<I_Type_Enumerated> Colours(u16 max = 255, std::u16string def = u"") {
        return smart_ptr<I_Type_Enumerated>(new FakeEnumType({u"red", u"green", u"blue"}, max, std::move(def)));
    }
    smart_ptr<I_Value> Make(smart_ptr<I_Type_Enumerated> type, u16 flags = 0) {
        return smart_ptr<I_Value>(internal::CreateValue_Enum(std::move(type), flags, false));
    }
};

u32 ErrorCodeOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const xValueError& e) {
        return e.get_ErrorCode();
    } catch (const xException& e) {
        return 0xDEAD0000u | (e.get_ErrorCode() & 0xFFFF);
    }
    return 0;
}

TEST_F(Enumerated, TextAndNumbersGoThroughTheType) {
    smart_ptr<I_Value> v = Make(Colours());
    EXPECT_EQ(v->get_Long(), 0);
    v->put_String(String(u"green", -1));
    EXPECT_EQ(v->get_Long(), 2);
    EXPECT_EQ(U(v->get_String()), u"green");
    v->put_Long(3);
    EXPECT_EQ(v->get_Long(), 3);
    EXPECT_EQ(ErrorCodeOf([&] { v->put_Long(4); }), 0x62509u);
    EXPECT_EQ(v->get_Long(), 3);
    v->put_String(u"2");
    EXPECT_EQ(v->get_Long(), 2);
    v->put_String("0");
    EXPECT_EQ(v->get_Long(), 0);
    v->put_Long(1);
    v->put_String(u"");
    EXPECT_EQ(v->get_Long(), 0);
    v->put_Long(1);
    EXPECT_EQ(ErrorCodeOf([&] { v->put_String(u"purple"); }), 0x62509u);
    EXPECT_EQ(ErrorCodeOf([&] { v->put_String(u"9"); }), 0x62509u);
    EXPECT_EQ(v->get_Long(), 1);
}

TEST_F(Enumerated, ErrorNamesTheNumberAndTheType) {
    smart_ptr<I_Value> v = Make(Colours());
    try {
        v->put_Long(4);
        FAIL();
    } catch (const xValueError& e) {
        EXPECT_EQ(U(e.get_Param(1)), u"4");
        EXPECT_EQ(U(e.get_Param(2)), u"Colour");
    }
    try {
        v->put_String(u"purple");
        FAIL();
    } catch (const xValueError& e) {
        EXPECT_EQ(U(e.get_Param(1)), u"purple");
    }
}

TEST_F(Enumerated, DefaultIdentifierAndNullState) {
    smart_ptr<I_Value> plain = Make(Colours(255, u"blue"));
    EXPECT_EQ(plain->get_Long(), 3);
    smart_ptr<I_Value> nullable = Make(Colours(255, u"blue"), 1);
    EXPECT_EQ(nullable->get_Long(), 3);
    EXPECT_FALSE(nullable->get_IsNull());
    EXPECT_EQ(plain->Clone(false)->get_Long(), 0);
    EXPECT_TRUE(nullable->Clone(false)->get_IsNull());
    EXPECT_EQ(nullable->Clone(true)->get_Long(), 3);
    smart_ptr<I_Value> noDefault = Make(Colours(), 1);
    EXPECT_TRUE(noDefault->get_IsNull());
    // A refused number leaves a NULL value not NULL with 0.
    EXPECT_EQ(ErrorCodeOf([&] { noDefault->put_Long(7); }), 0x62509u);
    EXPECT_FALSE(noDefault->get_IsNull());
    EXPECT_EQ(noDefault->get_Long(), 0);
}

TEST_F(Enumerated, TextOutIntoBuffers) {
    smart_ptr<I_Value> v = Make(Colours());
    v->put_Long(2);
    char buf[16];
    EXPECT_EQ(v->get_String(buf, 3), buf + 3);
    EXPECT_STREQ(buf, "gre");
    EXPECT_EQ(v->get_String(buf, -1), buf + 5);
    EXPECT_STREQ(buf, "green");
    char16_t wide[16];
    EXPECT_EQ(v->get_String(wide, 4), wide + 4);
    EXPECT_EQ(std::u16string(wide), u"gree");
    v->put_Long(0);
    std::strcpy(buf, "zz");
    EXPECT_EQ(v->get_String(buf, 5), buf);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(U(v->get_String(2)), u"");
}

TEST_F(Enumerated, IdentityFollowsTheType) {
    smart_ptr<I_Value> small = Make(Colours(255));
    smart_ptr<I_Value> large = Make(Colours(65535));
    EXPECT_EQ(small->get_Type(), 33u);
    EXPECT_EQ(large->get_Type(), 34u);
    EXPECT_EQ(small->get_ByteLength(), 1u);
    EXPECT_EQ(large->get_ByteLength(), 2u);
    EXPECT_EQ(U(small->get_TypeString()), u"Colour");
    EXPECT_EQ(small->get_Category(), vcEnum);
    EXPECT_EQ(small->get_MaxChars(), 30u);
    EXPECT_EQ(ErrorCodeOf([&] { Make(Colours(100)); }), 0xDEAD0000u | 0xA000u);
}

TEST_F(Enumerated, CompareByNumberAndCountersDoNothing) {
    smart_ptr<I_Value> blue = Make(Colours());
    smart_ptr<I_Value> green = Make(Colours());
    blue->put_String(u"blue");
    green->put_String(u"green");
    EXPECT_EQ(blue->Compare(*green), 1);
    EXPECT_EQ(green->Compare(*blue), -1);
    blue->Init();
    blue->Increment();
    EXPECT_EQ(blue->get_Long(), 3);
    const ValueEnumFace* face = dynamic_cast<const ValueEnumFace*>(blue.get());
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(face->get_EnumType());
}

TEST_F(Enumerated, CreateEnumTypeFillsOrDropsTheType) {
    smart_ptr<FakeDatabase> db(new FakeDatabase);
    smart_ptr<ArrayOfClasses<String>> idents(new ArrayOfClasses<String>());
    idents->AddItem(String(u"low", -1));
    idents->AddItem(String(u"high", -1));
    smart_ptr<I_Type_Enumerated> type =
        CreateEnumType(smart_ptr<I_Database>(db.get()), String(u"Level", -1), idents, 255);
    ASSERT_TRUE(type);
    EXPECT_EQ(db->lastCategory, 11u);
    EXPECT_EQ(type->get_IdentCount(), 2);
    EXPECT_EQ(U(type->get_IdentAsString(2)), u"high");
    EXPECT_EQ(db->types.size(), 1u);
    EXPECT_EQ(ErrorCodeOf([&] {
                  CreateEnumType(smart_ptr<I_Database>(db.get()), String(u"Bad", -1), idents, 100);
              }),
              0xDEAD0000u | 0xA000u);
    EXPECT_EQ(db->types.size(), 1u);
}

TEST_F(Enumerated, GetEnumValueAsInt) {
    smart_ptr<I_Type_Enumerated> type = Colours();
    EXPECT_EQ(GetEnumValueAsInt(String(u"blue", -1), type), 3);
    EXPECT_EQ(GetEnumValueAsInt(String(u"1", -1), type), 1);
    EXPECT_EQ(GetEnumValueAsInt(String(u"", 0), type), 0);
    EXPECT_EQ(ErrorCodeOf([&] { GetEnumValueAsInt(String(u"70000", -1), type); }), 0x62509u);
    EXPECT_EQ(ErrorCodeOf([&] { CheckValue(4, type); }), 0x62509u);
    CheckValue(0, type);
    CheckValue(3, type);
}

}  // namespace
}  // namespace brik::test
