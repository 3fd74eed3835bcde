// Text forms of the packed date, time and date-time words, driven by a DTFormat.
// Printers never fail; fast parsers read numbers without checks (for validated text);
// checking parsers test the shape, fall back to "YYYY-MM-DD", check ranges and widen
// two-digit years, raising xValueError. Parsing works on 8-bit text; the UTF-16 entry
// points narrow first. Only the low byte of each separator is used.
#pragma once

#include "Base/Types.h"
#include "Values/DateTime/DateTimeHelpers.h"

namespace brik {

struct I_Value;

// Longest texts (without the terminating zero); buffers need one more unit.
inline constexpr int kMaxDateTextLength = 11;
inline constexpr int kMaxTimeTextLength = 12;
inline constexpr int kMaxDateTimeTextLength = 24;

// Printers: write the text and a zero, answer the length. An order outside 0..5 gives "".
int Convert_date_str_fast(DateEncoded const& date, EDateFormat order, char sep, char* buffer);
int Convert_date_str_fast(DateEncoded const& date, EDateFormat order, char16_t sep, char16_t* buffer);
int Convert_time_str_aa_fast(TimeEncoded const& time, char sep, char* buffer);
int Convert_time_str_uu_fast(TimeEncoded const& time, char16_t sep, char16_t* buffer);
int Convert_datetime_str_fast(DateTimeEncoded const& dt, EDateFormat order, char dateSep, char timeSep,
                              char* buffer);
int Convert_datetime_str_fast(DateTimeEncoded const& dt, EDateFormat order, char16_t dateSep,
                              char16_t timeSep, char16_t* buffer);

// Fast parsers: no checks, no errors; null or empty text stores 0. The date and date-time
// ones answer the year field length (4 for empty text). A null end runs to the zero.
u16 Convert_str_date_aa_fast(char const* text, DTFormat const* format, DateEncoded& date);
u16 Convert_str_date_uu_fast(char16_t const* begin, char16_t const* end, DTFormat const* format,
                             DateEncoded& date);
u16 Convert_str_datetime_aa_fast(char const* text, DTFormat const* format, DateTimeEncoded& dt);
u16 Convert_str_datetime_uu_fast(char16_t const* begin, char16_t const* end, DTFormat const* format,
                                 DateTimeEncoded& dt);
void Convert_str_time_aa_fast(char const* text, DTFormat const* format, TimeEncoded& time);
void Convert_str_time_uu_fast(char16_t const* begin, char16_t const* end, DTFormat const* format,
                              TimeEncoded& time);

// Checking parsers. The uu forms do nothing for a null begin; a null end runs to the zero.
// A shape error never changes the word; a range error leaves it unchanged as well.
void Convert_str_date_aa_aux(char const* text, DTFormat const* format, DateEncoded& date);
void Convert_str_date_uu_aux(char16_t const* begin, char16_t const* end, DTFormat const* format,
                             DateEncoded& date);
void Convert_str_datetime_aa_aux(char const* text, DTFormat const* format, DateTimeEncoded& dt);
void Convert_str_datetime_uu_aux(char16_t const* begin, char16_t const* end, DTFormat const* format,
                                 DateTimeEncoded& dt);
void Convert_str_time_aa_aux(char const* text, DTFormat const* format, TimeEncoded& time);
void Convert_str_time_uu_aux(char16_t const* begin, char16_t const* end, DTFormat const* format,
                             TimeEncoded& time);

namespace internal {

// Shape checks: 0 when the text fits the format, else the 1-based position of the first
// character that does not fit (length + 1 when the text ends early).
u32 CheckDateShape(char const* text, DTFormat const* format);
u32 CheckTimeShape(char const* text, DTFormat const* format);
u32 CheckDateTimeShape(char const* text, DTFormat const* format);

// Process-wide fallback formats (order kYMD, separator '-', the system's time separator).
DTFormat const* GetFallbackDateFormat();
DTFormat const* GetFallbackDateTimeFormat();

}  // namespace internal

}  // namespace brik
