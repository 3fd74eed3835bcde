#include "Values/DateTime/DateTimeText.h"

#include <cstring>
#include <string>

#include "Exceptions/Exceptions.h"
#include "Strings/String.h"

namespace brik {
namespace {

constexpr int kMaxYearDigits = 255;
constexpr int kYearMin = -4194304;  // the 23-bit year field
constexpr int kYearMax = 4194303;

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

inline char Low(u16 unit) { return static_cast<char>(unit & 0xFF); }

const DTFormat& OrDefault(DTFormat const* format) {
    static const DTFormat defaults;
    return format ? *format : defaults;
}

/**********************************************************************************************/
// Printing

// Year modulo 10000 with its sign, at least four digits.
char* PutYear(int year, char* p) {
    int y = year % 10000;
    if (year < 0) {
        *p++ = '-';
        y = -y;
    }
    p[0] = static_cast<char>('0' + y / 1000);
    p[1] = static_cast<char>('0' + y / 100 % 10);
    p[2] = static_cast<char>('0' + y / 10 % 10);
    p[3] = static_cast<char>('0' + y % 10);
    return p + 4;
}

char* Put2(unsigned v, char* p) {
    v %= 100;
    p[0] = static_cast<char>('0' + v / 10);
    p[1] = static_cast<char>('0' + v % 10);
    return p + 2;
}

char* Put3(unsigned v, char* p) {
    v %= 1000;
    p[0] = static_cast<char>('0' + v / 100);
    p[1] = static_cast<char>('0' + v / 10 % 10);
    p[2] = static_cast<char>('0' + v % 10);
    return p + 3;
}

// Writes the date without terminator; null for an unknown order.
char* PutDate(DateEncoded const& date, int order, char sep, char* p) {
    int y = date.year();
    unsigned m = date.month(), d = date.day();
    switch (order) {
        case kMDY: p = Put2(m, p); *p++ = sep; p = Put2(d, p); *p++ = sep; p = PutYear(y, p); break;
        case kDMY: p = Put2(d, p); *p++ = sep; p = Put2(m, p); *p++ = sep; p = PutYear(y, p); break;
        case kYMD: p = PutYear(y, p); *p++ = sep; p = Put2(m, p); *p++ = sep; p = Put2(d, p); break;
        case kMYD: p = Put2(m, p); *p++ = sep; p = PutYear(y, p); *p++ = sep; p = Put2(d, p); break;
        case kDYM: p = Put2(d, p); *p++ = sep; p = PutYear(y, p); *p++ = sep; p = Put2(m, p); break;
        case kYDM: p = PutYear(y, p); *p++ = sep; p = Put2(d, p); *p++ = sep; p = Put2(m, p); break;
        default: return nullptr;
    }
    return p;
}

char* PutTime(TimeEncoded const& time, char sep, char* p) {
    p = Put2(time.hours(), p);
    *p++ = sep;
    p = Put2(time.minutes(), p);
    *p++ = sep;
    p = Put2(time.seconds(), p);
    *p++ = sep;
    return Put3(time.milliseconds(), p);
}

// 8-bit text of this layer is Latin-1, so one-byte separators survive both directions.
int Widen(const char* src, int n, char16_t* dst) {
    for (int i = 0; i < n; ++i) dst[i] = static_cast<unsigned char>(src[i]);
    dst[n] = 0;
    return n;
}

std::string Narrow(char16_t const* begin, char16_t const* end, int limit) {
    std::string out;
    if (!begin) return out;
    for (int i = 0; i < limit; ++i) {
        if (end ? begin + i >= end : begin[i] == 0) break;
        char16_t u = begin[i];
        if (u == 0) break;
        out.push_back(u < 0x100 ? static_cast<char>(u) : '?');
    }
    return out;
}

/**********************************************************************************************/
// Shape checks. Each matcher advances pos; a failure answers the 1-based position.

struct Shape {
    const char* s;
    int len;
    int pos = 0;

