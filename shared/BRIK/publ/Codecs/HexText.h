// Bytes to hexadecimal text and back: literals, dumps and loads.
#pragma once

#include "Base/Types.h"

namespace brik {

class String;

// "00 0A FF": pairs of upper-case digits separated by single blanks; "" for no bytes.
String DataToHexString_Simple(const u8* data, u32 count);

// Hex dump in lines of 16 bytes, each line indented by indent + 1 tabs (none for indent 0).
// With text, the hex part is padded to 48 characters and followed by a tab and the bytes
// as printable ASCII ('.' for others).
String DataToHexString(const u8* data, u32 count, bool withText, u32 indent);

// Reads digit pairs, skipping white space anywhere. length: characters on entry, bytes made
// on return. The result (length/2 bytes of the entry length) is freed with delete[]; a null
// text answers null and leaves length alone. A digit left without partner is dropped.
u8* DataFromHexString(const char16_t* text, u32& length);
u8* DataFromHexString(const char* text, u32& length);

}  // namespace brik
