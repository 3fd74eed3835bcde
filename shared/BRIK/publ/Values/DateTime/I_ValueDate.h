// Field-wise faces of the date, time and date-time values.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/Types.h"

namespace brik {

struct DTFormat;

// Id 2203.
struct I_ValueDate : public I_Unknown {
    // The format the value's text follows: its database's or its own.
    virtual DTFormat const* get_DTFormat() const = 0;
    virtual int get_Year() const = 0;
    virtual void put_Year(int year) = 0;
    virtual u16 get_Month() const = 0;
    virtual void put_Month(u16 month) = 0;
    virtual u16 get_Day() const = 0;
    virtual void put_Day(u16 day) = 0;
    virtual void get_Date(int& year, u16& month, u16& day) const = 0;
    virtual void put_Date(int year, u16 month, u16 day) = 0;
};

// Id 2205.
struct I_ValueTime : public I_Unknown {
    virtual DTFormat const* get_DTFormat() const = 0;
    virtual u16 get_Hours() const = 0;
    virtual void put_Hours(u16 hours) = 0;
    virtual u16 get_Minutes() const = 0;
    virtual void put_Minutes(u16 minutes) = 0;
    virtual u16 get_Seconds() const = 0;
    virtual void put_Seconds(u16 seconds) = 0;
    virtual u16 get_Milliseconds() const = 0;
    virtual void put_Milliseconds(u16 milliseconds) = 0;
    virtual void get_Time(u16& hours, u16& minutes, u16& seconds, u16& milliseconds) const = 0;
    virtual void put_Time(u16 hours, u16 minutes, u16 seconds, u16 milliseconds) = 0;
};

// Id 2204: the date operations, then the time ones, then the whole word's parts.
struct I_ValueDateTime : public I_Unknown {
    virtual DTFormat const* get_DTFormat() const = 0;
    virtual int get_Year() const = 0;
    virtual void put_Year(int year) = 0;
    virtual u16 get_Month() const = 0;
    virtual void put_Month(u16 month) = 0;
    virtual u16 get_Day() const = 0;
    virtual void put_Day(u16 day) = 0;
    virtual void get_Date(int& year, u16& month, u16& day) const = 0;
    virtual void put_Date(int year, u16 month, u16 day) = 0;

    virtual u16 get_Hours() const = 0;
    virtual void put_Hours(u16 hours) = 0;
    virtual u16 get_Minutes() const = 0;
    virtual void put_Minutes(u16 minutes) = 0;
    virtual u16 get_Seconds() const = 0;
    virtual void put_Seconds(u16 seconds) = 0;
    virtual u16 get_Milliseconds() const = 0;
    virtual void put_Milliseconds(u16 milliseconds) = 0;
    virtual void get_Time(u16& hours, u16& minutes, u16& seconds, u16& milliseconds) const = 0;
    virtual void put_Time(u16 hours, u16 minutes, u16 seconds, u16 milliseconds) = 0;

    virtual void get_DateTime(int& year, u16& month, u16& day, u16& hours, u16& minutes, u16& seconds,
                              u16& milliseconds) const = 0;
    virtual void put_DateTime(int year, u16 month, u16 day, u16 hours, u16 minutes, u16 seconds,
                              u16 milliseconds) = 0;
};

}  // namespace brik
