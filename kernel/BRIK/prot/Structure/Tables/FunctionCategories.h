// The English names of the category codes that built-in and extension functions carry.
#pragma once

#include "Base/Types.h"
#include "Strings/String.h"

namespace brik {

// Codes 1 to 17 have a name (13 none); any other code answers the empty text.
String FunctionCategoryName(u32 code);

}  // namespace brik
