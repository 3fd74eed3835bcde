#include "Nodes/Expressions/Constants/ENode_DateTime.h"

#include <mutex>
#include <vector>

#include "Interfaces/I_Database.h"
#include "Nodes/Expressions/Constants/ENodeValueText.h"
#include "Nodes/Expressions/Environment/Environment.h"
#include "Services/Client/ClientContext.h"
#include "Streams/I_Stream.h"
#include "Values/DateTime/DateTimeText.h"
#include "Values/DateTime/I_ValueDate.h"
#include "Values/DateTime/Value_date.h"

namespace brik {

namespace {

// Date texts are ASCII; anything else cannot parse and is reported by the parser.
std::string Narrow(const String& text) {
    std::string out;
    const i32 n = text.length();
    const char16_t* units = text.c_str();
    out.reserve(static_cast<size_t>(n > 0 ? n : 0));
    for (i32 i = 0; i < n; ++i) out += units[i] < 0x80 ? static_cast<char>(units[i]) : '?';
    return out;
}

bool SameFormat(const DTFormat& a, const DTFormat& b) {
    return a.mDateSep == b.mDateSep && a.mTimeSep == b.mTimeSep && a.mDateFormat == b.mDateFormat &&
           a.mWeekStartsOnMonday == b.mWeekStartsOnMonday && a.mCenturyBound == b.mCenturyBound &&
           a.mCentury1 == b.mCentury1 && a.mCentury2 == b.mCentury2 && a.mReserved == b.mReserved;
}

// Values borrow their format record. A node's own format dies with the node, so values get a
// process-wide copy instead; there are only as many as distinct formats.
const DTFormat* LastingFormat(const DTFormat& format) {
    static std::mutex mutex;
    static std::vector<std::unique_ptr<DTFormat>> formats;
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& kept : formats) {
        if (SameFormat(*kept, format)) return kept.get();
    }
    formats.push_back(std::make_unique<DTFormat>(format));
    return formats.back().get();
}

i32 ParseDate(const std::string& text, const DTFormat* format) {
    DateEncoded date;
    Convert_str_date_aa_aux(text.c_str(), format, date);
    return date.encoded;
}

u32 ParseTime(const std::string& text, const DTFormat* format) {
    TimeEncoded time;
    Convert_str_time_aa_aux(text.c_str(), format, time);
    return time.encoded;
}

i64 ParseDateTime(const std::string& text, const DTFormat* format) {
    DateTimeEncoded dt;
    Convert_str_datetime_aa_aux(text.c_str(), format, dt);
    return dt.encoded;
}

template <class Face>
const DTFormat* FormatOfValue(const smart_ptr<I_Value>& value, u32 id) {
    auto* face = value ? QueryInterfaceAs<Face>(value.get(), id) : nullptr;
    return face ? face->get_DTFormat() : nullptr;
}

}  // namespace

// ENode_DateTime_Imp

ENode_DateTime_Imp::ENode_DateTime_Imp(smart_ptr<I_Value> value, i32 exprType, u32 valueType)
    : ENode_DateTime_Imp(value ? value->get_String(-1) : String(), exprType, valueType) {}

ENode_DateTime_Imp::ENode_DateTime_Imp(String&& text, i32 exprType, u32 valueType)
    : ENode_Const(kNode_IntConst), mText(std::move(text)) {
    mType = exprType;
    mValueType = static_cast<i32>(valueType);
}

ENode_DateTime_Imp::ENode_DateTime_Imp(const char* text, i32 exprType, u32 valueType)
    : ENode_DateTime_Imp(text ? String(text) : String(), exprType, valueType) {}

ENode_DateTime_Imp::ENode_DateTime_Imp(const ENode_DateTime_Imp& other)
    : ENode_Const(other), mText(other.mText), mDatabase(other.mDatabase) {}

ENode_DateTime_Imp::~ENode_DateTime_Imp() = default;

const DTFormat* ENode_DateTime_Imp::FallbackFormat() const { return internal::GetFallbackDateFormat(); }

