#include "Nodes/Functions/ENode_Func_DateTime.h"

#include <unicode/ucal.h>

#include <cstring>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Database.h"
#include "Localization/Localization.h"
#include "Nodes/Expressions/Constants/ENodeValueText.h"
#include "Nodes/Expressions/Environment/Environment.h"
#include "Nodes/Functions/ENode_Func_DateArith.h"
#include "Nodes/Functions/ENode_Func_DateClock.h"
#include "Nodes/Functions/ENode_Func_DateParts.h"
#include "Nodes/Functions/ENode_Func_DateRandom.h"
#include "Services/Client/ClientContext.h"
#include "Services/Seams/FieldNodeType.h"
#include "Services/WideStrings/DateTimeTextParse.h"
#include "Values/DateTime/DateTimeText.h"
#include "Values/DateTime/Value_date.h"
#include "Values/I_Value.h"

namespace brik {

namespace {

// Argument texts are read into this many units (and a zero).
constexpr u32 kArgTextUnits = 24;

constexpr const char* kCalendarSource = "sources\\ZKernel\\BRIK\\prot\\Nodes\\Functions\\BRIK_ENode_Func_Date";

u8 FormOfType(i32 type, u8 unchanged) {
    switch (type) {
        case kExpr_STRING:
            return kDateArg_Text;
        case kExpr_DATE:
            return kDateArg_Date;
        case kExpr_TIME:
            return kDateArg_Time;
        case kExpr_DATETIME:
            return kDateArg_DateTime;
        default:
            return unchanged;
    }
}

void EmptyDateIs1900(i32& year, u16& month, u16& day) {
    if (year != 0) return;
    year = 1900;
    month = 1;
    day = 1;
}

}  // namespace

bool ReadDateText(const String& text, i32& year, u16& month, u16& day, const DTFormat& format) {
    int y = 0;
    const bool ok = ParseDateText(text, y, month, day, format);
    year = y;
    return ok;
}

bool ReadTimeText(const String& text, u16& hour, u16& minute, u16& second, u16& millisecond,
                  const DTFormat& format) {
    return ParseTimeText(text, hour, minute, second, millisecond, format);
}

// OwnedCalendar

OwnedCalendar::~OwnedCalendar() { Close(); }

void OwnedCalendar::Close() {
    if (mHandle) ucal_close(static_cast<UCalendar*>(mHandle));
    mHandle = nullptr;
}

void OwnedCalendar::Open(bool weekStartsOnMonday, const char* where, u32 line) {
    Close();
    smart_ptr<I_Localizable> sys = GetLocalizableSys_Exclusive();
    const char* locale = sys ? sys->get_LocaleName() : nullptr;
    UErrorCode status = U_ZERO_ERROR;
    UCalendar* calendar = ucal_open(nullptr, -1, locale, UCAL_GREGORIAN, &status);
    if (U_FAILURE(status) || !calendar) {
        if (calendar) ucal_close(calendar);
        ThrowInternalError(ERR_INTERNAL_ERROR, kCalendarSource, where, line, "");
    }
    ucal_setAttribute(calendar, UCAL_MINIMAL_DAYS_IN_FIRST_WEEK, 1);
    ucal_setAttribute(calendar, UCAL_FIRST_DAY_OF_WEEK, weekStartsOnMonday ? UCAL_MONDAY : UCAL_SUNDAY);
    mHandle = calendar;
}

// ENode_Func_DateTime

ENode_Func_DateTime::ENode_Func_DateTime() { mCategory = kFuncCat_DateTime; }

ENode_Func_DateTime::ENode_Func_DateTime(smart_ptr<I_ENode> first) : ENode_Func(std::move(first)) {
    mCategory = kFuncCat_DateTime;
}

i64 ENode_Func_DateTime::get_LLong(REC_ID record) { return static_cast<i64>(get_Long(record)); }

double ENode_Func_DateTime::get_Double(REC_ID record) { return static_cast<double>(get_LLong(record)); }

char16_t* ENode_Func_DateTime::get_String(REC_ID record, char16_t* buffer, u32 maxChars) {
    return ENodeValue2Buffer(record, buffer, maxChars, *this, &Format());
}

String ENode_Func_DateTime::get_String(REC_ID record, i32 maxChars) {
    return ENodeValue2String(record, maxChars, *this, &Format());
}

smart_ptr<I_Value> ENode_Func_DateTime::get_Value() {
    const DTFormat* format = &Format();
    switch (get_Type()) {
        case kExpr_DATETIME: {
            const DateTimeEncoded v(get_LLong(0));
            if (mIsNull) return smart_ptr<I_Value>(new Value_datetime_null(format));
            const DateEncoded d = v.date();
            const TimeEncoded t = v.time();
            return smart_ptr<I_Value>(new Value_datetime_null(d.year(), d.month(), d.day(), t.hours(), t.minutes(),
                                                              t.seconds(), t.milliseconds(), format));
        }
        case kExpr_DATE: {
            const DateEncoded d(get_Long(0));
            if (mIsNull) return smart_ptr<I_Value>(new Value_date_null(format));
            return smart_ptr<I_Value>(new Value_date_null(d.year(), d.month(), d.day(), format));
        }
        case kExpr_TIME: {
            const TimeEncoded t(static_cast<u32>(get_Long(0)));
            if (mIsNull) return smart_ptr<I_Value>(new Value_time_null(format));
            return smart_ptr<I_Value>(new Value_time_null(t.hours(), t.minutes(), t.seconds(), t.milliseconds(), format));
        }
        default:
            return ENode_Func::get_Value();
    }
}

const DTFormat* ENode_Func_DateTime::get_DateFormat() { return &Format(); }

const DTFormat& ENode_Func_DateTime::Format() {
    // Asked each time: the client's format may change while the node lives in a cached statement.
    if (mDatabase) {
        if (const DTFormat* format = mDatabase->get_DTFormat()) return *format;
    }
    return *internal::GetFallbackDateFormat();
}

void ENode_Func_DateTime::CalcLengthClass() { mLengthClass = kLength_Fixed; }

u32 ENode_Func_DateTime::CalcStringLength(REC_ID) { return kArgTextUnits; }

smart_ptr<I_ENode> ENode_Func_DateTime::Preprocess_alg(Environment& env) {
    ENode_Func::Preprocess_alg(env);
    I_Database* database = env.mDatabase ? env.mDatabase : GetCurrentDb();
    InitSelfOnPreprocess(database);
    return nullptr;
}

void ENode_Func_DateTime::InitSelfOnPreprocess(I_Database* database) {
    mDatabase = database;
    mType = kExpr_NULL;
    ComputeResultType();
    if (mArgCount > 0) mArgForm = ArgFormOf(1);
}

u8 ENode_Func_DateTime::ArgFormOf(u32 position) {
    I_ENode* node = Arg(position - 1);
    const u8 unchanged = position == 1 ? mArgForm : static_cast<u8>(kDateArg_Text);
    switch (node->get_Kind()) {
        case kNode_Func:
            if (dynamic_cast<ENode_Func*>(node) || node->get_SpecialTag() == kTag_PointedField)
                return FormOfType(node->get_Type(), unchanged);
            throw xMethodError(ERR_METHOD_BAD_EXPRESSION, mDisplayName);
        case kNode_Field:
            switch (FieldNodeValueType(*node)) {
                case kTypeDate:
                    return kDateArg_Date;
                case kTypeTime:
                    return kDateArg_Time;
                case kTypeDateTime:
                    return kDateArg_DateTime;
                default:
                    return unchanged;
            }
        case kNode_IntConst:
            return FormOfType(node->get_Type(), unchanged);
        default:
            return unchanged;
    }
}

void ENode_Func_DateTime::CheckArgIsDateTime(u32 position) {
    if (position == 0 || position > mArgCount) ThrowWrongParam(position);
    I_ENode* node = Arg(position - 1);
    const i32 kind = node->get_Kind();
    if (kind == kNode_Field) {
        const u32 type = FieldNodeValueType(*node);
        if (type == kTypeDate || type == kTypeTime || type == kTypeDateTime || type == kTypeString) return;
        ThrowWrongParam(position);
    }
    if (kind >= 0 && kind <= 9) {
        const i32 type = node->get_Type();
        if (type == kExpr_STRING || type == kExpr_DATETIME || type == kExpr_DATE || type == kExpr_TIME) return;
    }
    ThrowWrongParam(position);
}

void ENode_Func_DateTime::ThrowWrongParam(u32 position) const { ThrowWrongParam(std::to_string(position)); }

void ENode_Func_DateTime::ThrowWrongParam(const std::string& text) const {
    throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, mDisplayName, text);
}

