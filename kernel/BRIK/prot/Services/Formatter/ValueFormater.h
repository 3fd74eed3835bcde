// Locale-dependent text of numbers, dates, times and date-times through ICU's number and date
// formats.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"
#include "Interfaces/I_ValueFormater.h"
#include "Records/ForeignPlugin.h"

namespace brik {

class ValueFormater final : public I_ValueFormater, public ForeignPlugin_imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(ValueFormater)
    BRIK_INTERFACE(I_ValueFormater, iid::I_ValueFormater)
    BRIK_INTERFACE(I_ForeignPlugin, iid::I_ForeignPlugin)
    BRIK_INTERFACE_TABLE_END()

  public:
    ValueFormater() = default;
    ValueFormater(const ValueFormater&) = delete;
    ValueFormater& operator=(const ValueFormater&) = delete;
    ~ValueFormater() override;

    void SetFormat(const String* pattern, EFormat format, const String* localeName) override;
    String FormatInteger(long long value) override;
    String FormatDouble(double value) override;
    String FormatDate(DateEncoded date) override;
    String FormatTime(TimeEncoded time) override;
    String FormatDateTime(DateTimeEncoded dateTime) override;

  private:
    void CloseAll();
    // The calendar's instant at the date and time, formatted by one of the date formats.
    String FormatInstant(void* format, DateEncoded date, TimeEncoded time);

    // ICU handles, all owned; null while not open.
    void* mNumberFormat = nullptr;    // UNumberFormat*
    void* mDateFormat = nullptr;      // UDateFormat*
    void* mTimeFormat = nullptr;      // UDateFormat*
    void* mDateTimeFormat = nullptr;  // UDateFormat*
    void* mCalendar = nullptr;        // UCalendar*
    // The date a time alone is formatted on.
    const DateEncoded mTimeOnlyDate{1970, 1, 1};
};

// A formatter with its format set; an error while setting it passes on and nothing is kept.
smart_ptr<I_ValueFormater> CreateValueFormater(const String* pattern, EFormat format,
                                               const String* localeName);

}  // namespace brik
