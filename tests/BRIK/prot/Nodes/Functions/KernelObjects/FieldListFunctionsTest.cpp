// Field-list functions over the tables of a query on a kernel database: all fields, the options,
// include and exclude lists, joins where only a later table matches, and the caller's limit.
#include <gtest/gtest.h>

#include "KernelObjectsKit.h"
#include "Nodes/Functions/ENode_Func_FieldList.h"

namespace brik {
namespace kotest {

namespace {

class FieldLists : public ::testing::Test {
  protected:
    void SetUp() override {
        KernelDb::Insert(people, {i64{1}, "x"});
        KernelDb::Insert(extra, {i64{5}});
    }

    // The text for record 1 over the tables; "<NULL>" when NULL.
    std::string Text(std::initializer_list<Table*> joined, const char* function,
                     std::initializer_list<smart_ptr<I_ENode>> arguments, i32 maxChars = -1) {
        smart_ptr<ENode_Func> node = k.CallOver(joined, function, arguments);
        const String text = node->get_String(1, maxChars);
        return node->get_IsNull() ? "<NULL>" : Narrow(text);
    }

    KernelDb k;
    Table& people = k.AddTable("people", {{"id", kTypeLong}, {"name", kTypeString}});
    Table& extra = k.AddTable("extra", {{"qq", kTypeLong}});
};

}  // namespace

TEST_F(FieldLists, AllFieldsWithTheOptions) {
    struct Case {
        const char* function;
        std::vector<const char*> options;
        const char* text;
    } cases[] = {
        {"get_fields_as_string", {}, "id=1,name=x"},
        {"get_fields_as_string", {";"}, "id=1;name=x"},
        {"get_fields_as_string_include", {",", nullptr, ": "}, "id: 1,name: x"},
        {"get_fields_as_string_include", {",", nullptr, "=", "NAME"}, "name=x"},
        {"get_fields_as_string_exclude", {",", nullptr, "=", "id"}, "name=x"},
        {"get_fields_as_string_include", {",", nullptr, "=", "nosuchfield"}, "<NULL>"},
        {"get_fields_as_string_exclude", {",", nullptr, "=", "ID", "Name"}, "<NULL>"},
    };
    for (const Case& c : cases) {
        smart_ptr<FuncArgs> arguments(new FuncArgs(6));
        for (const char* option : c.options) arguments->AddItem(option ? Str(option).get() : Int(1).get());
        smart_ptr<ENode_Func> node = MakeFunction(c.function, arguments);
        Environment env(k.db, nullptr, nullptr);
        env.mTables = smart_ptr<TablesInScope>(new TablesInScope());
        env.mTables->AddItem(new TableOrAlias(smart_ptr<I_Table>(&people)));
        node->Preprocess(env);
        const String text = node->get_String(1, -1);
        EXPECT_EQ(node->get_IsNull() ? "<NULL>" : Narrow(text), c.text) << c.function;
    }
    EXPECT_EQ(Text({&people}, "get_fields_as_string", {Str(";"), Int(0)}), "1;x");
    ExpectMethodError([&] { k.CallOver({&people}, "get_fields_as_string_exclude", {Str(",")}); }, 0x9050C,
                      "get_fields_as_string_exclude", "4");
}

TEST_F(FieldLists, ALaterTableThatMatchesAloneGivesItsFields) {
    EXPECT_EQ(Text({&people, &extra}, "get_fields_as_string_include", {Str(","), Int(1), Str("="), Str("qq")}),
              "qq=5");
    EXPECT_EQ(Text({&people, &extra}, "get_fields_as_string", {}), "id=1,name=x,qq=5");
}

TEST_F(FieldLists, TheTextIsCutToTheCallersLimit) {
    EXPECT_EQ(Text({&people}, "get_fields_as_string", {}, 4), "id=1");
    EXPECT_EQ(Text({&people}, "get_fields_as_string", {}, 6), "id=1,n");
    smart_ptr<ENode_Func> node = k.CallOver({&people}, "get_fields_as_string", {});
    char16_t buffer[8] = {};
    node->get_String(1, buffer, 5);
    EXPECT_EQ(std::u16string(buffer), u"id=1,");
    // Without tables in scope there is nothing to list.
    smart_ptr<ENode_Func> alone = k.Call("get_fields_as_string", {});
    alone->get_String(1, -1);
    EXPECT_TRUE(alone->get_IsNull());
}

}  // namespace kotest
}  // namespace brik