String ENode_Func_DateTime::ArgText(REC_ID record, u32 position) { return Arg(position - 1)->get_String(record, -1); }

bool ENode_Func_DateTime::TakeArgNull(u32 position) {
    mIsNull = Arg(position - 1)->get_IsNull();
    return mIsNull;
}

String ENode_Func_DateTime::ConstPartName(u32 position) {
    if (position > mArgCount || Arg(position - 1)->get_Kind() != kNode_StringConst) ThrowWrongParam(position);
    I_ENode* node = Arg(position - 1);
    String name = node->get_String(0, -1);
    if (node->get_IsNull()) ThrowWrongParam(position);
    return name;
}

void ENode_Func_DateTime::GetArgDate(REC_ID record, u32 position, i32& year, u16& month, u16& day, u8 form) {
    mIsNull = false;
    I_ENode* node = Arg(position - 1);
    switch (form) {
        case kDateArg_Text: {
            char16_t text[kArgTextUnits + 1] = {};
            const char16_t* end = node->get_String(record, text, kArgTextUnits);
            if (node->get_IsNull() || !end || !ReadDateText(String(text), year, month, day, Format())) {
                mIsNull = true;
                return;
            }
            break;
        }
        case kDateArg_Date: {
            const DateEncoded d(static_cast<i32>(node->get_LLong(record)));
            year = d.year();
            month = d.month();
            day = d.day();
            break;
        }
        case kDateArg_Time:
            node->get_LLong(record);
            year = 1900;
            month = 1;
            day = 1;
            return;
        default: {
            const DateTimeEncoded dt(node->get_LLong(record));
            year = dt.date().year();
            month = dt.date().month();
            day = dt.date().day();
            break;
        }
    }
    EmptyDateIs1900(year, month, day);
}

