// Date (16), Time (17) and DateTime (18) values: one packed word in the numeric value template,
// a part-wise interface, and the DTFormat their text follows (their database's or their own).
#pragma once

#include "Base/I_Unknown.h"
#include "Base/InterfaceIds.h"
#include "Base/smart_ptr.h"
#include "Interfaces/I_Database.h"
#include "Values/DateTime/DateTimeHelpers.h"
#include "Values/DateTime/I_ValueDate.h"
#include "Values/DateTime/Value_Nullable_T.h"
#include "Values/Value_Numeric.h"

namespace brik {

namespace internal {

// Where a date or time value takes its format from. A database's format is borrowed (no
// reference: the database outlives its field values); a caller's record is borrowed too;
// otherwise the value owns a record filled from the system locale.
class DTFormatOwner {
  protected:
    explicit DTFormatOwner(I_Database* database);
    explicit DTFormatOwner(DTFormat const* format);
    DTFormatOwner(const DTFormatOwner& other);
    DTFormatOwner& operator=(const DTFormatOwner&) = delete;
    ~DTFormatOwner();

    // Never null: a database without a record reads as the default format.
    DTFormat const& Format() const;

    I_Database* mDatabase = nullptr;
    DTFormat const* mFormat = nullptr;
    bool mOwnsFormat = false;
};

}  // namespace internal

// The three numeric bases; alone they are plain integers of these type codes.
using Value_Numeric_Date = Value_Numeric<kTypeDate, vcDate, policyInPlace<type_traits<int>>>;
using Value_Numeric_Time = Value_Numeric<kTypeTime, vcTime, policyInPlace<type_traits<unsigned int>>>;
using Value_Numeric_DateTime = Value_Numeric<kTypeDateTime, vcDateTime, policyInPlace<type_traits<long long>>>;

// Shared by the three families: reference counting of the two I_Unknown faces.
#define BRIK_DATETIME_VALUE_COMMON(Base)                                                       \
  public:                                                                                      \
    ::brik::u32 AddRef() const override { return Base::AddRef(); }                             \
    ::brik::u32 Release() const override { return Base::Release(); }                           \
    ::brik::u32 get_RefsCount() const override { return Base::get_RefsCount(); }

// Shared by dates and times: the numeric accessors that answer 0 or do nothing (kept in this
// order: it is the declaration order of both classes).
#define BRIK_DATE_OR_TIME_NO_NUMBERS()                                                         \
    void put_Boolean(bool) override {}                                                         \
    void put_Byte(::brik::u8) override {}                                                      \
    void put_Short(::brik::i16) override {}                                                    \
    void put_UShort(::brik::u16) override {}                                                   \
    void put_Medium(::brik::i32) override {}                                                   \
    void put_LLong(::brik::i64) override {}                                                    \
    void put_ULLong(::brik::u64) override {}                                                   \
    void put_Float(float) override {}                                                          \
    void put_Double(double) override {}                                                       \
    bool get_Boolean() const override { return false; }                                        \
    ::brik::u8 get_Byte() const override { return 0; }                                         \
    ::brik::i16 get_Short() const override { return 0; }                                       \
    ::brik::u16 get_UShort() const override { return 0; }                                     \
    ::brik::i32 get_Medium() const override { return 0; }                                      \
    ::brik::u64 get_ULLong() const override { return 0; }                                      \
    float get_Float() const override { return 0; }                                             \
    double get_Double() const override { return 0; }

/**********************************************************************************************/

class Value_date_imp : public I_ValueDate, public Value_Numeric_Date, protected internal::DTFormatOwner {
    using Base = Value_Numeric_Date;
    BRIK_DATETIME_VALUE_COMMON(Base)
    BRIK_INTERFACE_TABLE_BEGIN(Value_date_imp)
    BRIK_INTERFACE(I_Value, ::brik::iid::I_Value)
    BRIK_INTERFACE(I_Serializable, ::brik::iid::I_Serializable)
    BRIK_INTERFACE(I_ValueDate, ::brik::iid::I_ValueDate)
    BRIK_INTERFACE_TABLE_END()

