#include "Codecs/HexText.h"

#include <cctype>
#include <string>

#include "Strings/String.h"
#include "Strings/TextHooks.h"

namespace brik {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

String FromUnits(const std::u16string& s) { return String(s.c_str(), static_cast<int>(s.size())); }

void PutPair(u8 b, std::u16string& s) {
    s.push_back(static_cast<char16_t>(kDigits[b >> 4]));
    s.push_back(static_cast<char16_t>(kDigits[b & 0xF]));
}

// Value of one digit: the arithmetic stays as it always was, so lower-case letters are hex
// only in the high place (the byte is taken modulo 256).
inline u32 DigitValue(u32 ch) { return ch < u':' ? ch - u'0' : ch - 55; }

bool IsSpaceWide(char16_t ch) {
    if (pzu_isspace) return pzu_isspace(ch);
    return ch == u' ' || (ch >= u'\t' && ch <= u'\r');
}

bool IsSpaceNarrow(char ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; }

template <class Ch, class IsSpace>
u8* FromHex(const Ch* text, u32& length, IsSpace isSpace) {
    if (!text) return nullptr;
    u32 chars = length;
    u8* out = new u8[chars / 2];
    u32 made = 0;
    bool haveHigh = false;
    u32 high = 0;
    for (u32 i = 0; i < chars; ++i) {
        Ch ch = text[i];
        if (isSpace(ch)) continue;
        u32 v = DigitValue(static_cast<u32>(static_cast<std::make_unsigned_t<Ch>>(ch)));
        if (!haveHigh) {
            high = v;
            haveHigh = true;
        } else {
            out[made++] = static_cast<u8>(16 * high + v);
            haveHigh = false;
        }
    }
    length = made;
    return out;
}

}  // namespace

String DataToHexString_Simple(const u8* data, u32 count) {
    std::u16string s;
    if (count == 0 || !data) return FromUnits(s);
    s.reserve(3 * static_cast<size_t>(count) - 1);
    for (u32 i = 0; i < count; ++i) {
        if (i) s.push_back(u' ');
        PutPair(data[i], s);
    }
    return FromUnits(s);
}

String DataToHexString(const u8* data, u32 count, bool withText, u32 indent) {
    std::u16string s;
    if (count == 0 || !data) return FromUnits(s);
    const u32 tabs = indent == 0 ? 0 : indent + 1;
    const u32 lines = (count + 15) / 16;
    s.reserve(withText ? static_cast<size_t>(lines) * (tabs + 50) + count
                       : static_cast<size_t>(lines) * tabs + 3 * static_cast<size_t>(count));
    for (u32 line = 0; line < lines; ++line) {
        s.append(tabs, u'\t');
        u32 first = line * 16;
        u32 n = count - first < 16 ? count - first : 16;
        if (withText) {
            for (u32 i = 0; i < n; ++i) {
                PutPair(data[first + i], s);
                s.push_back(u' ');
            }
            s.append(3 * (16 - n), u' ');
            s.push_back(u'\t');
            for (u32 i = 0; i < n; ++i) {
                u8 b = data[first + i];
                s.push_back(b >= 0x20 && b <= 0x7E ? static_cast<char16_t>(b) : u'.');
            }
            s.push_back(u'\n');
        } else {
            for (u32 i = 0; i < n; ++i) {
                PutPair(data[first + i], s);
                bool lineEnd = i == 15 || first + i == count - 1;
                s.push_back(lineEnd ? u'\n' : u' ');
            }
        }
    }
    return FromUnits(s);
}

u8* DataFromHexString(const char16_t* text, u32& length) { return FromHex(text, length, IsSpaceWide); }

u8* DataFromHexString(const char* text, u32& length) { return FromHex(text, length, IsSpaceNarrow); }

}  // namespace brik
