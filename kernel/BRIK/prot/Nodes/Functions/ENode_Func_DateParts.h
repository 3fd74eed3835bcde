// The date and time extractors: YEAR, MONTH, QUARTER, DAY, HOUR, MINUTE, SECOND, WEEKDAY, DAYOFYEAR,
// WEEK, DAYNAME, MONTHNAME, DATENAME, DATEPART, GETDATE, GETTIME, TO_DAYS, FROM_DAYS, SEC_TO_TIME,
// TIME_TO_SEC. A NULL or unreadable argument reads as NULL.
#pragma once

#include "Nodes/Functions/ENode_Func_DateTime.h"

namespace brik {

// One class per function; each has a constructor over its argument for the nodes built inside
// other functions (DATENAME, DATEPART, DAYNAME, MONTHNAME, DATEDIFF).
#define BRIK_DATE_PART_CLASS_BEGIN(Name)                                                             \
    class Name : public ENode_Func_DateTime {                                                        \
      public:                                                                                        \
        Name();                                                                                      \
        explicit Name(smart_ptr<I_ENode> argument);                                                  \
        Name(const Name& other) = default;                                                           \
        smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new Name(*this)); }      \
        void ComputeResultType() override;                                                           \
        i32 get_Long(REC_ID record) override;                                                        \
        smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;

#define BRIK_DATE_PART_CLASS_END() };

BRIK_DATE_PART_CLASS_BEGIN(ENode_Func_Year)
BRIK_DATE_PART_CLASS_END()
BRIK_DATE_PART_CLASS_BEGIN(ENode_Func_Month)
BRIK_DATE_PART_CLASS_END()
BRIK_DATE_PART_CLASS_BEGIN(ENode_Func_Quarter)
BRIK_DATE_PART_CLASS_END()
BRIK_DATE_PART_CLASS_BEGIN(ENode_Func_DayOfMonth)
BRIK_DATE_PART_CLASS_END()
BRIK_DATE_PART_CLASS_BEGIN(ENode_Func_Hour)
BRIK_DATE_PART_CLASS_END()
BRIK_DATE_PART_CLASS_BEGIN(ENode_Func_Minute)
BRIK_DATE_PART_CLASS_END()
BRIK_DATE_PART_CLASS_BEGIN(ENode_Func_Second)
BRIK_DATE_PART_CLASS_END()
BRIK_DATE_PART_CLASS_BEGIN(ENode_Func_To_Days)
BRIK_DATE_PART_CLASS_END()
BRIK_DATE_PART_CLASS_BEGIN(ENode_Func_Time_To_Sek)
BRIK_DATE_PART_CLASS_END()
BRIK_DATE_PART_CLASS_BEGIN(ENode_Func_GetTime)
BRIK_DATE_PART_CLASS_END()
BRIK_DATE_PART_CLASS_BEGIN(ENode_Func_From_Days)
BRIK_DATE_PART_CLASS_END()
BRIK_DATE_PART_CLASS_BEGIN(ENode_Func_Sec_To_Time)
BRIK_DATE_PART_CLASS_END()
// Without an argument, a NOW node becomes its argument: today's date.
BRIK_DATE_PART_CLASS_BEGIN(ENode_Func_GetDate)
BRIK_DATE_PART_CLASS_END()

// WEEKDAY, DAYOFYEAR and WEEK ask an ICU calendar of their own (lenient: a day past its month's end
// counts on into the next month).
class ENode_Func_CalendarPart : public ENode_Func_DateTime {
  public:
    using ENode_Func_DateTime::ENode_Func_DateTime;
    ENode_Func_CalendarPart(const ENode_Func_CalendarPart& other) = default;

    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
    void InitSelfOnPreprocess(I_Database* database) override;
    void ComputeResultType() override;
    i32 get_Long(REC_ID record) override;

  protected:
    // The ICU field read (7 day of week, 6 day of year, 3 week of year) and the name errors quote.
    virtual i32 CalendarField() const = 0;
    virtual const char* InitName() const = 0;
    void EnsureCalendar();

    OwnedCalendar mCalendar;
};

