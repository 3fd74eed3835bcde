// The named error codes (Exceptions/ErrorCodes.h) against the error table, both ways.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Exceptions/ErrorCodes.h"
#include "Services/Errors/ErrorTexts.h"

namespace brik {
namespace {

struct CodeName {
    const char* name;
    u32 code;
};

// Each constant with its name, from the list the header is made of.
#define BRIK_CODE_NAME(name, code) {#name, name},
const std::vector<CodeName> kHeaderCodes = {BRIK_ERROR_CODES(BRIK_CODE_NAME)};
#undef BRIK_CODE_NAME

struct TextTable {
    const ErrorTextRow* rows;
    u32 count;
};

std::string Hex(u32 code) {
    std::ostringstream out;
    out << "0x" << std::hex << std::uppercase << code;
    return out.str();
}

// One line per disagreement between the names and the tables; empty when they agree.
std::vector<std::string> CodeMismatches(const std::vector<CodeName>& names, const std::vector<TextTable>& tables) {
    std::vector<std::string> found;
    std::map<std::string, u32> byName;
    for (const CodeName& c : names) {
        if (!byName.emplace(c.name, c.code).second) found.push_back(std::string(c.name) + ": named twice");
        const ErrorTextRow* row = nullptr;
        for (const TextTable& t : tables)
            if (!row) row = FindErrorTextRow(t.rows, t.count, c.code);
        if (!row)
            found.push_back(std::string(c.name) + ": no row " + Hex(c.code));
        else if (std::string(row->name) != c.name)
            found.push_back(std::string(c.name) + ": row " + Hex(c.code) + " is " + row->name);
    }
    for (const TextTable& t : tables) {
        for (u32 i = 0; i < t.count; ++i) {
            auto it = byName.find(t.rows[i].name);
            if (it == byName.end())
                found.push_back(std::string(t.rows[i].name) + ": no constant");
            else if (it->second != t.rows[i].code)
                found.push_back(std::string(t.rows[i].name) + ": constant " + Hex(it->second) + ", row " +
                                Hex(t.rows[i].code));
        }
    }
    return found;
}

TEST(ErrorCodes, HeaderAndTableAgree) {
    EXPECT_EQ(CodeMismatches(kHeaderCodes, {{gKernelErrorTexts, gKernelErrorTextCount},
                                            {gSqlErrorTexts, gSqlErrorTextCount}}),
              std::vector<std::string>{});
    EXPECT_EQ(kHeaderCodes.size(), size_t{gKernelErrorTextCount} + gSqlErrorTextCount);
}

// The check itself, on a small table: every kind of drift is reported, and only it.
TEST(ErrorCodes, DriftIsReported) {
    const ErrorTextRow rows[] = {
        {0x51000, "ERR_DB_ERROR", "e", "r"},
        {0x51503, "ERR_DB_READ_ONLY", "e", "r"},
        {0x70503, "ERR_TABLE_NOT_FOUND", "e", "r"},
    };
    const std::vector<CodeName> agreeing = {
        {"ERR_DB_ERROR", 0x51000}, {"ERR_DB_READ_ONLY", 0x51503}, {"ERR_TABLE_NOT_FOUND", 0x70503}};
    struct DriftCase {
        const char* what;
        std::vector<CodeName> names;
        std::vector<std::string> expected;
    };
    const DriftCase cases[] = {
        {"agreeing", agreeing, {}},
        {"code of a name moved to a free code",
         {{"ERR_DB_ERROR", 0x51000}, {"ERR_DB_READ_ONLY", 0x51504}, {"ERR_TABLE_NOT_FOUND", 0x70503}},
         {"ERR_DB_READ_ONLY: no row 0x51504", "ERR_DB_READ_ONLY: constant 0x51504, row 0x51503"}},
        {"code of a name moved onto another row",
         {{"ERR_DB_ERROR", 0x51000}, {"ERR_DB_READ_ONLY", 0x70503}, {"ERR_TABLE_NOT_FOUND", 0x70503}},
         {"ERR_DB_READ_ONLY: row 0x70503 is ERR_TABLE_NOT_FOUND",
          "ERR_DB_READ_ONLY: constant 0x70503, row 0x51503"}},
        {"name spelled otherwise",
         {{"ERR_DB_ERROR", 0x51000}, {"ERR_DB_READONLY", 0x51503}, {"ERR_TABLE_NOT_FOUND", 0x70503}},
         {"ERR_DB_READONLY: row 0x51503 is ERR_DB_READ_ONLY", "ERR_DB_READ_ONLY: no constant"}},
        {"row without a name",
         {{"ERR_DB_ERROR", 0x51000}, {"ERR_TABLE_NOT_FOUND", 0x70503}},
         {"ERR_DB_READ_ONLY: no constant"}},
        {"name without a row",
         {{"ERR_DB_ERROR", 0x51000}, {"ERR_DB_READ_ONLY", 0x51503}, {"ERR_TABLE_NOT_FOUND", 0x70503},
          {"ERR_DB_GONE", 0x51599}},
         {"ERR_DB_GONE: no row 0x51599"}},
        {"name given twice",
         {{"ERR_DB_ERROR", 0x51000}, {"ERR_DB_READ_ONLY", 0x51503}, {"ERR_TABLE_NOT_FOUND", 0x70503},
          {"ERR_DB_ERROR", 0x51000}},
         {"ERR_DB_ERROR: named twice"}},
    };
    for (const DriftCase& c : cases)
        EXPECT_EQ(CodeMismatches(c.names, {{rows, 3}}), c.expected) << c.what;
}

// A row of the second table is found as well as one of the first.
TEST(ErrorCodes, DriftInSecondTableIsReported) {
    const ErrorTextRow kernelRows[] = {{0x51000, "ERR_DB_ERROR", "e", "r"}};
    const ErrorTextRow sqlRows[] = {{0x74000, "ERR_SERVER_EXCEPTION", "e", "r"}};
    EXPECT_EQ(CodeMismatches({{"ERR_DB_ERROR", 0x51000}, {"ERR_SERVER_EXCEPTION", 0x74000}},
                             {{kernelRows, 1}, {sqlRows, 1}}),
              std::vector<std::string>{});
    EXPECT_EQ(CodeMismatches({{"ERR_DB_ERROR", 0x51000}}, {{kernelRows, 1}, {sqlRows, 1}}),
              std::vector<std::string>{"ERR_SERVER_EXCEPTION: no constant"});
}

}  // namespace
}  // namespace brik
