// Conversion-matrix cells of the date family: text and bytes into dates, dates into text, and
// dates, times and date-times among themselves. Each reads the source and writes only the
// target's word (or text); the null state is the caller's business.
#pragma once

namespace brik {

struct I_Value;

// String, VarChar, Text, JSON -> Date, Time, DateTime (the target's format).
void Convert_str_date(const I_Value* source, I_Value* target);
void Convert_str_time(const I_Value* source, I_Value* target);
void Convert_str_datetime(const I_Value* source, I_Value* target);
// FixedBinary, VarBinary, Variant -> Date, Time, DateTime: at most 11, 12, 24 bytes as text.
void Convert_bin_date(const I_Value* source, I_Value* target);
void Convert_bin_time(const I_Value* source, I_Value* target);
void Convert_bin_datetime(const I_Value* source, I_Value* target);
// Date, Time, DateTime -> String, VarChar, Text (the source's format, cut to the target's maximum).
void Convert_date_str(const I_Value* source, I_Value* target);
void Convert_time_str(const I_Value* source, I_Value* target);
void Convert_datetime_str(const I_Value* source, I_Value* target);
void Convert_date_datetime(const I_Value* source, I_Value* target);
void Convert_datetime_date(const I_Value* source, I_Value* target);
void Convert_datetime_time(const I_Value* source, I_Value* target);
void Convert_time_datetime(const I_Value* source, I_Value* target);
// Date -> Time and Time -> Date: stores 0.
void Convert_to_zero(const I_Value* source, I_Value* target);
// target.put_String(source.get_String(-1)).
void Convert_str_by_text(const I_Value* source, I_Value* target);

}  // namespace brik