  public:
    // I_ValueDate
    DTFormat const* get_DTFormat() const override { return &Format(); }
    int get_Year() const override { return DateEncoded(mValue).year(); }
    void put_Year(int year) override;
    u16 get_Month() const override { return DateEncoded(mValue).month(); }
    void put_Month(u16 month) override;
    u16 get_Day() const override { return DateEncoded(mValue).day(); }
    void put_Day(u16 day) override;
    void get_Date(int& year, u16& month, u16& day) const override;
    void put_Date(int year, u16 month, u16 day) override;

    // I_Value
    String get_TypeString(const char* const = nullptr) const override;
    u32 get_MaxChars() const override { return get_Year() < 0 ? 11 : 10; }
    u32 get_Length() const override;
    char16_t* get_String(char16_t* buffer, int maxChars) const override;
    char* get_String(char* buffer, int maxChars) const override;
    String get_String(int maxChars = -1) const override;
    void put_String(const char* begin, const char* end = nullptr) override;
    void put_String(const char16_t* begin, const char16_t* end = nullptr) override;
    void put_String(const String& text) override;

    void put_Long(i32 v) override { Store(v); }
    void put_ULong(u32 v) override { mValue = static_cast<int>(v); }
    BRIK_DATE_OR_TIME_NO_NUMBERS()

    void Init() override;
    void Increment() override;

  protected:
    explicit Value_date_imp(smart_ptr<I_Database> database = nullptr);
    explicit Value_date_imp(DTFormat const* format);
    Value_date_imp(const Value_date_imp& other);
    Value_date_imp(int year, u16 month, u16 day, DTFormat const* format);

    int Print(char16_t* buffer) const;
    int WidenYear(int year) const;
};

class Value_date : public Value_date_imp {
  public:
    explicit Value_date(smart_ptr<I_Database> database = nullptr) : Value_date_imp(std::move(database)) {}
    explicit Value_date(DTFormat const* format) : Value_date_imp(format) {}
    Value_date(const Value_date& other) : Value_date_imp(other) {}
    Value_date(int year, u16 month, u16 day, DTFormat const* format = nullptr)
        : Value_date_imp(year, month, day, format) {}

    smart_ptr<I_Value> Clone(bool withValue = true) const override;
};

class Value_date_null : public internal::Value_Nullable_T<Value_date> {
    using Base = internal::Value_Nullable_T<Value_date>;

  public:
    explicit Value_date_null(smart_ptr<I_Database> database = nullptr) : Base(true, std::move(database)) {}
    explicit Value_date_null(DTFormat const* format) : Base(true, format) {}
    Value_date_null(const Value_date_null& other) : Base(other) {}
    explicit Value_date_null(const Value_date& other) : Base(other) {}
    Value_date_null(int year, u16 month, u16 day, DTFormat const* format = nullptr)
        : Base(false, year, month, day, format) {}

    smart_ptr<I_Value> Clone(bool withValue = true) const override;
};

/**********************************************************************************************/

class Value_time_imp : public I_ValueTime, public Value_Numeric_Time, protected internal::DTFormatOwner {
    using Base = Value_Numeric_Time;
    BRIK_DATETIME_VALUE_COMMON(Base)
    BRIK_INTERFACE_TABLE_BEGIN(Value_time_imp)
    BRIK_INTERFACE(I_Value, ::brik::iid::I_Value)
    BRIK_INTERFACE(I_Serializable, ::brik::iid::I_Serializable)
    BRIK_INTERFACE(I_ValueTime, ::brik::iid::I_ValueTime)
    BRIK_INTERFACE_TABLE_END()

  public:
    // I_ValueTime
    DTFormat const* get_DTFormat() const override { return &Format(); }
    u16 get_Hours() const override { return TimeEncoded(mValue).hours(); }
    void put_Hours(u16 hours) override;
    u16 get_Minutes() const override { return TimeEncoded(mValue).minutes(); }
    void put_Minutes(u16 minutes) override;
    u16 get_Seconds() const override { return TimeEncoded(mValue).seconds(); }
    void put_Seconds(u16 seconds) override;
    u16 get_Milliseconds() const override { return TimeEncoded(mValue).milliseconds(); }
    void put_Milliseconds(u16 milliseconds) override;
    void get_Time(u16& hours, u16& minutes, u16& seconds, u16& milliseconds) const override;
    void put_Time(u16 hours, u16 minutes, u16 seconds, u16 milliseconds) override;

