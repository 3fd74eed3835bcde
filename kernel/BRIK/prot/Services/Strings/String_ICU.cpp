#include "Services/Strings/String_ICU.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <string>

#include "Localization/I_Converter.h"
#include "Services/Strings/SystemText.h"
#include "Strings/String.h"
#include "Strings/TextEncodings.h"
#include "Strings/UnicodeNumbers.h"

namespace brik {

namespace {

const char16_t kNoText[1] = {0};

char16_t* NewUnits(i64 count) {
    if (count <= 0 || count > std::numeric_limits<i32>::max()) throw std::bad_alloc();
    return new char16_t[static_cast<std::size_t>(count)];
}

// A single byte becomes one unit, taken as a signed value (0x80-0xFF give 0xFF80-0xFFFF).
char16_t WidenByte(char ch) { return static_cast<char16_t>(static_cast<i16>(static_cast<signed char>(ch))); }

i32 Clamp(i32 v, i32 lo, i32 hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The empty-text rules shared by compare and caseCompare of whole strings.
bool EmptyOrder(i32 aLength, i32 bLength, i32& result) {
    if (aLength == 0 || bLength == 0) {
        result = (aLength == 0 && bLength == 0) ? 0 : (aLength == 0 ? -1 : 1);
        return true;
    }
    return false;
}

bool IsTrimmed(UChar32 c) { return c == 0x20 || u_isWhitespace(c); }

bool IsLeadUnit(char16_t u) { return (u32(u) & 0xFC00u) == 0xD800u; }
bool IsTrailUnit(char16_t u) { return (u32(u) & 0xFC00u) == 0xDC00u; }
UChar32 Supplementary(char16_t lead, char16_t trail) {
    return UChar32(((u32(lead) - 0xD800u) << 10) + (u32(trail) - 0xDC00u) + 0x10000u);
}

// The code point ending before i (a lone surrogate stands for itself); moves i back over it.
UChar32 PrevCodePoint(const char16_t* text, i32& i) {
    const char16_t u = text[--i];
    if (IsTrailUnit(u) && i > 0 && IsLeadUnit(text[i - 1])) return Supplementary(text[--i], u);
    return UChar32(u);
}

// The code point starting at i, moving i past it.
UChar32 NextCodePoint(const char16_t* text, i32& i, i32 end) {
    const char16_t u = text[i++];
    if (IsLeadUnit(u) && i < end && IsTrailUnit(text[i])) return Supplementary(u, text[i++]);
    return UChar32(u);
}

}  // namespace

String_ICU::~String_ICU() {
    delete[] mText;
    delete[] mNarrow;
}

String_ICU* String_ICU::FromUnits(const char16_t* text, i32 length) {
    auto* s = new String_ICU();
    if (!text) return s;
    if (length < 0) length = u_strlen(text);
    s->mText = NewUnits(static_cast<i64>(length) + 1);
    if (length) std::memcpy(s->mText, text, static_cast<std::size_t>(length) * sizeof(char16_t));
    s->mText[length] = 0;
    s->mCapacity = length + 1;
    s->mLength = length;
    return s;
}

String_ICU* String_ICU::Adopt(char16_t* buffer, i32 capacity, i32 length) {
    auto* s = new String_ICU();
    s->mText = buffer;
    s->mCapacity = capacity;
    s->mLength = length;
    return s;
}

I_String* String_ICU::Clone() const { return FromUnits(mText, mLength); }

void String_ICU::SetUnits(const char16_t* text, i32 length) {
    if (!text || length == 0) {
        clear();
        return;
    }
    if (length < 0) length = u_strlen(text);
    if (mCapacity < length + 1) {
        char16_t* fresh = NewUnits(static_cast<i64>(length) + 1);
        std::memcpy(fresh, text, static_cast<std::size_t>(length) * sizeof(char16_t));
        delete[] mText;
        mText = fresh;
        mCapacity = length + 1;
    } else {
        std::memmove(mText, text, static_cast<std::size_t>(length) * sizeof(char16_t));
    }
    mLength = length;
    mText[mLength] = 0;
}

void String_ICU::Replace(i32 start, i32 count, const char16_t* source, i32 sourceLength) {
    if (!source) sourceLength = 0;
    else if (sourceLength < 0) sourceLength = u_strlen(source);
    start = Clamp(start, 0, mLength);
    count = Clamp(count, 0, mLength - start);
    if (count == 0 && sourceLength == 0) return;  // nothing changes
    const i64 newLength = static_cast<i64>(mLength) - count + sourceLength;
    if (newLength + 1 > std::numeric_limits<i32>::max()) throw std::bad_alloc();
    const i32 L = static_cast<i32>(newLength);
    const std::size_t unit = sizeof(char16_t);

    if (mCapacity < L + 1) {
        const i64 slack = L > 15 ? L / 4 : 16;
        const i64 capacity = std::min<i64>(static_cast<i64>(L) + 1 + slack, std::numeric_limits<i32>::max());
        char16_t* fresh = NewUnits(capacity);
        if (start) std::memcpy(fresh, mText, static_cast<std::size_t>(start) * unit);
        if (sourceLength) std::memcpy(fresh + start, source, static_cast<std::size_t>(sourceLength) * unit);
        const i32 tail = mLength - start - count;
        if (tail) std::memcpy(fresh + start + sourceLength, mText + start + count, static_cast<std::size_t>(tail) * unit);
        delete[] mText;
        mText = fresh;
        mCapacity = static_cast<i32>(capacity);
    } else {
        // The source may lie inside this very buffer: keep a copy before moving the tail.
        std::u16string own;
        const std::less<const char16_t*> before;
        if (sourceLength && !before(source, mText) && before(source, mText + mCapacity)) {
            own.assign(source, static_cast<std::size_t>(sourceLength));
            source = own.data();
        }
        const i32 tail = mLength - start - count;
        if (sourceLength != count && tail)
            std::memmove(mText + start + sourceLength, mText + start + count, static_cast<std::size_t>(tail) * unit);
        if (sourceLength) std::memcpy(mText + start, source, static_cast<std::size_t>(sourceLength) * unit);
    }
    mLength = L;
    mText[mLength] = 0;
}

void String_ICU::setTo(const char* text, i32 length) {
    std::u16string units = internal::DecodeBytes(text, length, nullptr);
    SetUnits(units.data(), static_cast<i32>(units.size()));
}

void String_ICU::setTo(const char16_t* text, i32 length) { SetUnits(text, length); }

void String_ICU::setTo(const I_String& other) {
    if (&other == this) return;
    SetUnits(other.c_str(), other.length());
}

i32 String_ICU::compare(const char* text, i32 length) const {
    std::u16string units = internal::DecodeBytes(text, length, nullptr);
    i32 result;
    if (EmptyOrder(mLength, static_cast<i32>(units.size()), result)) return result;
    return u_strCompare(mText, mLength, units.data(), static_cast<i32>(units.size()), true);
}

i32 String_ICU::compare(const char16_t* text, i32 length) const {
    // ICU answers "equal" for a null pointer, so absent texts are compared as empty ones.
    if (!text) {
        text = kNoText;
        length = 0;
    }
    return u_strCompare(mText ? mText : kNoText, mLength, text, length < 0 ? -1 : length, true);
}

i32 String_ICU::compare(const I_String& other) const {
    i32 result;
    if (EmptyOrder(mLength, other.length(), result)) return result;
    return u_strCompare(mText, mLength, other.c_str(), other.length(), true);
}

i32 String_ICU::caseCompare(const char* text, i32 length, u32 options) const {
    std::u16string units = internal::DecodeBytes(text, length, nullptr);
    return caseCompare(units.data(), static_cast<i32>(units.size()), options);
}

i32 String_ICU::caseCompare(const char16_t* text, i32 length, u32 options) const {
    const i32 otherLength = text ? (length < 0 ? u_strlen(text) : length) : 0;
    i32 result;
    if (EmptyOrder(mLength, otherLength, result)) return result;
    UErrorCode status = U_ZERO_ERROR;
    return u_strCaseCompare(mText, mLength, text, otherLength, options, &status);
}

i32 String_ICU::caseCompare(const I_String& other, u32 options) const {
    return caseCompare(other.c_str(), other.length(), options);
}

bool String_ICU::startsWith(const I_String& other) const {
    const i32 n = other.length();
    if (n >= mLength) return false;
    return n == 0 || std::memcmp(mText, other.c_str(), static_cast<std::size_t>(n) * sizeof(char16_t)) == 0;
}

bool String_ICU::endsWith(const I_String& other) const {
    const i32 n = other.length();
    if (n >= mLength) return false;
    return n == 0 ||
           std::memcmp(mText + mLength - n, other.c_str(), static_cast<std::size_t>(n) * sizeof(char16_t)) == 0;
}

char16_t* String_ICU::getBuffer(i32 minUnits) {
    if (minUnits < 0) minUnits = 0;
    if (mCapacity < minUnits + 1) {
        // Grown buffers keep the text, so a caller extending it loses nothing.
        char16_t* fresh = NewUnits(static_cast<i64>(minUnits) + 1);
        if (mLength) std::memcpy(fresh, mText, static_cast<std::size_t>(mLength) * sizeof(char16_t));
        fresh[mLength] = 0;
        delete[] mText;
        mText = fresh;
        mCapacity = minUnits + 1;
    }
    return mText;
}

void String_ICU::releaseBuffer(i32 length) {
    if (!mText) {
        mLength = 0;
        return;
    }
    const i32 max = mCapacity - 1;
    if (length < 0) {
        length = 0;
        while (length < max && mText[length] != 0) ++length;
    }
    mLength = std::min(length, max);
    mText[mLength] = 0;
}

char16_t* String_ICU::getBufferOwnership() {
    char16_t* p = mText;
    mText = nullptr;
    mCapacity = 0;
    mLength = 0;
    return p;
}

void String_ICU::DropNarrow() const {
    delete[] mNarrow;
    mNarrow = nullptr;
    mNarrowCapacity = 0;
}

const char* String_ICU::getBufferA(const char* encoding) const {
    std::string bytes = internal::EncodeUnits(mText, mLength, encoding);
    char* fresh = new char[bytes.size() + 1];
    std::memcpy(fresh, bytes.data(), bytes.size());
    fresh[bytes.size()] = 0;
    DropNarrow();
    mNarrow = fresh;
    mNarrowCapacity = static_cast<i32>(bytes.size() + 1);
    return mNarrow;
}

char* String_ICU::getBufferA(i32 minBytes) {
    if (minBytes < 0) minBytes = 0;
    if (minBytes == std::numeric_limits<i32>::max()) throw std::bad_alloc();
    DropNarrow();
    mNarrow = new char[static_cast<std::size_t>(minBytes) + 1];
    mNarrow[0] = 0;
    mNarrowCapacity = minBytes + 1;
    return mNarrow;
}

i32 String_ICU::releaseBufferA(i32 length) {
    if (!mNarrow) {
        clear();
        return 0;
    }
    const i32 max = mNarrowCapacity - 1;
    if (length < 0) length = static_cast<i32>(strnlen(mNarrow, static_cast<std::size_t>(max)));
    length = std::min(length, max);
    mNarrow[length] = 0;
    setTo(mNarrow, length);
    return length;
}

char* String_ICU::getBufferOwnershipA() {
    char* p = mNarrow;
    mNarrow = nullptr;
    mNarrowCapacity = 0;
    return p;
}

namespace {
struct NumberUnits {
    char16_t buf[48];
    i32 length = 0;
    void Set(const char16_t* end) { length = static_cast<i32>(end - buf); }
    void FromAscii(const char* text) {
        length = 0;
        while (text[length]) {
            buf[length] = static_cast<char16_t>(text[length]);
            ++length;
        }
        buf[length] = 0;
    }
};
}  // namespace

void String_ICU::setInt(i32 v) { NumberUnits n; n.Set(u_ltou(v, n.buf)); SetUnits(n.buf, n.length); }
void String_ICU::setUInt(u32 v) { NumberUnits n; n.Set(u_ultous(v, n.buf)); SetUnits(n.buf, n.length); }
void String_ICU::setLLong(i64 v) { NumberUnits n; n.Set(u_lltou(v, n.buf)); SetUnits(n.buf, n.length); }
void String_ICU::setULLong(u64 v) { NumberUnits n; n.Set(u_ulltous(v, n.buf)); SetUnits(n.buf, n.length); }
void String_ICU::setDouble(double v) { NumberUnits n; n.Set(u_ftos(v, n.buf)); SetUnits(n.buf, n.length); }

void String_ICU::setIntAsHex(i32 v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%" PRIX32, static_cast<u32>(v));
    NumberUnits n;
    n.FromAscii(text);
    SetUnits(n.buf, n.length);
}

void String_ICU::setLLongAsHex(i64 v) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%" PRIX64, static_cast<u64>(v));
    NumberUnits n;
    n.FromAscii(text);
    SetUnits(n.buf, n.length);
}

void String_ICU::addInt(i32 v) { NumberUnits n; n.Set(u_ltou(v, n.buf)); Replace(mLength, 0, n.buf, n.length); }
void String_ICU::addUInt(u32 v) { NumberUnits n; n.Set(u_ultous(v, n.buf)); Replace(mLength, 0, n.buf, n.length); }
void String_ICU::addLLong(i64 v) { NumberUnits n; n.Set(u_lltou(v, n.buf)); Replace(mLength, 0, n.buf, n.length); }
void String_ICU::addULLong(u64 v) { NumberUnits n; n.Set(u_ulltous(v, n.buf)); Replace(mLength, 0, n.buf, n.length); }
void String_ICU::addDouble(double v) { NumberUnits n; n.Set(u_ftos(v, n.buf)); Replace(mLength, 0, n.buf, n.length); }

i32 String_ICU::parseInt() const { return u_utol(mText); }
u32 String_ICU::parseUInt() const { return u_ustoul(mText); }
i64 String_ICU::parseLLong() const { return u_utoll(mText); }
u64 String_ICU::parseULLong() const { return u_ustoull(mText); }
double String_ICU::parseDouble() const { return u_utof(mText); }

void String_ICU::append(char16_t unit) {
    if (mText && mLength + 1 < mCapacity) {
        mText[mLength++] = unit;
        mText[mLength] = 0;
        return;
    }
    Replace(mLength, 0, &unit, 1);
}

void String_ICU::append(const char* text, i32 length) {
    std::u16string units = internal::DecodeBytes(text, length, nullptr);
    if (!units.empty()) Replace(mLength, 0, units.data(), static_cast<i32>(units.size()));
}

void String_ICU::append(const char16_t* text, i32 length) {
    if (!text) return;
    Replace(mLength, 0, text, length);
}

void String_ICU::append(const I_String& other) {
    if (other.length() == 0) return;
    Replace(mLength, 0, other.c_str(), other.length());
}

I_String* String_ICU::mid(i32 start, i32 count) const {
    if (start < 0) start = 0;
    if (start >= mLength) return FromUnits(kNoText, 0);
    const i32 rest = mLength - start;
    const i32 n = (count < 0 || count > rest) ? rest : count;
    return FromUnits(mText + start, n);
}

I_String* String_ICU::left(i32 count) const {
    const i32 n = Clamp(count, 0, mLength);
    return FromUnits(mText ? mText : kNoText, n);
}

I_String* String_ICU::right(i32 count) const {
    const i32 n = Clamp(count, 0, mLength);
    return FromUnits(mText ? mText + mLength - n : kNoText, n);
}

void String_ICU::insert(i32 position, const I_String& other) { Replace(position, 0, other.c_str(), other.length()); }

void String_ICU::remove(i32 start, i32 count) {
    if (count == -1) {
        if (start <= 0) clear();
        else if (start < mLength) truncate(start);
        return;
    }
    if (count <= 0) return;
    Replace(start, count, nullptr, 0);
}

void String_ICU::clear() {
    mLength = 0;
    if (mText) mText[0] = 0;
}

void String_ICU::reverse() {
    if (mLength < 2) return;
    std::reverse(mText, mText + mLength);
    // Put the halves of each supplementary character back into lead-trail order.
    for (i32 i = 0; i + 1 < mLength; ++i) {
        if (U16_IS_TRAIL(mText[i]) && U16_IS_LEAD(mText[i + 1])) {
            std::swap(mText[i], mText[i + 1]);
            ++i;
        }
    }
}

bool String_ICU::truncate(i32 length) {
    if (length < 0) length = 0;
    if (length >= mLength) return false;
    mLength = length;
    mText[mLength] = 0;
    return true;
}

void String_ICU::trim() {
    if (mLength == 0) return;
    i32 end = mLength;
    while (end > 0) {
        i32 i = end;
        UChar32 c = PrevCodePoint(mText, i);
        if (!IsTrimmed(c)) break;
        end = i;
    }
    i32 begin = 0;
    while (begin < end) {
        i32 i = begin;
        UChar32 c = NextCodePoint(mText, i, end);
        if (!IsTrimmed(c)) break;
        begin = i;
    }
    if (begin) std::memmove(mText, mText + begin, static_cast<std::size_t>(end - begin) * sizeof(char16_t));
    mLength = end - begin;
    mText[mLength] = 0;
}

void String_ICU::replace(i32 start, i32 count, const I_String& other) {
    Replace(start, count, other.c_str(), other.length());
}

void String_ICU::CaseMap(bool upper) {
    if (!mText || mLength == 0) return;
    auto map = [&](char16_t* dest, i32 capacity, UErrorCode* status) {
        return upper ? u_strToUpper(dest, capacity, mText, mLength, nullptr, status)
                     : u_strToLower(dest, capacity, mText, mLength, nullptr, status);
    };
    i32 capacity = mCapacity;
    char16_t* fresh = NewUnits(capacity);
    UErrorCode status = U_ZERO_ERROR;
    i32 n = map(fresh, capacity, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR || n + 1 > capacity) {
        delete[] fresh;
        capacity = n + 1;
        fresh = NewUnits(capacity);
        status = U_ZERO_ERROR;
        n = map(fresh, capacity, &status);
    }
    if (U_FAILURE(status)) {
        delete[] fresh;
        return;
    }
    fresh[n] = 0;
    delete[] mText;
    mText = fresh;
    mCapacity = capacity;
    mLength = n;
}

void String_ICU::toUpper() { CaseMap(true); }
void String_ICU::toLower() { CaseMap(false); }

i32 String_ICU::find(const char16_t* text, i32 start) const {
    if (!text || text[0] == 0 || !mText) return -1;
    start = Clamp(start, 0, mLength);
    const char16_t* p = u_strFindFirst(mText + start, mLength - start, text, -1);
    return p ? static_cast<i32>(p - mText) : -1;
}

i32 String_ICU::find(char16_t unit, i32 start) const {
    for (i32 i = Clamp(start, 0, mLength); i < mLength; ++i)
        if (mText[i] == unit) return i;
    return -1;
}

i32 String_ICU::reverseFind(char16_t unit) const {
    for (i32 i = mLength - 1; i >= 0; --i)
        if (mText[i] == unit) return i;
    return -1;
}

i32 String_ICU::findOneOf(const char* set, i32 start) const {
    if (!set) return -1;
    std::u16string units = internal::DecodeBytes(set, -1, nullptr);
    return findOneOf(units.c_str(), start);
}

i32 String_ICU::findOneOf(const char16_t* set, i32 start) const {
    if (!set || !mText || mLength < start) return -1;
    // The search starts at the given position, as the name promises.
    if (start < 0) start = 0;
    const char16_t* p = u_strpbrk(mText + start, set);
    return p ? static_cast<i32>(p - mText) : -1;
}

i32 String_ICU::indexOf(const I_String& other) const {
    if (other.length() == 0 || !mText) return -1;
    const char16_t* p = u_strFindFirst(mText, mLength, other.c_str(), other.length());
    return p ? static_cast<i32>(p - mText) : -1;
}

char16_t String_ICU::charAt(i32 index) const {
    return (index >= 0 && index < mLength) ? mText[index] : char16_t(0xFFFF);
}

void String_ICU::setCharAt(i32 index, char ch) { setCharAt(index, WidenByte(ch)); }

void String_ICU::setCharAt(i32 index, char16_t unit) {
    if (mLength == 0) return;
    mText[Clamp(index, 0, mLength - 1)] = unit;
}

void String_ICU::addXmlEncoding() {
    bool needed = false;
    for (i32 i = 0; i < mLength && !needed; ++i) {
        const char16_t u = mText[i];
        needed = u <= 0x1F || (u >= 0x7F && u <= 0x9F) || u == u'"' || u == u'&' || u == u'<' || u == u'>';
    }
    if (!needed) return;
    String out;
    AddXmlEncoding_(mText, mText + mLength, out);
    SetUnits(out.c_str(), out.length());
}

void String_ICU::removeXmlEncoding() {
    if (find(u'&', 0) < 0) return;
    String out;
    RemoveXmlEncoding_(mText, mText + mLength, out);
    SetUnits(out.c_str(), out.length());
}

void String_ICU::addJsonEncoding() {
    std::u16string out;
    out.reserve(static_cast<std::size_t>(mLength) + 8);
    AddJsonEncoding_(mText, mText + mLength, out);
    if (static_cast<i32>(out.size()) != mLength) SetUnits(out.data(), static_cast<i32>(out.size()));
}

void String_ICU::escape(char16_t unit) {
    std::u16string out;
    for (i32 i = 0; i < mLength; ++i) {
        if (mText[i] == unit) out += u'\\';
        out += mText[i];
    }
    if (static_cast<i32>(out.size()) != mLength) SetUnits(out.data(), static_cast<i32>(out.size()));
}

// ---- StringFactory ----

I_String* StringFactory::CreateFilled(i32 capacity, char fill, i32 count) {
    return CreateFilled(capacity, WidenByte(fill), count);
}

I_String* StringFactory::CreateFilled(i32 capacity, char16_t fill, i32 count) {
    if (capacity < 0) capacity = 0;
    if (count < 0 || count > capacity) count = capacity;
    char16_t* buffer = NewUnits(static_cast<i64>(capacity) + 1);
    std::fill(buffer, buffer + count, fill);
    buffer[count] = 0;
    return String_ICU::Adopt(buffer, capacity + 1, count);
}

I_String* StringFactory::CreateFromBytes(const char* text, i32 length, I_Converter* converter) {
    if (!text) return new String_ICU();
    if (!converter) {
        std::u16string units = internal::DecodeBytes(text, length, nullptr);
        return String_ICU::FromUnits(units.data(), static_cast<i32>(units.size()));
    }
    i32 error = 0;
    i32 capacity;
    if (length < 0) {
        capacity = converter->ToUTF16(nullptr, 0, text, -1, error) + 1;
    } else {
        capacity = length + 1;
    }
    char16_t* buffer = NewUnits(capacity);
    error = 0;
    i32 n = converter->ToUTF16(buffer, capacity - 1, text, length, error);
    if (error == kConverterBufferOverflow && n > capacity - 1) {
        delete[] buffer;
        capacity = n + 1;
        buffer = NewUnits(capacity);
        error = 0;
        n = converter->ToUTF16(buffer, capacity - 1, text, length, error);
    }
    if (error > 0 && error != kConverterBufferOverflow) n = 0;
    n = Clamp(n, 0, capacity - 1);
    buffer[n] = 0;
    return String_ICU::Adopt(buffer, capacity, n);
}

I_String* StringFactory::CreateFromBytes(const char* text, i32 length, const char* encoding) {
    if (!text) return new String_ICU();
    std::u16string units = internal::DecodeBytes(text, length, encoding);
    return String_ICU::FromUnits(units.data(), static_cast<i32>(units.size()));
}

I_String* StringFactory::CreateFromUnits(const char16_t* text, i32 length) {
    if (length < -1) length = 0;
    return String_ICU::FromUnits(text, length);
}

I_String* StringFactory::CreateFromRange(const char16_t* first, const char16_t* last) {
    if (!first || !last || last < first) return new String_ICU();
    const std::ptrdiff_t n = last - first;
    if (n >= std::numeric_limits<i32>::max()) throw std::bad_alloc();
    return String_ICU::FromUnits(first, static_cast<i32>(n));
}

I_String* StringFactory::CreateFromText(const char16_t* text) { return String_ICU::FromUnits(text, -1); }

}  // namespace brik
