// Date and time constants: the literal's text, parsed into the packed date, time or date-time
// with the date format of a database (the one given, the one of preparation, or the current
// database; with none of them the fallback formats). Also CURRENT_TIMESTAMP and the repeat
// interval of a schedule.
#pragma once

#include <memory>
#include <string>

#include "Nodes/Expressions/Constants/ENode_Const.h"
#include "Values/DateTime/DateTimeHelpers.h"

namespace brik {

struct I_Database;

class ENode_DateTime_Imp : public ENode_Const {
  public:
    ENode_DateTime_Imp(const ENode_DateTime_Imp& other);
    ~ENode_DateTime_Imp() override;

    // Borrowed: the node's own format, else its database's, else a fallback; never null.
    const DTFormat* get_DateFormat() override;
    // Forgets the own format, keeps db and parses the text with its format.
    void ParseText(smart_ptr<I_Database> db);
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;

    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override;
    String get_String(REC_ID record, i32 maxChars) override;
    // The text as the line; nothing for an empty text.
    void DumpValue(I_OStream& out) const override;

    const String& get_Text() const { return mText; }

  protected:
    // The value's text. The subclass decides whether to parse the text with a database.
    ENode_DateTime_Imp(smart_ptr<I_Value> value, i32 exprType, u32 valueType);
    ENode_DateTime_Imp(String&& text, i32 exprType, u32 valueType);
    ENode_DateTime_Imp(const char* text, i32 exprType, u32 valueType);

    // Parses 8-bit text into the encoded value.
    virtual void ParseEncoded(const char* text, const DTFormat* format) = 0;
    virtual const DTFormat* FallbackFormat() const;
    // An own format: the current defaults, overwritten by format when given.
    void TakeFormat(const DTFormat* format);
    // The format handed to a new value: one that outlives this node.
    const DTFormat* FormatForValue();
    // Steps shared by Assign: the text and null flag of the source; false when it is null.
    bool BeginAssign(I_ENode* source, String& text);

    String mText;
    std::unique_ptr<DTFormat> mFormat;
    // Borrowed: the database whose format the node reads.
    I_Database* mDatabase = nullptr;
};

class ENode_Date : public ENode_DateTime_Imp {
  public:
    ENode_Date(String&& text, smart_ptr<I_Database> db);
    ENode_Date(const char* text, smart_ptr<I_Database> db);
    // The value's packed date, its text and its format.
    explicit ENode_Date(smart_ptr<I_Value> value);
    ENode_Date(const ENode_Date& other) = default;

    smart_ptr<I_Node> Clone() const override;
    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
    smart_ptr<I_Value> get_Value() override;
    void Assign(smart_ptr<I_ENode> source) override;

  protected:
    void ParseEncoded(const char* text, const DTFormat* format) override;

    i32 mEncoded = 0;
};

class ENode_Time : public ENode_DateTime_Imp {
  public:
    ENode_Time(String&& text, smart_ptr<I_Database> db);
    ENode_Time(const char* text, smart_ptr<I_Database> db);
    explicit ENode_Time(smart_ptr<I_Value> value);
    ENode_Time(const ENode_Time& other) = default;

    smart_ptr<I_Node> Clone() const override;
    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
    smart_ptr<I_Value> get_Value() override;
    void Assign(smart_ptr<I_ENode> source) override;

  protected:
    void ParseEncoded(const char* text, const DTFormat* format) override;

    u32 mEncoded = 0;
};

class ENode_DateTime : public ENode_DateTime_Imp {
  public:
    ENode_DateTime(String&& text, smart_ptr<I_Database> db);
    ENode_DateTime(const char* text, smart_ptr<I_Database> db);
    explicit ENode_DateTime(smart_ptr<I_Value> value);
    ENode_DateTime(const ENode_DateTime& other) = default;

    smart_ptr<I_Node> Clone() const override;
    // The time half.
    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
    smart_ptr<I_Value> get_Value() override;
    void Assign(smart_ptr<I_ENode> source) override;

  protected:
    void ParseEncoded(const char* text, const DTFormat* format) override;
    const DTFormat* FallbackFormat() const override;

    i64 mEncoded = 0;
};

// CURRENT_TIMESTAMP of schedule clauses: the clock, read on every call.
class ENode_Current_TimeStamp : public ENode_Const {
  public:
    ENode_Current_TimeStamp() : ENode_Const(kNode_General) {}
    ENode_Current_TimeStamp(const ENode_Current_TimeStamp& other) = default;

    smart_ptr<I_Node> Clone() const override;
    i32 get_Level() override;
    i64 get_LLong(REC_ID record) override;
    void DumpValue(I_OStream& out) const override;
};

enum ETimeIntervalType : i32 {
    kTimeInterval_None = 0,
    kTimeInterval_Year = 1,
    kTimeInterval_Month = 2,
    kTimeInterval_Week = 3,
    kTimeInterval_Day = 4,
    kTimeInterval_Hour = 5,
    kTimeInterval_Minute = 6,
    kTimeInterval_Second = 7
};

// The repeat interval of a schedule; its users read the amount and the unit.
class ENode_TimeInterval : public ENode_Const {
  public:
    ENode_TimeInterval(u16 amount, ETimeIntervalType unit);
    // The unit as its word (year ... second, in any case); another word gives no unit.
    ENode_TimeInterval(u16 amount, const String& unitWord);
    ENode_TimeInterval(const ENode_TimeInterval& other) = default;

    smart_ptr<I_Node> Clone() const override;
    void DumpValue(I_OStream& out) const override;

    u16 get_Amount() const { return mAmount; }
    ETimeIntervalType get_IntervalType() const { return mIntervalType; }

  private:
    u16 mAmount;
    ETimeIntervalType mIntervalType;
};

}  // namespace brik