    // I_Value
    String get_TypeString(const char* const = nullptr) const override;
    u32 get_MaxChars() const override { return 12; }
    u32 get_Length() const override;
    char16_t* get_String(char16_t* buffer, int maxChars) const override;
    char* get_String(char* buffer, int maxChars) const override;
    String get_String(int maxChars = -1) const override;
    void put_String(const char* begin, const char* end = nullptr) override;
    void put_String(const char16_t* begin, const char16_t* end = nullptr) override;
    void put_String(const String& text) override;

    void put_ULong(u32 v) override { Store(v); }
    void put_Long(i32 v) override { mValue = static_cast<unsigned int>(v); }
    BRIK_DATE_OR_TIME_NO_NUMBERS()

    void Init() override;
    void Increment() override;

  protected:
    explicit Value_time_imp(smart_ptr<I_Database> database = nullptr);
    explicit Value_time_imp(DTFormat const* format);
    Value_time_imp(const Value_time_imp& other);
    Value_time_imp(u16 hours, u16 minutes, u16 seconds, u16 milliseconds, DTFormat const* format);

    int Print(char16_t* buffer) const;
};

class Value_time : public Value_time_imp {
  public:
    explicit Value_time(smart_ptr<I_Database> database = nullptr) : Value_time_imp(std::move(database)) {}
    explicit Value_time(DTFormat const* format) : Value_time_imp(format) {}
    Value_time(const Value_time& other) : Value_time_imp(other) {}
    Value_time(u16 hours, u16 minutes, u16 seconds, u16 milliseconds, DTFormat const* format = nullptr)
        : Value_time_imp(hours, minutes, seconds, milliseconds, format) {}

    smart_ptr<I_Value> Clone(bool withValue = true) const override;
};

class Value_time_null : public internal::Value_Nullable_T<Value_time> {
    using Base = internal::Value_Nullable_T<Value_time>;

  public:
    explicit Value_time_null(smart_ptr<I_Database> database = nullptr) : Base(true, std::move(database)) {}
    explicit Value_time_null(DTFormat const* format) : Base(true, format) {}
    Value_time_null(const Value_time_null& other) : Base(other) {}
    explicit Value_time_null(const Value_time& other) : Base(other) {}
    Value_time_null(u16 hours, u16 minutes, u16 seconds, u16 milliseconds, DTFormat const* format = nullptr)
        : Base(false, hours, minutes, seconds, milliseconds, format) {}

