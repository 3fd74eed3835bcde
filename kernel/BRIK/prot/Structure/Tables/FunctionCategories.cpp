#include "Structure/Tables/FunctionCategories.h"

namespace brik {

namespace {

// Indexed by code; code 13 was given up and keeps its slot empty.
const char* const kCategoryNames[] = {
    "",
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
};

}  // namespace

String FunctionCategoryName(u32 code) {
    if (code >= sizeof(kCategoryNames) / sizeof(kCategoryNames[0])) return String();
    return String(kCategoryNames[code]);
}

}  // namespace brik
