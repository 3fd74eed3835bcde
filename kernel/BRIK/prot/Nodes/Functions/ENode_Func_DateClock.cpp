#include "Nodes/Functions/ENode_Func_DateClock.h"

#include <cmath>

#include "Exceptions/Exceptions.h"
#include "Services/Calendar/DateTimeTz.h"

namespace brik {

namespace {

constexpr double kUnixEpochJulianDay = 2440587.5;

}  // namespace

// Clock

ENode_Func_Now::ENode_Func_Now() {
    Describe(*this, "Now", ArgCountWord(0, 0), "", "Returns the current date and time.", kFuncCat_DateTime);
}
void ENode_Func_Now::ComputeResultType() { mType = kExpr_DATETIME; }
i32 ENode_Func_Now::get_Level() { return kVolatile; }
i64 ENode_Func_Now::get_LLong(REC_ID) {
    mIsNull = false;
    return GetCurrentDateTime();
}

ENode_Func_CurrDate::ENode_Func_CurrDate() {
    Describe(*this, "CurDate", ArgCountWord(0, 0), "",
             "Returns the current date as string in the format according to the current DateTime format of the "
             "database.",
             kFuncCat_DateTime);
}
void ENode_Func_CurrDate::ComputeResultType() { mType = kExpr_DATE; }
i32 ENode_Func_CurrDate::get_Level() { return kVolatile; }
i32 ENode_Func_CurrDate::get_Long(REC_ID) {
    mIsNull = false;
    int year = 0;
    u16 month = 0;
    u16 day = 0;
    GetCurrentDate(year, month, day);
    return PackDate(year, month, day);
}

ENode_Func_CurrTime::ENode_Func_CurrTime() {
    Describe(*this, "CurTime", ArgCountWord(0, 0), "", "Returns the current time as a value in the format 'HH:MM:SS:sss'",
             kFuncCat_DateTime);
}
void ENode_Func_CurrTime::ComputeResultType() { mType = kExpr_TIME; }
i32 ENode_Func_CurrTime::get_Level() { return kVolatile; }
i32 ENode_Func_CurrTime::get_Long(REC_ID) {
    mIsNull = false;
    u16 hour = 0;
    u16 minute = 0;
    u16 second = 0;
    u16 millisecond = 0;
    GetCurrTime(hour, minute, second, millisecond);
    return static_cast<i32>(PackTime(hour, minute, second, millisecond));
}

// Unix seconds

ENode_Func_UnixTimeStamp::ENode_Func_UnixTimeStamp() {
    Describe(*this, "Unix_TimeStamp", ArgCountWord(1, 1), "DateTime", "Returns the number of seconds since 01-01-1970.",
             kFuncCat_DateTime);
}
void ENode_Func_UnixTimeStamp::ComputeResultType() { mType = kExpr_INT; }

smart_ptr<I_ENode> ENode_Func_UnixTimeStamp::Preprocess_alg(Environment& env) {
    ENode_Func_DateTime::Preprocess_alg(env);
    CheckArgIsDateTime(1);
    return nullptr;
}

i64 ENode_Func_UnixTimeStamp::get_LLong(REC_ID record) {
    DateTimeParts p;
    if (!ReadFirstArgParts(record, p)) return 0;
    const double julian = GetJDate(p.year, p.month, p.day, p.hour, p.minute, p.second);
    return static_cast<i64>(std::llround((julian - kUnixEpochJulianDay) * 86400.0));
}

ENode_Func_FromUnixTimeStamp::ENode_Func_FromUnixTimeStamp() {
    Describe(*this, "FromUnix_TimeStamp", ArgCountWord(1, 1), "Llong",
             "Returns DateTime from the number of seconds since 01-01-1970.", kFuncCat_DateTime);
}
void ENode_Func_FromUnixTimeStamp::ComputeResultType() { mType = kExpr_DATETIME; }

i64 ENode_Func_FromUnixTimeStamp::get_LLong(REC_ID record) {
    mIsNull = false;
    const i64 n = Arg(0)->get_LLong(record);
    if (TakeArgNull(1)) return 0;
    // The Julian day of the seconds and back to the civil calendar.
    const double j = static_cast<double>(n) / 86400.0 + kUnixEpochJulianDay + 0.5;
    const double zReal = std::trunc(j);
    // Beyond what a 32-bit day count holds there is no date to give.
    if (!(zReal > -2147483648.0 && zReal < 2147483647.0)) {
        mIsNull = true;
        return 0;
    }
    const i64 z = static_cast<i64>(zReal);
    const double f = j - static_cast<double>(z);
    const i64 a = static_cast<i64>(std::trunc((static_cast<double>(z) - 1867216.25) / 36524.25));
    const i64 b = z + a - a / 4 + 1525;
    const i64 c = static_cast<i64>(std::trunc((static_cast<double>(b) - 122.1) / 365.25));
    const i64 d = static_cast<i64>(std::trunc(static_cast<double>(c) * 365.25));
    const i64 e = static_cast<i64>(std::trunc(static_cast<double>(b - d) / 30.6001));
    const i64 day = b - d - static_cast<i64>(std::trunc(static_cast<double>(e) * 30.6001));
    const i64 month = e < 14 ? e - 1 : e - 13;
    const i64 year = month > 2 ? c - 4716 : c - 4715;
    const double t = std::trunc(f * 86400000.0 + 0.5) * 0.001;
    const i64 s = static_cast<i64>(std::trunc(t));
    if (year < kMinPackedYear || year > kMaxPackedYear) {
        mIsNull = true;
        return 0;
    }
    return PackDateTime(static_cast<i32>(year), static_cast<u16>(month), static_cast<u16>(day),
                        static_cast<u16>(s / 3600), static_cast<u16>((s % 3600) / 60), static_cast<u16>(s % 60), 0);
}

// Zones

ENode_Func_UTC::ENode_Func_UTC(bool toUtc) : mToUtc(toUtc ? 1 : 0), mConverter(std::make_unique<DateTimeTz>()) {}

ENode_Func_UTC::ENode_Func_UTC(const ENode_Func_UTC& other)
    : I_Unknown(), ENode_Func_DateTime(other), mToUtc(other.mToUtc), mConverter(std::make_unique<DateTimeTz>()) {}

ENode_Func_UTC::~ENode_Func_UTC() = default;

void ENode_Func_UTC::ComputeResultType() { mType = kExpr_DATETIME; }

smart_ptr<I_ENode> ENode_Func_UTC::Preprocess_alg(Environment& env) {
    ENode_Func_DateTime::Preprocess_alg(env);
    CheckArgIsDateTime(1);
    return nullptr;
}

i64 ENode_Func_UTC::get_LLong(REC_ID record) {
    DateTimeParts p;
    if (!ReadFirstArgParts(record, p)) return 0;
    String zone;
    if (mArgCount >= 2) {
        zone = ArgText(record, 2);
        if (TakeArgNull(2)) return 0;
    }
    const DateTimeEncoded value(PackDateTime(p.year, p.month, p.day, p.hour, p.minute, p.second, p.millisecond));
    try {
        const DateTimeEncoded answer =
            mToUtc ? mConverter->Local_To_UTC(value, zone) : mConverter->UTC_To_Local(value, zone);
        return answer.encoded;
    } catch (const xException&) {
        // An unknown zone or an ICU failure: no value for this record.
        mIsNull = true;
        return 0;
    }
}

ENode_Func_To_UTC::ENode_Func_To_UTC() : ENode_Func_UTC(true) {
    Describe(*this, "To_UTC", ArgCountWord(1, 2), "Local DateTime [, TZ] ",
             "Returns the DateTime in UTC. If 'TZ' is empty - system TZ applied.", kFuncCat_DateTime);
}

ENode_Func_From_UTC::ENode_Func_From_UTC() : ENode_Func_UTC(false) {
    Describe(*this, "From_UTC", ArgCountWord(1, 2), "UTC DateTime [, TZ]",
             "Returns local DateTime. If 'TZ' is empty - system TZ applied.", kFuncCat_DateTime);
}

// Zone names

ENode_Func_Is_TZName_Valid::ENode_Func_Is_TZName_Valid() : mConverter(std::make_unique<DateTimeTz>()) {
    Describe(*this, "IsValidTimeZoneName", ArgCountWord(1, 1), "inSource_TimeZone_Str",
             "Returns TRUE if the given string is a valid Time Zone name.", kFuncCat_DateTime);
}

ENode_Func_Is_TZName_Valid::ENode_Func_Is_TZName_Valid(const ENode_Func_Is_TZName_Valid& other)
    : I_Unknown(), ENode_Func_Int(other), mConverter(std::make_unique<DateTimeTz>()) {}

ENode_Func_Is_TZName_Valid::~ENode_Func_Is_TZName_Valid() = default;

i32 ENode_Func_Is_TZName_Valid::get_Level() { return kImmutable; }

i64 ENode_Func_Is_TZName_Valid::get_LLong(REC_ID record) {
    const String zone = Arg(0)->get_String(record, -1);
    mIsNull = Arg(0)->get_IsNull();
    if (mIsNull) return 0;
    return mConverter->Is_TZ_ValidName(zone) ? 1 : 0;
}

i32 ENode_Func_Is_TZName_Valid::get_Long(REC_ID record) { return static_cast<i32>(get_LLong(record)); }

ENode_Func_Get_Canonical_TZName::ENode_Func_Get_Canonical_TZName() : mConverter(std::make_unique<DateTimeTz>()) {
    Describe(*this, "GetCanonicalTimeZoneName", ArgCountWord(1, 1), "inSource_TimeZone_Str",
             "Returns canonical Time Zone name for inSource_TimeZone_Str.", kFuncCat_DateTime);
}

ENode_Func_Get_Canonical_TZName::ENode_Func_Get_Canonical_TZName(const ENode_Func_Get_Canonical_TZName& other)
    : I_Unknown(), ENode_Func_String(other), mConverter(std::make_unique<DateTimeTz>()) {}

ENode_Func_Get_Canonical_TZName::~ENode_Func_Get_Canonical_TZName() = default;

i32 ENode_Func_Get_Canonical_TZName::get_Level() { return kImmutable; }

String ENode_Func_Get_Canonical_TZName::get_String(REC_ID record, i32 maxChars) {
    const String zone = Arg(0)->get_String(record, -1);
    mIsNull = Arg(0)->get_IsNull();
    if (mIsNull) return String();
    String canonical = mConverter->Get_TZ_CanonicalName(zone);
    mIsNull = canonical.isEmpty();
    return CutText(std::move(canonical), maxChars);
}

void RegisterDateClockFunctions(FunctionRegistry& registry) {
    RegisterFunc("now", [] { return new ENode_Func_Now(); }, registry);
    RegisterFunc("curdate", [] { return new ENode_Func_CurrDate(); }, registry);
    RegisterFunc("current_date", [] { return new ENode_Func_CurrDate(); }, registry);
    RegisterFunc("curtime", [] { return new ENode_Func_CurrTime(); }, registry);
    RegisterFunc("current_time", [] { return new ENode_Func_CurrTime(); }, registry);
    RegisterFunc("unix_timestamp", [] { return new ENode_Func_UnixTimeStamp(); }, registry);
    RegisterFunc("from_unix_timestamp", [] { return new ENode_Func_FromUnixTimeStamp(); }, registry);
    RegisterFunc("to_utc", [] { return new ENode_Func_To_UTC(); }, registry);
    RegisterFunc("from_utc", [] { return new ENode_Func_From_UTC(); }, registry);
    RegisterFunc("isvalidtimezonename", [] { return new ENode_Func_Is_TZName_Valid(); }, registry);
    RegisterFunc("getcanonicaltimezonename", [] { return new ENode_Func_Get_Canonical_TZName(); }, registry);
}

}  // namespace brik
