#include <gtest/gtest.h>

#include <cJSON.h>
#include <pugixml.hpp>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CursorExport/CursorExport.h"
#include "ExportDoubles.h"
#include "Strings/TextEncodings.h"

namespace brik::test {
namespace {

constexpr int kRows = 10000;

// What one stored row holds; has* false for NULL.
struct StoredRow {
    i64 i = 0;
    double r = 0;
    std::string t, b;
    bool flag = false;
    int colour = 1;
    bool hasI = true, hasR = true, hasT = true, hasB = true;
};

const char* const kColours[] = {"", "red", "green", "blue"};
// Column names as the cursor reports them: "a<b", "x&y", "q\"z" break documents unless escaped.
const std::vector<std::string> kNames = {"i", "a<b", "t", "x&y", "q\"z", "c"};

std::string HexDump(const std::string& bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        const unsigned char u = static_cast<unsigned char>(bytes[k]);
        out += kHex[u >> 4];
        out += kHex[u & 0xF];
        out += ((k + 1) % 16 == 0 || k + 1 == bytes.size()) ? '\n' : ' ';
    }
    return out;
}

std::string DecodeBase64(const char* text) {
    String bytes = DataFromBase64(String(text));
    std::string out;
    for (i32 k = 0; k < bytes.length(); ++k) out += static_cast<char>(bytes.charAt(k));
    return out;
}

class CursorExportEndToEnd : public ExportTest {
  protected:
    void SetUp() override {
        db.Exec("CREATE TABLE t(i INTEGER, \"a<b\" REAL, t TEXT, \"x&y\" BLOB, \"q\"\"z\" BOOLEAN, c COLOUR)");
        std::mt19937 random(29);
        const std::vector<std::string> fragments = {"plain", "\"quoted\"", "back\\slash", "tab\there", "ctl\x01",
                                                 "<&>'",  "\xC3\xA9t\xC3\xA9", "\xF0\x9F\x98\x80", "sl/ash", "\r\n"};
        sqlite3_stmt* insert = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db.get(), "INSERT INTO t VALUES (?,?,?,?,?,?)", -1, &insert, nullptr), SQLITE_OK);
        db.Exec("BEGIN");
        for (int k = 0; k < kRows; ++k) {
            StoredRow row;
            row.i = static_cast<i64>(k) * 7919 - 40000000;
            row.r = k % 97 == 0 ? HUGE_VAL : k * 0.25 - 1000;
            for (int p = 0; p < k % 4; ++p) row.t += fragments[random() % fragments.size()];
            for (unsigned n = static_cast<unsigned>(random() % 40); n > 0; --n) row.b += static_cast<char>(random());
            row.flag = k % 2 == 0;
            row.colour = 1 + k % 3;
            row.hasI = k % 13 != 5;
            row.hasR = k % 11 != 3;
            row.hasT = k % 7 != 1;
            row.hasB = k % 5 != 2;
            sqlite3_reset(insert);
            row.hasI ? sqlite3_bind_int64(insert, 1, row.i) : sqlite3_bind_null(insert, 1);
            row.hasR ? sqlite3_bind_double(insert, 2, row.r) : sqlite3_bind_null(insert, 2);
            row.hasT ? sqlite3_bind_text(insert, 3, row.t.data(), static_cast<int>(row.t.size()), SQLITE_TRANSIENT)
                     : sqlite3_bind_null(insert, 3);
            row.hasB ? sqlite3_bind_blob(insert, 4, row.b.data(), static_cast<int>(row.b.size()), SQLITE_TRANSIENT)
                     : sqlite3_bind_null(insert, 4);
            sqlite3_bind_int(insert, 5, row.flag ? 1 : 0);
            sqlite3_bind_int(insert, 6, row.colour);
            ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
            rows.push_back(row);
        }
        sqlite3_finalize(insert);
        db.Exec("COMMIT");
    }
    smart_ptr<zsql::I_SqliteCursor> Cursor() {
        return smart_ptr<zsql::I_SqliteCursor>(new SqliteTestCursor(db.get(), "SELECT * FROM t ORDER BY rowid"));
    }

    SqliteDb db;
    std::vector<StoredRow> rows;
};