const DTFormat* ENode_DateTime_Imp::get_DateFormat() {
    if (mFormat) return mFormat.get();
    // The current database is asked each time, not kept: it may close while the node lives on
    // in a cached statement.
    I_Database* database = mDatabase ? mDatabase : GetCurrentDb();
    if (database) {
        if (const DTFormat* format = database->get_DTFormat()) return format;
    }
    // No database anywhere: the node still prints and parses.
    return FallbackFormat();
}

void ENode_DateTime_Imp::ParseText(smart_ptr<I_Database> db) {
    mFormat.reset();
    mDatabase = db.get();
    ParseEncoded(Narrow(mText).c_str(), get_DateFormat());
}

smart_ptr<I_ENode> ENode_DateTime_Imp::Preprocess_alg(Environment& env) {
    ParseText(smart_ptr<I_Database>(env.mDatabase));
    return nullptr;
}

char16_t* ENode_DateTime_Imp::get_String(REC_ID record, char16_t* buffer, u32 maxChars) {
    return ENodeValue2Buffer(record, buffer, maxChars, *this, get_DateFormat());
}

String ENode_DateTime_Imp::get_String(REC_ID record, i32 maxChars) {
    return ENodeValue2String(record, maxChars, *this, get_DateFormat());
}

void ENode_DateTime_Imp::DumpValue(I_OStream& out) const { PutConstLine(out, mText); }

void ENode_DateTime_Imp::TakeFormat(const DTFormat* format) {
    auto own = std::make_unique<DTFormat>();
    GetCurrentDateTimeFormat(*own);
    if (format) *own = *format;
    mFormat = std::move(own);
}

const DTFormat* ENode_DateTime_Imp::FormatForValue() {
    const DTFormat* format = get_DateFormat();
    if (format && format == mFormat.get()) return LastingFormat(*format);
    return format;
}

bool ENode_DateTime_Imp::BeginAssign(I_ENode* source, String& text) {
    if (!source) {
        mIsNull = true;
        return false;
    }
    text = source->get_String(0, -1);
    mIsNull = source->get_IsNull();
    if (mIsNull) return false;
    mText = text;
    mFormat.reset();
    return true;
}

// ENode_Date

ENode_Date::ENode_Date(String&& text, smart_ptr<I_Database> db)
    : ENode_DateTime_Imp(std::move(text), kExpr_DATE, kTypeDate) {
    if (db) ParseText(db);
}

ENode_Date::ENode_Date(const char* text, smart_ptr<I_Database> db) : ENode_DateTime_Imp(text, kExpr_DATE, kTypeDate) {
    if (db) ParseText(db);
}

ENode_Date::ENode_Date(smart_ptr<I_Value> value) : ENode_DateTime_Imp(value, kExpr_DATE, kTypeDate) {
    mEncoded = value ? value->get_Long() : 0;
    mIsNull = !value || value->get_IsNull();
    TakeFormat(FormatOfValue<I_ValueDate>(value, iid::I_ValueDate));
}

smart_ptr<I_Node> ENode_Date::Clone() const { return smart_ptr<I_Node>(new ENode_Date(*this)); }

void ENode_Date::ParseEncoded(const char* text, const DTFormat* format) {
    mEncoded = ParseDate(text, format);
}

i32 ENode_Date::get_Long(REC_ID) { return mEncoded; }
i64 ENode_Date::get_LLong(REC_ID) { return mEncoded; }

smart_ptr<I_Value> ENode_Date::get_Value() {
    if (mIsNull) {
        smart_ptr<I_Value> value(new Value_date_null(smart_ptr<I_Database>()));
        value->put_IsNull(true);
        return value;
    }
    const DateEncoded date(mEncoded);
    return smart_ptr<I_Value>(new Value_date_null(date.year(), date.month(), date.day(), FormatForValue()));
}