    smart_ptr<I_Value> Clone(bool withValue = true) const override;
};

/**********************************************************************************************/

class Value_datetime_imp : public I_ValueDateTime,
                           public Value_Numeric_DateTime,
                           protected internal::DTFormatOwner {
    using Base = Value_Numeric_DateTime;
    BRIK_DATETIME_VALUE_COMMON(Base)
    BRIK_INTERFACE_TABLE_BEGIN(Value_datetime_imp)
    BRIK_INTERFACE(I_Value, ::brik::iid::I_Value)
    BRIK_INTERFACE(I_Serializable, ::brik::iid::I_Serializable)
    BRIK_INTERFACE(I_ValueDateTime, ::brik::iid::I_ValueDateTime)
    BRIK_INTERFACE_TABLE_END()

  public:
    // I_ValueDateTime: date part
    DTFormat const* get_DTFormat() const override { return &Format(); }
    int get_Year() const override { return Word().date().year(); }
    void put_Year(int year) override;
    u16 get_Month() const override { return Word().date().month(); }
    void put_Month(u16 month) override;
    u16 get_Day() const override { return Word().date().day(); }
    void put_Day(u16 day) override;
    void get_Date(int& year, u16& month, u16& day) const override;
    void put_Date(int year, u16 month, u16 day) override;
    // time part
    u16 get_Hours() const override { return Word().time().hours(); }
    void put_Hours(u16 hours) override;
    u16 get_Minutes() const override { return Word().time().minutes(); }
    void put_Minutes(u16 minutes) override;
    u16 get_Seconds() const override { return Word().time().seconds(); }
    void put_Seconds(u16 seconds) override;
    u16 get_Milliseconds() const override { return Word().time().milliseconds(); }
    void put_Milliseconds(u16 milliseconds) override;
    void get_Time(u16& hours, u16& minutes, u16& seconds, u16& milliseconds) const override;
    void put_Time(u16 hours, u16 minutes, u16 seconds, u16 milliseconds) override;
    // both
    void get_DateTime(int& year, u16& month, u16& day, u16& hours, u16& minutes, u16& seconds,
                      u16& milliseconds) const override;
    void put_DateTime(int year, u16 month, u16 day, u16 hours, u16 minutes, u16 seconds,
                      u16 milliseconds) override;

    // I_Value
    String get_TypeString(const char* const = nullptr) const override;
    u32 get_MaxChars() const override { return get_Year() < 0 ? 24 : 23; }
    u32 get_Length() const override;
    char16_t* get_String(char16_t* buffer, int maxChars) const override;
    char* get_String(char* buffer, int maxChars) const override;
    String get_String(int maxChars = -1) const override;
    void put_String(const char* begin, const char* end = nullptr) override;
    void put_String(const char16_t* begin, const char16_t* end = nullptr) override;
    void put_String(const String& text) override;

    void put_LLong(i64 v) override { Store(v); }
    void put_Boolean(bool) override {}
    void put_Byte(u8) override {}
    void put_Short(i16) override {}
    void put_UShort(u16) override {}
    void put_Medium(i32) override {}
    void put_Long(i32) override {}
    void put_ULong(u32) override {}
    void put_ULLong(u64) override {}
    void put_Float(float) override {}
    void put_Double(double) override {}
    bool get_Boolean() const override { return false; }
    u8 get_Byte() const override { return 0; }
    i16 get_Short() const override { return 0; }
    u16 get_UShort() const override { return 0; }
    i32 get_Medium() const override { return 0; }
    i32 get_Long() const override { return 0; }
    u32 get_ULong() const override { return 0; }
    u64 get_ULLong() const override { return 0; }
    float get_Float() const override { return 0; }
    double get_Double() const override { return 0; }

    void Init() override;
    void Increment() override;

  protected:
    explicit Value_datetime_imp(smart_ptr<I_Database> database = nullptr);
    explicit Value_datetime_imp(DTFormat const* format);
    Value_datetime_imp(const Value_datetime_imp& other);
    Value_datetime_imp(int year, u16 month, u16 day, u16 hours, u16 minutes, u16 seconds, u16 milliseconds,
                       DTFormat const* format);

    DateTimeEncoded Word() const { return DateTimeEncoded(mValue); }
    void SetDate(DateEncoded d);
    void SetTime(TimeEncoded t);
    void StepDate();
    int Print(char16_t* buffer) const;
};

class Value_datetime : public Value_datetime_imp {
  public:
    explicit Value_datetime(smart_ptr<I_Database> database = nullptr) : Value_datetime_imp(std::move(database)) {}
    explicit Value_datetime(DTFormat const* format) : Value_datetime_imp(format) {}
    Value_datetime(const Value_datetime& other) : Value_datetime_imp(other) {}
    Value_datetime(int year, u16 month, u16 day, u16 hours, u16 minutes, u16 seconds, u16 milliseconds,
                   DTFormat const* format = nullptr)
        : Value_datetime_imp(year, month, day, hours, minutes, seconds, milliseconds, format) {}

    smart_ptr<I_Value> Clone(bool withValue = true) const override;
};

class Value_datetime_null : public internal::Value_Nullable_T<Value_datetime> {
    using Base = internal::Value_Nullable_T<Value_datetime>;

  public:
    explicit Value_datetime_null(smart_ptr<I_Database> database = nullptr) : Base(true, std::move(database)) {}
    explicit Value_datetime_null(DTFormat const* format) : Base(true, format) {}
    Value_datetime_null(const Value_datetime_null& other) : Base(other) {}
    explicit Value_datetime_null(const Value_datetime& other) : Base(other) {}
    Value_datetime_null(int year, u16 month, u16 day, u16 hours, u16 minutes, u16 seconds, u16 milliseconds, DTFormat const* format = nullptr)
        : Base(false, year, month, day, hours, minutes, seconds, milliseconds, format) {}

    smart_ptr<I_Value> Clone(bool withValue = true) const override;
};

#undef BRIK_DATETIME_VALUE_COMMON
#undef BRIK_DATE_OR_TIME_NO_NUMBERS

// Registry factories: arg1 is the owning I_Database (may be null), arg2 is not read.
I_Value* CreateValueDate(bool nullable, void* arg1, void* arg2);
I_Value* CreateValueTime(bool nullable, void* arg1, void* arg2);
I_Value* CreateValueDateTime(bool nullable, void* arg1, void* arg2);

}  // namespace brik
