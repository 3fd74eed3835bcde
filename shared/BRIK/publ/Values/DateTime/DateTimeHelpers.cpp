#include "Values/DateTime/DateTimeHelpers.h"

#include <time.h>

#include "Locks/Thread_Mutex_Win.h"
#include "Strings/String.h"

namespace brik {
namespace {

// Serialises the locale reads of GetCurrentDateTimeFormat; lives as long as the library.
Thread_Mutex_Win& FormatMutex() {
    static Thread_Mutex_Win mutex;
    return mutex;
}

struct LocalNow {
    int year;
    u16 month, day, hours, minutes, seconds, milliseconds;
};

// The operating system's local wall-clock time with milliseconds.
LocalNow ReadLocalNow() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    time_t secs = ts.tv_sec;
    tm parts{};
    localtime_r(&secs, &parts);
    return LocalNow{parts.tm_year + 1900,
                    static_cast<u16>(parts.tm_mon + 1),
                    static_cast<u16>(parts.tm_mday),
                    static_cast<u16>(parts.tm_hour),
                    static_cast<u16>(parts.tm_min),
                    // a leap second reads as 59 so the word stays in range
                    static_cast<u16>(parts.tm_sec > 59 ? 59 : parts.tm_sec),
                    static_cast<u16>(ts.tv_nsec / 1000000)};
}

constexpr u64 kTicksPerSecond = 10000000;   // 100 ns units
constexpr u64 kCounterFrequency = 1000000000;  // the monotonic clock counts nanoseconds

u64 ReadCounter() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<u64>(ts.tv_sec) * kCounterFrequency + static_cast<u64>(ts.tv_nsec);
}

u64 CounterToTicks(u64 c) {
    // Split into quotient and remainder so the product cannot overflow.
    return c / kCounterFrequency * kTicksPerSecond + (c % kCounterFrequency) * kTicksPerSecond / kCounterFrequency;
}

u64 SystemTimeTicksSince1970() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<u64>(ts.tv_sec) * kTicksPerSecond + static_cast<u64>(ts.tv_nsec) / 100;
}

}  // namespace

u64 GetUnixTime_Microseconds() { return SystemTimeTicksSince1970() / 10; }

u64 GetTimeStamp_Milliseconds() { return ReadCounter() / 1000000; }

u64 GetMagicTimeStamp() {
    static const u64 base = [] {
        u64 now = SystemTimeTicksSince1970();
        return now - CounterToTicks(ReadCounter());
    }();
    return CounterToTicks(ReadCounter()) + base;
}

double GetJDate(int year, int month, int day, int hour, int minute, int second) {
    int y = year;
    int m = month;
    if (month <= 2) {
        y = year - 1;
        m = month + 12;
    }
    int a = static_cast<int>((y + 4716) * 365.25);
    int b = static_cast<int>(30.6001 * (m + 1));
    int c = 2 - y / 100 + y / 400;
    return static_cast<double>(day + a + b + c) - 1524.5 + (hour * 3600 + minute * 60 + second) / 86400.0;
}

i64 GetUnixTimeStamp() {
    LocalNow now = ReadLocalNow();
    double j = GetJDate(now.year, now.month, now.day, now.hours, now.minutes, now.seconds);
    return static_cast<i64>((j - 2440587.5) * 86400 + 0.5);
}

void GetCurrentDate(int& year, u16& month, u16& day) {
    time_t secs = time(nullptr);
    tm parts{};
    localtime_r(&secs, &parts);
    year = parts.tm_year + 1900;
    month = static_cast<u16>(parts.tm_mon + 1);
    day = static_cast<u16>(parts.tm_mday);
}

int GetCurrentDate() {
    int year;
    u16 month, day;
    GetCurrentDate(year, month, day);
    return DateEncoded::Pack(year, month, day);
}