void ENode_Date::Assign(smart_ptr<I_ENode> source) {
    String text;
    if (!BeginAssign(source.get(), text)) return;
    if (auto* other = dynamic_cast<ENode_DateTime_Imp*>(source.get())) TakeFormat(other->get_DateFormat());
    const std::string narrow = Narrow(text);
    switch (source->get_Type()) {
        case kExpr_DATETIME:
            mEncoded = DateTimeEncoded(ParseDateTime(narrow, get_DateFormat())).date().encoded;
            break;
        case kExpr_TIME:
            mEncoded = 0;
            break;
        default:
            mEncoded = ParseDate(narrow, get_DateFormat());
            break;
    }
}

// ENode_Time

ENode_Time::ENode_Time(String&& text, smart_ptr<I_Database> db)
    : ENode_DateTime_Imp(std::move(text), kExpr_TIME, kTypeTime) {
    if (db) ParseText(db);
}

ENode_Time::ENode_Time(const char* text, smart_ptr<I_Database> db) : ENode_DateTime_Imp(text, kExpr_TIME, kTypeTime) {
    if (db) ParseText(db);
}

ENode_Time::ENode_Time(smart_ptr<I_Value> value) : ENode_DateTime_Imp(value, kExpr_TIME, kTypeTime) {
    mEncoded = value ? value->get_ULong() : 0;
    mIsNull = !value || value->get_IsNull();
    TakeFormat(FormatOfValue<I_ValueTime>(value, iid::I_ValueTime));
}

smart_ptr<I_Node> ENode_Time::Clone() const { return smart_ptr<I_Node>(new ENode_Time(*this)); }

void ENode_Time::ParseEncoded(const char* text, const DTFormat* format) { mEncoded = ParseTime(text, format); }

i32 ENode_Time::get_Long(REC_ID) { return static_cast<i32>(mEncoded); }
i64 ENode_Time::get_LLong(REC_ID) { return static_cast<i64>(mEncoded); }

smart_ptr<I_Value> ENode_Time::get_Value() {
    if (mIsNull) {
        smart_ptr<I_Value> value(new Value_time_null(smart_ptr<I_Database>()));
        value->put_IsNull(true);
        return value;
    }
    const TimeEncoded time(mEncoded);
    return smart_ptr<I_Value>(new Value_time_null(time.hours(), time.minutes(), time.seconds(),
                                                  time.milliseconds(), FormatForValue()));
}

void ENode_Time::Assign(smart_ptr<I_ENode> source) {
    String text;
    if (!BeginAssign(source.get(), text)) return;
    if (auto* other = dynamic_cast<ENode_DateTime_Imp*>(source.get())) TakeFormat(other->get_DateFormat());
    const std::string narrow = Narrow(text);
    switch (source->get_Type()) {
        case kExpr_DATETIME:
            mEncoded = DateTimeEncoded(ParseDateTime(narrow, get_DateFormat())).time().encoded;
            break;
        case kExpr_DATE:
            mEncoded = 0;
            break;
        default:
            mEncoded = ParseTime(narrow, get_DateFormat());
            break;
    }
}

// ENode_DateTime

ENode_DateTime::ENode_DateTime(String&& text, smart_ptr<I_Database> db)
    : ENode_DateTime_Imp(std::move(text), kExpr_DATETIME, kTypeDateTime) {
    if (db) ParseText(db);
}

ENode_DateTime::ENode_DateTime(const char* text, smart_ptr<I_Database> db)
    : ENode_DateTime_Imp(text, kExpr_DATETIME, kTypeDateTime) {
    if (db) ParseText(db);
}

ENode_DateTime::ENode_DateTime(smart_ptr<I_Value> value) : ENode_DateTime_Imp(value, kExpr_DATETIME, kTypeDateTime) {
    mEncoded = value ? value->get_LLong() : 0;
    mIsNull = !value || value->get_IsNull();
    TakeFormat(FormatOfValue<I_ValueDateTime>(value, iid::I_ValueDateTime));
}

smart_ptr<I_Node> ENode_DateTime::Clone() const { return smart_ptr<I_Node>(new ENode_DateTime(*this)); }

