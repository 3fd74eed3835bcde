#include <gtest/gtest.h>

#include <string>

#include "../ValueTestSupport.h"
#include "Values/Array/Value_Array.h"
#include "Values/Factories/ValueFactories.h"
#include "Values/Json/Json.h"
#include "Values/Json/Value_JSON.h"

namespace brik::test {
namespace {

class JsonTest : public RegisteredValues {};

JsonPath Path(std::initializer_list<const char16_t*> steps) {
    JsonPath p(new ArrayOfClasses<String>());
    for (const char16_t* s : steps) p->AddItem(String(s, -1));
    return p;
}

smart_ptr<Value_JSON_null> Doc(const char16_t* text) {
    smart_ptr<Value_JSON_null> v(new Value_JSON_null(smart_ptr<I_Localizable>()));
    v->put_String(String(text, -1));
    return v;
}

std::u16string Text(const I_Value& v) { return U(v.get_String(-1)); }

TEST_F(JsonTest, PathLookupsOnNestedDocument) {
    auto v = Doc(u"{\"A\":{\"b\":[10,20,30]}}");
    JsonPath p = Path({u"a", u"B"});
    EXPECT_EQ(v->get_Type(p), 39u);
    EXPECT_EQ(v->get_ArraySize(p), 3u);
    smart_ptr<I_Value> one = v->get_ValueFromArray(p, 1);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->get_Type(), kTypeLLong);
    EXPECT_EQ(one->get_LLong(), 20);
    EXPECT_EQ(v->get_ValueFromArray(p, -5)->get_LLong(), 10);
    EXPECT_FALSE(v->get_ValueFromArray(p, 7));
}

TEST_F(JsonTest, InvalidTextIsRefusedAndValueKept) {
    auto v = Doc(u"{\"k\":1}");
    for (const char16_t* bad : {u"", u"{\"a\":1"}) {
        try {
            v->put_String(String(bad, -1));
            FAIL() << "accepted";
        } catch (const xValueError& x) {
            EXPECT_EQ(x.get_ErrorCode(), 0x62512u);
        }
        EXPECT_EQ(Text(*v), u"{\"k\":1}");
    }
    v->put_String(String(u"{\"a\":1} trailing", -1));
    EXPECT_EQ(Text(*v), u"{\"a\":1} trailing");
}

TEST_F(JsonTest, TypesAndValues) {
    auto v = Doc(u"{\"n\":null,\"h\":1.5,\"s\":7,\"big\":3000000000,\"t\":\"x\"}");
    EXPECT_EQ(v->get_Type(String(u"n", -1)), 2u);
    EXPECT_EQ(v->get_Type(String(u"missing", -1)), 0u);
    EXPECT_EQ(v->get_Value(String(u"h", -1))->get_Type(), kTypeDouble);
    EXPECT_EQ(v->get_Value(String(u"s", -1))->get_Type(), kTypeLLong);
    EXPECT_EQ(v->get_Value(String(u"big", -1))->get_Type(), kTypeDouble);
    EXPECT_EQ(Text(*v->get_Value(String(u"t", -1))), u"x");
}

TEST_F(JsonTest, SetValueRules) {
    smart_ptr<I_Value> abc(toValue_string(String(u"abc", -1)));
    auto v = Doc(u"{\"y\":1}");
    v->set_Value(String(u"x", -1), abc, false);
    EXPECT_EQ(Text(*v), u"{\"y\":1}");
    v->set_Value(String(u"x", -1), abc, true);
    EXPECT_EQ(Text(*v), u"{\"y\":1,\"x\":\"abc\"}");
    auto w = Doc(u"{\"x\":0}");
    w->set_Value(String(u"x", -1), abc, false);
    EXPECT_EQ(Text(*w), u"{\"x\":\"abc\"}");
}

TEST_F(JsonTest, InsertAndRemove) {
    smart_ptr<I_Value> five(toValue_long(5));
    auto v = Doc(u"{\"arr\":[1,2]}");
    v->insert_Value(Path({u"arr", u"0"}), five);
    EXPECT_EQ(Text(*v), u"{\"arr\":[5,1,2]}");
    auto w = Doc(u"{\"arr\":[1,2]}");
    w->insert_Value(Path({u"arr", u"9"}), five);
    EXPECT_EQ(Text(*w), u"{\"arr\":[1,2,5]}");
    auto t = Doc(u"{\"arr\":[1]}");
    t->insert_ValueToArray(String(u"arr", -1), smart_ptr<I_Value>(toValue_long(3)));
    EXPECT_EQ(Text(*t), u"{\"arr\":[1,3]}");
    try {
        t->remove_Value(String(u"", 0));
        FAIL();
    } catch (const xValueError& x) {
        EXPECT_EQ(x.get_ErrorCode(), 0x62512u);
    }
    EXPECT_EQ(Text(*t), u"{\"arr\":[1,3]}");
    t->remove_Value(String(u"arr", -1));
    EXPECT_EQ(Text(*t), u"{}");
}

TEST_F(JsonTest, ScalarDocumentAnswersForOneStep) {
    auto v = Doc(u"5");
    EXPECT_EQ(v->get_Type(String(u"x", -1)), 13u);
    EXPECT_EQ(U(v->get_JsonValue(String(u"x", -1))), u"5");
    EXPECT_EQ(v->get_Type(Path({u"x", u"y"})), 0u);
}

TEST_F(JsonTest, IdentityAndMatrix) {
    auto v = Doc(u"{}");
    EXPECT_EQ(U(v->get_TypeString()), u"JSON");
    EXPECT_EQ(v->get_Category(), vcString);
    EXPECT_NE(v->QueryInterface(iid::I_ValueJson), nullptr);
    Json json("{\"m\":[[1,\"a\"],[2,\"b\"]],\"r\":[3,4]}");
    smart_ptr<ValueMatrix> m = json.get_Matrix("M");
    ASSERT_TRUE(m);
    ASSERT_EQ(m->get_Count(), 2u);
    EXPECT_EQ(U((*(*m)[1])[1]->get_String(-1)), u"b");
    smart_ptr<StringMatrix> r = json.get_Strings_Matrix("r");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->get_Count(), 1u);
    EXPECT_EQ(U((*(*r)[0])[1]), u"4");
    EXPECT_FALSE(json.get_Matrix("none"));
    Json broken("[1,}");
    EXPECT_FALSE(broken.get_HasTree());
    EXPECT_EQ(U(broken.get_ErrorStr()), u"}");
}

