// The text of a node's current value by its type: date-times, dates and times written with a
// date-time format's order and separators, other types as the decimal digits of get_LLong.
// The date and time constants print through these, and so do the date and time functions.
#pragma once

#include "Base/Types.h"
#include "Strings/String.h"

namespace brik {

struct DTFormat;
struct I_ENode;

// At most length units and a zero; answers the zero's position, null for a null value or a type
// without a text.
char16_t* ENodeValue2Buffer(REC_ID record, char16_t* buffer, u32 length, I_ENode& node, const DTFormat* format);
// The text, cut to maxLength units when that is 0 or more; empty for a null value.
String ENodeValue2String(REC_ID record, i32 maxLength, I_ENode& node, const DTFormat* format);

}  // namespace brik
