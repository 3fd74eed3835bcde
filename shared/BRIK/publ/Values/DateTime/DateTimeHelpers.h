// Packed dates, times and date-times, their range checks, day numbers, clocks and the
// date/time format record that every database keeps.
#pragma once

#include "Base/Types.h"

namespace brik {

class String;

// Order of the date parts in text.
enum EDateFormat : i32 { kMDY = 0, kDMY = 1, kYMD = 2, kMYD = 3, kDYM = 4, kYDM = 5 };

// Date word: day bits 0-4, month bits 5-8, signed year bits 9-31. 0 is the empty date.
// Valid words compared as signed integers order chronologically.
struct DateEncoded {
    i32 encoded = 0;

    constexpr DateEncoded() = default;
    constexpr explicit DateEncoded(i32 word) : encoded(word) {}
    constexpr DateEncoded(int year, u16 month, u16 day) : encoded(Pack(year, month, day)) {}

    constexpr int year() const { return encoded >> 9; }  // arithmetic shift keeps the sign
    constexpr u16 month() const { return static_cast<u16>((static_cast<u32>(encoded) >> 5) & 0xF); }
    constexpr u16 day() const { return static_cast<u16>(static_cast<u32>(encoded) & 0x1F); }

    constexpr void put_year(int year) {
        encoded = static_cast<i32>((static_cast<u32>(encoded) & 0x1FFu) | (static_cast<u32>(year) << 9));
    }
    constexpr void put_month(u16 month) {
        encoded = static_cast<i32>((static_cast<u32>(encoded) & ~0x1E0u) | ((month & 0xFu) << 5));
    }
    constexpr void put_day(u16 day) {
        encoded = static_cast<i32>((static_cast<u32>(encoded) & ~0x1Fu) | (day & 0x1Fu));
    }

    // Each part cut to its field width.
    static constexpr i32 Pack(int year, u16 month, u16 day) {
        return static_cast<i32>((static_cast<u32>(year) << 9) | ((month & 0xFu) << 5) | (day & 0x1Fu));
    }
};

// Time word: milliseconds bits 0-14, seconds 15-20, minutes 21-26, hours 27-31 (0..24 valid).
// 0 is midnight. Valid words compared as unsigned integers order chronologically.
struct TimeEncoded {
    u32 encoded = 0;

    constexpr TimeEncoded() = default;
    constexpr explicit TimeEncoded(u32 word) : encoded(word) {}
    constexpr TimeEncoded(u16 hours, u16 minutes, u16 seconds, u16 milliseconds)
        : encoded(Pack(hours, minutes, seconds, milliseconds)) {}

    constexpr u16 hours() const { return static_cast<u16>(encoded >> 27); }
    constexpr u16 minutes() const { return static_cast<u16>((encoded >> 21) & 0x3F); }
    constexpr u16 seconds() const { return static_cast<u16>((encoded >> 15) & 0x3F); }
    constexpr u16 milliseconds() const { return static_cast<u16>(encoded & 0x7FFF); }

    constexpr void put_hours(u16 v) { encoded = (encoded & 0x07FFFFFFu) | (static_cast<u32>(v & 0x1F) << 27); }
    constexpr void put_minutes(u16 v) { encoded = (encoded & ~(0x3Fu << 21)) | (static_cast<u32>(v & 0x3F) << 21); }
    constexpr void put_seconds(u16 v) { encoded = (encoded & ~(0x3Fu << 15)) | (static_cast<u32>(v & 0x3F) << 15); }
    constexpr void put_milliseconds(u16 v) { encoded = (encoded & ~0x7FFFu) | (v & 0x7FFFu); }

    static constexpr u32 Pack(u16 hours, u16 minutes, u16 seconds, u16 milliseconds) {
        return (static_cast<u32>(hours & 0x1F) << 27) | (static_cast<u32>(minutes & 0x3F) << 21) |
               (static_cast<u32>(seconds & 0x3F) << 15) | (milliseconds & 0x7FFFu);
    }
};

// Date-time word: the date word in the upper 32 bits, the time word in the lower.
// Valid words compared as signed 64-bit integers order chronologically.
struct DateTimeEncoded {
    i64 encoded = 0;

    constexpr DateTimeEncoded() = default;
    constexpr explicit DateTimeEncoded(i64 word) : encoded(word) {}
    constexpr DateTimeEncoded(DateEncoded date, TimeEncoded time) : encoded(Pack(date, time)) {}

    constexpr DateEncoded date() const { return DateEncoded(static_cast<i32>(encoded >> 32)); }
    constexpr TimeEncoded time() const { return TimeEncoded(static_cast<u32>(encoded)); }
    constexpr void put_date(DateEncoded d) { encoded = Pack(d, time()); }
    constexpr void put_time(TimeEncoded t) { encoded = Pack(date(), t); }

    static constexpr i64 Pack(DateEncoded date, TimeEncoded time) {
        return static_cast<i64>((static_cast<u64>(static_cast<u32>(date.encoded)) << 32) | time.encoded);
    }
};

static_assert(sizeof(DateEncoded) == 4 && sizeof(TimeEncoded) == 4 && sizeof(DateTimeEncoded) == 8);

// The date/time format of a database or a value; a plain record copied by value.
struct DTFormat {
    u16 mDateSep = u'/';
    u16 mTimeSep = u':';
    i32 mDateFormat = kDMY;
    i32 mWeekStartsOnMonday = 0;  // carried for the SQL layer; unused here
    u16 mCenturyBound = 20;       // two-digit years up to it get mCentury2; 0: no widening
    i32 mCentury1 = 1900;
    i32 mCentury2 = 2000;
    i32 mReserved = 32;  // carried and copied only
};

// Clocks.
u64 GetUnixTime_Microseconds();
u64 GetTimeStamp_Milliseconds();  // monotonic; for durations only
u64 GetMagicTimeStamp();          // 100 ns units since 1970 UTC, advancing with the monotonic clock
double GetJDate(int year, int month, int day, int hour, int minute, int second);
i64 GetUnixTimeStamp();  // local wall-clock time taken as if it were UTC

// Local date and time.
void GetCurrentDate(int& year, u16& month, u16& day);
int GetCurrentDate();
void GetCurrTime(u16& hours, u16& minutes, u16& seconds, u16& milliseconds);
void GetCurrentDateTime(int& year, u16& month, u16& day, u16& hours, u16& minutes, u16& seconds,
                        u16& milliseconds);
i64 GetCurrentDateTime();

// Day number of the proleptic Gregorian calendar; years below 200 are widened (0..69 -> 20xx).
int GetDaysCount(int year, u16 month, u16 day);
// Seconds from b to a (milliseconds ignored).
i64 GetDateTimeDifference(i64 a, i64 b);

// Separators and order of the system locale.
void GetCurrentDateTimeFormat(DTFormat& format);
// Pattern texts naming a format in error messages ("MM/DD/YYYY", "hh:mm:ss:ms").
String GetDateFormatA(DTFormat const* format);
String GetTimeFormatA(DTFormat const* format);
String GetDateTimeFormat(DTFormat const* format);

bool CheckDateValueLimits(DateEncoded& date);
bool CheckTimeValueLimits(TimeEncoded& time);

}  // namespace brik
