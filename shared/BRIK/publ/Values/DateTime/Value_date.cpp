#include "Values/DateTime/Value_date.h"

#include <cstddef>

#include "Values/DateTime/DateTimeText.h"

namespace brik {
namespace internal {

DTFormatOwner::DTFormatOwner(I_Database* database) : mDatabase(database) {
    if (!mDatabase) {
        DTFormat* own = new DTFormat;
        GetCurrentDateTimeFormat(*own);
        mFormat = own;
        mOwnsFormat = true;
    }
}

DTFormatOwner::DTFormatOwner(DTFormat const* format) : mFormat(format) {
    if (!mFormat) {
        DTFormat* own = new DTFormat;
        GetCurrentDateTimeFormat(*own);
        mFormat = own;
        mOwnsFormat = true;
    }
}

DTFormatOwner::DTFormatOwner(const DTFormatOwner& other)
    : mDatabase(other.mDatabase), mFormat(other.mFormat), mOwnsFormat(other.mOwnsFormat) {
    if (mOwnsFormat && other.mFormat) mFormat = new DTFormat(*other.mFormat);
}

DTFormatOwner::~DTFormatOwner() {
    if (mOwnsFormat) delete mFormat;
}

DTFormat const& DTFormatOwner::Format() const {
    static const DTFormat defaults;
    DTFormat const* f = mDatabase ? mDatabase->get_DTFormat() : mFormat;
    return f ? *f : defaults;
}

namespace {

// Text out shared by the three families. text/n: the full printed form.
String TextOut(bool isNull, const char16_t* text, int n, int maxChars) {
    if (maxChars == 0) return String();
    if (isNull) return String::sEmpty();
    if (maxChars > 0 && maxChars < n) n = maxChars;
    return String(text, n);
}

template <class Ch>
Ch* BufferOut(bool isNull, const char16_t* text, int n, Ch* buffer, int maxChars) {
    if (!buffer || maxChars <= 0) return nullptr;
    if (isNull) {
        *buffer = 0;
        return buffer;
    }
    if (n > maxChars) n = maxChars;
    for (int i = 0; i < n; ++i) buffer[i] = static_cast<Ch>(text[i]);
    buffer[n] = 0;
    return buffer + n;
}

// The printed form of a value: its length, and the three text-out forms. print fills a buffer of
// kMax + 1 and answers the length; it is not called for NULL.
template <std::size_t kMax, class PrintFn>
u32 PrintedLength(bool isNull, PrintFn print) {
    if (isNull) return 0;
    char16_t buf[kMax + 1];
    return static_cast<u32>(print(buf));
}

template <std::size_t kMax, class PrintFn, class Ch>
Ch* PrintedTo(bool isNull, PrintFn print, Ch* buffer, int maxChars) {
    char16_t buf[kMax + 1];
    int n = isNull ? 0 : print(buf);
    return BufferOut(isNull, buf, n, buffer, maxChars);
}

template <std::size_t kMax, class PrintFn>
String PrintedText(bool isNull, PrintFn print, int maxChars) {
    char16_t buf[kMax + 1];
    int n = isNull ? 0 : print(buf);
    return TextOut(isNull, buf, n, maxChars);
}

// Text in: parse into a copy of the current word (a null UTF-16 text clears it) and answer it.
template <class Word, class Raw, class ParseFn>
Raw ParsedWord(Raw current, bool clear, ParseFn parse) {
    Word w(current);
    if (clear)
        w.encoded = 0;
    else
        parse(w);
    return w.encoded;
}

template <class V>
smart_ptr<I_Value> CloneOf(const V& self, bool withValue) {
    V* p = new V(self);
    smart_ptr<I_Value> result(p);
    if (!withValue) p->put_IsNull(true);
    p->put_IsRemote(self.get_IsRemote());
    return result;
}

// One day on, through the date setters; past 9999-12-31 it wraps to 0001-01-01.
template <class V>
void StepDay(V& v, DateEncoded d) {
    if (d.day() <= 30) {
        v.put_Day(static_cast<u16>(d.day() + 1));
    } else if (d.month() <= 11) {
        v.put_Day(1);
        v.put_Month(static_cast<u16>(d.month() + 1));
    } else {
        v.put_Day(1);
        v.put_Month(1);
        v.put_Year(d.year() > 9998 ? 1 : d.year() + 1);
    }
}

// Two-digit years grow by a century unless the format switches it off.
int ApplyCentury(int year, const DTFormat& f) {
    if (f.mCenturyBound == 0 || year < 0 || year > 99) return year;
    return year + (year <= f.mCenturyBound ? f.mCentury2 : f.mCentury1);
}

}  // namespace
}  // namespace internal

/**********************************************************************************************/
// Date

Value_date_imp::Value_date_imp(smart_ptr<I_Database> database) : DTFormatOwner(database.get()) {}

Value_date_imp::Value_date_imp(DTFormat const* format) : DTFormatOwner(format) {}

Value_date_imp::Value_date_imp(const Value_date_imp& other)
    : I_ValueDate(), Value_Numeric_Date(other), DTFormatOwner(other) {}

Value_date_imp::Value_date_imp(int year, u16 month, u16 day, DTFormat const* format) : DTFormatOwner(format) {
    mValue = DateEncoded::Pack(year, month, day);
}

int Value_date_imp::WidenYear(int year) const { return internal::ApplyCentury(year, Format()); }

void Value_date_imp::put_Year(int year) {
    put_IsNull(false);
    DateEncoded d(mValue);
    d.put_year(WidenYear(year));
    mValue = d.encoded;
}

void Value_date_imp::put_Month(u16 month) {
    put_IsNull(false);
    DateEncoded d(mValue);
    d.put_month(month);
    mValue = d.encoded;
}

void Value_date_imp::put_Day(u16 day) {
    put_IsNull(false);
    DateEncoded d(mValue);
    d.put_day(day);
    mValue = d.encoded;
}

void Value_date_imp::get_Date(int& year, u16& month, u16& day) const {
    DateEncoded d(mValue);
    year = d.year();
    month = d.month();
    day = d.day();
}

void Value_date_imp::put_Date(int year, u16 month, u16 day) {
    put_IsNull(false);
    mValue = DateEncoded::Pack(year, month, day);
}

String Value_date_imp::get_TypeString(const char* const) const { return String(u"Date"); }

int Value_date_imp::Print(char16_t* buffer) const {
    const DTFormat& f = Format();
    return Convert_date_str_fast(DateEncoded(mValue), static_cast<EDateFormat>(f.mDateFormat),
                                 static_cast<char16_t>(f.mDateSep), buffer);
}

u32 Value_date_imp::get_Length() const {
    return internal::PrintedLength<kMaxDateTextLength>(get_IsNull(), [this](char16_t* b) { return Print(b); });
}

char16_t* Value_date_imp::get_String(char16_t* buffer, int maxChars) const {
    return internal::PrintedTo<kMaxDateTextLength>(get_IsNull(), [this](char16_t* b) { return Print(b); }, buffer, maxChars);
}

char* Value_date_imp::get_String(char* buffer, int maxChars) const {
    return internal::PrintedTo<kMaxDateTextLength>(get_IsNull(), [this](char16_t* b) { return Print(b); }, buffer, maxChars);
}

String Value_date_imp::get_String(int maxChars) const {
    return internal::PrintedText<kMaxDateTextLength>(get_IsNull(), [this](char16_t* b) { return Print(b); }, maxChars);
}

void Value_date_imp::put_String(const char* begin, const char*) {
    mValue = internal::ParsedWord<DateEncoded>(mValue, false,
                                         [&](DateEncoded& d) { Convert_str_date_aa_aux(begin, &Format(), d); });
    put_IsNull(false);
}

void Value_date_imp::put_String(const char16_t* begin, const char16_t* end) {
    mValue = internal::ParsedWord<DateEncoded>(
        mValue, !begin, [&](DateEncoded& d) { Convert_str_date_uu_aux(begin, end, &Format(), d); });
    put_IsNull(false);
}

void Value_date_imp::put_String(const String& text) { internal::PutStringOf(*this, text); }

void Value_date_imp::Init() {
    put_Day(1);
    put_Month(1);
    put_Year(1);
}

void Value_date_imp::Increment() {
    if (mValue == 0) {
        Init();
        return;
    }
    internal::StepDay(*this, DateEncoded(mValue));
}

smart_ptr<I_Value> Value_date::Clone(bool withValue) const { return internal::CloneOf(*this, withValue); }

smart_ptr<I_Value> Value_date_null::Clone(bool withValue) const { return internal::CloneOf(*this, withValue); }

/**********************************************************************************************/
// Time

Value_time_imp::Value_time_imp(smart_ptr<I_Database> database) : DTFormatOwner(database.get()) {}

Value_time_imp::Value_time_imp(DTFormat const* format) : DTFormatOwner(format) {}

Value_time_imp::Value_time_imp(const Value_time_imp& other)
    : I_ValueTime(), Value_Numeric_Time(other), DTFormatOwner(other) {}

Value_time_imp::Value_time_imp(u16 hours, u16 minutes, u16 seconds, u16 milliseconds, DTFormat const* format)
    : DTFormatOwner(format) {
    mValue = TimeEncoded::Pack(hours, minutes, seconds, milliseconds);
}

void Value_time_imp::put_Hours(u16 hours) {
    put_IsNull(false);
    TimeEncoded t(mValue);
    t.put_hours(hours);
    mValue = t.encoded;
}

void Value_time_imp::put_Minutes(u16 minutes) {
    put_IsNull(false);
    TimeEncoded t(mValue);
    t.put_minutes(minutes);
    mValue = t.encoded;
}

void Value_time_imp::put_Seconds(u16 seconds) {
    put_IsNull(false);
    TimeEncoded t(mValue);
    t.put_seconds(seconds);
    mValue = t.encoded;
}

void Value_time_imp::put_Milliseconds(u16 milliseconds) {
    put_IsNull(false);
    TimeEncoded t(mValue);
    t.put_milliseconds(milliseconds);
    mValue = t.encoded;
}

void Value_time_imp::get_Time(u16& hours, u16& minutes, u16& seconds, u16& milliseconds) const {
    TimeEncoded t(mValue);
    hours = t.hours();
    minutes = t.minutes();
    seconds = t.seconds();
    milliseconds = t.milliseconds();
}

void Value_time_imp::put_Time(u16 hours, u16 minutes, u16 seconds, u16 milliseconds) {
    put_IsNull(false);
    mValue = TimeEncoded::Pack(hours, minutes, seconds, milliseconds);
}

String Value_time_imp::get_TypeString(const char* const) const { return String(u"Time"); }

int Value_time_imp::Print(char16_t* buffer) const {
    return Convert_time_str_uu_fast(TimeEncoded(mValue), static_cast<char16_t>(Format().mTimeSep), buffer);
}

u32 Value_time_imp::get_Length() const {
    return internal::PrintedLength<kMaxTimeTextLength>(get_IsNull(), [this](char16_t* b) { return Print(b); });
}

char16_t* Value_time_imp::get_String(char16_t* buffer, int maxChars) const {
    return internal::PrintedTo<kMaxTimeTextLength>(get_IsNull(), [this](char16_t* b) { return Print(b); }, buffer, maxChars);
}

char* Value_time_imp::get_String(char* buffer, int maxChars) const {
    return internal::PrintedTo<kMaxTimeTextLength>(get_IsNull(), [this](char16_t* b) { return Print(b); }, buffer, maxChars);
}

String Value_time_imp::get_String(int maxChars) const {
    return internal::PrintedText<kMaxTimeTextLength>(get_IsNull(), [this](char16_t* b) { return Print(b); }, maxChars);
}

void Value_time_imp::put_String(const char* begin, const char*) {
    mValue = internal::ParsedWord<TimeEncoded>(mValue, false,
                                         [&](TimeEncoded& t) { Convert_str_time_aa_aux(begin, &Format(), t); });
    put_IsNull(false);
}

void Value_time_imp::put_String(const char16_t* begin, const char16_t* end) {
    mValue = internal::ParsedWord<TimeEncoded>(
        mValue, !begin, [&](TimeEncoded& t) { Convert_str_time_uu_aux(begin, end, &Format(), t); });
    put_IsNull(false);
}

void Value_time_imp::put_String(const String& text) { internal::PutStringOf(*this, text); }

void Value_time_imp::Init() { put_Time(0, 0, 0, 1); }

void Value_time_imp::Increment() {
    if (mValue == 0) {
        Init();
        return;
    }
    TimeEncoded t(mValue);
    if (t.milliseconds() <= 998)
        put_Milliseconds(static_cast<u16>(t.milliseconds() + 1));
    else if (t.seconds() <= 58)
        put_Time(t.hours(), t.minutes(), static_cast<u16>(t.seconds() + 1), 0);
    else if (t.minutes() <= 58)
        put_Time(t.hours(), static_cast<u16>(t.minutes() + 1), 0, 0);
    else if (t.hours() > 23)
        Init();
    else
        put_Time(static_cast<u16>(t.hours() + 1), 0, 0, 0);
}

smart_ptr<I_Value> Value_time::Clone(bool withValue) const { return internal::CloneOf(*this, withValue); }

smart_ptr<I_Value> Value_time_null::Clone(bool withValue) const { return internal::CloneOf(*this, withValue); }

/**********************************************************************************************/
// Date-time

Value_datetime_imp::Value_datetime_imp(smart_ptr<I_Database> database) : DTFormatOwner(database.get()) {}

Value_datetime_imp::Value_datetime_imp(DTFormat const* format) : DTFormatOwner(format) {}

Value_datetime_imp::Value_datetime_imp(const Value_datetime_imp& other)
    : I_ValueDateTime(), Value_Numeric_DateTime(other), DTFormatOwner(other) {}

Value_datetime_imp::Value_datetime_imp(int year, u16 month, u16 day, u16 hours, u16 minutes, u16 seconds,
                                       u16 milliseconds, DTFormat const* format)
    : DTFormatOwner(format) {
    mValue = DateTimeEncoded::Pack(DateEncoded(year, month, day), TimeEncoded(hours, minutes, seconds, milliseconds));
}

void Value_datetime_imp::SetDate(DateEncoded d) {
    put_IsNull(false);
    DateTimeEncoded w = Word();
    w.put_date(d);
    mValue = w.encoded;
}

void Value_datetime_imp::SetTime(TimeEncoded t) {
    put_IsNull(false);
    DateTimeEncoded w = Word();
    w.put_time(t);
    mValue = w.encoded;
}

void Value_datetime_imp::put_Year(int year) {
    DateEncoded d = Word().date();
    d.put_year(internal::ApplyCentury(year, Format()));
    SetDate(d);
}

void Value_datetime_imp::put_Month(u16 month) {
    DateEncoded d = Word().date();
    d.put_month(month);
    SetDate(d);
}

void Value_datetime_imp::put_Day(u16 day) {
    DateEncoded d = Word().date();
    d.put_day(day);
    SetDate(d);
}

void Value_datetime_imp::get_Date(int& year, u16& month, u16& day) const {
    DateEncoded d = Word().date();
    year = d.year();
    month = d.month();
    day = d.day();
}

void Value_datetime_imp::put_Date(int year, u16 month, u16 day) {
    SetDate(DateEncoded(internal::ApplyCentury(year, Format()), month, day));
}

void Value_datetime_imp::put_Hours(u16 hours) {
    TimeEncoded t = Word().time();
    t.put_hours(hours);
    SetTime(t);
}

void Value_datetime_imp::put_Minutes(u16 minutes) {
    TimeEncoded t = Word().time();
    t.put_minutes(minutes);
    SetTime(t);
}

void Value_datetime_imp::put_Seconds(u16 seconds) {
    TimeEncoded t = Word().time();
    t.put_seconds(seconds);
    SetTime(t);
}

void Value_datetime_imp::put_Milliseconds(u16 milliseconds) {
    TimeEncoded t = Word().time();
    t.put_milliseconds(milliseconds);
    SetTime(t);
}

void Value_datetime_imp::get_Time(u16& hours, u16& minutes, u16& seconds, u16& milliseconds) const {
    TimeEncoded t = Word().time();
    hours = t.hours();
    minutes = t.minutes();
    seconds = t.seconds();
    milliseconds = t.milliseconds();
}

void Value_datetime_imp::put_Time(u16 hours, u16 minutes, u16 seconds, u16 milliseconds) {
    SetTime(TimeEncoded(hours, minutes, seconds, milliseconds));
}

void Value_datetime_imp::get_DateTime(int& year, u16& month, u16& day, u16& hours, u16& minutes, u16& seconds,
                                      u16& milliseconds) const {
    get_Date(year, month, day);
    get_Time(hours, minutes, seconds, milliseconds);
}

void Value_datetime_imp::put_DateTime(int year, u16 month, u16 day, u16 hours, u16 minutes, u16 seconds,
                                      u16 milliseconds) {
    put_IsNull(false);
    mValue = DateTimeEncoded::Pack(DateEncoded(year, month, day), TimeEncoded(hours, minutes, seconds, milliseconds));
}

String Value_datetime_imp::get_TypeString(const char* const) const { return String(u"DateTime"); }

int Value_datetime_imp::Print(char16_t* buffer) const {
    const DTFormat& f = Format();
    return Convert_datetime_str_fast(Word(), static_cast<EDateFormat>(f.mDateFormat),
                                     static_cast<char16_t>(f.mDateSep), static_cast<char16_t>(f.mTimeSep), buffer);
}

u32 Value_datetime_imp::get_Length() const {
    return internal::PrintedLength<kMaxDateTimeTextLength>(get_IsNull(), [this](char16_t* b) { return Print(b); });
}

char16_t* Value_datetime_imp::get_String(char16_t* buffer, int maxChars) const {
    return internal::PrintedTo<kMaxDateTimeTextLength>(get_IsNull(), [this](char16_t* b) { return Print(b); }, buffer, maxChars);
}

char* Value_datetime_imp::get_String(char* buffer, int maxChars) const {
    return internal::PrintedTo<kMaxDateTimeTextLength>(get_IsNull(), [this](char16_t* b) { return Print(b); }, buffer, maxChars);
}

String Value_datetime_imp::get_String(int maxChars) const {
    return internal::PrintedText<kMaxDateTimeTextLength>(get_IsNull(), [this](char16_t* b) { return Print(b); }, maxChars);
}

void Value_datetime_imp::put_String(const char* begin, const char*) {
    mValue = internal::ParsedWord<DateTimeEncoded>(mValue, false,
                                         [&](DateTimeEncoded& w) { Convert_str_datetime_aa_aux(begin, &Format(), w); });
    put_IsNull(false);
}

void Value_datetime_imp::put_String(const char16_t* begin, const char16_t* end) {
    mValue = internal::ParsedWord<DateTimeEncoded>(
        mValue, !begin, [&](DateTimeEncoded& w) { Convert_str_datetime_uu_aux(begin, end, &Format(), w); });
    put_IsNull(false);
}

void Value_datetime_imp::put_String(const String& text) { internal::PutStringOf(*this, text); }

void Value_datetime_imp::Init() {
    put_Day(1);
    put_Month(1);
    put_Year(1);
    put_Time(0, 0, 0, 1);
}

void Value_datetime_imp::StepDate() { internal::StepDay(*this, Word().date()); }

void Value_datetime_imp::Increment() {
    if (mValue == 0) {
        Init();
        return;
    }
    TimeEncoded t = Word().time();
    if (t.milliseconds() <= 998)
        put_Milliseconds(static_cast<u16>(t.milliseconds() + 1));
    else if (t.seconds() <= 58)
        put_Time(t.hours(), t.minutes(), static_cast<u16>(t.seconds() + 1), 1);
    else if (t.minutes() <= 58)
        put_Time(t.hours(), static_cast<u16>(t.minutes() + 1), 0, 1);
    else if (t.hours() <= 23)
        put_Time(static_cast<u16>(t.hours() + 1), 0, 0, 1);
    else
        StepDate();
}

smart_ptr<I_Value> Value_datetime::Clone(bool withValue) const { return internal::CloneOf(*this, withValue); }

smart_ptr<I_Value> Value_datetime_null::Clone(bool withValue) const { return internal::CloneOf(*this, withValue); }

/**********************************************************************************************/
// Factories

I_Value* CreateValueDate(bool nullable, void* arg1, void*) {
    smart_ptr<I_Database> db(static_cast<I_Database*>(arg1));
    if (nullable) return new Value_date_null(db);
    return new Value_date(db);
}

I_Value* CreateValueTime(bool nullable, void* arg1, void*) {
    smart_ptr<I_Database> db(static_cast<I_Database*>(arg1));
    if (nullable) return new Value_time_null(db);
    return new Value_time(db);
}

I_Value* CreateValueDateTime(bool nullable, void* arg1, void*) {
    smart_ptr<I_Database> db(static_cast<I_Database*>(arg1));
    if (nullable) return new Value_datetime_null(db);
    return new Value_datetime(db);
}

namespace {

struct DateTimeValueRegistrar {
    DateTimeValueRegistrar() {
        internal::AddStandardValueFactory(kTypeDate, &CreateValueDate);
        internal::AddStandardValueFactory(kTypeTime, &CreateValueTime);
        internal::AddStandardValueFactory(kTypeDateTime, &CreateValueDateTime);
    }
} sDateTimeValueRegistrar;

}  // namespace
}  // namespace brik