TEST_F(JsonTest, TreeKeyLookupIgnoresCase) {
    Json json("{\"name\":\"x\",\"num\":5}");
    EXPECT_EQ(U(json.get_JsonValue("NAME")), u"x");
    EXPECT_EQ(U(json.get_JsonValue("num")), u"");
    Json broken("{\"a\":");
    EXPECT_FALSE(broken.get_HasTree());
    EXPECT_EQ(json.get_Type(), Json::kObject);
}

TEST_F(JsonTest, ConvertIntoJsonQuotesPlainText) {
    smart_ptr<I_Value> target(internal::CreateValue(kTypeJSON, 1));
    smart_ptr<I_Value> text(toValue_string(String(u"abc", -1)));
    EXPECT_TRUE(ConvertValue(text.get(), target.get()));
    EXPECT_EQ(Text(*target), u"\"abc\"");
    smart_ptr<I_Value> obj(toValue_string(String(u"{\"a\":1}", -1)));
    EXPECT_TRUE(ConvertValue(obj.get(), target.get()));
    EXPECT_EQ(Text(*target), u"{\"a\":1}");
}

TEST_F(JsonTest, Json2Array) {
    smart_ptr<I_Value> a = JSON2Array(String(u"[1,\"b\"]", -1), false);
    ASSERT_TRUE(a);
    I_ValueArray* arr = static_cast<I_ValueArray*>(a->QueryInterface(iid::I_ValueArray));
    ASSERT_NE(arr, nullptr);
    EXPECT_EQ(arr->get_ItemsType(), kTypeString);
    EXPECT_EQ(arr->get_DimSize(), 2u);
    EXPECT_EQ(U(arr->get_ValueAt(2)->get_String(-1)), u"b");
    smart_ptr<I_Value> bad = JSON2Array(String(u"[1,", -1), false);
    ASSERT_TRUE(bad);
    EXPECT_TRUE(bad->get_IsNull());
}

}  // namespace
}  // namespace brik::test
