#include "Structure/Tables/FunctionCategories.h"

#include "Nodes/Functions/ENode_Func.h"

namespace brik {

// One table of names serves the functions' own category text and this query.
String FunctionCategoryName(u32 code) { return FunctionCategoryText(code); }

}  // namespace brik
