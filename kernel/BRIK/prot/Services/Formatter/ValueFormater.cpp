#include "Services/Formatter/ValueFormater.h"

#include <unicode/ucal.h>
#include <unicode/udat.h>
#include <unicode/unum.h>

#include <string>

#include "Exceptions/Exceptions.h"
#include "Localization/Localization.h"

namespace brik {

namespace {

[[noreturn]] void ThrowFormatError(const std::string& parameter) {
    throw xZeloraError(ERR_ZELORA_FORMAT_ERROR, parameter);
}

[[noreturn]] void ThrowIncompatible() { ThrowFormatError("Incompatible format type"); }

// ICU writes the text after being asked for its length with no buffer.
template <class Writer>
String FormatWith(Writer write) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = write(nullptr, 0, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR) {
        if (U_FAILURE(status)) ThrowFormatError(u_errorName(status));
        return String();
    }
    String text;
    char16_t* buffer = text.getBuffer(length + 1);
    status = U_ZERO_ERROR;
    const int32_t written = write(reinterpret_cast<UChar*>(buffer), length + 1, &status);
    if (U_FAILURE(status)) {
        text.releaseBuffer(0);
        ThrowFormatError(u_errorName(status));
    }
    text.releaseBuffer(written);
    return text;
}

}  // namespace

ValueFormater::~ValueFormater() { CloseAll(); }

void ValueFormater::CloseAll() {
    if (mNumberFormat) unum_close(static_cast<UNumberFormat*>(mNumberFormat));
    if (mDateFormat) udat_close(static_cast<UDateFormat*>(mDateFormat));
    if (mTimeFormat) udat_close(static_cast<UDateFormat*>(mTimeFormat));
    if (mDateTimeFormat) udat_close(static_cast<UDateFormat*>(mDateTimeFormat));
    if (mCalendar) ucal_close(static_cast<UCalendar*>(mCalendar));
    mNumberFormat = mDateFormat = mTimeFormat = mDateTimeFormat = mCalendar = nullptr;
}

void ValueFormater::SetFormat(const String* pattern, EFormat format, const String* localeName) {
    CloseAll();
    if (format == 0 || format == kDateFormat)
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "This format");
    if (format > kDateFormat_Pattern) return;

    const bool usePattern = pattern && !pattern->isEmpty();
    const UChar* patternUnits = usePattern ? reinterpret_cast<const UChar*>(pattern->c_str()) : nullptr;
    const int32_t patternLength = usePattern ? pattern->length() : 0;

    std::string locale;
    if (localeName) {
        const char* rendered = localeName->getBufferA();
        locale = rendered ? rendered : "";
    } else {
        smart_ptr<I_Localizable> sys = GetLocalizableSys_Exclusive();
        const char* name = sys ? sys->get_LocaleName() : nullptr;
        locale = name ? name : "";
    }
    // The locale given by the caller names the failure; the system one does not.
    const std::string failurePrefix = (localeName ? locale : std::string()) + " Error: ";

    if (format < kDateFormatFull) {
        UNumberFormatStyle style = UNUM_DECIMAL;
        switch (format) {
            case kNumberFormat: style = usePattern ? UNUM_PATTERN_DECIMAL : UNUM_DECIMAL; break;
            case kCurrencyFormat: style = UNUM_CURRENCY; break;
            case kPercentageFormat: style = UNUM_PERCENT; break;
            case kScientificFormat: style = UNUM_SCIENTIFIC; break;
            case kRuleBasedFormat_SpellOut: style = UNUM_SPELLOUT; break;
            case kRuleBasedFormat_Ordinal: style = UNUM_ORDINAL; break;
            case kRuleBasedFormat_Duration: style = UNUM_DURATION; break;
            default: style = UNUM_PATTERN_RULEBASED; break;
        }
        // Only the pattern styles read a pattern.
        const bool takesPattern = style == UNUM_PATTERN_DECIMAL || style == UNUM_PATTERN_RULEBASED;
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError;
        UNumberFormat* opened = unum_open(style, takesPattern ? patternUnits : nullptr,
                                          takesPattern ? patternLength : 0, locale.c_str(),
                                          &parseError, &status);
        if (U_FAILURE(status)) {
            if (opened) unum_close(opened);
            ThrowFormatError(failurePrefix + u_errorName(status));
        }
        mNumberFormat = opened;
        return;
    }

    UErrorCode status = U_ZERO_ERROR;
    UCalendar* calendar = ucal_open(nullptr, -1, locale.c_str(), UCAL_GREGORIAN, &status);
    if (U_FAILURE(status)) {
        if (calendar) ucal_close(calendar);
        ThrowFormatError(u_errorName(status));
    }
    mCalendar = calendar;

    const bool byPattern = format == kDateFormat_Pattern;
    const UDateFormatStyle style =
        byPattern ? UDAT_PATTERN : static_cast<UDateFormatStyle>(format - kDateFormatFull);
    auto open = [&](UDateFormatStyle timeStyle, UDateFormatStyle dateStyle) -> void* {
        UErrorCode openStatus = U_ZERO_ERROR;
        UDateFormat* opened = udat_open(timeStyle, dateStyle, locale.c_str(), nullptr, -1,
                                        byPattern ? patternUnits : nullptr,
                                        byPattern ? patternLength : 0, &openStatus);
        if (U_FAILURE(openStatus)) {
            if (opened) udat_close(opened);
            ThrowFormatError(failurePrefix + u_errorName(openStatus));
        }
        return opened;
    };
    // Each handle is stored as soon as it exists, so a later failure leaves nothing unowned.
    if (byPattern) {
        mDateFormat = open(UDAT_PATTERN, UDAT_PATTERN);
        mTimeFormat = open(UDAT_PATTERN, UDAT_PATTERN);
        mDateTimeFormat = open(UDAT_PATTERN, UDAT_PATTERN);
    } else {
        mDateFormat = open(UDAT_NONE, style);
        mTimeFormat = open(style, UDAT_NONE);
        mDateTimeFormat = open(style, style);
    }
}

