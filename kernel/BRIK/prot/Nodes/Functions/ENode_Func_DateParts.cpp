#include "Nodes/Functions/ENode_Func_DateParts.h"

#include <unicode/ucal.h>

#include "Exceptions/Exceptions.h"
#include "Nodes/Expressions/Registries/NodeRegistry.h"
#include "Nodes/Functions/ENode_Func_DateClock.h"
#include "Nodes/Functions/ENode_Func_String.h"

namespace brik {

namespace {

constexpr u32 kOne = ArgCountWord(1, 1);

const char16_t* const kDayNames[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                     u"Thursday", u"Friday", u"Saturday"};
const char16_t* const kMonthNames[] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                       u"July",    u"August",   u"September", u"October", u"November", u"December"};

bool IsLeap(i64 year) { return year % 4 == 0 && (year % 100 != 0 || (year % 400 == 0 && year != 0)); }

}  // namespace

i32 DayNumberOf(i32 year, u16 month, u16 day) { return GetDaysCount(year, month, day); }

bool DateOfDayNumber(i64 n, i32& year, u16& month, u16& day) {
    if (n < 366 || n > 3652499) return false;
    static constexpr i64 kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    i64 y = (n * 100) / 36525;
    i64 dayOfYear = (((y - 1) / 100) * 3 + 3) / 4 + n - (y - 1) / 4 - 365 * y;
    while (dayOfYear > (IsLeap(y) ? 366 : 365)) {
        dayOfYear -= IsLeap(y) ? 366 : 365;
        ++y;
    }
    bool february29 = false;
    if (IsLeap(y) && dayOfYear > 59) {
        february29 = dayOfYear == 60;
        --dayOfYear;
    }
    u16 m = 0;
    while (m < 11 && dayOfYear > kMonthDays[m]) dayOfYear -= kMonthDays[m++];
    year = static_cast<i32>(y);
    month = static_cast<u16>(m + 1);
    day = static_cast<u16>(dayOfYear + (february29 ? 1 : 0));
    return true;
}

#define BRIK_DATE_PART_CTORS(Name, Base, display, count, argsText, help)                     \
    Name::Name() { Describe(*this, display, count, argsText, help, kFuncCat_DateTime); }     \
    Name::Name(smart_ptr<I_ENode> argument) : Base(std::move(argument)) {                    \
        Describe(*this, display, count, argsText, help, kFuncCat_DateTime);                  \
    }

BRIK_DATE_PART_CTORS(ENode_Func_Year, ENode_Func_DateTime, "Year", kOne, "Date", "Returns the year for Date.")
BRIK_DATE_PART_CTORS(ENode_Func_Month, ENode_Func_DateTime, "Month", kOne, "Date",
                     "Returns the month for Date, in the range 1 to 12.")
BRIK_DATE_PART_CTORS(ENode_Func_Quarter, ENode_Func_DateTime, "Quarter", kOne, "Date",
                     "Returns the quarter of the year for Date, in the range 1 to 4.")
BRIK_DATE_PART_CTORS(ENode_Func_DayOfMonth, ENode_Func_DateTime, "DayOfMonth", kOne, "Date",
                     "Returns the day of the month for Date.")
BRIK_DATE_PART_CTORS(ENode_Func_Hour, ENode_Func_DateTime, "Hour", kOne, "Time",
                     "Returns the hour for a given Time in the range 0 to 23.")
BRIK_DATE_PART_CTORS(ENode_Func_Minute, ENode_Func_DateTime, "Minute", kOne, "Time",
                     "Returns the minute for a given Time, in the range 0 to 59.")
BRIK_DATE_PART_CTORS(ENode_Func_Second, ENode_Func_DateTime, "Second", kOne, "Time",
                     "Returns the second for a given Time, in the range 0 to 59.")
BRIK_DATE_PART_CTORS(ENode_Func_To_Days, ENode_Func_DateTime, "To_Days", kOne, "Date",
                     "For a given Date, returns a daynumber (the number of days since year 0).")