void GetCurrTime(u16& hours, u16& minutes, u16& seconds, u16& milliseconds) {
    LocalNow now = ReadLocalNow();
    hours = now.hours;
    minutes = now.minutes;
    seconds = now.seconds;
    milliseconds = now.milliseconds;
}

void GetCurrentDateTime(int& year, u16& month, u16& day, u16& hours, u16& minutes, u16& seconds,
                        u16& milliseconds) {
    LocalNow now = ReadLocalNow();
    year = now.year;
    month = now.month;
    day = now.day;
    hours = now.hours;
    minutes = now.minutes;
    seconds = now.seconds;
    milliseconds = now.milliseconds;
}

i64 GetCurrentDateTime() {
    LocalNow now = ReadLocalNow();
    return DateTimeEncoded::Pack(DateEncoded(now.year, now.month, now.day),
                                 TimeEncoded(now.hours, now.minutes, now.seconds, now.milliseconds));
}

int GetDaysCount(int year, u16 month, u16 day) {
    if (year < 200) year += (year + 1900 >= 1970) ? 1900 : 2000;
    int e = 365 * year + 31 * (month - 1) + day;
    if (month <= 2)
        --year;
    else
        e -= static_cast<int>((4u * month + 23u) / 10u);
    return e + year / 4 - (3 * (year / 100 + 1)) / 4;
}

i64 GetDateTimeDifference(i64 a, i64 b) {
    DateTimeEncoded wa(a), wb(b);
    DateEncoded da = wa.date(), db = wb.date();
    TimeEncoded ta = wa.time(), tb = wb.time();
    i64 d = static_cast<i64>(GetDaysCount(da.year(), da.month(), da.day())) -
            GetDaysCount(db.year(), db.month(), db.day());
    return ((d * 24 + ta.hours() - tb.hours()) * 60 + ta.minutes() - tb.minutes()) * 60 + ta.seconds() -
           tb.seconds();
}

void GetCurrentDateTimeFormat(DTFormat& format) {
    StLocker<Thread_Mutex_Win> guard(FormatMutex());
    // This platform has no per-user short-date settings to read: the neutral locale's
    // month-day-year order with '/' and ':' stands for them.
    format.mDateSep = u'/';
    format.mTimeSep = u':';
    format.mDateFormat = kMDY;
}

String GetDateFormatA(DTFormat const* format) {
    String s;
    if (!format) return s;
    char16_t sep = static_cast<char16_t>(format->mDateSep);
    auto add = [&](const char* a, const char* b, const char* c) {
        s += a;
        s += sep;
        s += b;
        s += sep;
        s += c;
    };
    switch (format->mDateFormat) {
        case kMDY: add("MM", "DD", "YYYY"); break;
        case kDMY: add("DD", "MM", "YYYY"); break;
        case kYMD: add("YYYY", "MM", "DD"); break;
        case kMYD: add("MM", "YYYY", "DD"); break;
        case kDYM: add("DD", "YYYY", "MM"); break;
        case kYDM: add("YYYY", "DD", "MM"); break;
        default: break;
    }
    return s;
}

String GetTimeFormatA(DTFormat const* format) {
    String s;
    if (!format) return s;
    char16_t sep = static_cast<char16_t>(format->mTimeSep);
    s += "hh";
    s += sep;
    s += "mm";
    s += sep;
    s += "ss";
    s += sep;
    s += "ms";
    return s;
}

String GetDateTimeFormat(DTFormat const* format) {
    String s = GetDateFormatA(format);
    s += u' ';
    s += GetTimeFormatA(format);
    return s;
}

bool CheckDateValueLimits(DateEncoded& date) {
    if (date.encoded == 0) return true;
    u16 month = date.month();
    return month >= 1 && month <= 12 && date.day() != 0;
}

bool CheckTimeValueLimits(TimeEncoded& time) {
    if (time.encoded == 0) return true;
    return time.hours() <= 24 && time.minutes() <= 59 && time.seconds() <= 59 && time.milliseconds() <= 999;
}

}  // namespace brik
