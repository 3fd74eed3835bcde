#include "Services/Calendar/DateTimeTz.h"

#include <unicode/ucal.h>

#include <vector>

#include "Exceptions/Exceptions.h"
#include "Localization/Localization.h"

namespace brik {

namespace {

constexpr int32_t kCanonicalCapacity = 100;

UCalendar* TzCal(void* handle) { return static_cast<UCalendar*>(handle); }

const UChar* Units(const String& text) { return reinterpret_cast<const UChar*>(text.c_str()); }

String Quoted(const String& zone, const char* where) {
    String text(u"\"");
    text.append(zone);
    text.append(where);
    return text;
}

[[noreturn]] void ThrowSetValue() {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, u"\"inValue\" as param of DateTimeTz::Set_Value()");
}

// ICU's canonical id of a zone name; false when ICU knows no such zone.
bool CanonicalName(const String& zone, String& canonical) {
    UChar buffer[kCanonicalCapacity];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucal_getCanonicalTimeZoneID(Units(zone), zone.length(), buffer,
                                                       kCanonicalCapacity, nullptr, &status);
    if (U_FAILURE(status) || length < 1) return false;
    canonical = String(reinterpret_cast<const char16_t*>(buffer), length);
    return true;
}

}  // namespace

DateTimeTz::DateTimeTz() {
    smart_ptr<I_Localizable> sys = GetLocalizableSys_Exclusive();
    const char* locale = sys ? sys->get_LocaleName() : nullptr;
    UErrorCode status = U_ZERO_ERROR;
    UCalendar* calendar = ucal_open(nullptr, -1, locale, UCAL_GREGORIAN, &status);
    if (U_FAILURE(status)) {
        // Never used: every conversion then raises the Set_Value error.
        if (calendar) ucal_close(calendar);
        calendar = nullptr;
    }
    mCalendar = calendar;
    Set_DefaultTZ();
}

DateTimeTz::~DateTimeTz() {
    if (mCalendar) ucal_close(TzCal(mCalendar));
}

void DateTimeTz::Set_DefaultTZ() {
    UChar small[2];
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = ucal_getDefaultTimeZone(small, 2, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && length > 0) {
        std::vector<UChar> buffer(static_cast<size_t>(length) + 1);
        status = U_ZERO_ERROR;
        length = ucal_getDefaultTimeZone(buffer.data(), length + 1, &status);
        if (U_SUCCESS(status)) mDefaultTZ.append(reinterpret_cast<const char16_t*>(buffer.data()), length);
    } else if (U_SUCCESS(status) && length > 0) {
        mDefaultTZ.append(reinterpret_cast<const char16_t*>(small), length);
    }
}

bool DateTimeTz::Is_TZ_ValidName(const String& zone) const {
    String canonical;
    return CanonicalName(zone, canonical);
}

String DateTimeTz::Get_TZ_CanonicalName(const String& zone) const {
    String canonical;
    CanonicalName(zone, canonical);
    return canonical;
}

void DateTimeTz::Check_TZ(const String& zone) const {
    if (!Is_TZ_ValidName(zone))
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED,
                            Quoted(zone, "\" as TimeZone string param of DateTimeTz::Check_TZ()").c_str());
}

void DateTimeTz::Set_TZ(const String& zone) {
    if (!mCalendar) ThrowSetValue();
    UErrorCode status = U_ZERO_ERROR;
    ucal_setTimeZone(TzCal(mCalendar), Units(zone), zone.length(), &status);
    if (U_FAILURE(status))
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED,
                            Quoted(zone, "\" as TimeZone string param of DateTimeTz::Set_TZ()").c_str());
}

void DateTimeTz::Set_Value(DateTimeEncoded value) {
    if (!mCalendar) ThrowSetValue();
    UCalendar* cal = TzCal(mCalendar);
    const DateEncoded date = value.date();
    const TimeEncoded time = value.time();
    UErrorCode status = U_ZERO_ERROR;
    // Cleared first so that no era of an earlier value stays behind.
    ucal_clear(cal);
    ucal_setDateTime(cal, static_cast<int32_t>(date.year()), static_cast<int32_t>(date.month()) - 1,
                     static_cast<int32_t>(date.day()), static_cast<int32_t>(time.hours()),
                     static_cast<int32_t>(time.minutes()), static_cast<int32_t>(time.seconds()),
                     &status);
    if (U_FAILURE(status)) ThrowSetValue();
    // Resolve the fields in the current zone before the zone changes.
    const UDate millis = ucal_getMillis(cal, &status);
    if (U_SUCCESS(status)) ucal_setMillis(cal, millis, &status);
    if (U_FAILURE(status))
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, u"Transformation in DateTimeTz::Set_Value()");
}

DateTimeEncoded DateTimeTz::Get_Value(DateTimeEncoded value) {
    if (!mCalendar) ThrowSetValue();
    UCalendar* cal = TzCal(mCalendar);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t hour = ucal_get(cal, UCAL_HOUR_OF_DAY, &status);
    const int32_t minute = ucal_get(cal, UCAL_MINUTE, &status);
    const int32_t second = ucal_get(cal, UCAL_SECOND, &status);
    const int32_t year = ucal_get(cal, UCAL_YEAR, &status);
    const int32_t month = ucal_get(cal, UCAL_MONTH, &status);
    const int32_t day = ucal_get(cal, UCAL_DATE, &status);
    // ICU counts years before year 1 as eras; the encoded year is astronomical.
    const int32_t era = ucal_get(cal, UCAL_ERA, &status);
    if (U_FAILURE(status))
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, u"Transformation in DateTimeTz::Set_Value()");
    return DateTimeEncoded(
        DateEncoded(era == 0 ? 1 - year : year, static_cast<u16>(month + 1), static_cast<u16>(day)),
        TimeEncoded(static_cast<u16>(hour), static_cast<u16>(minute), static_cast<u16>(second),
                    value.time().milliseconds()));
}

DateTimeEncoded DateTimeTz::UTC_To_Local(DateTimeEncoded value, const String& zone) {
    if (!zone.isEmpty()) Check_TZ(zone);
    Set_TZ(String(u"GMT"));
    Set_Value(value);
    Set_TZ(zone.isEmpty() ? mDefaultTZ : zone);
    return Get_Value(value);
}

DateTimeEncoded DateTimeTz::Local_To_UTC(DateTimeEncoded value, const String& zone) {
    if (!zone.isEmpty()) Check_TZ(zone);
    Set_TZ(zone.isEmpty() ? mDefaultTZ : zone);
    Set_Value(value);
    Set_TZ(String(u"GMT"));
    return Get_Value(value);
}

}  // namespace brik
