// A value formatter made by the kernel (numbers, currencies, dates as locale text).
#pragma once

#include "Base/I_Unknown.h"
#include "Strings/String.h"
#include "Values/DateTime/DateTimeHelpers.h"

namespace brik {

// The kinds of format; the names are those the FORMAT function accepts.
enum EFormat : u32 {
    kNumberFormat = 1,
    kCurrencyFormat = 2,
    kPercentageFormat = 3,
    kScientificFormat = 4,
    kDateFormat = 5,
    kRuleBasedFormat_SpellOut = 6,
    kRuleBasedFormat_Ordinal = 7,
    kRuleBasedFormat_Duration = 8,
    kRuleBasedFormat_Pattern = 9,
    kDateFormatFull = 10,
    kDateFormatLong = 11,
    kDateFormatMedium = 12,
    kDateFormatShort = 13,
    kDateFormat_Pattern = 14
};

struct I_ValueFormater : public I_Unknown {
    // Drops the current format and opens the one asked for. The pattern is used when given and
    // not empty; without a locale name the calling thread's system locale is used.
    virtual void SetFormat(const String* pattern, EFormat format, const String* localeName) = 0;
    virtual String FormatInteger(long long value) = 0;
    virtual String FormatDouble(double value) = 0;
    virtual String FormatDate(DateEncoded date) = 0;
    virtual String FormatTime(TimeEncoded time) = 0;
    virtual String FormatDateTime(DateTimeEncoded dateTime) = 0;
};

}  // namespace brik
