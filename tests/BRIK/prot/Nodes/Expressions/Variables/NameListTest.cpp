#include "Nodes/Expressions/NameLists/Name_List.h"

#include <functional>

#include "VariablesTestKit.h"

namespace brik::vartest {
namespace {

TEST(NameList, EachListDumpsItsTitleThenItsNonEmptyNames) {
    struct Case {
        std::function<Name_List*()> make;
        const char* title;
    };
    const Case cases[] = {
        {[] { return new ColumnName_List(); }, "FieldName_List"},
        {[] { return new TableName_List(); }, "TableName_List"},
        {[] { return new LinkName_List(); }, "LinkName_List"},
        {[] { return new VariableName_List(); }, "VariableName_List"},
        {[] { return new ViewName_List(); }, "ViewName_List"},
        {[] { return new PropertyName_List(); }, "Property_List"},
        {[] { return new ErrorCodeName_List(); }, "ErrorCode_List"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        smart_ptr<Name_List> list(c.make());
        EXPECT_EQ(DumpText(*list), std::string(c.title) + "\n");
        list->mNames = {String("a"), String(), String("b")};
        EXPECT_EQ(DumpText(*list), std::string(c.title) + "\n\ta\n\tb\n");
        // The empty name keeps its place.
        EXPECT_EQ(list->mNames.size(), 3u);
        EXPECT_TRUE(list->mNames[1].isEmpty());
        // A copy of the same class.
        smart_ptr<I_Node> copy = list->Clone();
        ASSERT_TRUE(copy);
        EXPECT_EQ(DumpText(*copy), DumpText(*list));
    }
}

TEST(NameList, ErrorCodesAreCopiedButNotDumped) {
    smart_ptr<ErrorCodeName_List> list(new ErrorCodeName_List());
    list->mNames = {String("dup")};
    list->mCodes = {0x51508};
    smart_ptr<I_Node> copy = list->Clone();
    auto* codes = dynamic_cast<ErrorCodeName_List*>(copy.get());
    ASSERT_NE(codes, nullptr);
    EXPECT_EQ(codes->mCodes, std::vector<u32>{0x51508});
    EXPECT_EQ(DumpText(*copy), "ErrorCode_List\n\tdup\n");
}

TEST(NameList, IndexColumnsDumpNamesThenSignedLengths) {
    smart_ptr<IndexColumn_List> list(new IndexColumn_List());
    EXPECT_EQ(DumpText(*list), "IndexColumn_List and LengthList\n");
    list->mNames = {String("name"), String(), String("city")};
    list->mLengths = {10, -1, 0};
    EXPECT_EQ(DumpText(*list), "IndexColumn_List and LengthList\n\tname\n\tcity\n\t10\n\t-1\n\t0\n");
    smart_ptr<I_Node> copy = list->Clone();
    EXPECT_EQ(DumpText(*copy), DumpText(*list));
}

TEST(NameList, CloneIsIndependentAndKeepsOrderPastTen) {
    smart_ptr<ColumnName_List> list(new ColumnName_List());
    std::string expected = "FieldName_List\n";
    for (int i = 1; i <= 11; ++i) {
        const std::string name = "c" + std::to_string(i);
        list->mNames.emplace_back(name.c_str());
        expected += "\t" + name + "\n";
    }
    smart_ptr<I_Node> copy = list->Clone();
    auto* names = dynamic_cast<ColumnName_List*>(copy.get());
    ASSERT_NE(names, nullptr);
    names->mNames.emplace_back("extra");
    names->mNames[0] = String("renamed");
    EXPECT_EQ(DumpText(*list), expected);
    EXPECT_EQ(names->mNames.size(), 12u);
}

}  // namespace
}  // namespace brik::vartest
