#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "CursorExport/CursorExport.h"
#include "Strings/TextEncodings.h"
#include "ExportDoubles.h"

namespace brik::test {
namespace {

using zsql::CursorDataToJSON;
using zsql::CursorDataToXML;
using zsql::CursorStructureToJSON;
using zsql::CursorStructureToXML;
using zsql::CursorToJSON;
using zsql::CursorToXML;
using SqliteRows = RowsCursor<zsql::I_SqliteCursor, iid::I_SqliteCursor>;
using DuckRows = RowsCursor<zsql::I_DuckDBCursor, iid::I_DuckDBCursor>;

const std::u16string kIdNameJson =
    u"{\r\n"
    u"\t\r\n"
    u"\t\"fields\": [\"ID\",\"Name\"],\r\n"
    u"\t\"records\": [\r\n"
    u"\t\t[1,\"a\"],\r\n"
    u"\t\t[2,null]\r\n"
    u"\t]\r\n"
    u"}";

// The same document without its second line.
std::u16string WithoutLine2(std::u16string doc) { return doc.erase(3, 3); }

smart_ptr<I_Value> Long(i32 v) {
    smart_ptr<I_Value> value = NullValue(kTypeLong);
    value->put_Long(v);
    return value;
}

smart_ptr<I_Value> Text(const std::u16string& text, u32 type = kTypeText) {
    smart_ptr<I_Value> value = NullValue(type);
    value->put_String(String(text.c_str(), static_cast<int>(text.size())));
    return value;
}

smart_ptr<I_Value> Dbl(double d) {
    smart_ptr<I_Value> value = NullValue(kTypeDouble);
    value->put_Double(d);
    return value;
}

class CursorDocuments : public ExportTest {};

TEST_F(CursorDocuments, KernelCursorJsonIsTheEightLines) {
    smart_ptr<TestTable> cursor(new TestTable());
    cursor->AddField(u"ID", kTypeLong);
    cursor->AddField(u"Name", kTypeString);
    cursor->AddRow({Long(1), Text(u"a")});
    cursor->AddRow({Long(2), NullValue(kTypeText)});
    cursor->current = 1;  // wherever it stands, every record is written
    EXPECT_EQ(U(CursorToJSON(smart_ptr<zsql::I_Cursor>(cursor.get()))), kIdNameJson);

    cursor->rows.clear();
    EXPECT_EQ(U(CursorToJSON(smart_ptr<zsql::I_Cursor>(cursor.get()))),
              u"{\r\n\t\r\n\t\"fields\": [\"ID\",\"Name\"]\r\n}");
    cursor->fields.clear();
    EXPECT_EQ(U(CursorToJSON(smart_ptr<zsql::I_Cursor>(cursor.get()))), u"{\r\n\t\r\n}");
    EXPECT_EQ(U(CursorToJSON(smart_ptr<zsql::I_Cursor>())), u"{}");
}

TEST_F(CursorDocuments, SqliteCursorJsonStartsAtTheCurrentRow) {
    SqliteDb db;
    db.Exec("CREATE TABLE t(ID INTEGER, Name TEXT); INSERT INTO t VALUES (1, 'a'), (2, NULL);");
    const char* query = "SELECT ID, Name FROM t ORDER BY ID";
    EXPECT_EQ(U(CursorToJSON(smart_ptr<zsql::I_SqliteCursor>(new SqliteTestCursor(db.get(), query)))),
              WithoutLine2(kIdNameJson));

    smart_ptr<zsql::I_SqliteCursor> passed(new SqliteTestCursor(db.get(), query));
    ASSERT_TRUE(passed->NextRecord());
    EXPECT_EQ(U(CursorToJSON(passed)),
              u"{\r\n\t\"fields\": [\"ID\",\"Name\"],\r\n\t\"records\": [\r\n\t\t[2,null]\r\n\t]\r\n}");
    EXPECT_EQ(U(CursorToJSON(passed)), u"{\r\n\t\"fields\": [\"ID\",\"Name\"]\r\n}") << "no rows left";
}

TEST_F(CursorDocuments, StructureAndDataPartsForBothEngines) {
    auto rows = [] { return std::vector<std::vector<smart_ptr<I_Value>>>{{Long(7), Text(u"x\"y")}}; };
    smart_ptr<zsql::I_SqliteCursor> s(new SqliteRows({u"a", u"b"}, rows()));
    smart_ptr<zsql::I_DuckDBCursor> d(new DuckRows({u"a", u"b"}, rows()));
    const std::u16string structure = u"{\r\n\t\"fields\": [\"a\",\"b\"]\r\n}";
    const std::u16string data = u"{\r\n\t\r\n\t\"records\": [\r\n\t\t[7,\"x\\\"y\"]\r\n\t]\r\n}";
    EXPECT_EQ(U(CursorStructureToJSON(s)), structure);
    EXPECT_EQ(U(CursorStructureToJSON(d)), structure);
    EXPECT_EQ(U(CursorDataToJSON(s)), data);
    EXPECT_EQ(U(CursorDataToJSON(d)), data);
    EXPECT_EQ(U(CursorDataToJSON(s)), u"{\r\n\t\r\n}") << "no rows left";

    smart_ptr<zsql::I_SqliteCursor> none(new SqliteRows({}, {}));
    for (const String& doc : {CursorToJSON(none), CursorStructureToJSON(none), CursorDataToJSON(none),
                              CursorToJSON(smart_ptr<zsql::I_DuckDBCursor>()),
                              CursorDataToJSON(smart_ptr<zsql::I_SqliteCursor>())})
        EXPECT_EQ(U(doc), u"{}");
}

TEST_F(CursorDocuments, XmlDocuments) {
    SqliteDb db;
    db.Exec("CREATE TABLE t(a INTEGER, b TEXT); INSERT INTO t VALUES (1, NULL);");
    smart_ptr<zsql::I_SqliteCursor> cursor(new SqliteTestCursor(db.get(), "SELECT a, b FROM t"));
    EXPECT_EQ(U(CursorToXML(cursor)),
              u"<SqliteCursor>\r\n"
              u"\t<structure>\r\n"
              u"\t\t<field name=\"a\"/>\r\n"
              u"\t\t<field name=\"b\"/>\r\n"
              u"\r\n"
              u"\t</structure>\r\n"
              u"\t<data>\r\n"
              u"\t\t<ROW>\r\n"
              u"\t\t\t<a>\"1\"</a>\r\n"
              u"\t\t\t<b>NULL</b>\r\n"
              u"\t\t</ROW>\r\n"
              u"\r\n"
              u"\t</data>\r\n"
              u"</SqliteCursor>\r\n");
    EXPECT_EQ(U(CursorStructureToXML(cursor)),
              u"<SqliteCursor>\r\n\t<Structure>\r\n\t\t<field name=\"a\"/>\r\n\t\t<field name=\"b\"/>\r\n\r\n"
              u"\t</Structure>\r\n</SqliteCursor>\r\n");
    EXPECT_EQ(U(CursorDataToXML(cursor)), u"<SqliteCursor>\r\n\t<data>\r\n\r\n\t</data>\r\n</SqliteCursor>\r\n")
        << "the rows were read by the first export";

    smart_ptr<zsql::I_DuckDBCursor> duck(new DuckRows({u"v"}, {{Text(u"<&>\"'")}}));
    EXPECT_EQ(U(CursorDataToXML(duck)),
              u"<DuckDBCursor>\r\n\t<data>\r\n\t\t<ROW>\r\n\t\t\t<v>\"&lt;&amp;&gt;&quot;'\"</v>\r\n"
              u"\t\t</ROW>\r\n\r\n\t</data>\r\n</DuckDBCursor>\r\n");
    EXPECT_EQ(U(CursorToXML(smart_ptr<zsql::I_DuckDBCursor>())), u"<DuckDBCursor>\r\n\r\n\r\n</DuckDBCursor>\r\n");
    smart_ptr<zsql::I_SqliteCursor> noColumns(new SqliteRows({}, {{}}));
    EXPECT_EQ(U(CursorToXML(noColumns)),
              u"<SqliteCursor>\r\n\t<structure>\r\n\r\n\t</structure>\r\n\t<data>\r\n\r\n\t</data>\r\n"
              u"</SqliteCursor>\r\n");
}

TEST_F(CursorDocuments, BinaryValues) {
    struct Case {
        std::string bytes;
        std::u16string json, xml;
    };
    const Case cases[] = {
        {"ab", u"\"YWI=\"", u"\"61 62\n\""},
        {"", u"\"\"", u"\"\""},
        {std::string("\x0A\x0B\x0C", 3), u"\"CgsM\"", u"\"0A 0B 0C\n\""},
        {std::string(17, '\xFF'), u"\"//////////////////////8=\"",
         u"\"FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF\nFF\n\""},
    };
    for (const Case& c : cases) {
        smart_ptr<zsql::I_SqliteCursor> j(new SqliteRows({u"v"}, {{BytesValue(c.bytes)}}));
        smart_ptr<zsql::I_SqliteCursor> x(new SqliteRows({u"v"}, {{BytesValue(c.bytes)}}));
        EXPECT_EQ(U(CursorDataToJSON(j)), u"{\r\n\t\r\n\t\"records\": [\r\n\t\t[" + c.json + u"]\r\n\t]\r\n}");
        EXPECT_EQ(U(CursorDataToXML(x)), u"<SqliteCursor>\r\n\t<data>\r\n\t\t<ROW>\r\n\t\t\t<v>" + c.xml +
                                             u"</v>\r\n\t\t</ROW>\r\n\r\n\t</data>\r\n</SqliteCursor>\r\n");
    }
}

// One value in a one-column row of each cursor kind.
std::u16string SqliteCell(smart_ptr<I_Value> v) {
    std::u16string doc = U(CursorDataToJSON(smart_ptr<zsql::I_SqliteCursor>(new SqliteRows({u"v"}, {{v}}))));
    const std::size_t from = doc.find(u"\t\t[") + 3, to = doc.rfind(u"]\r\n\t]");
    return doc.substr(from, to - from);
}

std::u16string KernelCell(u32 fieldType, smart_ptr<I_Value> v) {
    smart_ptr<TestTable> cursor(new TestTable());
    cursor->AddField(u"v", fieldType);
    cursor->AddRow({v});
    std::u16string doc = U(CursorToJSON(smart_ptr<zsql::I_Cursor>(cursor.get())));
    const std::size_t from = doc.find(u"\t\t[") + 3, to = doc.rfind(u"]\r\n\t]");
    return doc.substr(from, to - from);
}

// Texts that are JSON values go out as they are; every other text as a JSON string.
TEST_F(CursorDocuments, EveryCellIsJson) {
    smart_ptr<I_Value> colour(internal::CreateValue_Enum(smart_ptr<I_Type_Enumerated>(new Colours()), 1, false));
    colour->put_UShort(2);
    smart_ptr<I_Value> yes = NullValue(kTypeBoolean);
    yes->put_Boolean(true);
    struct Case {
        smart_ptr<I_Value> value;
        std::u16string cell;
    };
    const Case cases[] = {
        {colour, u"\"green\""},
        {Dbl(std::numeric_limits<double>::quiet_NaN()), u"\"            nan\""},
        {Dbl(std::numeric_limits<double>::infinity()), u"\"            inf\""},
        {Dbl(-2.5), u"      -2.500000"},
        {Long(-12), u"-12"},
        {yes, u"true"},
        {Text(u"{\"k\": [1, 2.5e3, null, \"s\"]}", kTypeJSON), u"{\"k\": [1, 2.5e3, null, \"s\"]}"},
        {Text(u"tab\there/"), u"\"tab\\u0009here\\/\""},
        {NullValue(kTypeLong), u"null"},
    };
    for (const Case& c : cases) EXPECT_EQ(SqliteCell(c.value), c.cell) << U(c.value->get_String(-1)).size();
    smart_ptr<I_Value> variant = NullValue(kTypeVariant);
    variant->put_String(String(u"hello"));
    EXPECT_EQ(SqliteCell(variant), u"\"" + U(variant->get_String(-1)) + u"\"");
    // The kernel cursor writes by the field's type: an enumeration is always quoted.
    EXPECT_EQ(KernelCell(kTypeEnum8, colour), u"\"green\"");
    EXPECT_EQ(KernelCell(kTypeDouble, Dbl(std::numeric_limits<double>::infinity())), u"\"            inf\"");
    EXPECT_EQ(KernelCell(kTypeVarBinary, BytesValue("ab")), u"\"YWI=\"");
    smart_ptr<I_Value> picture = BytesValue(std::string(300, 'z'));
    const std::u16string base64 = U(DataToBase64(std::string(300, 'z').data(), 300, false));
    EXPECT_EQ(KernelCell(kTypePicture, picture), u"\"" + base64 + u"\"")
        << "BLOB data is read through the field's data face, past the 256-byte stack buffer";
}

TEST_F(CursorDocuments, JsonValueCheck) {
    struct Case {
        const char16_t* text;
        bool json;
    };
    const Case cases[] = {
        {u"0", true},           {u"-0.5e-3", true},      {u"  12 ", true},        {u"true", true},
        {u"null", true},        {u"{}", true},           {u"[[],{\"a\":{}}]", true}, {u"{\"a\":\"\\u00e9\"}", true},
        {u"01", false},         {u"1.", false},          {u".5", false},          {u"+1", false},
        {u"nan", false},        {u"-inf", false},        {u"\"s\"", false},       {u"", false},
        {u"  ", false},         {u"{\"a\"}", false},     {u"[1 2]", false},       {u"truex", false},
        {u"{\"a\":1,}", false}, {u"[\"\\x\"]", false},   {u"[\"a\nb\"]", false},  {u"1 2", false},
    };
    for (const Case& c : cases) {
        const std::u16string t(c.text);
        EXPECT_EQ(internal::IsJsonValueText(t.data(), t.size()), c.json) << std::string(t.begin(), t.end());
    }
    // Deep nesting is refused, not followed down the stack.
    const std::u16string deep = std::u16string(100000, u'[') + std::u16string(100000, u']');
    EXPECT_FALSE(internal::IsJsonValueText(deep.data(), deep.size()));
    const std::u16string fine = std::u16string(200, u'[') + std::u16string(200, u']');
    EXPECT_TRUE(internal::IsJsonValueText(fine.data(), fine.size()));
}

TEST_F(CursorDocuments, ColumnNamesInXml) {
    struct Case {
        std::u16string name, attribute, element;
    };
    const Case cases[] = {
        {u"plain_name", u"plain_name", u"plain_name"},
        {u"a<b&c\"d", u"a&lt;b&amp;c&quot;d", u"a_b_c_d"},
        {u"1st col", u"1st col", u"_st_col"},
        {u"x-1.y", u"x-1.y", u"x-1.y"},
        {u"\u00e9t\u00e9", u"\u00e9t\u00e9", u"\u00e9t\u00e9"},
        {u"", u"", u"_"},
        {u"a\U0001F600b", u"a\U0001F600b", u"a\U0001F600b"},
        {u"tab\tname", u"tab&#x09;name", u"tab_name"},
    };
    for (const Case& c : cases) {
        smart_ptr<zsql::I_SqliteCursor> cursor(new SqliteRows({c.name}, {{Long(1)}}));
        const std::u16string doc = U(CursorToXML(cursor));
        EXPECT_NE(doc.find(u"<field name=\"" + c.attribute + u"\"/>"), std::u16string::npos);
        EXPECT_NE(doc.find(u"\t\t\t<" + c.element + u">\"1\"</" + c.element + u">\r\n"), std::u16string::npos)
            << std::string(c.element.begin(), c.element.end());
    }
}

}  // namespace
}  // namespace brik::test
