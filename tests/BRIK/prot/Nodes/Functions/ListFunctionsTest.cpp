#include "EncodingTestKit.h"
#include "Nodes/Functions/ENode_Func_List.h"

namespace brik {
// Named, so that its helpers never meet a neighbour's inside one unity source.
namespace list_cases {

using namespace enctest;
using fntest::Int;
using fntest::Narrow;
using fntest::Null;
using strtest::Show;
using strtest::Str;

const std::nullopt_t NUL = std::nullopt;

std::optional<i64> Count(std::vector<smart_ptr<I_ENode>> args, REC_ID record = 0) {
    smart_ptr<ENode_Func> node = Call("list_itemcount", std::move(args));
    const i64 value = node->get_LLong(record);
    return node->get_IsNull() ? std::nullopt : std::optional<i64>(value);
}

Text Read(const char* function, std::vector<smart_ptr<I_ENode>> args, I_Database* database = nullptr) {
    smart_ptr<ENode_Func> node = Call(function, std::move(args), database);
    return strtest::ReadText(*node, 0, -1);
}

TEST(ListFunctions, CountAndNthItem) {
    const struct {
        std::vector<smart_ptr<I_ENode>> args;
        std::optional<i64> count;
    } counts[] = {
        {{Str(u"a,b,,c")}, 4},         {{Str(u"")}, 1},          {{Str(u"a;b"), Str(u";")}, 2},
        {{Str(u"a,b"), Null()}, 1},    {{Str(u"aaa"), Str(u"aa")}, 2}, {{Null()}, std::nullopt},
    };
    for (const auto& c : counts) EXPECT_EQ(Count(c.args), c.count) << "case " << (&c - counts);

    const struct {
        std::vector<smart_ptr<I_ENode>> args;
        Text item;
    } items[] = {
        {{Str(u"a,b,c"), Int(2)}, u"b"},   {{Str(u"a,,c"), Int(2)}, u""},     {{Str(u"a,b,c"), Int(0)}, NUL},
        {{Str(u"a,b,c"), Int(4)}, NUL},    {{Str(u"a,b,c"), Int(-1)}, NUL},   {{Str(u"a,b"), Int(1), Null()}, u"a,b"},
        {{Str(u"x::y"), Int(2), Str(u"::")}, u"y"}, {{Null(), Int(1)}, NUL},
    };
    for (const auto& c : items) EXPECT_EQ(Show(Read("list_nthitem", c.args)), Show(c.item)) << "case " << (&c - items);
}

TEST(ListFunctions, ColumnsAreReadPerRecord) {
    smart_ptr<I_ENode> list = strtest::Column({u"a,b,c", std::nullopt, u"x"});
    EXPECT_EQ(Count({list}, 1), 3);
    EXPECT_EQ(Count({list}, 2), std::nullopt);
    EXPECT_EQ(Count({list}, 3), 1);
    smart_ptr<ENode_Func> third = Call("list_nthitem", {list, Int(3)});
    EXPECT_EQ(Show(strtest::ReadText(*third, 1, -1)), "c");
    EXPECT_EQ(Show(strtest::ReadText(*third, 3, -1)), "NULL");
    smart_ptr<ENode_Func> sorted = Call("sortlist", {strtest::Column({u"b,a", std::nullopt, u"z,y,x"})});
    EXPECT_EQ(Show(strtest::ReadText(*sorted, 1, -1)), "a,b");
    EXPECT_EQ(Show(strtest::ReadText(*sorted, 2, -1)), "NULL");
    EXPECT_EQ(Show(strtest::ReadText(*sorted, 3, -1)), "x,y,z");
}

TEST(ListFunctions, SortByCollation) {
    const struct {
        std::vector<smart_ptr<I_ENode>> args;
        Text sorted;
    } cases[] = {
        {{Str(u"b,a,c")}, u"a,b,c"},
        {{Str(u"b,a,c"), Str(u","), Int(0)}, u"c,b,a"},
        {{Str(u"a10,a9"), Str(u","), Int(1), Int(1)}, u"a9,a10"},
        {{Str(u"a10,a9")}, u"a10,a9"},
        {{Str(u"x")}, u"x"},
        {{Str(u"b,a"), Null()}, NUL},
        {{Str(u"b,a"), Str(u","), Null()}, NUL},
        {{Str(u"b;;a"), Str(u";;")}, u"a;;b"},
        {{Str(u"\u00E9,f,e")}, u"e,\u00E9,f"},
        {{Str(u"b,A,a,B"), Str(u","), Int(1), Int(0), Int(1)}, u"a,A,b,B"},
    };
    for (const auto& c : cases) EXPECT_EQ(Show(Read("sortlist", c.args)), Show(c.sorted)) << "case " << (&c - cases);
}

class EnumFunctions : public ::testing::Test {
  protected:
    EnumFunctions() {
        database->Add("Color", smart_ptr<I_Type>(new EnumType("Color", {u"Red", u"Green", u"Blue"},
                                                              {{u"ru", {u"Krasny", u"Zeleny", u"Siniy"}},
                                                               {u"en", {u"Scarlet", u"Lime", u"Navy"}}})));
        database->Add("Plain", smart_ptr<I_Type>(new PlainType));
    }
    smart_ptr<TypesDatabase> database{new TypesDatabase};
};

TEST_F(EnumFunctions, ListsTheIdentifiers) {
    EXPECT_EQ(Show(Read("enum_list", {Str(u"Color")}, database.get())), "Red,Green,Blue");
    EXPECT_EQ(Show(Read("enum_list", {Str(u"Color"), Str(u"; ")}, database.get())), "Red; Green; Blue");
    EXPECT_EQ(Show(Read("enum_list", {Str(u"Color"), Null()}, database.get())), "RedGreenBlue");
    smart_ptr<ENode_Func> perRecord = Call("enum_list", {strtest::Column({u"Color", u"Plain"})}, database.get());
    EXPECT_EQ(Show(strtest::ReadText(*perRecord, 1, -1)), "Red,Green,Blue");
    ExpectError([&] { perRecord->get_String(2, -1); }, 0x96511, "Plain");
    ExpectError([&] { Read("enum_list", {Str(u"NoSuchType")}, database.get()); }, 0x96501, "NoSuchType");
    ExpectError([&] { Read("enum_list", {Null()}, database.get()); }, 0x96501, "");
    ExpectError([&] { Read("enum_list", {Str(u"Plain")}, database.get()); }, 0x96511, "Plain");
    ExpectError([&] { Read("enum_list", {Str(u"Color")}); }, 0x51505, "");
}

TEST_F(EnumFunctions, ConversionsAreInverse) {
    for (const char* value : {"Red", "Green", "Blue"}) {
        smart_ptr<I_ENode> to = Call("convert_enum_value_to", {Str(u"Color"), strtest::Str(String(value).c_str()), Str(u"ru")},
                                     database.get());
        smart_ptr<ENode_Func> back = Call("convert_enum_value_from", {Str(u"Color"), to, Str(u"ru")}, database.get());
        EXPECT_EQ(Narrow(back->get_String(0, -1)), value);
        EXPECT_NE(Narrow(to->get_String(0, -1)), value);
    }
    EXPECT_EQ(Show(Read("convert_enum_value_to", {Str(u"Color"), Str(u"Blue"), Str(u"ru")}, database.get())), "Siniy");
    // A NULL value is NULL for its own record only.
    smart_ptr<ENode_Func> column = Call(
        "convert_enum_value_to", {Str(u"Color"), strtest::Column({u"Red", std::nullopt}), Str(u"ru")}, database.get());
    EXPECT_EQ(Show(strtest::ReadText(*column, 1, -1)), "Krasny");
    EXPECT_EQ(Show(strtest::ReadText(*column, 2, -1)), "NULL");
    // Without a locale: the client's language, here none, so the global properties' ("en").
    EXPECT_EQ(Show(Read("convert_enum_value_to", {Str(u"Color"), Str(u"Green")}, database.get())), "Lime");
    EXPECT_EQ(Show(Read("convert_enum_value_from", {Str(u"Color"), Str(u"Navy")}, database.get())), "Blue");
    ExpectError([&] { Read("convert_enum_value_to", {Str(u"Color"), Str(u"Pink"), Str(u"ru")}, database.get()); },
                0x62509, "Pink");
}

}  // namespace list_cases
}  // namespace brik