    // One to max digits.
    int Digits(int max) {
        int start = pos;
        while (pos < len && IsDigit(s[pos])) {
            if (pos - start == max) return pos + 1;
            ++pos;
        }
        return pos == start ? pos + 1 : 0;
    }
    int Char(char c) {
        if (pos < len && s[pos] == c) {
            ++pos;
            return 0;
        }
        return pos + 1;
    }
    void OptMinus() {
        if (pos < len && s[pos] == '-') ++pos;
    }
    bool AtEnd() const { return pos >= len; }
};

int DateShape(const char* s, int len, int order, char sep) {
    Shape sh{s, len};
    int r = 0;
    switch (order) {
        case kMDY:
        case kDMY:
            sh.OptMinus();
            if ((r = sh.Digits(2)) || (r = sh.Char(sep)) || (r = sh.Digits(2)) || (r = sh.Char(sep))) return r;
            sh.OptMinus();
            if ((r = sh.Digits(kMaxYearDigits))) return r;
            break;
        case kYMD:
        case kYDM:
            sh.OptMinus();
            if ((r = sh.Digits(kMaxYearDigits)) || (r = sh.Char(sep)) || (r = sh.Digits(2)) || (r = sh.Char(sep)) ||
                (r = sh.Digits(2)))
                return r;
            break;
        case kMYD:
        case kDYM:
            sh.OptMinus();
            if ((r = sh.Digits(2)) || (r = sh.Char(sep))) return r;
            sh.OptMinus();
            if ((r = sh.Digits(kMaxYearDigits)) || (r = sh.Char(sep)) || (r = sh.Digits(2))) return r;
            break;
        default:
            return 1;
    }
    return sh.AtEnd() ? 0 : sh.pos + 1;
}

int TimeShape(const char* s, int len, char sep) {
    Shape sh{s, len};
    int r = 0;
    if ((r = sh.Digits(2))) return r;
    for (int part = 0; part < 2; ++part) {  // minutes, seconds
        if (sh.AtEnd()) return 0;
        if ((r = sh.Char(sep)) || (r = sh.Digits(2))) return r;
    }
    if (sh.AtEnd()) return 0;
    if (s[sh.pos] == '.')
        ++sh.pos;
    else if ((r = sh.Char(sep)))
        return r;
    if ((r = sh.Digits(3))) return r;
    return sh.AtEnd() ? 0 : sh.pos + 1;
}

int DateTimeShape(const char* s, int len, const DTFormat& f) {
    const char* blank = static_cast<const char*>(std::memchr(s, ' ', static_cast<size_t>(len)));
    if (!blank) return DateShape(s, len, f.mDateFormat, Low(f.mDateSep));
    int at = static_cast<int>(blank - s);
    if (at == 0) return 1;
    int dateLen = at < kMaxDateTextLength ? at : kMaxDateTextLength;
    if (int r = DateShape(s, dateLen, f.mDateFormat, Low(f.mDateSep))) return r;
    if (int r = TimeShape(blank + 1, len - at - 1, Low(f.mTimeSep))) return r + at + 1;
    return 0;
}

/**********************************************************************************************/
// Fast parsing

struct Reader {
    const char* p;
    const char* e;