BRIK_DATE_PART_CTORS(ENode_Func_Time_To_Sek, ENode_Func_DateTime, "Time_To_Sek", kOne, "Time",
                     "Returns the number of seconds in the Time.")
BRIK_DATE_PART_CTORS(ENode_Func_GetTime, ENode_Func_DateTime, "GetTime", kOne, "Date",
                     "Return 'time' part from passed param.")
BRIK_DATE_PART_CTORS(ENode_Func_From_Days, ENode_Func_DateTime, "From_Days", kOne, "arg_day_count",
                     "Converts the number of days in the Date type.")
BRIK_DATE_PART_CTORS(ENode_Func_Sec_To_Time, ENode_Func_DateTime, "Sec_To_Time", kOne, "Seconds",
                     "Returns the Seconds argument converted to the Time format 'HH:MM:SS'.")
BRIK_DATE_PART_CTORS(ENode_Func_GetDate, ENode_Func_DateTime, "GetDate", ArgCountWord(0, 1), "Date = now()",
                     "Returns the current date and time if no param. passed. And return 'date' part from passed "
                     "param. otherwise.")
BRIK_DATE_PART_CTORS(ENode_Func_WeekDay, ENode_Func_CalendarPart, "WeekDay", kOne, "Date",
                     "Returns the weekday index for Date (1 = Sunday, 7 Saturday).")
BRIK_DATE_PART_CTORS(ENode_Func_DayOfYear, ENode_Func_CalendarPart, "DayOfYear", kOne, "Date",
                     "Returns the day of the year for Date. Range is 1 to 366.")
BRIK_DATE_PART_CTORS(ENode_Func_Week, ENode_Func_CalendarPart, "Week", ArgCountWord(1, 3),
                     "Date, [FirstWeekDay=0], [MinDaysInFirstWeek= 1]",
                     "Returns the week number for Date in the range 1 - 52 (53), depends on MinDaysInFirstWeek "
                     "parameter.Parameter FirstWeekDay can be in range 0-6. Where 0 - Sunday, 1 - Monday... "
                     "Parameter MinDaysInFirstWeek should be in the range 1 to 7.")
BRIK_DATE_PART_CTORS(ENode_Func_DayName, ENode_Func_NamePart, "DayName", kOne, "Date",
                     "Returns the name of the weekday for Date.")
BRIK_DATE_PART_CTORS(ENode_Func_MonthName, ENode_Func_NamePart, "MonthName", kOne, "Date",
                     "Returns the full name of the month for Date.")

#undef BRIK_DATE_PART_CTORS

// Result types.
#define BRIK_RESULT_TYPE(Name, type) \
    void Name::ComputeResultType() { mType = type; }

BRIK_RESULT_TYPE(ENode_Func_Year, kExpr_INT)
BRIK_RESULT_TYPE(ENode_Func_Month, kExpr_INT)
BRIK_RESULT_TYPE(ENode_Func_Quarter, kExpr_INT)
BRIK_RESULT_TYPE(ENode_Func_DayOfMonth, kExpr_INT)
BRIK_RESULT_TYPE(ENode_Func_Hour, kExpr_INT)
BRIK_RESULT_TYPE(ENode_Func_Minute, kExpr_INT)
BRIK_RESULT_TYPE(ENode_Func_Second, kExpr_INT)
BRIK_RESULT_TYPE(ENode_Func_To_Days, kExpr_INT)
BRIK_RESULT_TYPE(ENode_Func_Time_To_Sek, kExpr_INT)
BRIK_RESULT_TYPE(ENode_Func_GetTime, kExpr_TIME)
BRIK_RESULT_TYPE(ENode_Func_From_Days, kExpr_DATE)
BRIK_RESULT_TYPE(ENode_Func_Sec_To_Time, kExpr_TIME)
BRIK_RESULT_TYPE(ENode_Func_GetDate, kExpr_DATE)
BRIK_RESULT_TYPE(ENode_Func_CalendarPart, kExpr_INT)
BRIK_RESULT_TYPE(ENode_Func_NamePart, kExpr_STRING)
BRIK_RESULT_TYPE(ENode_Func_DateName, kExpr_STRING)
BRIK_RESULT_TYPE(ENode_Func_DatePart, kExpr_INT)

