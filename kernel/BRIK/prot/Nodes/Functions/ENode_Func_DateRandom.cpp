#include "Nodes/Functions/ENode_Func_DateRandom.h"

#include <cmath>

#include "Exceptions/Exceptions.h"
#include "System/MurMurHash.h"

namespace brik {

namespace {

constexpr i64 kDayMs = 86400000;

bool IsLeapYear(i64 year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// Milliseconds of the day of a real time; -1 for none. 24:00:00.000 is the end of the day.
i64 TimeScale(u16 hour, u16 minute, u16 second, u16 millisecond) {
    if (hour == 24 && minute == 0 && second == 0 && millisecond == 0) return kDayMs;
    if (hour > 23 || minute > 59 || second > 59 || millisecond > 999) return -1;
    return ((static_cast<i64>(hour) * 60 + minute) * 60 + second) * 1000 + millisecond;
}

u32 TimeOfScale(i64 ms) {
    if (ms >= kDayMs) return PackTime(24, 0, 0, 0);
    return PackTime(static_cast<u16>(ms / 3600000), static_cast<u16>((ms / 60000) % 60),
                    static_cast<u16>((ms / 1000) % 60), static_cast<u16>(ms % 1000));
}

i32 DateOfScale(i64 dayNumber) {
    i64 year = 0;
    u32 month = 0;
    u32 day = 0;
    CivilDateOf(dayNumber, year, month, day);
    return PackDate(static_cast<i32>(year), static_cast<u16>(month), static_cast<u16>(day));
}

}  // namespace

i64 CivilDayNumber(i64 year, u32 month, u32 day) {
    year -= month <= 2 ? 1 : 0;
    const i64 era = (year >= 0 ? year : year - 399) / 400;
    const i64 yearOfEra = year - era * 400;
    // Signed, so that day 0 of a month counts back rather than wrapping.
    const i64 m = month;
    const i64 dayOfYear = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + static_cast<i64>(day) - 1;
    const i64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void CivilDateOf(i64 dayNumber, i64& year, u32& month, u32& day) {
    const i64 z = dayNumber + 719468;
    const i64 era = (z >= 0 ? z : z - 146096) / 146097;
    const i64 dayOfEra = z - era * 146097;
    const i64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const i64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const i64 mp = (5 * dayOfYear + 2) / 153;
    day = static_cast<u32>(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = static_cast<u32>(mp < 10 ? mp + 3 : mp - 9);
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

bool IsRealDate(i64 year, u32 month, u32 day) {
    static constexpr u32 kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1) return false;
    const u32 last = kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1u : 0u);
    return day <= last;
}

// Base

ENode_Func_RandDateTimeBase::ENode_Func_RandDateTimeBase(const ENode_Func_RandDateTimeBase& other)
    : I_Unknown(), ENode_Func_DateTime(other), mSecondForm(other.mSecondForm) {}

ENode_Func_RandDateTimeBase::~ENode_Func_RandDateTimeBase() = default;

i32 ENode_Func_RandDateTimeBase::get_Level() { return kVolatile; }

smart_ptr<I_ENode> ENode_Func_RandDateTimeBase::Preprocess_alg(Environment& env) {
    ENode_Func_DateTime::Preprocess_alg(env);
    CheckArgIsDateTime(1);
    CheckArgIsDateTime(2);
    mSecondForm = ArgFormOf(2);
    mMinConst = 0;
    mMaxConst = 0;
    if (Arg(0)->get_Level() == kConst) {
        mMinConst = 1;
        mMin = ReadBound(0, 1, mArgForm);
        if (!mMin.isNull && Arg(1)->get_Level() == kConst) {
            mMaxConst = 1;
            mMax = ReadBound(0, 2, mSecondForm);
        }
    }
    return nullptr;
}

ENode_Func_RandDateTimeBase::Bound ENode_Func_RandDateTimeBase::TakeBound(REC_ID record, u32 position, u8 constant,
                                                                          const Bound& kept) {
    if (constant) return kept;
    return ReadBound(record, position, position == 1 ? mArgForm : mSecondForm);
}

i64 ENode_Func_RandDateTimeBase::Draw(REC_ID record) {
    const Bound low = TakeBound(record, 1, mMinConst, mMin);
    if (low.isNull) {
        mIsNull = true;
        return 0;
    }
    const Bound high = TakeBound(record, 2, mMaxConst, mMax);
    if (high.isNull) {
        mIsNull = true;
        return 0;
    }
    if (high.scale < low.scale) ThrowWrongParam(PackedText(low.packed) + ", " + PackedText(high.packed));
    mIsNull = false;
    if (!mRandom) {
        mRandom = new Random();
        mRandom->Init();
    }
    const double v = mRandom->Value();
    const double span = static_cast<double>(high.scale - low.scale) + 1.0;
    i64 drawn = low.scale + static_cast<i64>(std::floor(span * v));
    if (drawn >= high.scale) return high.packed;
    if (drawn <= low.scale) return low.packed;
    return PackScale(drawn);
}

// RAND_DATE

ENode_Func_Rand_Date::ENode_Func_Rand_Date() {
    Describe(*this, "Rand_Date", ArgCountWord(2, 2), "minValue, maxValue",
             "Returns the random value in [minValue, maxValue] range.", kFuncCat_DateTime);
}
void ENode_Func_Rand_Date::ComputeResultType() { mType = kExpr_DATE; }
i32 ENode_Func_Rand_Date::get_Long(REC_ID record) { return static_cast<i32>(Draw(record)); }

ENode_Func_RandDateTimeBase::Bound ENode_Func_Rand_Date::ReadBound(REC_ID record, u32 position, u8 form) {
    Bound bound;
    i32 year = 0;
    u16 month = 0;
    u16 day = 0;
    GetArgDate(record, position, year, month, day, form);
    if (mIsNull || TakeArgNull(position) || !IsRealDate(year, month, day)) return bound;
    bound.isNull = false;
    bound.packed = PackDate(year, month, day);
    bound.scale = CivilDayNumber(year, month, day);
    return bound;
}

i64 ENode_Func_Rand_Date::PackScale(i64 scale) const { return DateOfScale(scale); }
std::string ENode_Func_Rand_Date::PackedText(i64 packed) const { return std::to_string(static_cast<i32>(packed)); }

// RAND_TIME

ENode_Func_Rand_Time::ENode_Func_Rand_Time() {
    Describe(*this, "Rand_Time", ArgCountWord(2, 2), "minValue, maxValue",
             "Returns the random value in [minValue, maxValue] range.", kFuncCat_DateTime);
}
void ENode_Func_Rand_Time::ComputeResultType() { mType = kExpr_TIME; }
i32 ENode_Func_Rand_Time::get_Long(REC_ID record) { return static_cast<i32>(static_cast<u32>(Draw(record))); }

ENode_Func_RandDateTimeBase::Bound ENode_Func_Rand_Time::ReadBound(REC_ID record, u32 position, u8 form) {
    Bound bound;
    u16 hour = 0;
    u16 minute = 0;
    u16 second = 0;
    u16 millisecond = 0;
    GetArgTime(record, position, hour, minute, second, millisecond, form);
    if (mIsNull || TakeArgNull(position)) return bound;
    const i64 scale = TimeScale(hour, minute, second, millisecond);
    if (scale < 0) return bound;
    bound.isNull = false;
    bound.packed = PackTime(hour, minute, second, millisecond);
    bound.scale = scale;
    return bound;
}

i64 ENode_Func_Rand_Time::PackScale(i64 scale) const { return TimeOfScale(scale); }
std::string ENode_Func_Rand_Time::PackedText(i64 packed) const { return std::to_string(static_cast<u32>(packed)); }

// RAND_DATETIME

ENode_Func_Rand_DateTime::ENode_Func_Rand_DateTime() {
    Describe(*this, "Rand_DateTime", ArgCountWord(2, 2), "minValue, maxValue",
             "Returns the random value in [minValue, maxValue] range.", kFuncCat_DateTime);
}
void ENode_Func_Rand_DateTime::ComputeResultType() { mType = kExpr_DATETIME; }
i64 ENode_Func_Rand_DateTime::get_LLong(REC_ID record) { return Draw(record); }

ENode_Func_RandDateTimeBase::Bound ENode_Func_Rand_DateTime::ReadBound(REC_ID record, u32 position, u8 form) {
    Bound bound;
    i32 year = 0;
    u16 month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    GetArgDateTime(record, position, year, month, day, hour, minute, second, millisecond, form);
    if (mIsNull || TakeArgNull(position) || !IsRealDate(year, month, day)) return bound;
    const i64 ms = TimeScale(hour, minute, second, millisecond);
    if (ms < 0) return bound;
    bound.isNull = false;
    bound.packed = PackDateTime(year, month, day, hour, minute, second, millisecond);
    bound.scale = CivilDayNumber(year, month, day) * kDayMs + ms;
    return bound;
}

i64 ENode_Func_Rand_DateTime::PackScale(i64 scale) const {
    const i64 days = scale >= 0 ? scale / kDayMs : -((-scale + kDayMs - 1) / kDayMs);
    const i64 ms = scale - days * kDayMs;
    return DateTimeEncoded::Pack(DateEncoded(DateOfScale(days)), TimeEncoded(TimeOfScale(ms)));
}

std::string ENode_Func_Rand_DateTime::PackedText(i64 packed) const { return std::to_string(packed); }

void RegisterDateRandomFunctions(FunctionRegistry& registry) {
    RegisterFunc("rand_date", [] { return new ENode_Func_Rand_Date(); }, registry);
    RegisterFunc("next_date_rand", [] { return new ENode_Func_Rand_Date(); }, registry);
    RegisterFunc("rand_time", [] { return new ENode_Func_Rand_Time(); }, registry);
    RegisterFunc("next_time_rand", [] { return new ENode_Func_Rand_Time(); }, registry);
    RegisterFunc("rand_datetime", [] { return new ENode_Func_Rand_DateTime(); }, registry);
    RegisterFunc("next_datetime_rand", [] { return new ENode_Func_Rand_DateTime(); }, registry);
}

}  // namespace brik