    u16 U16() {
        u32 v = 0;
        while (p < e && IsDigit(*p)) {
            v = v * 10 + static_cast<u32>(*p++ - '0');
            if (v > 0xFFFF) v = 0xFFFF;
        }
        return static_cast<u16>(v);
    }
    // Saturates like a 32-bit long.
    i32 I32() {
        bool neg = false;
        if (p < e && *p == '-') {
            neg = true;
            ++p;
        }
        i64 v = 0;
        while (p < e && IsDigit(*p)) {
            v = v * 10 + (*p++ - '0');
            if (v > 0x80000000LL) v = 0x80000000LL;
        }
        if (neg) v = -v;
        if (v > 0x7FFFFFFFLL) v = 0x7FFFFFFFLL;
        return static_cast<i32>(v);
    }
    void Skip() {
        if (p < e) ++p;
    }
};

struct DateParts {
    i32 year = 0;
    u16 month = 0;
    u16 day = 0;
    u16 yearLength = 4;
    bool AllZero() const { return year == 0 && month == 0 && day == 0; }
    i32 Word() const { return DateEncoded::Pack(year, month, day); }
};

struct TimeParts {
    u16 hours = 0, minutes = 0, seconds = 0, milliseconds = 0;
    bool AllZero() const { return hours == 0 && minutes == 0 && seconds == 0 && milliseconds == 0; }
    u32 Word() const { return TimeEncoded::Pack(hours, minutes, seconds, milliseconds); }
    bool InRange() const { return hours <= 24 && minutes <= 59 && seconds <= 59 && milliseconds <= 999; }
};

u16 CapLength(const char* from, const char* to) {
    std::ptrdiff_t n = to - from;
    if (n < 0) n = 0;
    return static_cast<u16>(n > 0xFFFF ? 0xFFFF : n);
}

// Reads the date part; r ends after the third number. dateEnd bounds the year field of the
// day-month-year orders (end of text for dates, the blank for date-times).
DateParts ReadDate(Reader& r, int order, bool minusCounts, const char* dateEnd) {
    DateParts d;
    const char* start = r.p;
    bool negative = false;
    if (r.p < r.e && *r.p == '-') {
        negative = true;
        ++r.p;
    }
    const char* yearStart = minusCounts ? start : r.p;
    const char* yearEnd = r.p;
    switch (order) {
        case kMDY:
            d.month = r.U16(); r.Skip(); d.day = r.U16(); r.Skip();
            yearStart = r.p; d.year = r.I32(); yearEnd = dateEnd;
            break;
        case kDMY:
            d.day = r.U16(); r.Skip(); d.month = r.U16(); r.Skip();
            yearStart = r.p; d.year = r.I32(); yearEnd = dateEnd;
            break;
        case kYMD:
            d.year = r.I32(); yearEnd = r.p; r.Skip(); d.month = r.U16(); r.Skip(); d.day = r.U16();
            break;
        case kYDM:
            d.year = r.I32(); yearEnd = r.p; r.Skip(); d.day = r.U16(); r.Skip(); d.month = r.U16();
            break;
        case kMYD:
            d.month = r.U16(); r.Skip(); yearStart = r.p; d.year = r.I32(); yearEnd = r.p; r.Skip();
            d.day = r.U16();
            break;
        case kDYM:
            d.day = r.U16(); r.Skip(); yearStart = r.p; d.year = r.I32(); yearEnd = r.p; r.Skip();
            d.month = r.U16();
            break;
        default:
            return d;  // nothing read, all zero
    }
    if (negative) d.year = d.year == INT32_MIN ? INT32_MAX : -d.year;
    d.yearLength = CapLength(yearStart, yearEnd);
    return d;
}

TimeParts ReadTime(Reader& r) {
    TimeParts t;
    t.hours = r.U16();
    r.Skip();
    t.minutes = r.U16();
    r.Skip();
    t.seconds = r.U16();
    r.Skip();
    t.milliseconds = r.U16();
    return t;
}

DateParts FastDate(const char* text, const DTFormat& f) {
    size_t n = std::strlen(text);
    Reader r{text, text + n};
    return ReadDate(r, f.mDateFormat, false, text + n);
}

void FastDateTime(const char* text, const DTFormat& f, DateParts& d, TimeParts& t) {
    size_t n = std::strlen(text);
    const char* blank = static_cast<const char*>(std::memchr(text, ' ', n));
    Reader r{text, text + n};
    d = ReadDate(r, f.mDateFormat, true, blank ? blank : text + n);
    if (f.mDateFormat < kMDY || f.mDateFormat > kYDM) return;
    r.Skip();
    t = ReadTime(r);
}

TimeParts FastTime(const char* text) {
    Reader r{text, text + std::strlen(text)};
    return ReadTime(r);
}

/**********************************************************************************************/
// Checking

bool DateInRange(const DateParts& d) {
    if (d.AllZero()) return true;
    return d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31 && d.year >= kYearMin && d.year <= kYearMax;
}

// Two-digit years written with at most three characters get a century. An all-zero date is
// the empty date and stays so.
void WidenYear(DateParts& d, const DTFormat& f) {
    if (d.AllZero() || d.yearLength > 3 || f.mCenturyBound == 0 || d.year < 0 || d.year > 99) return;
    d.year += d.year <= f.mCenturyBound ? f.mCentury2 : f.mCentury1;
}

// The text as the user gave it, for error messages.
struct ErrorText {
    const char* text8;
    char16_t const* text16 = nullptr;
    int length16 = 0;