#undef BRIK_RESULT_TYPE

// Preparing: the base's, then the date-like check of the first argument.
#define BRIK_DATE_LIKE_PREPARE(Name)                                      \
    smart_ptr<I_ENode> Name::Preprocess_alg(Environment& env) {           \
        ENode_Func_DateTime::Preprocess_alg(env);                         \
        CheckArgIsDateTime(1);                                            \
        return nullptr;                                                   \
    }

BRIK_DATE_LIKE_PREPARE(ENode_Func_Year)
BRIK_DATE_LIKE_PREPARE(ENode_Func_Month)
BRIK_DATE_LIKE_PREPARE(ENode_Func_Quarter)
BRIK_DATE_LIKE_PREPARE(ENode_Func_DayOfMonth)
BRIK_DATE_LIKE_PREPARE(ENode_Func_Hour)
BRIK_DATE_LIKE_PREPARE(ENode_Func_Minute)
BRIK_DATE_LIKE_PREPARE(ENode_Func_Second)
BRIK_DATE_LIKE_PREPARE(ENode_Func_To_Days)
BRIK_DATE_LIKE_PREPARE(ENode_Func_Time_To_Sek)
BRIK_DATE_LIKE_PREPARE(ENode_Func_GetTime)
BRIK_DATE_LIKE_PREPARE(ENode_Func_CalendarPart)
BRIK_DATE_LIKE_PREPARE(ENode_Func_NamePart)

#undef BRIK_DATE_LIKE_PREPARE

smart_ptr<I_ENode> ENode_Func_From_Days::Preprocess_alg(Environment& env) {
    ENode_Func_DateTime::Preprocess_alg(env);
    if (Arg(0)->get_Type() != kExpr_INT) ThrowWrongParam(1);
    return nullptr;
}

smart_ptr<I_ENode> ENode_Func_Sec_To_Time::Preprocess_alg(Environment& env) {
    ENode_Func_DateTime::Preprocess_alg(env);
    if (Arg(0)->get_Type() != kExpr_INT) ThrowWrongParam(1);
    return nullptr;
}

smart_ptr<I_ENode> ENode_Func_GetDate::Preprocess_alg(Environment& env) {
    if (mArgCount == 0) AddChild(smart_ptr<I_ENode>(new ENode_Func_Now()));
    ENode_Func_DateTime::Preprocess_alg(env);
    CheckArgIsDateTime(1);
    return nullptr;
}

// Evaluation of the simple extractors: the date (or time) parts of the first argument.
#define BRIK_DATE_PART_VALUE(Name, answer)                      \
    i32 Name::get_Long(REC_ID record) {                         \
        i32 year = 0;                                           \
        u16 month = 0;                                          \
        u16 day = 0;                                            \
        GetArgDate(record, 1, year, month, day);                \
        if (mIsNull || TakeArgNull(1)) return 0;                \
        return answer;                                          \
    }
#define BRIK_TIME_PART_VALUE(Name, answer)                                   \
    i32 Name::get_Long(REC_ID record) {                                      \
        u16 hour = 0;                                                        \
        u16 minute = 0;                                                      \
        u16 second = 0;                                                      \
        u16 millisecond = 0;                                                 \
        GetArgTime(record, 1, hour, minute, second, millisecond);            \
        if (mIsNull || TakeArgNull(1)) return 0;                             \
        return answer;                                                       \
    }

