#include <gtest/gtest.h>

#include <string>

#include "Structure/Tables/FunctionCategories.h"

namespace brik {
namespace {

std::string NameOf(u32 code) {
    const String name = FunctionCategoryName(code);
    return name.getBufferUtf8() ? std::string(name.getBufferUtf8()) : std::string();
}

TEST(FunctionCategories, EveryCodeHasItsNameAndTheGapsAreEmpty) {
    const char* const expected[] = {"",
                                    "Aggregation functions",
                                    "Bitwise functions",
                                    "DateTime functions",
                                    "FlowControl functions",
                                    "Link functions",
                                    "List functions",
                                    "Numeric functions",
                                    "Operators",
                                    "Predicates",
                                    "Service functions",
                                    "String functions",
                                    "Trigonometry functions",
                                    "",
                                    "JSON functions",
                                    "Array functions",
                                    "Window functions",
                                    "Extension aggregation functions",
                                    ""};
    for (u32 code = 0; code <= 18; ++code) EXPECT_EQ(NameOf(code), expected[code]) << "code " << code;
    EXPECT_EQ(NameOf(0xFFFFFFFFu), "");
}

}  // namespace
}  // namespace brik
