#include "ArrayJsonTestKit.h"
#include "Nodes/Functions/ENode_Func_JSON.h"

namespace brik {
// Named, so that its helpers never meet a neighbour's inside one unity source.
namespace json_cases {

using namespace fntest;
using namespace arrtest;

const std::nullopt_t NUL = std::nullopt;
const char16_t* const kDoc = u"{\"a\":{\"b\":[10,20]}}";

TEST(JsonFunctions, ConstantCases) {
    RunCallCases({
        {"json_length", {Str(u"[1,2,3]")}, u"3"},
        {"json_length", {Str(u"{\"a\":1,\"b\":2}")}, u"2"},
        {"json_length", {Str(u"5")}, u"0"},
        {"json_length", {Str(u"not json")}, u"0"},
        {"json_length", {Str(u"")}, u"0"},
        {"json_length", {Null()}, NUL},
        {"json_typeof", {Str(u"null")}, u"null"},
        {"json_typeof", {Str(u"false")}, u"boolean"},
        {"json_typeof", {Str(u"[1]")}, u"array"},
        {"json_typeof", {Str(u"")}, NUL},
        {"json_typeof", {Str(u"{")}, NUL},
        {"json_extract_path", {Str(kDoc), Str(u"a,b,2")}, u"20"},
        {"json_extract_path", {Str(kDoc), Str(u"a,b,0")}, NUL},
        {"json_extract_path", {Str(kDoc), Str(u"a,b,3")}, NUL},
        {"json_extract_path", {Str(kDoc), Str(u"A")}, u"{\"b\":[10,20]}"},
        {"json_extract_path", {Str(kDoc), Str(u"a/b"), Str(u"/")}, u"[10,20]"},
        {"json_extract_path", {Str(kDoc), Str(u"a,b,2,x")}, u"20"},
        {"json_extract_path", {Str(u"{\"s\":\"x\"}"), Str(u"s")}, u"\"x\""},
        {"json_extract_path", {Str(kDoc), Str(u"")}, u""},
        {"json_extract_path", {Str(u"{"), Str(u"a")}, NUL},
        {"json_insert", {Str(u"[1,2]"), Str(u"0"), Str(u"9")}, u"[9,1,2]"},
        {"json_insert", {Str(u"[1,2]"), Str(u"5"), Str(u"9")}, u"[1,2,9]"},
        {"json_insert", {Str(u"{\"a\":1}"), Str(u"a"), Str(u"2")}, u"{\"a\":1}"},
        {"json_insert", {Str(u"{\"a\":1}"), Str(u"b"), Str(u"2")}, u"{\"a\":1,\"b\":2}"},
        {"json_insert", {Str(u"{\"a\":1}"), Str(u"x,y"), Str(u"2")}, u"{\"a\":1}"},
        {"json_set", {Str(u"{\"a\":1}"), Str(u"a"), Str(u"2")}, u"{\"a\":2}"},
        {"json_set", {Str(u"{\"a\":1}"), Str(u"b"), Str(u"2"), Int(0)}, u"{\"a\":1}"},
        {"json_set", {Str(u"{\"a\":{\"b\":1}}"), Str(u"a;b"), Str(u"3"), Int(1), Str(u";")}, u"{\"a\":{\"b\":3}}"},
        // A path that leads nowhere, or through a scalar, keeps the document.
        {"json_set", {Str(u"{\"a\":1}"), Str(u"x,y"), Str(u"2")}, u"{\"a\":1}"},
        {"json_set", {Str(u"{\"a\":1}"), Str(u"a,y"), Str(u"2")}, u"{\"a\":1}"},
        {"json_set", {Str(u"5"), Str(u"a"), Str(u"2")}, u"5"},
        {"json_build_object", {Str(u"k"), Int(1), Str(u"s"), Str(u"x")}, u"{\"k\":1,\"s\":\"x\"}"},
        {"json_build_object", {Str(u"k"), Int(1), Str(u"s")}, NUL},
        {"json_build_object", {Null(), Int(1)}, NUL},
        {"json_build_object", {Str(u"k"), Null()}, u"{\"k\":null}"},
        {"json_build_object", {}, u"{}"},
        {"json_build_array", {Int(1), Null(), Str(u"a")}, u"[1,null,\"a\"]"},
        {"json_build_array", {}, u"[]"},
        {"json_format", {Str(u"{\"a\":[1,2]}")}, u"{\n\t\"a\":\t[1, 2]\n}"},
        {"json_format", {Str(u"nope")}, NUL},
        {"json_object", {ArrNode({Str(u"k"), Int(1), Str(u"s"), Str(u"x")})}, u"{\"k\":1,\"s\":\"x\"}"},
        {"json_object", {ArrNode({Str(u"k"), Str(u"s")}), ArrNode({Int(1), Str(u"x")})}, u"{\"k\":1,\"s\":\"x\"}"},
        {"json_object", {ArrNode({Str(u"k"), Int(1), Str(u"s")})}, NUL},
        {"json_object", {ArrNode({Str(u"k")}), ArrNode({Int(1), Int(2)})}, NUL},
        {"json_object", {ArrNode({Null(), Int(1)})}, NUL},
        {"json_object", {ArrNode({})}, u"{}"},
    });
}

TEST(JsonFunctions, PathsReadPerRecordWhenNotConstant) {
    smart_ptr<I_ENode> paths = strtest::Column({u"a,b,1", u"a", std::nullopt});
    smart_ptr<ENode_Func> extract = Call("json_extract_path", {Str(kDoc), paths});
    EXPECT_EQ(strtest::Show(Read(*extract, 1)), "10");
    EXPECT_EQ(strtest::Show(Read(*extract, 2)), "{\"b\":[10,20]}");
    EXPECT_EQ(strtest::Show(Read(*extract, 3)), "");
    // A clone cuts its steps again when it is prepared.
    smart_ptr<ENode_Func> constant = Call("json_extract_path", {Str(kDoc), Str(u"a,b,2")});
    smart_ptr<I_ENode> copy = static_cast<I_ENode&>(*constant).Clone();
    Prepare(*copy);
    EXPECT_EQ(strtest::Show(Read(*copy)), "20");
}

TEST(JsonFunctions, PathStepsKeepEmptyStepsAndGrowPastTheirRoom) {
    struct Case {
        std::u16string path;
        std::u16string delimiter;
        u32 steps;
    };
    for (const Case& c : std::vector<Case>{{u"a,b", u",", 2},
                                           {u"a,,b", u",", 3},
                                           {u"a,b", u"", 1},
                                           {u"ab", u",", 1},
                                           {u"a::b::c", u"::", 3},
                                           {u"1,2,3,4,5,6,7,8,9,10,11,12", u",", 12}}) {
        JsonPathSteps steps;
        steps.Cut(String(c.path.c_str(), static_cast<int>(c.path.size())),
                  String(c.delimiter.c_str(), static_cast<int>(c.delimiter.size())));
        EXPECT_EQ(steps.get_Count(), c.steps) << strtest::Show(c.path);
    }
    JsonPathSteps many;
    many.Cut(String("1,2,3,4,5,6,7,8,9,10,11,12"), String(","));
    EXPECT_EQ(many.At(11).start, 24);
    EXPECT_EQ(many.At(11).length, 2);
}

}  // namespace json_cases
}  // namespace brik