void ENode_Func_DateTime::GetArgTime(REC_ID record, u32 position, u16& hour, u16& minute, u16& second,
                                     u16& millisecond, u8 form) {
    mIsNull = false;
    I_ENode* node = Arg(position - 1);
    switch (form) {
        case kDateArg_Text: {
            char16_t text[kArgTextUnits + 1] = {};
            const char16_t* end = node->get_String(record, text, kArgTextUnits);
            if (node->get_IsNull() || !end || !ReadTimeText(String(text), hour, minute, second, millisecond, Format()))
                mIsNull = true;
            return;
        }
        case kDateArg_Date:
            node->get_LLong(record);
            hour = minute = second = millisecond = 0;
            return;
        case kDateArg_Time: {
            const TimeEncoded t(static_cast<u32>(node->get_Long(record)));
            hour = t.hours();
            minute = t.minutes();
            second = t.seconds();
            millisecond = t.milliseconds();
            return;
        }
        default: {
            const TimeEncoded t = DateTimeEncoded(node->get_LLong(record)).time();
            hour = t.hours();
            minute = t.minutes();
            second = t.seconds();
            millisecond = t.milliseconds();
            return;
        }
    }
}

bool ENode_Func_DateTime::ReadFirstArgParts(REC_ID record, DateTimeParts& p) {
    GetArgDate(record, 1, p.year, p.month, p.day);
    if (mIsNull || TakeArgNull(1)) return false;
    GetArgTime(record, 1, p.hour, p.minute, p.second, p.millisecond);
    return !(mIsNull || TakeArgNull(1));
}

