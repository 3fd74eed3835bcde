// Stateless text conversions: XML entities, JSON and quote escaping, file signatures, Base64 and
// binary-digit text. Safe from any thread.
#pragma once

#include <string>

#include "Base/Types.h"

namespace brik {

class String;

// XML entities: '"' &quot;, '&' &amp;, '<' &lt;, '>' &gt;; control codes (U+0000-U+001F,
// U+007F-U+009F; for 8-bit text every byte outside 0x20-0x7E) as "&#xHH;". Appends to out.
void AddXmlEncoding_(const char16_t* first, const char16_t* last, String& out);
void AddXmlEncoding_(const char* first, const char* last, String& out);
// Decodes the entities above; anything else (apostrophe entity, decimal references) is copied.
void RemoveXmlEncoding_(const char16_t* first, const char16_t* last, String& out);
void RemoveXmlEncoding_(const char* first, const char* last, String& out);
// True when a unit is not a valid XML 1.0 character (surrogates count as invalid).
bool ContainInvalidXMLChar(const String& text);

// JSON string escaping: control codes (U+0000-U+001F) as \u00hh (lower-case digits); '"', '/' and
// '\' after a backslash. Appends to out.
void AddJsonEncoding_(const char16_t* first, const char16_t* last, std::u16string& out);

// Backslash before every apostrophe and backslash. out needs 2 * length(in) + 1 units.
// Answers the units written, without the terminating zero.
u32 EscapeStringU(char16_t* out, const char16_t* in, unsigned unused);
u32 EscapeStringA(char* out, const char* in, unsigned unused);
// A new[] array holding the escaped copy (free with delete[]); null for a null in.
// len 0 measures in; the array is sized for the longer of len and in's real length.
char16_t* EscapeStringU(const char16_t* in, unsigned len);
char* EscapeStringA(const char* in, unsigned len);

// Byte-order signatures; *length gets the byte count. Static bytes, never freed.
const u8* Get_FileSignature_UTF_8(unsigned* length);
const u8* Get_FileSignature_UTF_16(unsigned* length);
const u8* Get_FileSignature_UTF_32(unsigned* length);
const u8* Get_FileSignature_UTF_SCCU(unsigned* length);
const u8* Get_FileSignature_UTF_BOCU_1(unsigned* length);
const u8* Get_FileSignature_UTF_EBCDIC(unsigned* length);
const u8* Get_FileSignature_UTF_7(unsigned* length);

// Base64 (RFC 4648 alphabet, '=' padding); lineBreaks puts "\r\n" after every 76 characters.
String DataToBase64(const char* data, unsigned len, bool lineBreaks);
std::string DataToBase64AsStdString(const char* data, unsigned len, bool lineBreaks);
// Decodes Base64 text, one UTF-16 unit per decoded byte; white space is skipped. Text that is
// not Base64 raises xValueError.
String DataFromBase64(const String& text);

// Binary digits, most significant bit first: 8 * len units into out (no zero); len becomes 8 * len.
void DataToBinString(unsigned char* data, char16_t* out, unsigned& len);
String DataToBinString(unsigned char* data, unsigned len);
// len digits in; len / 8 bytes out ('1' sets a bit, any other unit clears it); digits past the
// last whole byte are ignored; len becomes len / 8.
void DataFromBinString(const char16_t* text, unsigned char* out, unsigned& len);
// The same into a new[] array (free with delete[]); null for a null text.
unsigned char* DataFromBinString(const char16_t* text, unsigned& len);
unsigned char* DataFromBinString(const char* text, unsigned& len);

}  // namespace brik