const DTFormat* ENode_DateTime::FallbackFormat() const { return internal::GetFallbackDateTimeFormat(); }

void ENode_DateTime::ParseEncoded(const char* text, const DTFormat* format) {
    mEncoded = ParseDateTime(text, format);
}

i32 ENode_DateTime::get_Long(REC_ID) { return static_cast<i32>(static_cast<u32>(static_cast<u64>(mEncoded))); }
i64 ENode_DateTime::get_LLong(REC_ID) { return mEncoded; }

smart_ptr<I_Value> ENode_DateTime::get_Value() {
    if (mIsNull) {
        smart_ptr<I_Value> value(new Value_datetime_null(smart_ptr<I_Database>()));
        value->put_IsNull(true);
        return value;
    }
    const DateTimeEncoded dt(mEncoded);
    const DateEncoded date = dt.date();
    const TimeEncoded time = dt.time();
    return smart_ptr<I_Value>(new Value_datetime_null(date.year(), date.month(), date.day(), time.hours(),
                                                      time.minutes(), time.seconds(), time.milliseconds(),
                                                      FormatForValue()));
}

void ENode_DateTime::Assign(smart_ptr<I_ENode> source) {
    String text;
    if (!BeginAssign(source.get(), text)) return;
    if (const DTFormat* format = source->get_DateFormat()) TakeFormat(format);
    const std::string narrow = Narrow(text);
    switch (source->get_Type()) {
        case kExpr_DATE:
            mEncoded = DateTimeEncoded(DateEncoded(ParseDate(narrow, get_DateFormat())), TimeEncoded()).encoded;
            break;
        case kExpr_TIME:
            mEncoded = DateTimeEncoded(DateEncoded(), TimeEncoded(ParseTime(narrow, get_DateFormat()))).encoded;
            break;
        default:
            mEncoded = ParseDateTime(narrow, get_DateFormat());
            break;
    }
}

// ENode_Current_TimeStamp

smart_ptr<I_Node> ENode_Current_TimeStamp::Clone() const {
    return smart_ptr<I_Node>(new ENode_Current_TimeStamp(*this));
}

i32 ENode_Current_TimeStamp::get_Level() { return kVolatile; }

i64 ENode_Current_TimeStamp::get_LLong(REC_ID) { return GetCurrentDateTime(); }

void ENode_Current_TimeStamp::DumpValue(I_OStream& out) const { PutConstLine(out, String("Current_Date")); }

// ENode_TimeInterval

namespace {

ETimeIntervalType UnitOfWord(const String& word) {
    static constexpr const char* kWords[] = {"year", "month", "week", "day", "hour", "minute", "second"};
    for (i32 i = 0; i < 7; ++i) {
        if (word.caseCompare(kWords[i], -1) == 0) return static_cast<ETimeIntervalType>(i + 1);
    }
    return kTimeInterval_None;
}

}  // namespace

ENode_TimeInterval::ENode_TimeInterval(u16 amount, ETimeIntervalType unit)
    : ENode_Const(kNode_General), mAmount(amount), mIntervalType(unit) {}

ENode_TimeInterval::ENode_TimeInterval(u16 amount, const String& unitWord)
    : ENode_TimeInterval(amount, UnitOfWord(unitWord)) {}

smart_ptr<I_Node> ENode_TimeInterval::Clone() const { return smart_ptr<I_Node>(new ENode_TimeInterval(*this)); }

void ENode_TimeInterval::DumpValue(I_OStream& out) const {
    out.WriteIndent();
    out.put("TimeInterval", -1);
    out.put('\n');
    out.IndentRight();
    out.WriteIndent();
    PutDecimal(out, mAmount);
    out.put('\n');
    out.WriteIndent();
    out.put("EnumTimeType", -1);
    out.put(" = ", -1);
    PutDecimal(out, mIntervalType);
    out.put('\n');
    out.IndentLeft();
}

}  // namespace brik
