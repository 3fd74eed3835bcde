#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "Values/I_Value.h"
#include "Xml/XML.h"

namespace brik::test {
namespace {

std::u16string Units(const String& s) {
    return s.c_str() ? std::u16string(s.c_str(), static_cast<std::size_t>(s.length())) : std::u16string();
}

std::u16string ErrorOf(const char16_t* text) { return Units(XML(String(text)).get_ErrorStr()); }

const char16_t* const kRequest =
    u"<request vendor=\"zelora\">\n"
    u"  <query>select 1</query>\n"
    u"  <database><name>db</name></database>\n"
    u"  <params>\n"
    u"    <row><c Type=\"INTEGER\">0x1F</c><c Type=\"bool\">yes</c><c>text</c></row>\n"
    u"    <row><c Type=\"Float\">2.5</c><c Type=\"bool\">no</c><c Type=\"null\">x</c></row>\n"
    u"  </params>\n"
    u"</request>";

TEST(XmlDocument, ParseFailuresNameTheirReasonAndValidTextHasNone) {
    EXPECT_EQ(ErrorOf(u""), u"No document element found");
    EXPECT_EQ(ErrorOf(u"<root><a>1</a>"), u"Start-end tags mismatch");
    EXPECT_FALSE(XML(String(u"<root><a>1</a>")).isValid());
    XML good{String(kRequest)};
    EXPECT_TRUE(good.isValid());
    EXPECT_EQ(Units(good.get_ErrorStr()), u"");
}

TEST(XmlDocument, ValueIsTheFirstChildTextOfAnElementOnly) {
    XML xml{String(kRequest)};
    EXPECT_EQ(Units(xml.get_Value("/request/query")), u"select 1");
    EXPECT_EQ(Units(xml.get_Value("/request/database")), u"");
    EXPECT_EQ(Units(xml.get_Value("/request/@vendor")), u"");
    EXPECT_EQ(Units(xml.get_Value("/request/missing")), u"");
    // Copies share the document.
    XML copy = xml;
    EXPECT_EQ(Units(copy.get_Value("//name")), u"db");
}

TEST(XmlDocument, NonAsciiTextSurvivesTheRoundTrip) {
    XML xml{String(u"<r><q>sel\u00e9ct \u4e2d</q></r>")};
    EXPECT_EQ(Units(xml.get_Value("/r/q")), u"sel\u00e9ct \u4e2d");
}

TEST(XmlDocument, BadExpressionRaisesToTheCaller) {
    XML xml{String(kRequest)};
    EXPECT_THROW(xml.get_Value("/request/["), std::exception);
    EXPECT_THROW(xml.get_Matrix("count(/request)"), std::exception);
}

TEST(XmlDocument, MatrixGivesTypedCellsRowByRowInDocumentOrder) {
    XML xml{String(kRequest)};
    smart_ptr<ValueMatrix> matrix = xml.get_Matrix("/request/params");
    ASSERT_TRUE(matrix);
    ASSERT_EQ(matrix->get_Count(), 2u);
    ValueRow* first = (*matrix)[0];
    ValueRow* second = (*matrix)[1];
    ASSERT_EQ(first->get_Count(), 3u);
    ASSERT_EQ(second->get_Count(), 3u);

    EXPECT_EQ((*first)[0]->get_Type(), static_cast<u32>(kTypeLLong));
    EXPECT_EQ((*first)[0]->get_LLong(), 31);
    EXPECT_EQ((*first)[1]->get_Type(), static_cast<u32>(kTypeBoolean));
    EXPECT_TRUE((*first)[1]->get_Boolean());
    EXPECT_EQ((*first)[2]->get_Type(), static_cast<u32>(kTypeString));
    EXPECT_EQ(Units((*first)[2]->get_String(-1)), u"text");

    EXPECT_EQ((*second)[0]->get_Type(), static_cast<u32>(kTypeDouble));
    EXPECT_DOUBLE_EQ((*second)[0]->get_Double(), 2.5);
    EXPECT_FALSE((*second)[1]->get_Boolean());
    EXPECT_EQ((*second)[2]->get_Type(), static_cast<u32>(kTypeBoolean));
    EXPECT_TRUE((*second)[2]->get_IsNull());
}

TEST(XmlDocument, EmptyCellsGiveZeroesAndEmptyText) {
    XML xml{String(u"<m><r><c Type=\"integer\"/><c Type=\"float\"/><c/><c Type=\"bool\"/></r></m>")};
    smart_ptr<ValueMatrix> matrix = xml.get_Matrix("/m");
    ASSERT_TRUE(matrix);
    ValueRow* row = (*matrix)[0];
    ASSERT_EQ(row->get_Count(), 4u);
    EXPECT_EQ((*row)[0]->get_LLong(), 0);
    EXPECT_EQ((*row)[1]->get_Double(), 0.0);
    EXPECT_EQ(Units((*row)[2]->get_String(-1)), u"");
    EXPECT_FALSE((*row)[3]->get_Boolean());
}

TEST(XmlDocument, NothingSelectedOrNoChildrenGivesNullMatrix) {
    XML xml{String(kRequest)};
    EXPECT_FALSE(xml.get_Matrix("/request/nothing"));
    EXPECT_FALSE(xml.get_Matrix("/request/database/name/x"));
    EXPECT_FALSE(xml.get_Matrix("/request/@vendor"));
    XML empty{String(u"<m/>")};
    EXPECT_FALSE(empty.get_Matrix("/m"));
}

}  // namespace
}  // namespace brik::test
