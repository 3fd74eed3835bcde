// Conversion of encoded date-times between UTC and the local time of a named ICU time zone,
// and checks of zone names.
#pragma once

#include "Base/Types.h"
#include "Strings/String.h"
#include "Values/DateTime/DateTimeHelpers.h"

namespace brik {

class DateTimeTz {
  public:
    // Opens a Gregorian calendar in the default zone and reads the default zone's name.
    DateTimeTz();
    ~DateTimeTz();
    DateTimeTz(const DateTimeTz&) = delete;
    DateTimeTz& operator=(const DateTimeTz&) = delete;

    // An empty zone name means the default zone. Milliseconds pass through unchanged.
    DateTimeEncoded UTC_To_Local(DateTimeEncoded value, const String& zone);
    DateTimeEncoded Local_To_UTC(DateTimeEncoded value, const String& zone);

    bool Is_TZ_ValidName(const String& zone) const;
    // Empty when the name is no zone.
    String Get_TZ_CanonicalName(const String& zone) const;

    const String& get_DefaultTZ() const { return mDefaultTZ; }

  protected:
    void Set_DefaultTZ();
    void Check_TZ(const String& zone) const;
    void Set_TZ(const String& zone);
    void Set_Value(DateTimeEncoded value);
    DateTimeEncoded Get_Value(DateTimeEncoded value);

  private:
    void* mCalendar = nullptr;  // UCalendar*; null when ICU could not open it
    String mDefaultTZ;
};

}  // namespace brik
