// The date and time function base: how the first argument delivers its value (text, date, time or
// date-time), reading the date and time parts of an argument in any of those forms with the
// database's date format, the date-like argument check, the text and value of date, time and
// date-time results, the ICU calendar several functions own and the date-part names.
#pragma once

#include "Nodes/Functions/ENode_Func.h"
#include "Nodes/Functions/FunctionRegistry.h"
#include "Values/DateTime/DateTimeHelpers.h"

namespace brik {

struct I_Database;

// How an argument delivers its value.
enum EDateArgForm : u8 { kDateArg_Text = 0, kDateArg_Date = 1, kDateArg_Time = 2, kDateArg_DateTime = 3 };

// The date reader of date texts: the format's order and separators, two-digit years widened by its
// century settings. A time-only text (time separator third) reads as date 0. False: no date.
bool ReadDateText(const String& text, i32& year, u16& month, u16& day, const DTFormat& format);
// The time reader: from the first blank, else from the start when the text holds the time
// separator, else 00:00:00.000 when it holds the date separator. False: no time.
bool ReadTimeText(const String& text, u16& hour, u16& minute, u16& second, u16& millisecond,
                  const DTFormat& format);

// One ICU calendar owned by one node; a copy starts without one (it opens its own).
class OwnedCalendar {
  public:
    OwnedCalendar() = default;
    OwnedCalendar(const OwnedCalendar&) {}
    OwnedCalendar& operator=(const OwnedCalendar&) = delete;
    ~OwnedCalendar();

    // A Gregorian calendar in the default zone and the system locale; minimal days in the first
    // week 1, weeks from Monday or Sunday. An ICU failure raises internal error 0x99000 naming where.
    void Open(bool weekStartsOnMonday, const char* where, u32 line);
    void Close();
    // UCalendar*; null until opened.
    void* get() const { return mHandle; }
    explicit operator bool() const { return mHandle != nullptr; }

  private:
    void* mHandle = nullptr;
};

// The date and time parts of one argument; isNull when it had none.
struct DateTimeParts {
    i32 year = 0;
    u16 month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    bool isNull = false;
};

class ENode_Func_DateTime : public ENode_Func {
  public:
    ENode_Func_DateTime();
    explicit ENode_Func_DateTime(smart_ptr<I_ENode> first);
    ENode_Func_DateTime(const ENode_Func_DateTime& other) = default;

    // The 32-bit evaluation widened with sign.
    i64 get_LLong(REC_ID record) override;
    double get_Double(REC_ID record) override;
    // Dates, times and date-times in the database's format, other results as decimal digits.
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override;
    String get_String(REC_ID record, i32 maxChars) override;
    smart_ptr<I_Value> get_Value() override;
    // The database's format; without a database the fallback format.
    const DTFormat* get_DateFormat() override;
    void CalcLengthClass() override;
    u32 CalcStringLength(REC_ID record) override;
    // Prepares the arguments, finds the database (the context's, else the current one) and runs
    // InitSelfOnPreprocess.
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;

    // Keeps the database, computes the result type and finds the first argument's form.
    virtual void InitSelfOnPreprocess(I_Database* database);

    u8 get_ArgForm() const { return mArgForm; }
    I_Database* get_Database() const { return mDatabase; }

  protected:
    const DTFormat& Format();
    // The form an argument (from 1) delivers its value in; text when nothing tells.
    u8 ArgFormOf(u32 position);
    // Raises 0x9050B naming the position unless the argument is date-like.
    void CheckArgIsDateTime(u32 position);
    [[noreturn]] void ThrowWrongParam(u32 position) const;
    [[noreturn]] void ThrowWrongParam(const std::string& text) const;
    // Argument at a position from 1, read in form; set the null flag when a text is unreadable
    // (and, in the text form, when the argument is NULL). A year 0 reads as 1900-01-01.
    void GetArgDate(REC_ID record, u32 position, i32& year, u16& month, u16& day, u8 form);
    void GetArgDate(REC_ID record, u32 position, i32& year, u16& month, u16& day) {
        GetArgDate(record, position, year, month, day, position == 1 ? mArgForm : ArgFormOf(position));
    }
    void GetArgTime(REC_ID record, u32 position, u16& hour, u16& minute, u16& second, u16& millisecond, u8 form);
    void GetArgTime(REC_ID record, u32 position, u16& hour, u16& minute, u16& second, u16& millisecond) {
        GetArgTime(record, position, hour, minute, second, millisecond,
                   position == 1 ? mArgForm : ArgFormOf(position));
    }
    void GetArgDateTime(REC_ID record, u32 position, i32& year, u16& month, u16& day, u16& hour, u16& minute,
                        u16& second, u16& millisecond, u8 form);
    // Argument 1's date then time, each read checked against the argument's null flag; false (null
    // flag set) when it is NULL or unreadable.
    bool ReadFirstArgParts(REC_ID record, DateTimeParts& parts);
    // Argument 1's parts into kept, read again only until a constant argument has been read once
    // (argCached then set); the null flag is then the kept one.
    void ReadKeptFirstArg(REC_ID record, DateTimeParts& kept, u8& argCached);
    // The argument's text for a record; the null flag is the argument's.
    String ArgText(REC_ID record, u32 position);
    // Takes the null flag of an argument; true when it is NULL.
    bool TakeArgNull(u32 position);
    // A date-part name of a string constant argument, read once; raises 0x9050B naming the position
    // when the argument is not a string constant or is NULL.
    String ConstPartName(u32 position);
    bool WeekStartsOnMonday() { return Format().mWeekStartsOnMonday != 0; }

    u8 mArgForm = kDateArg_Text;
    // Borrowed; set when prepared.
    I_Database* mDatabase = nullptr;
};

// The extractor node of a date-part name over an argument: mode 0 for DATENAME (names for weekday
// and month), 1 for DATEPART (numbers). Null for any other name or mode. The node is not prepared:
// its owner calls InitSelfOnPreprocess.
smart_ptr<ENode_Func_DateTime> MakeDatePartNode(const String& partName, i32 mode, smart_ptr<I_ENode> argument);

// The date-part names, compared exactly (lower case only).
enum EDatePart : i32 {
    kPart_None = -1,
    kPart_Second = 0,
    kPart_Minute,
    kPart_Hour,
    kPart_Day,
    kPart_WeekDay,
    kPart_DayOfYear,
    kPart_Week,
    kPart_Quarter,
    kPart_Month,
    kPart_Year
};
EDatePart DatePartOf(const String& name);

// Packed forms; each part masked to its field but the year and the hour.
inline i32 PackDate(i32 year, u16 month, u16 day) { return DateEncoded::Pack(year, month, day); }
inline u32 PackTime(u16 hour, u16 minute, u16 second, u16 millisecond) {
    return TimeEncoded::Pack(hour, minute, second, millisecond);
}
inline i64 PackDateTime(i32 year, u16 month, u16 day, u16 hour, u16 minute, u16 second, u16 millisecond) {
    return DateTimeEncoded::Pack(DateEncoded(PackDate(year, month, day)),
                                 TimeEncoded(PackTime(hour, minute, second, millisecond)));
}
// Years the 23-bit field of a packed date holds.
constexpr i32 kMinPackedYear = -4194304;
constexpr i32 kMaxPackedYear = 4194303;

// All date and time names, each with its factory.
void RegisterDateTimeFunctions(FunctionRegistry& registry);

}  // namespace brik