BRIK_DATE_PART_VALUE(ENode_Func_Year, year)
BRIK_DATE_PART_VALUE(ENode_Func_Month, month)
BRIK_DATE_PART_VALUE(ENode_Func_Quarter, (month + 2) / 3)
BRIK_DATE_PART_VALUE(ENode_Func_DayOfMonth, day)
BRIK_DATE_PART_VALUE(ENode_Func_To_Days, DayNumberOf(year, month, day))
BRIK_DATE_PART_VALUE(ENode_Func_GetDate, PackDate(year, month, day))
BRIK_TIME_PART_VALUE(ENode_Func_Hour, hour)
BRIK_TIME_PART_VALUE(ENode_Func_Minute, minute)
BRIK_TIME_PART_VALUE(ENode_Func_Second, second)
BRIK_TIME_PART_VALUE(ENode_Func_Time_To_Sek, hour * 3600 + minute * 60 + second)
BRIK_TIME_PART_VALUE(ENode_Func_GetTime, static_cast<i32>(PackTime(hour, minute, second, millisecond)))

#undef BRIK_DATE_PART_VALUE
#undef BRIK_TIME_PART_VALUE

i32 ENode_Func_From_Days::get_Long(REC_ID record) {
    const i64 n = Arg(0)->get_LLong(record);
    mIsNull = Arg(0)->get_IsNull();
    i32 year = 0;
    u16 month = 0;
    u16 day = 0;
    if (mIsNull || !DateOfDayNumber(n, year, month, day)) {
        mIsNull = true;
        return 0;
    }
    return PackDate(year, month, day);
}

i32 ENode_Func_Sec_To_Time::get_Long(REC_ID record) {
    const i64 s = Arg(0)->get_LLong(record);
    mIsNull = Arg(0)->get_IsNull() || s < 0 || s > 86399;
    if (mIsNull) return 0;
    return static_cast<i32>(PackTime(static_cast<u16>(s / 3600), static_cast<u16>((s / 60) % 60),
                                     static_cast<u16>(s % 60), 0));
}

// Calendar parts

void ENode_Func_CalendarPart::InitSelfOnPreprocess(I_Database* database) {
    ENode_Func_DateTime::InitSelfOnPreprocess(database);
    mCalendar.Open(WeekStartsOnMonday(), InitName(), __LINE__);
}

void ENode_Func_CalendarPart::EnsureCalendar() {
    // A clone evaluated before it is prepared opens its calendar here.
    if (!mCalendar) mCalendar.Open(WeekStartsOnMonday(), InitName(), __LINE__);
}

i32 ENode_Func_CalendarPart::get_Long(REC_ID record) {
    i32 year = 0;
    u16 month = 0;
    u16 day = 0;
    GetArgDate(record, 1, year, month, day);
    if (mIsNull || TakeArgNull(1)) return 0;
    EnsureCalendar();
    auto* calendar = static_cast<UCalendar*>(mCalendar.get());
    UErrorCode status = U_ZERO_ERROR;
    ucal_setDate(calendar, year, static_cast<i32>(month) - 1, day, &status);
    if (CalendarField() == UCAL_DAY_OF_YEAR) status = U_ZERO_ERROR;
    const i32 answer = ucal_get(calendar, static_cast<UCalendarDateFields>(CalendarField()), &status);
    if (U_FAILURE(status)) {
        mIsNull = true;
        return 0;
    }
    return answer;
}

i32 ENode_Func_WeekDay::CalendarField() const { return UCAL_DAY_OF_WEEK; }
const char* ENode_Func_WeekDay::InitName() const { return "brik::ENode_Func_WeekDay::InitSelfOnPreprocess"; }
i32 ENode_Func_DayOfYear::CalendarField() const { return UCAL_DAY_OF_YEAR; }
const char* ENode_Func_DayOfYear::InitName() const { return "brik::ENode_Func_DayOfYear::InitSelfOnPreprocess"; }
i32 ENode_Func_Week::CalendarField() const { return UCAL_WEEK_OF_YEAR; }
const char* ENode_Func_Week::InitName() const { return "brik::ENode_Func_Week::InitSelfOnPreprocess"; }

