#include "Services/Calendar/CalendarFacilities.h"

#include <unicode/ucal.h>

#include <cmath>

#include "Base/Invariant.h"
#include "Exceptions/Exceptions.h"
#include "Localization/Localization.h"
#include "Values/DateTime/DateTimeHelpers.h"

namespace brik {

namespace {

UCalendar* Cal(void* handle) { return static_cast<UCalendar*>(handle); }

// The calendar field a step adds to; UCAL_FIELD_COUNT for units that do not step.
UCalendarDateFields StepField(ETimeIntervalType unit) {
    switch (unit) {
        case kTimeInterval_Year: return UCAL_YEAR;
        case kTimeInterval_Month: return UCAL_MONTH;
        case kTimeInterval_Week: return UCAL_WEEK_OF_YEAR;
        case kTimeInterval_Day: return UCAL_DATE;
        case kTimeInterval_Hour: return UCAL_HOUR_OF_DAY;
        case kTimeInterval_Minute: return UCAL_MINUTE;
        case kTimeInterval_Second: return UCAL_SECOND;
        default: return UCAL_FIELD_COUNT;
    }
}

// Length of one unit in milliseconds for the units that add a fixed length of time; 0 for the
// calendar units whose length varies (year, month, week and day keep the wall-clock time).
double FixedUnitMillis(ETimeIntervalType unit) {
    switch (unit) {
        case kTimeInterval_Hour: return 3600000.0;
        case kTimeInterval_Minute: return 60000.0;
        case kTimeInterval_Second: return 1000.0;
        default: return 0.0;
    }
}

void AppendTwoDigits(String& text, i32 value) {
    if (value < 10) text.append(u'0');
    text.addInt(value);
}

}  // namespace

CalendarFacilities::CalendarFacilities() {
    smart_ptr<I_Localizable> sys = GetLocalizableSys_Exclusive();
    const char* locale = sys ? sys->get_LocaleName() : nullptr;
    UErrorCode status = U_ZERO_ERROR;
    UCalendar* calendar = ucal_open(nullptr, -1, locale, UCAL_GREGORIAN, &status);
    mStatus = static_cast<i32>(status);
    if (U_FAILURE(status)) {
        // A handle that failed to open is never used, whatever ICU handed back.
        if (calendar) ucal_close(calendar);
        calendar = nullptr;
    }
    mCalendar = calendar;
}

CalendarFacilities::~CalendarFacilities() {
    if (mCalendar) ucal_close(Cal(mCalendar));
}

void CalendarFacilities::RequireOpen() const {
    if (!mCalendar) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Calendar");
}

bool CalendarFacilities::SetDateTime(i64 dateTime) {
    const DateTimeEncoded value(dateTime);
    const DateEncoded date = value.date();
    const TimeEncoded time = value.time();
    UErrorCode status = U_ZERO_ERROR;
    // Cleared first so that no era or millisecond of an earlier value stays behind.
    ucal_clear(Cal(mCalendar));
    ucal_setDateTime(Cal(mCalendar), static_cast<int32_t>(date.year()),
                     static_cast<int32_t>(date.month()) - 1, static_cast<int32_t>(date.day()),
                     static_cast<int32_t>(time.hours()), static_cast<int32_t>(time.minutes()),
                     static_cast<int32_t>(time.seconds()), &status);
    mStatus = static_cast<i32>(status);
    return U_SUCCESS(status);
}

bool CalendarFacilities::ReadDateTime(i64& dateTime) {
    UErrorCode status = U_ZERO_ERROR;
    UCalendar* cal = Cal(mCalendar);
    const int32_t hour = ucal_get(cal, UCAL_HOUR_OF_DAY, &status);
    const int32_t minute = ucal_get(cal, UCAL_MINUTE, &status);
    const int32_t second = ucal_get(cal, UCAL_SECOND, &status);
    const int32_t year = ucal_get(cal, UCAL_YEAR, &status);
    const int32_t month = ucal_get(cal, UCAL_MONTH, &status);
    const int32_t day = ucal_get(cal, UCAL_DATE, &status);
    // ICU counts years before year 1 as eras; the encoded year is astronomical.
    const int32_t era = ucal_get(cal, UCAL_ERA, &status);
    mStatus = static_cast<i32>(status);
    if (U_FAILURE(status)) return false;
    const int fullYear = era == 0 ? 1 - year : year;
    dateTime = DateTimeEncoded(DateEncoded(fullYear, static_cast<u16>(month + 1), static_cast<u16>(day)),
                               TimeEncoded(static_cast<u16>(hour), static_cast<u16>(minute),
                                           static_cast<u16>(second), 0))
                   .encoded;
    return true;
}

i64 CalendarFacilities::GetSoonestDateTime(i64 now, i64 start, u16 stepCount,
                                           ETimeIntervalType unit) {
    mStatus = 0;
    if (!mCalendar) return kNeverDateTime;
    if (!SetDateTime(start) || now < 1) return kNeverDateTime;
    if (unit == kTimeInterval_Unknown) return start != 0 && start >= now ? start : kNeverDateTime;

    // A step of 0, an unknown unit or a calendar that stops moving would never reach now.
    const UCalendarDateFields field = StepField(unit);
    if (field == UCAL_FIELD_COUNT || stepCount == 0) return kNeverDateTime;
    UCalendar* cal = Cal(mCalendar);

    // Hours, minutes and seconds add a fixed length of time, so whole steps up to just before
    // now are skipped at once; the answer is the same as stepping one by one.
    const double unitMillis = FixedUnitMillis(unit);
    if (unitMillis > 0 && start < now) {
        UErrorCode status = U_ZERO_ERROR;
        const UDate startMillis = ucal_getMillis(cal, &status);
        if (!SetDateTime(now)) return kNeverDateTime;
        const UDate nowMillis = ucal_getMillis(cal, &status);
        const double stepMillis = unitMillis * stepCount;
        const double whole = std::floor((nowMillis - startMillis) / stepMillis);
        ucal_setMillis(cal, whole > 1 ? startMillis + (whole - 1) * stepMillis : startMillis,
                       &status);
        mStatus = static_cast<i32>(status);
        if (U_FAILURE(status)) return kNeverDateTime;
    }

    i64 result = start;
    do {
        UErrorCode status = U_ZERO_ERROR;
        ucal_add(cal, field, static_cast<int32_t>(stepCount), &status);
        mStatus = static_cast<i32>(status);
        if (U_FAILURE(status)) return kNeverDateTime;
        i64 next = 0;
        if (!ReadDateTime(next)) return kNeverDateTime;
        // A calendar at the end of its range may stop moving.
        if (next <= result) return kNeverDateTime;
        result = next;
    } while (result < now);
    return result != 0 ? result : kNeverDateTime;
}

String CalendarFacilities::Add_AsSeconds(i64 dateTime, i32 seconds) {
    RequireOpen();
    mStatus = 0;
    SetDateTime(dateTime);
    UErrorCode status = U_ZERO_ERROR;
    ucal_add(Cal(mCalendar), UCAL_SECOND, static_cast<int32_t>(seconds), &status);
    mStatus = static_cast<i32>(status);
    UCalendar* cal = Cal(mCalendar);
    status = U_ZERO_ERROR;
    String text;
    const int32_t era = ucal_get(cal, UCAL_ERA, &status);
    const int32_t year = ucal_get(cal, UCAL_YEAR, &status);
    text.addInt(era == 0 ? 1 - year : year);
    text.append(u'-');
    AppendTwoDigits(text, ucal_get(cal, UCAL_MONTH, &status) + 1);
    text.append(u'-');
    AppendTwoDigits(text, ucal_get(cal, UCAL_DATE, &status));
    text.append(u' ');
    AppendTwoDigits(text, ucal_get(cal, UCAL_HOUR_OF_DAY, &status));
    text.append(u':');
    AppendTwoDigits(text, ucal_get(cal, UCAL_MINUTE, &status));
    text.append(u':');
    AppendTwoDigits(text, ucal_get(cal, UCAL_SECOND, &status));
    text.append(":000");
    if (U_FAILURE(status)) mStatus = static_cast<i32>(status);
    return text;
}

u32 CalendarFacilities::Add_Seconds(i64, i32 seconds) {
    RequireOpen();
    mStatus = 0;
    SetDateTime(GetCurrentDateTime());
    UErrorCode status = U_ZERO_ERROR;
    UCalendar* cal = Cal(mCalendar);
    ucal_add(cal, UCAL_SECOND, static_cast<int32_t>(seconds), &status);
    const int32_t hour = ucal_get(cal, UCAL_HOUR_OF_DAY, &status);
    const int32_t minute = ucal_get(cal, UCAL_MINUTE, &status);
    const int32_t second = ucal_get(cal, UCAL_SECOND, &status);
    mStatus = static_cast<i32>(status);
    return static_cast<u32>(hour * 3600 + minute * 60 + second);
}

i64 GetEffectiveStartTime(smart_ptr<I_EventField> intervalValue, smart_ptr<I_EventField> intervalUnit,
                          smart_ptr<I_EventField> executeAt, smart_ptr<I_EventField> starts,
                          smart_ptr<I_EventField> ends, smart_ptr<I_EventField> lastExecuted,
                          i64 now, CalendarFacilities& calendar, u16& stepCount,
                          ETimeIntervalType& unit, bool& recurring, i64& startsValue,
                          i64& endsValue) {
    ZINVARIANT(intervalValue && intervalUnit && executeAt && starts && ends && lastExecuted,
               "5: an event is planned from all six of its fields");
    recurring = executeAt->get_IsNull();
    unit = static_cast<ETimeIntervalType>(intervalUnit->get_UShort());
    stepCount = intervalValue->get_UShort();
    if (recurring) {
        startsValue = starts->get_DateTime();
        endsValue = ends->get_DateTime();
        if (startsValue < now && now < endsValue)
            return calendar.GetSoonestDateTime(now, startsValue, stepCount, unit);
        return kNeverDateTime;
    }
    if (lastExecuted->get_IsNull())
        return calendar.GetSoonestDateTime(now, executeAt->get_DateTime(), stepCount, unit);
    return kNeverDateTime;
}

}  // namespace brik