#define BRIK_CALENDAR_PART_CLASS_BEGIN(Name)                                                         \
    class Name : public ENode_Func_CalendarPart {                                                    \
      public:                                                                                        \
        Name();                                                                                      \
        explicit Name(smart_ptr<I_ENode> argument);                                                  \
        Name(const Name& other) = default;                                                           \
        smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new Name(*this)); }      \
                                                                                                     \
      protected:                                                                                     \
        i32 CalendarField() const override;                                                          \
        const char* InitName() const override;

BRIK_CALENDAR_PART_CLASS_BEGIN(ENode_Func_WeekDay)
BRIK_DATE_PART_CLASS_END()
BRIK_CALENDAR_PART_CLASS_BEGIN(ENode_Func_DayOfYear)
BRIK_DATE_PART_CLASS_END()
// WEEK(Date, [FirstWeekDay 0..6], [MinDaysInFirstWeek]): the options are read once, when prepared.
BRIK_CALENDAR_PART_CLASS_BEGIN(ENode_Func_Week)
  public:
    void InitSelfOnPreprocess(I_Database* database) override;
BRIK_DATE_PART_CLASS_END()

#undef BRIK_CALENDAR_PART_CLASS_BEGIN

// DAYNAME and MONTHNAME: the English name of the inner WEEKDAY (MONTH) node's answer. A month
// outside 1 to 12 (a packed month field of 0 or 13 to 15) has no name: NULL.
class ENode_Func_NamePart : public ENode_Func_DateTime {
  public:
    using ENode_Func_DateTime::ENode_Func_DateTime;
    ENode_Func_NamePart(const ENode_Func_NamePart& other);

    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
    void ComputeResultType() override;
    String get_String(REC_ID record, i32 maxChars) override;
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override;
    void CalcLengthClass() override;

  protected:
    smart_ptr<ENode_Func_DateTime> mInner;
};

class ENode_Func_DayName : public ENode_Func_NamePart {
  public:
    ENode_Func_DayName();
    explicit ENode_Func_DayName(smart_ptr<I_ENode> argument);
    ENode_Func_DayName(const ENode_Func_DayName& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_DayName(*this)); }
    void InitSelfOnPreprocess(I_Database* database) override;
    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Func_NamePart::get_String;
};

class ENode_Func_MonthName : public ENode_Func_NamePart {
  public:
    ENode_Func_MonthName();
    explicit ENode_Func_MonthName(smart_ptr<I_ENode> argument);
    ENode_Func_MonthName(const ENode_Func_MonthName& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_MonthName(*this)); }
    void InitSelfOnPreprocess(I_Database* database) override;
    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Func_NamePart::get_String;
};

// DATENAME (mode 0, text) and DATEPART (mode 1, number): the extractor of a date-part name given
// as a string constant; another name, NULL or a non-constant raises 0x9050B naming "2".
class ENode_Func_DatePartBy : public ENode_Func_DateTime {
  public:
    explicit ENode_Func_DatePartBy(i32 mode) : mMode(mode) {}
    ENode_Func_DatePartBy(const ENode_Func_DatePartBy& other);

    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
    i32 get_Long(REC_ID record) override;
    String get_String(REC_ID record, i32 maxChars) override;
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override;

  protected:
    i32 mMode;
    smart_ptr<ENode_Func_DateTime> mPart;
};

class ENode_Func_DateName : public ENode_Func_DatePartBy {
  public:
    ENode_Func_DateName();
    ENode_Func_DateName(const ENode_Func_DateName& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_DateName(*this)); }
    void ComputeResultType() override;
    void CalcLengthClass() override;
};

class ENode_Func_DatePart : public ENode_Func_DatePartBy {
  public:
    ENode_Func_DatePart();
    ENode_Func_DatePart(const ENode_Func_DatePart& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_DatePart(*this)); }
    void ComputeResultType() override;
};

#undef BRIK_DATE_PART_CLASS_BEGIN
#undef BRIK_DATE_PART_CLASS_END

// The day number of a date (years below 200 widened: 0..69 to 20xx, 70..199 to 1970..2099).
i32 DayNumberOf(i32 year, u16 month, u16 day);
// The date of a day number from 366 to 3652499; false outside.
bool DateOfDayNumber(i64 dayNumber, i32& year, u16& month, u16& day);

void RegisterDatePartFunctions(FunctionRegistry& registry);

}  // namespace brik
