#include "Nodes/Functions/ENode_Func_DateArith.h"

#include <unicode/ucal.h>

#include <limits>

#include "Exceptions/Exceptions.h"
#include "Nodes/Expressions/Registries/NodeRegistry.h"
#include "Nodes/Functions/ENode_Func_DateParts.h"

namespace brik {

namespace {

UCalendar* Cal(const OwnedCalendar& calendar) { return static_cast<UCalendar*>(calendar.get()); }

// Sets the calendar to the parts; years before 1 go through ICU's era.
void SetCalendar(UCalendar* cal, i32 year, u16 month, u16 day, u16 hour, u16 minute, u16 second, UErrorCode& status) {
    ucal_clear(cal);
    if (year <= 0) ucal_set(cal, UCAL_ERA, 0);
    ucal_setDateTime(cal, year <= 0 ? 1 - year : year, static_cast<i32>(month) - 1, day, hour, minute, second, &status);
}

// Reads the calendar back; false on an ICU error or a year outside the packed field.
bool ReadCalendar(UCalendar* cal, u16 millisecond, i64& answer) {
    UErrorCode status = U_ZERO_ERROR;
    const i32 hour = ucal_get(cal, UCAL_HOUR_OF_DAY, &status);
    const i32 minute = ucal_get(cal, UCAL_MINUTE, &status);
    const i32 second = ucal_get(cal, UCAL_SECOND, &status);
    i32 year = ucal_get(cal, UCAL_YEAR, &status);
    const i32 month = ucal_get(cal, UCAL_MONTH, &status);
    const i32 day = ucal_get(cal, UCAL_DATE, &status);
    const i32 era = ucal_get(cal, UCAL_ERA, &status);
    if (U_FAILURE(status)) return false;
    if (era == 0) year = 1 - year;
    if (year < kMinPackedYear || year > kMaxPackedYear) return false;
    answer = PackDateTime(year, static_cast<u16>(month + 1), static_cast<u16>(day), static_cast<u16>(hour),
                          static_cast<u16>(minute), static_cast<u16>(second), millisecond);
    return true;
}

// A quotient moved away from zero when the division leaves a remainder.
i64 AwayFromZero(i64 value, i64 unit) {
    i64 q = value / unit;
    if (value % unit != 0) q += value < 0 ? -1 : 1;
    return q;
}

}  // namespace

// DATEADD

ENode_Func_Period_Add::ENode_Func_Period_Add() {
    Describe(*this, "Period_Add", ArgCountWord(3, 3), "Date, DatePart, Delta",
             "These functions perform date arithmetic. Date is a value specifing the starting date. DatePart is a value "
             "specifying the interval to be added or subtracted from the starting date.",
             kFuncCat_DateTime);
}

ENode_Func_Period_Add::ENode_Func_Period_Add(const ENode_Func_Period_Add& other)
    : I_Unknown(), ENode_Func_DateTime(other), mField(other.mField), mTimesThree(other.mTimesThree) {}

void ENode_Func_Period_Add::ComputeResultType() { mType = kExpr_DATETIME; }

void ENode_Func_Period_Add::InitSelfOnPreprocess(I_Database* database) {
    ENode_Func_DateTime::InitSelfOnPreprocess(database);
    mCalendar.Open(WeekStartsOnMonday(), "brik::ENode_Func_Period_Add::InitSelfOnPreprocess", __LINE__);
}

smart_ptr<I_ENode> ENode_Func_Period_Add::Preprocess_alg(Environment& env) {
    ENode_Func_DateTime::Preprocess_alg(env);
    CheckArgIsDateTime(1);
    if (Arg(1)->get_Kind() != kNode_StringConst) ThrowWrongParam(2);
    if (Arg(2)->get_Type() != kExpr_INT) ThrowWrongParam(3);
    const String name = ConstPartName(2);
    mTimesThree = 0;
    switch (DatePartOf(name)) {
        case kPart_Second:
            mField = UCAL_SECOND;
            break;
        case kPart_Minute:
            mField = UCAL_MINUTE;
            break;
        case kPart_Hour:
            mField = UCAL_HOUR_OF_DAY;
            break;
        case kPart_Day:
        case kPart_WeekDay:
        case kPart_DayOfYear:
            mField = UCAL_DATE;
            break;
        case kPart_Week:
            mField = UCAL_WEEK_OF_YEAR;
            break;
        case kPart_Quarter:
            mField = UCAL_MONTH;
            mTimesThree = 1;
            break;
        case kPart_Month:
            mField = UCAL_MONTH;
            break;
        case kPart_Year:
            mField = UCAL_YEAR;
            break;
        case kPart_None:
            ThrowWrongParam(2);
    }
    return nullptr;
}

i64 ENode_Func_Period_Add::get_LLong(REC_ID record) {
    mIsNull = false;
    const i64 delta = Arg(2)->get_LLong(record);
    if (TakeArgNull(3)) return 0;
    // A delta whose amount does not fit the calendar's 32 bits has no answer (it must not wrap).
    constexpr i64 kMost = std::numeric_limits<i32>::max();
    constexpr i64 kLeast = std::numeric_limits<i32>::min();
    const bool fits = mTimesThree ? delta >= kLeast / 3 && delta <= kMost / 3 : delta >= kLeast && delta <= kMost;
    const i64 amount = mTimesThree ? delta * 3 : delta;
    if (mField < 0 || !fits) {
        mIsNull = true;
        return 0;
    }
    i32 year = 0;
    u16 month = 0;
    u16 day = 0;
    u16 hour = 0;
    u16 minute = 0;
    u16 second = 0;
    u16 millisecond = 0;
    GetArgDate(record, 1, year, month, day);
    if (mIsNull) return 0;
    GetArgTime(record, 1, hour, minute, second, millisecond);
    if (mIsNull || TakeArgNull(1)) return 0;
    if (!mCalendar) mCalendar.Open(WeekStartsOnMonday(), "brik::ENode_Func_Period_Add::InitSelfOnPreprocess", __LINE__);
    UCalendar* cal = Cal(mCalendar);
    UErrorCode status = U_ZERO_ERROR;
    SetCalendar(cal, year, month, day, hour, minute, second, status);
    ucal_add(cal, static_cast<UCalendarDateFields>(mField), static_cast<i32>(amount), &status);
    i64 answer = 0;
    if (U_FAILURE(status) || !ReadCalendar(cal, millisecond, answer)) {
        mIsNull = true;
        return 0;
    }
    return answer;
}

// DATEDIFF

ENode_Func_Period_Diff::ENode_Func_Period_Diff() {
    Describe(*this, "Period_Diff", ArgCountWord(3, 3), "StartDate, EndDate, DatePart",
             "Returns the difference in the DatePart of the dates StartDate and EndDate.", kFuncCat_DateTime);
}

ENode_Func_Period_Diff::ENode_Func_Period_Diff(const ENode_Func_Period_Diff& other)
    : I_Unknown(), ENode_Func_DateTime(other), mPart(other.mPart) {
    for (u32 i = 0; i < 4; ++i) mInner[i] = CloneShared<ENode_Func_DateTime>(other.mInner[i].get());
}

void ENode_Func_Period_Diff::ComputeResultType() { mType = kExpr_INT; }

smart_ptr<I_ENode> ENode_Func_Period_Diff::Preprocess_alg(Environment& env) {
    ENode_Func_DateTime::Preprocess_alg(env);
    CheckArgIsDateTime(1);
    CheckArgIsDateTime(2);
    const String name = ConstPartName(3);
    mPart = DatePartOf(name);
    if (mPart == kPart_None) ThrowWrongParam(3);
    mInner[0] = new ENode_Func_To_Days(smart_ptr<I_ENode>(Arg(0)));
    mInner[1] = new ENode_Func_To_Days(smart_ptr<I_ENode>(Arg(1)));
    mInner[2] = new ENode_Func_Time_To_Sek(smart_ptr<I_ENode>(Arg(0)));
    mInner[3] = new ENode_Func_Time_To_Sek(smart_ptr<I_ENode>(Arg(1)));
    for (auto& inner : mInner) inner->InitSelfOnPreprocess(mDatabase);
    return nullptr;
}

i64 ENode_Func_Period_Diff::get_LLong(REC_ID record) {
    mIsNull = false;
    if (!mInner[0]) {
        mIsNull = true;
        return 0;
    }
    const i64 startDays = mInner[0]->get_LLong(record);
    if ((mIsNull = mInner[0]->get_IsNull())) return 0;
    const i64 endDays = mInner[1]->get_LLong(record);
    if ((mIsNull = mInner[1]->get_IsNull())) return 0;
    const i64 days = startDays - endDays;
    switch (mPart) {
        case kPart_Second:
        case kPart_Minute:
        case kPart_Hour: {
            const i64 startSeconds = mInner[2]->get_LLong(record);
            if ((mIsNull = mInner[2]->get_IsNull())) return 0;
            const i64 endSeconds = mInner[3]->get_LLong(record);
            if ((mIsNull = mInner[3]->get_IsNull())) return 0;
            const i64 seconds = days * 86400 + startSeconds - endSeconds;
            if (mPart == kPart_Second) return seconds;
            return AwayFromZero(seconds, mPart == kPart_Minute ? 60 : 3600);
        }
        case kPart_Week:
            return AwayFromZero(days, 7);
        case kPart_Month:
        case kPart_Quarter:
        case kPart_Year: {
            i32 y1 = 0, y2 = 0;
            u16 m1 = 0, m2 = 0, d1 = 0, d2 = 0;
            GetArgDate(record, 1, y1, m1, d1, mInner[0]->get_ArgForm());
            if (mIsNull) return 0;
            GetArgDate(record, 2, y2, m2, d2, mInner[1]->get_ArgForm());
            if (mIsNull) return 0;
            const i64 years = static_cast<i64>(y1) - y2;
            const i64 months = static_cast<i64>(m1) - m2;
            if (mPart == kPart_Month) return years * 12 + months;
            if (mPart == kPart_Quarter) return months / 3 + 4 * years;
            return years;
        }
        default:
            return days;
    }
}

// DATEROUND and DATETRUNC

ENode_Func_DateRound::ENode_Func_DateRound(bool truncate) : mTruncate(truncate ? 1 : 0) {
    if (truncate)
        Describe(*this, "DateTrunc", ArgCountWord(2, 2), "Date, DatePart", "Truncates the date to the nearest leading DatePart.",
                 kFuncCat_DateTime);
    else
        Describe(*this, "DateRound", ArgCountWord(2, 2), "Date, DatePart", "Rounds the Date to the nearest following DatePart.",
                 kFuncCat_DateTime);
}

ENode_Func_DateRound::ENode_Func_DateRound(const ENode_Func_DateRound& other)
    : I_Unknown(), ENode_Func_DateTime(other), mTruncate(other.mTruncate) {}

void ENode_Func_DateRound::ComputeResultType() { mType = kExpr_DATETIME; }

void ENode_Func_DateRound::InitSelfOnPreprocess(I_Database* database) {
    ENode_Func_DateTime::InitSelfOnPreprocess(database);
    mCalendar.Open(WeekStartsOnMonday(), "brik::ENode_Func_DateRound::InitSelfOnPreprocess", __LINE__);
    mArgCached = 0;
    mPartCached = 0;
}

smart_ptr<I_ENode> ENode_Func_DateRound::Preprocess_alg(Environment& env) {
    ENode_Func_DateTime::Preprocess_alg(env);
    CheckArgIsDateTime(1);
    return nullptr;
}

i64 ENode_Func_DateRound::get_LLong(REC_ID record) {
    mIsNull = false;
    ReadKeptFirstArg(record, mCache, mArgCached);
    if (mIsNull) return 0;
    if (!mCalendar) mCalendar.Open(WeekStartsOnMonday(), "brik::ENode_Func_DateRound::InitSelfOnPreprocess", __LINE__);
    UCalendar* cal = Cal(mCalendar);
    UErrorCode status = U_ZERO_ERROR;
    SetCalendar(cal, mCache.year, mCache.month, mCache.day, mCache.hour, mCache.minute, mCache.second, status);
    if (!mPartCached) {
        const String name = Arg(1)->get_String(record, -1);
        if (Arg(1)->get_IsNull()) ThrowWrongParam(2);
        mPart = DatePartOf(name);
        if (mPart == kPart_None) ThrowWrongParam(2);
        if (Arg(1)->get_Level() == kConst) mPartCached = 1;
    }
    Step(cal, mPart);
    i64 answer = 0;
    if (U_FAILURE(status) || !ReadCalendar(cal, 0, answer)) {
        mIsNull = true;
        return 0;
    }
    return answer;
}

void ENode_Func_DateRound::Step(void* calendar, EDatePart part) {
    auto* cal = static_cast<UCalendar*>(calendar);
    UErrorCode status = U_ZERO_ERROR;
    const bool carry = mTruncate == 0;
    auto add = [&](UCalendarDateFields field, i32 amount) { ucal_add(cal, field, amount, &status); };
    auto get = [&](UCalendarDateFields field) { return ucal_get(cal, field, &status); };
    auto midnight = [&] {
        ucal_set(cal, UCAL_HOUR_OF_DAY, 0);
        ucal_set(cal, UCAL_MINUTE, 0);
        ucal_set(cal, UCAL_SECOND, 0);
    };
    switch (part) {
        case kPart_Second:
            if (carry) add(UCAL_MINUTE, 1);
            ucal_set(cal, UCAL_SECOND, 0);
            break;
        case kPart_Minute:
            if (carry) add(UCAL_HOUR_OF_DAY, 1);
            ucal_set(cal, UCAL_MINUTE, 0);
            ucal_set(cal, UCAL_SECOND, 0);
            break;
        case kPart_Hour:
            if (carry) add(UCAL_DATE, 1);
            midnight();
            break;
        case kPart_Day:
            add(UCAL_DATE, 1 - get(UCAL_DATE));
            if (carry) add(UCAL_MONTH, 1);
            midnight();
            break;
        case kPart_WeekDay: {
            const i32 first = WeekStartsOnMonday() ? UCAL_MONDAY : UCAL_SUNDAY;
            add(UCAL_DATE, -((get(UCAL_DAY_OF_WEEK) - first + 7) % 7));
            if (carry) add(UCAL_WEEK_OF_YEAR, 1);
            midnight();
            break;
        }
        case kPart_Week:
            add(UCAL_WEEK_OF_YEAR, -get(UCAL_WEEK_OF_YEAR));
            if (carry) add(UCAL_WEEK_OF_YEAR, 1);
            midnight();
            break;
        case kPart_Quarter:
        case kPart_DayOfYear:
        case kPart_Month:
            add(UCAL_DATE, 1 - get(UCAL_DAY_OF_YEAR));
            if (carry) add(UCAL_YEAR, 1);
            midnight();
            break;
        case kPart_Year:
            ucal_set(cal, UCAL_MONTH, 0);
            ucal_set(cal, UCAL_DATE, 1);
            add(UCAL_YEAR, -(get(UCAL_YEAR) % 100));
            if (carry) add(UCAL_YEAR, 100);
            midnight();
            break;
        case kPart_None:
            break;
    }
}

// DATETRUNC2

ENode_Func_DateTrunc_Simple::ENode_Func_DateTrunc_Simple() {
    Describe(*this, "DateTrunc2", ArgCountWord(2, 2), "Date, DatePart", "Truncates the date to the nearest DatePart.",
             kFuncCat_DateTime);
}

ENode_Func_DateTrunc_Simple::ENode_Func_DateTrunc_Simple(const ENode_Func_DateTrunc_Simple& other)
    : I_Unknown(), ENode_Func_DateTime(other), mLevel(other.mLevel) {}

void ENode_Func_DateTrunc_Simple::ComputeResultType() { mType = kExpr_DATETIME; }

smart_ptr<I_ENode> ENode_Func_DateTrunc_Simple::Preprocess_alg(Environment& env) {
    ENode_Func_DateTime::Preprocess_alg(env);
    CheckArgIsDateTime(1);
    mArgCached = 0;
    mPartCached = 0;
    return nullptr;
}

i64 ENode_Func_DateTrunc_Simple::get_LLong(REC_ID record) {
    mIsNull = false;
    ReadKeptFirstArg(record, mCache, mArgCached);
    if (!mIsNull && !mPartCached) {
        const String name = Arg(1)->get_String(record, -1);
        if (Arg(1)->get_IsNull()) ThrowWrongParam(2);
        switch (DatePartOf(name)) {
            case kPart_Second:
                mLevel = 0;
                break;
            case kPart_Minute:
                mLevel = 1;
                break;
            case kPart_Hour:
                mLevel = 2;
                break;
            case kPart_Day:
                mLevel = 3;
                break;
            case kPart_Month:
                mLevel = 4;
                break;
            case kPart_Year:
                mLevel = 5;
                break;
            default:
                ThrowWrongParam(2);
        }
        if (Arg(1)->get_Level() == kConst) mPartCached = 1;
    }
    if (mIsNull) return 0;
    const DateTimeParts& p = mCache;
    return PackDateTime(p.year, mLevel >= 5 ? 1 : p.month, mLevel >= 4 ? 1 : p.day, mLevel >= 3 ? 0 : p.hour,
                        mLevel >= 2 ? 0 : p.minute, mLevel >= 1 ? 0 : p.second, 0);
}

void RegisterDateArithFunctions(FunctionRegistry& registry) {
    RegisterFunc("dateadd", [] { return new ENode_Func_Period_Add(); }, registry);
    RegisterFunc("datediff", [] { return new ENode_Func_Period_Diff(); }, registry);
    RegisterFunc("dateround", [] { return new ENode_Func_DateRound(false); }, registry);
    RegisterFunc("datetrunc", [] { return new ENode_Func_DateRound(true); }, registry);
    RegisterFunc("datetrunc2", [] { return new ENode_Func_DateTrunc_Simple(); }, registry);
}

}  // namespace brik