void ENode_Func_Week::InitSelfOnPreprocess(I_Database* database) {
    ENode_Func_CalendarPart::InitSelfOnPreprocess(database);
    auto* calendar = static_cast<UCalendar*>(mCalendar.get());
    if (mArgCount >= 2) {
        i32 first = Arg(1)->get_Long(0);
        if (Arg(1)->get_IsNull()) first = 0;
        if (static_cast<u32>(first) > 6) throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, std::string("Week"), std::to_string(first));
        ucal_setAttribute(calendar, UCAL_FIRST_DAY_OF_WEEK, first + 1);
    }
    if (mArgCount >= 3) {
        const i64 minimal = Arg(2)->get_LLong(0);
        ucal_setAttribute(calendar, UCAL_MINIMAL_DAYS_IN_FIRST_WEEK, static_cast<i32>(static_cast<u8>(minimal)));
    }
}

// Names

ENode_Func_NamePart::ENode_Func_NamePart(const ENode_Func_NamePart& other)
    : I_Unknown(), ENode_Func_DateTime(other), mInner(CloneShared<ENode_Func_DateTime>(other.mInner.get())) {}

void ENode_Func_NamePart::CalcLengthClass() { mLengthClass = kLength_Variable; }

char16_t* ENode_Func_NamePart::get_String(REC_ID record, char16_t* buffer, u32 maxChars) {
    const String text = get_String(record, static_cast<i32>(std::min<u32>(maxChars, 0x7FFFFFFFu)));
    return CopyTextOut(text, mIsNull, buffer, maxChars);
}

String ENode_Func_NamePart::get_String(REC_ID, i32) { return String(); }

void ENode_Func_DayName::InitSelfOnPreprocess(I_Database* database) {
    ENode_Func_DateTime::InitSelfOnPreprocess(database);
    mInner = new ENode_Func_WeekDay(smart_ptr<I_ENode>(Arg(0)));
    mInner->InitSelfOnPreprocess(database);
}

String ENode_Func_DayName::get_String(REC_ID record, i32 maxChars) {
    if (!mInner) InitSelfOnPreprocess(mDatabase);
    const i32 weekday = mInner->get_Long(record);
    mIsNull = mInner->get_IsNull() || weekday < 1 || weekday > 7;
    if (mIsNull) return String();
    return CutText(String(kDayNames[weekday - 1]), maxChars);
}

void ENode_Func_MonthName::InitSelfOnPreprocess(I_Database* database) {
    ENode_Func_DateTime::InitSelfOnPreprocess(database);
    mInner = new ENode_Func_Month(smart_ptr<I_ENode>(Arg(0)));
    mInner->InitSelfOnPreprocess(database);
}

String ENode_Func_MonthName::get_String(REC_ID record, i32 maxChars) {
    if (!mInner) InitSelfOnPreprocess(mDatabase);
    const i32 month = mInner->get_Long(record);
    // A packed month field of 0 or 13 to 15 names no month.
    mIsNull = mInner->get_IsNull() || month < 1 || month > 12;
    if (mIsNull) return String();
    return CutText(String(kMonthNames[month - 1]), maxChars);
}

// DATENAME and DATEPART

ENode_Func_DateName::ENode_Func_DateName() : ENode_Func_DatePartBy(0) {
    Describe(*this, "DateName", ArgCountWord(2, 2), "Date, DatePart",
             "Returns the name of the date part of the given Date. If the value does not have a string name, then an "
             "integer value is returned.",
             kFuncCat_DateTime);
}

void ENode_Func_DateName::CalcLengthClass() { mLengthClass = kLength_Variable; }

ENode_Func_DatePart::ENode_Func_DatePart() : ENode_Func_DatePartBy(1) {
    Describe(*this, "DatePart", ArgCountWord(2, 2), "Date, DatePart",
             "Returns the integer value that is part of a given Date as specified by the parameter DatePart.",
             kFuncCat_DateTime);
}

ENode_Func_DatePartBy::ENode_Func_DatePartBy(const ENode_Func_DatePartBy& other)
    : I_Unknown(),
      ENode_Func_DateTime(other),
      mMode(other.mMode),
      mPart(CloneShared<ENode_Func_DateTime>(other.mPart.get())) {}

