// Date arithmetic written out by hand on packed dates: the floor the date functions are measured
// against.
#pragma once

#include <algorithm>

#include "Nodes/Functions/ENode_Func_DateRandom.h"
#include "Nodes/Functions/ENode_Func_DateTime.h"
#include "Values/DateTime/DateTimeHelpers.h"

namespace zbench {

// 1 (Sunday) to 7; 1970-01-01, day 0, was a Thursday (5).
inline brik::i64 PlainWeekDay(const brik::DateEncoded& d) {
    const brik::i64 n = brik::CivilDayNumber(d.year(), d.month(), d.day());
    return ((n % 7 + 11) % 7) + 1;
}

// One month later, the day cut to the new month's last.
inline brik::i64 PlainAddMonth(const brik::DateEncoded& d) {
    static constexpr brik::u16 kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    brik::i32 year = d.year();
    brik::u16 month = static_cast<brik::u16>(d.month() + 1);
    if (month > 12) {
        month = 1;
        ++year;
    }
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    const brik::u16 last = static_cast<brik::u16>(kDays[month - 1] + (month == 2 && leap ? 1 : 0));
    return brik::PackDateTime(year, month, std::min(d.day(), last), 0, 0, 0, 0);
}

}  // namespace zbench
