#include "Services/WideStrings/DateTimeTextParse.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace brik {

namespace {

// The text cut to its first kDateTimeTextMaxUnits units and narrowed to 7-bit characters; a unit
// outside that range ends the text.
struct NarrowText {
    char chars[kDateTimeTextMaxUnits + 1] = {};

    explicit NarrowText(const String& text) {
        const char16_t* units = text.c_str();
        const i32 n = units ? std::min<i32>(text.length(), kDateTimeTextMaxUnits) : 0;
        for (i32 i = 0; i < n && units[i] != 0 && units[i] < 0x80; ++i)
            chars[i] = static_cast<char>(units[i]);
    }
};

// A separator that does not narrow (0 here) is never found in a narrowed text.
char NarrowSeparator(u16 unit) { return unit < 0x80 ? static_cast<char>(unit) : '\0'; }

bool Contains(const char* chars, char separator) { return separator != '\0' && std::strchr(chars, separator); }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads numbers and separators in turn; stops for good at the first thing it cannot read, and every
// later read then does nothing and answers false. Numbers past their type's range saturate, so an
// overlong part can never wrap into a valid one.
class Reader {
  public:
    explicit Reader(const char* at) : mAt(at) {}

    bool Unsigned(u16& value) {
        i64 v = 0;
        if (!Digits(v, 0xFFFF)) return false;
        value = static_cast<u16>(v);
        return true;
    }

    bool Signed(int& value) {
        if (!mGoing) return false;
        while (IsBlank(*mAt)) ++mAt;
        bool negative = false;
        if (*mAt == '-' || *mAt == '+') negative = *mAt++ == '-';
        i64 v = 0;
        if (!Digits(v, std::numeric_limits<int>::max())) return false;
        value = static_cast<int>(negative ? -v : v);
        return true;
    }

    bool Separator(char separator) {
        if (!mGoing || *mAt != separator) return mGoing = false;
        ++mAt;
        return true;
    }

  private:
    bool Digits(i64& value, i64 limit) {
        if (!mGoing) return false;
        while (IsBlank(*mAt)) ++mAt;
        if (!IsDigit(*mAt)) return mGoing = false;
        for (; IsDigit(*mAt); ++mAt) value = std::min<i64>(value * 10 + (*mAt - '0'), limit);
        return true;
    }

    const char* mAt;
    bool mGoing = true;
};

bool Refuse(int& year, u16& month, u16& day) {
    year = 0;
    month = 0;
    day = 0;
    return false;
}

}  // namespace

bool ParseDateText(const String& text, int& year, u16& month, u16& day, const DTFormat& format) {
    year = 0;
    month = 0;
    day = 0;
    const NarrowText narrow(text);
    const char* chars = narrow.chars;
    const char dateSeparator = NarrowSeparator(format.mDateSep);

    if (Contains(chars, dateSeparator)) {
        const bool negative = chars[0] == '-';
        Reader read(negative ? chars + 1 : chars);
        bool haveYear = false;
        const char sep = dateSeparator;
        switch (format.mDateFormat) {
            case kMDY:
                read.Unsigned(month);
                read.Separator(sep);
                read.Unsigned(day);
                read.Separator(sep);
                haveYear = read.Signed(year);
                break;
            case kDMY:
                read.Unsigned(day);
                read.Separator(sep);
                read.Unsigned(month);
                read.Separator(sep);
                haveYear = read.Signed(year);
                break;
            case kYMD:
                haveYear = read.Signed(year);
                read.Separator(sep);
                read.Unsigned(month);
                read.Separator(sep);
                read.Unsigned(day);
                break;
            // The orders with the year second or first and the day before the month: every part
            // must be read, else the text is no date.
            case kMYD:
                if (!(read.Unsigned(month) && read.Separator(sep) && read.Signed(year) && read.Separator(sep) &&
                      read.Unsigned(day)))
                    return Refuse(year, month, day);
                haveYear = true;
                break;
            case kDYM:
                if (!(read.Unsigned(day) && read.Separator(sep) && read.Signed(year) && read.Separator(sep) &&
                      read.Unsigned(month)))
                    return Refuse(year, month, day);
                haveYear = true;
                break;
            case kYDM:
                if (!(read.Signed(year) && read.Separator(sep) && read.Unsigned(day) && read.Separator(sep) &&
                      read.Unsigned(month)))
                    return Refuse(year, month, day);
                haveYear = true;
                break;
            default:
                return Refuse(year, month, day);
        }
        if (negative) year = -year;
        // Only a two-digit year written in the text is widened: a negative year or one the text does
        // not hold is not a short form of a year of this era.
        if (haveYear && format.mCenturyBound != 0 && year >= 0 && year <= 99)
            year += format.mCenturyBound < year ? format.mCentury1 : format.mCentury2;
        return true;
    }
    const char timeSeparator = NarrowSeparator(format.mTimeSep);
    return timeSeparator != '\0' && chars[0] && chars[1] && chars[2] == timeSeparator;
}

bool ParseTimeText(const String& text, u16& hour, u16& minute, u16& second, u16& millisecond,
                   const DTFormat& format) {
    hour = 0;
    minute = 0;
    second = 0;
    millisecond = 0;
    const NarrowText narrow(text);
    const char* chars = narrow.chars;
    const char timeSeparator = NarrowSeparator(format.mTimeSep);

    const char* start = nullptr;
    if (const char* space = std::strchr(chars, ' ')) {
        start = space + 1;
    } else if (Contains(chars, timeSeparator)) {
        start = chars;
    } else {
        return Contains(chars, NarrowSeparator(format.mDateSep));
    }
    Reader read(start);
    const char sep = timeSeparator;
    read.Unsigned(hour);
    read.Separator(sep);
    read.Unsigned(minute);
    read.Separator(sep);
    read.Unsigned(second);
    read.Separator(sep);
    read.Unsigned(millisecond);
    return true;
}

}  // namespace brik