void ENode_Func_DateTime::ReadKeptFirstArg(REC_ID record, DateTimeParts& p, u8& argCached) {
    if (!argCached) {
        GetArgDate(record, 1, p.year, p.month, p.day);
        if (!mIsNull) GetArgTime(record, 1, p.hour, p.minute, p.second, p.millisecond);
        if (!mIsNull) TakeArgNull(1);
        p.isNull = mIsNull;
        if (Arg(0)->get_Level() == kConst) argCached = 1;
    }
    mIsNull = p.isNull;
}

void ENode_Func_DateTime::GetArgDateTime(REC_ID record, u32 position, i32& year, u16& month, u16& day, u16& hour,
                                         u16& minute, u16& second, u16& millisecond, u8 form) {
    mIsNull = false;
    if (form != kDateArg_Text) {
        GetArgDate(record, position, year, month, day, form);
        GetArgTime(record, position, hour, minute, second, millisecond, form);
        return;
    }
    I_ENode* node = Arg(position - 1);
    char16_t buffer[kArgTextUnits + 1] = {};
    const char16_t* end = node->get_String(record, buffer, kArgTextUnits);
    if (node->get_IsNull() || !end) {
        mIsNull = true;
        return;
    }
    const String text(buffer);
    const bool haveDate = ReadDateText(text, year, month, day, Format());
    const bool haveTime = ReadTimeText(text, hour, minute, second, millisecond, Format());
    if (!haveDate && !haveTime) {
        mIsNull = true;
        return;
    }
    EmptyDateIs1900(year, month, day);
}

// Date-part names

EDatePart DatePartOf(const String& name) {
    static const char16_t* const kNames[] = {u"second",    u"minute", u"hour",    u"day",   u"weekday",
                                             u"dayofyear", u"week",   u"quarter", u"month", u"year"};
    const char16_t* units = name.c_str();
    if (!units) return kPart_None;
    for (i32 i = 0; i < static_cast<i32>(std::size(kNames)); ++i) {
        if (name.length() == static_cast<i32>(std::char_traits<char16_t>::length(kNames[i])) &&
            std::char_traits<char16_t>::compare(units, kNames[i], static_cast<size_t>(name.length())) == 0)
            return static_cast<EDatePart>(i);
    }
    return kPart_None;
}

smart_ptr<ENode_Func_DateTime> MakeDatePartNode(const String& partName, i32 mode, smart_ptr<I_ENode> argument) {
    smart_ptr<ENode_Func_DateTime> node;
    switch (DatePartOf(partName)) {
        case kPart_Second:
            node = new ENode_Func_Second(argument);
            break;
        case kPart_Minute:
            node = new ENode_Func_Minute(argument);
            break;
        case kPart_Hour:
            node = new ENode_Func_Hour(argument);
            break;
        case kPart_Day:
            node = new ENode_Func_DayOfMonth(argument);
            break;
        case kPart_WeekDay:
            if (mode == 0) node = new ENode_Func_DayName(argument);
            else if (mode == 1) node = new ENode_Func_WeekDay(argument);
            break;
        case kPart_DayOfYear:
            node = new ENode_Func_DayOfYear(argument);
            break;
        case kPart_Week:
            node = new ENode_Func_Week(argument);
            break;
        case kPart_Quarter:
            node = new ENode_Func_Quarter(argument);
            break;
        case kPart_Month:
            if (mode == 0) node = new ENode_Func_MonthName(argument);
            else if (mode == 1) node = new ENode_Func_Month(argument);
            break;
        case kPart_Year:
            node = new ENode_Func_Year(argument);
            break;
        case kPart_None:
            break;
    }
    return node;
}

void RegisterDateTimeFunctions(FunctionRegistry& registry) {
    RegisterDatePartFunctions(registry);
    RegisterDateArithFunctions(registry);
    RegisterDateClockFunctions(registry);
    RegisterDateRandomFunctions(registry);
}

}  // namespace brik