TEST_F(CursorExportEndToEnd, JsonParsesAndHoldsTheStoredValues) {
    const std::string doc = Utf8(zsql::CursorToJSON(Cursor()));
    std::unique_ptr<cJSON, void (*)(cJSON*)> root(cJSON_Parse(doc.c_str()), cJSON_Delete);
    const char* error = cJSON_GetErrorPtr();
    ASSERT_TRUE(root) << "not JSON near: " << (error ? std::string(error).substr(0, 80) : "");
    const cJSON* fields = cJSON_GetObjectItemCaseSensitive(root.get(), "fields");
    ASSERT_EQ(cJSON_GetArraySize(fields), 6);
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(cJSON_GetArrayItem(fields, c)->valuestring, kNames[static_cast<std::size_t>(c)]);
    const cJSON* records = cJSON_GetObjectItemCaseSensitive(root.get(), "records");
    ASSERT_EQ(cJSON_GetArraySize(records), kRows);
    int k = 0;
    for (const cJSON* record = records->child; record; record = record->next, ++k) {
        const StoredRow& row = rows[static_cast<std::size_t>(k)];
        SCOPED_TRACE("row " + std::to_string(k));
        ASSERT_EQ(cJSON_GetArraySize(record), 6);
        const cJSON* i = cJSON_GetArrayItem(record, 0);
        const cJSON* r = cJSON_GetArrayItem(record, 1);
        const cJSON* t = cJSON_GetArrayItem(record, 2);
        const cJSON* b = cJSON_GetArrayItem(record, 3);
        if (row.hasI) {
            ASSERT_TRUE(cJSON_IsNumber(i));
            EXPECT_EQ(static_cast<i64>(i->valuedouble), row.i);
        } else {
            EXPECT_TRUE(cJSON_IsNull(i));
        }
        if (!row.hasR) {
            EXPECT_TRUE(cJSON_IsNull(r));
        } else if (std::isinf(row.r)) {
            ASSERT_TRUE(cJSON_IsString(r)) << "infinity is no JSON number";
            EXPECT_NE(std::string(r->valuestring).find("inf"), std::string::npos);
        } else {
            ASSERT_TRUE(cJSON_IsNumber(r));
            EXPECT_EQ(r->valuedouble, row.r);
        }
        if (row.hasT) {
            ASSERT_TRUE(cJSON_IsString(t));
            EXPECT_EQ(std::string(t->valuestring), row.t);
        } else {
            EXPECT_TRUE(cJSON_IsNull(t));
        }
        if (row.hasB) {
            ASSERT_TRUE(cJSON_IsString(b));
            EXPECT_EQ(DecodeBase64(b->valuestring), row.b);
        } else {
            EXPECT_TRUE(cJSON_IsNull(b));
        }
        EXPECT_EQ(cJSON_IsTrue(cJSON_GetArrayItem(record, 4)), row.flag);
        ASSERT_TRUE(cJSON_IsString(cJSON_GetArrayItem(record, 5)));
        EXPECT_STREQ(cJSON_GetArrayItem(record, 5)->valuestring, kColours[row.colour]);
    }
}

TEST_F(CursorExportEndToEnd, XmlParsesAndHoldsTheStoredValues) {
    const std::string doc = Utf8(zsql::CursorToXML(Cursor()));
    pugi::xml_document xml;
    const pugi::xml_parse_result parsed = xml.load_buffer(doc.data(), doc.size());
    ASSERT_TRUE(parsed) << parsed.description() << " at " << doc.substr(static_cast<std::size_t>(parsed.offset), 60);
    const pugi::xml_node root = xml.child("SqliteCursor");
    std::vector<std::string> names;
    for (const pugi::xml_node field : root.child("structure").children("field"))
        names.push_back(field.attribute("name").value());
    EXPECT_EQ(names, kNames);
    const std::vector<std::string> elements = {"i", "a_b", "t", "x_y", "q_z", "c"};
    int k = 0;
    for (const pugi::xml_node record : root.child("data").children("ROW")) {
        const StoredRow& row = rows[static_cast<std::size_t>(k)];
        SCOPED_TRACE("row " + std::to_string(k));
        std::vector<std::string> cells;
        for (const pugi::xml_node cell : record.children()) cells.push_back(cell.child_value());
        std::vector<std::string> tags;
        for (const pugi::xml_node cell : record.children()) tags.push_back(cell.name());
        ASSERT_EQ(tags, elements);
        const auto quoted = [](const std::string& s) { return "\"" + s + "\""; };
        EXPECT_EQ(cells[0], row.hasI ? quoted(std::to_string(row.i)) : "NULL");
        if (!row.hasR) {
            EXPECT_EQ(cells[1], "NULL");
        } else if (!std::isinf(row.r)) {
            EXPECT_EQ(std::stod(cells[1].substr(1)), row.r);
        }
        EXPECT_EQ(cells[2], row.hasT ? quoted(row.t) : "NULL");
        EXPECT_EQ(cells[3], row.hasB ? quoted(HexDump(row.b)) : "NULL");
        EXPECT_EQ(cells[5], quoted(kColours[row.colour]));
        ++k;
    }
    EXPECT_EQ(k, kRows);
}

}  // namespace
}  // namespace brik::test