smart_ptr<I_ENode> ENode_Func_DatePartBy::Preprocess_alg(Environment& env) {
    ENode_Func_DateTime::Preprocess_alg(env);
    CheckArgIsDateTime(1);
    if (Arg(1)->get_Kind() != kNode_StringConst) ThrowWrongParam(2);
    const String name = Arg(1)->get_String(0, -1);
    smart_ptr<ENode_Func_DateTime> part;
    if (!Arg(1)->get_IsNull()) part = MakeDatePartNode(name, mMode, smart_ptr<I_ENode>(Arg(0)));
    mPart = part;
    if (!mPart) ThrowWrongParam(2);
    mPart->InitSelfOnPreprocess(mDatabase);
    return nullptr;
}

i32 ENode_Func_DatePartBy::get_Long(REC_ID record) {
    if (!mPart) {
        mIsNull = true;
        return 0;
    }
    const i32 value = mPart->get_Long(record);
    mIsNull = mPart->get_IsNull();
    return value;
}

String ENode_Func_DatePartBy::get_String(REC_ID record, i32 maxChars) {
    if (!mPart) {
        mIsNull = true;
        return String();
    }
    String text = mPart->get_String(record, maxChars);
    mIsNull = mPart->get_IsNull();
    return mIsNull ? String() : text;
}

char16_t* ENode_Func_DatePartBy::get_String(REC_ID record, char16_t* buffer, u32 maxChars) {
    if (!mPart) {
        mIsNull = true;
        return nullptr;
    }
    char16_t* end = mPart->get_String(record, buffer, maxChars);
    mIsNull = mPart->get_IsNull();
    return mIsNull ? nullptr : end;
}

void RegisterDatePartFunctions(FunctionRegistry& registry) {
    RegisterFunc("year", [] { return new ENode_Func_Year(); }, registry);
    RegisterFunc("month", [] { return new ENode_Func_Month(); }, registry);
    RegisterFunc("quarter", [] { return new ENode_Func_Quarter(); }, registry);
    RegisterFunc("day", [] { return new ENode_Func_DayOfMonth(); }, registry);
    RegisterFunc("dayofmonth", [] { return new ENode_Func_DayOfMonth(); }, registry);
    RegisterFunc("hour", [] { return new ENode_Func_Hour(); }, registry);
    RegisterFunc("minute", [] { return new ENode_Func_Minute(); }, registry);
    RegisterFunc("second", [] { return new ENode_Func_Second(); }, registry);
    RegisterFunc("dayofweek", [] { return new ENode_Func_WeekDay(); }, registry);
    RegisterFunc("weekday", [] { return new ENode_Func_WeekDay(); }, registry);
    RegisterFunc("dayofyear", [] { return new ENode_Func_DayOfYear(); }, registry);
    RegisterFunc("week", [] { return new ENode_Func_Week(); }, registry);
    RegisterFunc("dayname", [] { return new ENode_Func_DayName(); }, registry);
    RegisterFunc("monthname", [] { return new ENode_Func_MonthName(); }, registry);
    RegisterFunc("datename", [] { return new ENode_Func_DateName(); }, registry);
    RegisterFunc("datepart", [] { return new ENode_Func_DatePart(); }, registry);
    RegisterFunc("getdate", [] { return new ENode_Func_GetDate(); }, registry);
    RegisterFunc("gettime", [] { return new ENode_Func_GetTime(); }, registry);
    RegisterFunc("to_days", [] { return new ENode_Func_To_Days(); }, registry);
    RegisterFunc("from_days", [] { return new ENode_Func_From_Days(); }, registry);
    RegisterFunc("sec_to_time", [] { return new ENode_Func_Sec_To_Time(); }, registry);
    RegisterFunc("time_to_sec", [] { return new ENode_Func_Time_To_Sek(); }, registry);
}

}  // namespace brik
