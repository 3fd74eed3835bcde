#include "Strings/TextEncodings.h"

#include <cstring>

#include "Exceptions/Exceptions.h"
#include "Strings/String.h"

namespace brik {

namespace {

const char kHexUpper[] = "0123456789ABCDEF";

// Output built in a local buffer and appended to the String once.
class Sink {
  public:
    void Put(char16_t u) { mText.push_back(u); }
    void Put(const char* ascii) {
        while (*ascii) mText.push_back(static_cast<char16_t>(*ascii++));
    }
    void PutNumeric(unsigned code) {
        Put("&#x");
        Put(static_cast<char16_t>(kHexUpper[(code >> 4) & 0xF]));
        Put(static_cast<char16_t>(kHexUpper[code & 0xF]));
        Put(static_cast<char16_t>(u';'));
    }
    void AppendTo(String& out) const {
        if (!mText.empty()) out.append(mText.data(), static_cast<i32>(mText.size()));
    }

  private:
    std::u16string mText;
};

// Printable ASCII: entity or the character itself.
void PutPrintable(Sink& sink, char16_t u) {
    switch (u) {
        case u'"': sink.Put("&quot;"); break;
        case u'&': sink.Put("&amp;"); break;
        case u'<': sink.Put("&lt;"); break;
        case u'>': sink.Put("&gt;"); break;
        default: sink.Put(u);
    }
}

int HexValue(unsigned u) {
    if (u >= '0' && u <= '9') return static_cast<int>(u - '0');
    if (u >= 'A' && u <= 'F') return static_cast<int>(u - 'A' + 10);
    if (u >= 'a' && u <= 'f') return static_cast<int>(u - 'a' + 10);
    return -1;
}

// Does [p, last) begin with the ASCII text?
template <class C>
bool Begins(const C* p, const C* last, const char* ascii) {
    for (; *ascii; ++ascii, ++p)
        if (p == last || static_cast<unsigned>(*p) != static_cast<unsigned char>(*ascii)) return false;
    return true;
}

template <class C>
void Decode(const C* first, const C* last, String& out) {
    Sink sink;
    const C* p = first;
    while (p < last) {
        const unsigned u = static_cast<std::make_unsigned_t<C>>(*p);
        if (u != '&') {
            sink.Put(static_cast<char16_t>(u));
            ++p;
            continue;
        }
        const int hi = (last - p >= 4 && Begins(p, last, "&#x")) ? HexValue(static_cast<std::make_unsigned_t<C>>(p[3])) : -1;
        const int lo = hi >= 0 ? HexValue(static_cast<std::make_unsigned_t<C>>(p[4])) : -1;
        if (hi >= 0 && lo >= 0) {
            sink.Put(static_cast<char16_t>(hi * 16 + lo));
            // Six units, the sixth (normally ';') unchecked, never past the end.
            p += (last - p >= 6) ? 6 : (last - p);
        } else if (Begins(p, last, "&amp")) {
            sink.Put(u'&');
            p += (last - p >= 5) ? 5 : 4;
        } else if (Begins(p, last, "&lt")) {
            sink.Put(u'<');
            p += (last - p >= 4) ? 4 : 3;
        } else if (Begins(p, last, "&gt")) {
            sink.Put(u'>');
            p += (last - p >= 4) ? 4 : 3;
        } else if (Begins(p, last, "&quot")) {
            sink.Put(u'"');
            p += (last - p >= 6) ? 6 : 5;
        } else {
            sink.Put(u'&');
            ++p;
        }
    }
    sink.AppendTo(out);
}

template <class C>
u32 EscapeInto(C* out, const C* in) {
    u32 n = 0;
    for (; *in; ++in) {
        if (*in == C('\'') || *in == C('\\')) out[n++] = C('\\');
        out[n++] = *in;
    }
    out[n] = 0;
    return n;
}

template <class C>
std::size_t Length(const C* in) {
    std::size_t n = 0;
    while (in[n]) ++n;
    return n;
}

template <class C>
C* EscapeNew(const C* in, unsigned len) {
    if (!in) return nullptr;
    // Sized for the text actually there, whatever len claims.
    const std::size_t real = Length(in);
    const std::size_t n = real > len ? real : len;
    C* out = new C[2 * n + 1];
    EscapeInto(out, in);
    return out;
}

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(const unsigned char* data, unsigned len, bool lineBreaks) {
    std::string out;
    if (!data || len == 0) return out;
    const std::size_t chars = 4 * ((static_cast<std::size_t>(len) + 2) / 3);
    out.reserve(lineBreaks ? chars + 2 * (chars / 76 + 1) : chars);
    unsigned column = 0;
    auto put = [&](char c) {
        out.push_back(c);
        if (lineBreaks && ++column == 76) {
            out += "\r\n";
            column = 0;
        }
    };
    unsigned i = 0;
    for (; i + 3 <= len; i += 3) {
        const unsigned b0 = data[i], b1 = data[i + 1], b2 = data[i + 2];
        put(kBase64[b0 >> 2]);
        put(kBase64[((b0 & 3) << 4) | (b1 >> 4)]);
        put(kBase64[((b1 & 0x0F) << 2) | (b2 >> 6)]);
        put(kBase64[b2 & 0x3F]);
    }
    if (len - i == 2) {
        const unsigned b0 = data[i], b1 = data[i + 1];
        put(kBase64[b0 >> 2]);
        put(kBase64[((b0 & 3) << 4) | (b1 >> 4)]);
        put(kBase64[(b1 & 0x0F) << 2]);
        put('=');
    } else if (len - i == 1) {
        const unsigned b0 = data[i];
        put(kBase64[b0 >> 2]);
        put(kBase64[(b0 & 3) << 4]);
        put('=');
        put('=');
    }
    return out;
}

int Base64Value(char16_t c) {
    if (c >= u'A' && c <= u'Z') return c - u'A';
    if (c >= u'a' && c <= u'z') return c - u'a' + 26;
    if (c >= u'0' && c <= u'9') return c - u'0' + 52;
    if (c == u'+') return 62;
    if (c == u'/') return 63;
    return -1;
}

[[noreturn]] void ThrowBadBase64() {
    throw xValueError(xValueError::kDefaultCode, "Invalid Base64 text.");
}

// Packs len / 8 whole bytes of '0'/'1' digits, most significant bit first; len becomes bytes.
template <class C>
void PackBits(const C* text, unsigned char* out, unsigned& len) {
    const unsigned bytes = len / 8;
    std::memset(out, 0, bytes);
    for (unsigned i = 0; i < bytes * 8; ++i)
        if (text[i] == C('1')) out[i / 8] |= static_cast<unsigned char>(1u << (7 - i % 8));
    len = bytes;
}

template <class C>
unsigned char* BinStringNew(const C* text, unsigned& len) {
    if (!text) return nullptr;
    // Never a zero-length array: callers free the result even when no byte was made.
    unsigned char* out = new unsigned char[len / 8 > 0 ? len / 8 : 1]();
    PackBits(text, out, len);
    return out;
}

}  // namespace

void AddXmlEncoding_(const char16_t* first, const char16_t* last, String& out) {
    if (!first || !last) return;
    Sink sink;
    for (const char16_t* p = first; p < last; ++p) {
        const char16_t u = *p;
        if (u <= 0x1F || (u >= 0x7F && u <= 0x9F))
            sink.PutNumeric(u);
        else
            PutPrintable(sink, u);
    }
    sink.AppendTo(out);
}

void AddXmlEncoding_(const char* first, const char* last, String& out) {
    if (!first || !last) return;
    Sink sink;
    for (const char* p = first; p < last; ++p) {
        const unsigned char b = static_cast<unsigned char>(*p);
        if (b >= 0x20 && b <= 0x7E)
            PutPrintable(sink, b);
        else
            sink.PutNumeric(b);
    }
    sink.AppendTo(out);
}

void RemoveXmlEncoding_(const char16_t* first, const char16_t* last, String& out) {
    if (first && last) Decode(first, last, out);
}

void RemoveXmlEncoding_(const char* first, const char* last, String& out) {
    if (first && last) Decode(first, last, out);
}

bool ContainInvalidXMLChar(const String& text) {
    const char16_t* p = text.c_str();
    const i32 n = text.length();
    for (i32 i = 0; i < n; ++i) {
        const char16_t u = p[i];
        const bool valid = u == 0x09 || u == 0x0A || u == 0x0D || (u >= 0x20 && u <= 0xD7FF) ||
                           (u >= 0xE000 && u <= 0xFFFD);
        if (!valid) return true;
    }
    return false;
}

void AddJsonEncoding_(const char16_t* first, const char16_t* last, std::u16string& out) {
    static const char16_t kHex[] = u"0123456789abcdef";
    for (const char16_t* p = first; p < last; ++p) {
        const char16_t u = *p;
        if (u <= 0x1F) {
            out += u"\\u00";
            out += kHex[u >> 4];
            out += kHex[u & 0xF];
        } else {
            if (u == u'"' || u == u'/' || u == u'\\') out += u'\\';
            out += u;
        }
    }
}

u32 EscapeStringU(char16_t* out, const char16_t* in, unsigned) { return EscapeInto(out, in); }
u32 EscapeStringA(char* out, const char* in, unsigned) { return EscapeInto(out, in); }
char16_t* EscapeStringU(const char16_t* in, unsigned len) { return EscapeNew(in, len); }
char* EscapeStringA(const char* in, unsigned len) { return EscapeNew(in, len); }

#define BRIK_SIGNATURE(Name, ...)                          \
    const u8* Name(unsigned* length) {                     \
        static const u8 bytes[] = {__VA_ARGS__};           \
        if (length) *length = sizeof bytes;                \
        return bytes;                                      \
    }
BRIK_SIGNATURE(Get_FileSignature_UTF_8, 0xEF, 0xBB, 0xBF)
BRIK_SIGNATURE(Get_FileSignature_UTF_16, 0xFF, 0xFE)
BRIK_SIGNATURE(Get_FileSignature_UTF_32, 0xFF, 0xFE, 0x00, 0x00)
BRIK_SIGNATURE(Get_FileSignature_UTF_SCCU, 0x0E, 0xFE, 0xFF)
BRIK_SIGNATURE(Get_FileSignature_UTF_BOCU_1, 0xFB, 0xEE, 0x28)
BRIK_SIGNATURE(Get_FileSignature_UTF_EBCDIC, 0xDD, 0x73, 0x66, 0x73)
// The Unicode standard's UTF-7 signature, in its form with 0x38 as the fourth byte.
BRIK_SIGNATURE(Get_FileSignature_UTF_7, 0x2B, 0x2F, 0x76, 0x38)
#undef BRIK_SIGNATURE

String DataToBase64(const char* data, unsigned len, bool lineBreaks) {
    std::string text = Base64(reinterpret_cast<const unsigned char*>(data), len, lineBreaks);
    String out(static_cast<int>(text.size()), '\0', 0);
    for (char c : text) out.append(static_cast<char16_t>(c));
    return out;
}

std::string DataToBase64AsStdString(const char* data, unsigned len, bool lineBreaks) {
    return Base64(reinterpret_cast<const unsigned char*>(data), len, lineBreaks);
}

String DataFromBase64(const String& text) {
    const char16_t* p = text.c_str();
    const i32 n = text.length();
    std::u16string bytes;
    unsigned acc = 0;
    int bits = 0;
    int padding = 0;
    for (i32 i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') continue;
        if (c == u'=') {
            ++padding;
            continue;
        }
        const int v = Base64Value(c);
        if (v < 0 || padding) ThrowBadBase64();
        acc = (acc << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char16_t>((acc >> bits) & 0xFF));
        }
    }
    // Leftover bits must be padding bits, and at most two '=' may close the text.
    if (padding > 2 || bits >= 6) ThrowBadBase64();
    return String(bytes.data(), static_cast<int>(bytes.size()));
}

void DataToBinString(unsigned char* data, char16_t* out, unsigned& len) {
    if (!data) return;
    for (unsigned i = 0; i < len; ++i)
        for (unsigned bit = 0; bit < 8; ++bit)
            out[8 * i + bit] = (data[i] & (0x80u >> bit)) ? u'1' : u'0';
    len *= 8;
}

String DataToBinString(unsigned char* data, unsigned len) {
    String out;
    if (!data || len == 0) return out;
    unsigned n = len;
    char16_t* buffer = out.getBuffer(static_cast<i32>(8 * len));
    DataToBinString(data, buffer, n);
    out.releaseBuffer(static_cast<i32>(n));
    return out;
}

void DataFromBinString(const char16_t* text, unsigned char* out, unsigned& len) {
    if (text) PackBits(text, out, len);
}

unsigned char* DataFromBinString(const char16_t* text, unsigned& len) { return BinStringNew(text, len); }
unsigned char* DataFromBinString(const char* text, unsigned& len) { return BinStringNew(text, len); }

}  // namespace brik
