// Splitting a date or a time text by a database's date and time format. Pure functions: no lock.
#pragma once

#include "Base/Types.h"
#include "Strings/String.h"
#include "Values/DateTime/DateTimeHelpers.h"

namespace brik {

// Only the first kDateTimeTextMaxUnits units of a text are read.
constexpr i32 kDateTimeTextMaxUnits = 24;

// Year, month and day in the format's order when the text holds the date separator (a leading '-'
// makes the year negative; two-digit years are widened by the century bound); all 0 for a time
// without date (time separator as third character). False when the text is neither: the caller's
// value becomes null. In the orders MDY, DMY and YMD parts the text does not reach are 0; in MYD,
// DYM and YDM every part must be read, else the answer is false.
bool ParseDateText(const String& text, int& year, u16& month, u16& day, const DTFormat& format);

// Hour, minute, second and millisecond read after the first space, or from the start of a text with
// the time separator but no space; all 0 for a date without time. False when the text holds none of
// the space, the time separator and the date separator.
bool ParseTimeText(const String& text, u16& hour, u16& minute, u16& second, u16& millisecond,
                   const DTFormat& format);

}  // namespace brik