String ValueFormater::FormatInteger(long long value) {
    if (!mNumberFormat) ThrowIncompatible();
    auto* format = static_cast<UNumberFormat*>(mNumberFormat);
    return FormatWith([&](UChar* buffer, int32_t capacity, UErrorCode* status) {
        return unum_formatInt64(format, static_cast<int64_t>(value), buffer, capacity, nullptr, status);
    });
}

String ValueFormater::FormatDouble(double value) {
    if (!mNumberFormat) ThrowIncompatible();
    auto* format = static_cast<UNumberFormat*>(mNumberFormat);
    return FormatWith([&](UChar* buffer, int32_t capacity, UErrorCode* status) {
        return unum_formatDouble(format, value, buffer, capacity, nullptr, status);
    });
}

String ValueFormater::FormatInstant(void* format, DateEncoded date, TimeEncoded time) {
    if (!format || !mCalendar) ThrowIncompatible();
    auto* calendar = static_cast<UCalendar*>(mCalendar);
    UErrorCode status = U_ZERO_ERROR;
    // Cleared first so that no millisecond or era of the moment of opening stays behind.
    ucal_clear(calendar);
    ucal_setDateTime(calendar, static_cast<int32_t>(date.year()), static_cast<int32_t>(date.month()) - 1,
                     static_cast<int32_t>(date.day()), static_cast<int32_t>(time.hours()),
                     static_cast<int32_t>(time.minutes()), static_cast<int32_t>(time.seconds()),
                     &status);
    if (U_FAILURE(status)) ThrowFormatError(u_errorName(status));
    const UDate instant = ucal_getMillis(calendar, &status);
    if (U_FAILURE(status)) ThrowFormatError(u_errorName(status));
    auto* dateFormat = static_cast<UDateFormat*>(format);
    return FormatWith([&](UChar* buffer, int32_t capacity, UErrorCode* formatStatus) {
        return udat_format(dateFormat, instant, buffer, capacity, nullptr, formatStatus);
    });
}

String ValueFormater::FormatDate(DateEncoded date) {
    return FormatInstant(mDateFormat, date, TimeEncoded());
}

String ValueFormater::FormatTime(TimeEncoded time) {
    return FormatInstant(mTimeFormat, mTimeOnlyDate, time);
}

String ValueFormater::FormatDateTime(DateTimeEncoded dateTime) {
    return FormatInstant(mDateTimeFormat, dateTime.date(), dateTime.time());
}

smart_ptr<I_ValueFormater> CreateValueFormater(const String* pattern, EFormat format,
                                               const String* localeName) {
    smart_ptr<I_ValueFormater> formater(new ValueFormater);
    formater->SetFormat(pattern, format, localeName);
    return formater;
}

}  // namespace brik