    String Get() const {
        if (text16) return String(text16, length16);
        std::u16string w;
        for (const char* p = text8; *p; ++p) w.push_back(static_cast<unsigned char>(*p));
        return String(w.c_str(), static_cast<int>(w.size()));
    }
};

[[noreturn]] void ThrowShape(u32 code, const ErrorText& text, int position, const String& pattern) {
    String t = text.Get();
    std::string pos = std::to_string(position);
    String p(pos.c_str(), static_cast<int>(pos.size()));
    throw xValueError(code, t.c_str(), p.c_str(), pattern.c_str());
}

[[noreturn]] void ThrowRange(u32 code, const ErrorText& text) {
    String t = text.Get();
    throw xValueError(code, t.c_str());
}

void DateAux(const char* text, DTFormat const* format, DateEncoded& date, const ErrorText& et) {
    if (!text || !*text) {
        date.encoded = 0;
        return;
    }
    const DTFormat* chosen = &OrDefault(format);
    int len = static_cast<int>(std::strlen(text));
    if (DateShape(text, len, chosen->mDateFormat, Low(chosen->mDateSep)) != 0) {
        const DTFormat* fallback = internal::GetFallbackDateFormat();
        int pos = DateShape(text, len, fallback->mDateFormat, Low(fallback->mDateSep));
        if (pos != 0) ThrowShape(ERR_DATE_VALUE_NOT_MATCH_FORMAT, et, pos, GetDateFormatA(chosen));
        chosen = fallback;
    }
    DateParts d = FastDate(text, *chosen);
    if (!DateInRange(d)) ThrowRange(ERR_DATE_VALUE_HAVE_WRONG_NUMBERS, et);
    WidenYear(d, *chosen);
    date.encoded = d.AllZero() ? 0 : d.Word();
}

void DateTimeAux(const char* text, DTFormat const* format, DateTimeEncoded& dt, const ErrorText& et) {
    if (!text || !*text) {
        dt.encoded = 0;
        return;
    }
    const DTFormat* chosen = &OrDefault(format);
    int len = static_cast<int>(std::strlen(text));
    if (DateTimeShape(text, len, *chosen) != 0) {
        const DTFormat* fallback = internal::GetFallbackDateTimeFormat();
        int pos = DateTimeShape(text, len, *fallback);
        if (pos != 0) ThrowShape(ERR_DATETIME_VALUE_NOT_MATCH_FORMAT, et, pos, GetDateTimeFormat(chosen));
        chosen = fallback;
    }
    DateParts d;
    TimeParts t;
    FastDateTime(text, *chosen, d, t);
    if (!DateInRange(d) || (!t.AllZero() && !t.InRange())) ThrowRange(ERR_DATETIME_VALUE_HAVE_WRONG_NUMBERS, et);
    WidenYear(d, *chosen);
    dt.encoded = DateTimeEncoded::Pack(DateEncoded(d.AllZero() ? 0 : d.Word()), TimeEncoded(t.Word()));
}

void TimeAux(const char* text, DTFormat const* format, TimeEncoded& time, const ErrorText& et) {
    if (!text || !*text) {
        time.encoded = 0;
        return;
    }
    const DTFormat& f = OrDefault(format);
    int len = static_cast<int>(std::strlen(text));
    if (int pos = TimeShape(text, len, Low(f.mTimeSep))) ThrowShape(ERR_TIME_VALUE_NOT_MATCH_FORMAT, et, pos, GetTimeFormatA(&f));
    TimeParts t = FastTime(text);
    if (!t.AllZero() && !t.InRange()) ThrowRange(ERR_TIME_VALUE_HAVE_WRONG_NUMBERS, et);
    time.encoded = t.Word();
}

// Length of a UTF-16 text cut to limit units (null end: up to the zero).
int CutLength(char16_t const* begin, char16_t const* end, int limit) {
    int n = 0;
    while (n < limit && (end ? begin + n < end : begin[n] != 0)) ++n;
    return n;
}

}  // namespace

/**********************************************************************************************/
// Printers

int Convert_date_str_fast(DateEncoded const& date, EDateFormat order, char sep, char* buffer) {
    char* e = PutDate(date, order, sep, buffer);
    int n = e ? static_cast<int>(e - buffer) : 0;
    buffer[n] = 0;
    return n;
}

int Convert_date_str_fast(DateEncoded const& date, EDateFormat order, char16_t sep, char16_t* buffer) {
    char tmp[kMaxDateTextLength + 1];
    int n = Convert_date_str_fast(date, order, Low(sep), tmp);
    return Widen(tmp, n, buffer);
}

int Convert_time_str_aa_fast(TimeEncoded const& time, char sep, char* buffer) {
    int n = static_cast<int>(PutTime(time, sep, buffer) - buffer);
    buffer[n] = 0;
    return n;
}

int Convert_time_str_uu_fast(TimeEncoded const& time, char16_t sep, char16_t* buffer) {
    char tmp[kMaxTimeTextLength + 1];
    int n = Convert_time_str_aa_fast(time, Low(sep), tmp);
    return Widen(tmp, n, buffer);
}

int Convert_datetime_str_fast(DateTimeEncoded const& dt, EDateFormat order, char dateSep, char timeSep,
                              char* buffer) {
    char* e = PutDate(dt.date(), order, dateSep, buffer);
    if (!e) {
        buffer[0] = 0;
        return 0;
    }
    *e++ = ' ';
    e = PutTime(dt.time(), timeSep, e);
    *e = 0;
    return static_cast<int>(e - buffer);
}

int Convert_datetime_str_fast(DateTimeEncoded const& dt, EDateFormat order, char16_t dateSep,
                              char16_t timeSep, char16_t* buffer) {
    char tmp[kMaxDateTimeTextLength + 1];
    int n = Convert_datetime_str_fast(dt, order, Low(dateSep), Low(timeSep), tmp);
    return Widen(tmp, n, buffer);
}

/**********************************************************************************************/
// Fast parsers

u16 Convert_str_date_aa_fast(char const* text, DTFormat const* format, DateEncoded& date) {
    if (!text || !*text) {
        date.encoded = 0;
        return 4;
    }
    DateParts d = FastDate(text, OrDefault(format));
    date.encoded = d.Word();
    return d.yearLength;
}

u16 Convert_str_date_uu_fast(char16_t const* begin, char16_t const* end, DTFormat const* format,
                             DateEncoded& date) {
    std::string t = Narrow(begin, end, kMaxDateTextLength);
    return Convert_str_date_aa_fast(t.c_str(), format, date);
}

u16 Convert_str_datetime_aa_fast(char const* text, DTFormat const* format, DateTimeEncoded& dt) {
    if (!text || !*text) {
        dt.encoded = 0;
        return 4;
    }
    DateParts d;
    TimeParts t;
    FastDateTime(text, OrDefault(format), d, t);
    dt.encoded = DateTimeEncoded::Pack(DateEncoded(d.Word()), TimeEncoded(t.Word()));
    return d.yearLength;
}

u16 Convert_str_datetime_uu_fast(char16_t const* begin, char16_t const* end, DTFormat const* format,
                                 DateTimeEncoded& dt) {
    std::string t = Narrow(begin, end, kMaxDateTimeTextLength);
    return Convert_str_datetime_aa_fast(t.c_str(), format, dt);
}

void Convert_str_time_aa_fast(char const* text, DTFormat const* /*format*/, TimeEncoded& time) {
    if (!text || !*text) {
        time.encoded = 0;
        return;
    }
    time.encoded = FastTime(text).Word();
}

void Convert_str_time_uu_fast(char16_t const* begin, char16_t const* end, DTFormat const* format,
                              TimeEncoded& time) {
    std::string t = Narrow(begin, end, kMaxTimeTextLength);
    Convert_str_time_aa_fast(t.c_str(), format, time);
}

/**********************************************************************************************/
// Checking parsers

void Convert_str_date_aa_aux(char const* text, DTFormat const* format, DateEncoded& date) {
    DateAux(text, format, date, ErrorText{text});
}

void Convert_str_date_uu_aux(char16_t const* begin, char16_t const* end, DTFormat const* format,
                             DateEncoded& date) {
    if (!begin) return;
    std::string t = Narrow(begin, end, kMaxDateTextLength);
    DateAux(t.c_str(), format, date, ErrorText{t.c_str(), begin, CutLength(begin, end, kMaxDateTextLength)});
}

void Convert_str_datetime_aa_aux(char const* text, DTFormat const* format, DateTimeEncoded& dt) {
    DateTimeAux(text, format, dt, ErrorText{text});
}

void Convert_str_datetime_uu_aux(char16_t const* begin, char16_t const* end, DTFormat const* format,
                                 DateTimeEncoded& dt) {
    if (!begin) return;
    std::string t = Narrow(begin, end, kMaxDateTimeTextLength);
    DateTimeAux(t.c_str(), format, dt, ErrorText{t.c_str(), begin, CutLength(begin, end, kMaxDateTimeTextLength)});
}

void Convert_str_time_aa_aux(char const* text, DTFormat const* format, TimeEncoded& time) {
    TimeAux(text, format, time, ErrorText{text});
}

void Convert_str_time_uu_aux(char16_t const* begin, char16_t const* end, DTFormat const* format,
                             TimeEncoded& time) {
    if (!begin) return;
    std::string t = Narrow(begin, end, kMaxTimeTextLength);
    TimeAux(t.c_str(), format, time, ErrorText{t.c_str(), begin, CutLength(begin, end, kMaxTimeTextLength)});
}

/**********************************************************************************************/

namespace internal {

u32 CheckDateShape(char const* text, DTFormat const* format) {
    const DTFormat& f = OrDefault(format);
    const char* s = text ? text : "";
    return static_cast<u32>(DateShape(s, static_cast<int>(std::strlen(s)), f.mDateFormat, Low(f.mDateSep)));
}

u32 CheckTimeShape(char const* text, DTFormat const* format) {
    const DTFormat& f = OrDefault(format);
    const char* s = text ? text : "";
    return static_cast<u32>(TimeShape(s, static_cast<int>(std::strlen(s)), Low(f.mTimeSep)));
}

u32 CheckDateTimeShape(char const* text, DTFormat const* format) {
    const DTFormat& f = OrDefault(format);
    const char* s = text ? text : "";
    return static_cast<u32>(DateTimeShape(s, static_cast<int>(std::strlen(s)), f));
}

namespace {
DTFormat MakeFallback() {
    DTFormat f;
    GetCurrentDateTimeFormat(f);
    f.mDateFormat = kYMD;
    f.mDateSep = u'-';
    return f;
}
}  // namespace

DTFormat const* GetFallbackDateFormat() {
    static const DTFormat f = MakeFallback();
    return &f;
}

DTFormat const* GetFallbackDateTimeFormat() {
    static const DTFormat f = MakeFallback();
    return &f;
}

}  // namespace internal
}  // namespace brik
