// Calendar stepping for scheduled events: the next moment an event is due, and date-time
// arithmetic on ICU's Gregorian calendar in the process's default time zone.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/Types.h"
#include "Base/smart_ptr.h"
#include "Strings/String.h"

namespace brik {

// The unit of an event's interval, as stored in the event table.
enum ETimeIntervalType : u16 {
    kTimeInterval_Unknown = 0,
    kTimeInterval_Year = 1,
    kTimeInterval_Month = 2,
    kTimeInterval_Week = 3,
    kTimeInterval_Day = 4,
    kTimeInterval_Hour = 5,
    kTimeInterval_Minute = 6,
    kTimeInterval_Second = 7
};

// The encoded date-time that stands for "not due any more".
inline constexpr i64 kNeverDateTime = 0x7FFFFFFFFFFFFFFFLL;

class CalendarFacilities {
  public:
    // Opens a Gregorian calendar in the default zone with the locale of the calling thread's
    // exclusive system localizable. A failed open is kept in the status and the calendar is
    // never used.
    CalendarFacilities();
    ~CalendarFacilities();
    CalendarFacilities(const CalendarFacilities&) = delete;
    CalendarFacilities& operator=(const CalendarFacilities&) = delete;

    // The first of start, start + step, start + 2 steps, ... not before now; never when the
    // series cannot reach now. Milliseconds of start are dropped.
    i64 GetSoonestDateTime(i64 now, i64 start, u16 stepCount, ETimeIntervalType unit);
    // dateTime + seconds as "YYYY-MM-DD HH:MM:SS:000".
    String Add_AsSeconds(i64 dateTime, i32 seconds);
    // Seconds since midnight of the current local date-time + seconds. dateTime is not read:
    // callers pass anything there and rely on the current time.
    u32 Add_Seconds(i64 dateTime, i32 seconds);

    bool get_IsOpen() const { return mCalendar != nullptr; }
    i32 get_Status() const { return mStatus; }

  private:
    // Sets the calendar to the date-time without milliseconds; false on an ICU error.
    bool SetDateTime(i64 dateTime);
    // The calendar's fields encoded with milliseconds 0; false on an ICU error.
    bool ReadDateTime(i64& dateTime);
    void RequireOpen() const;

    void* mCalendar = nullptr;  // UCalendar*
    i32 mStatus = 0;            // UErrorCode of the last ICU call
};

// What the event planner reads of a field placed on the event's record.
struct I_EventField : public I_Unknown {
    virtual bool get_IsNull() const = 0;
    // The value read as an unsigned 16-bit number.
    virtual u16 get_UShort() const = 0;
    // The value read as an encoded date-time.
    virtual i64 get_DateTime() const = 0;
};

// The next moment at which the event whose record the six fields are placed on is due, or
// kNeverDateTime. The fields are "fld_interval_value", "fld_interval_unit", "fld_execute_at",
// "fld_starts", "fld_ends" and "fld_last_executed"; all six references are consumed.
i64 GetEffectiveStartTime(smart_ptr<I_EventField> intervalValue, smart_ptr<I_EventField> intervalUnit,
                          smart_ptr<I_EventField> executeAt, smart_ptr<I_EventField> starts,
                          smart_ptr<I_EventField> ends, smart_ptr<I_EventField> lastExecuted,
                          i64 now, CalendarFacilities& calendar, u16& stepCount,
                          ETimeIntervalType& unit, bool& recurring, i64& startsValue,
                          i64& endsValue);

}  // namespace brik
