// The clock (NOW, CURDATE, CURTIME), Unix seconds (UNIX_TIMESTAMP, FROM_UNIX_TIMESTAMP), time zones
// (TO_UTC, FROM_UTC) and zone names (ISVALIDTIMEZONENAME, GETCANONICALTIMEZONENAME). Unix seconds
// take the parts as UTC; zones are ICU's, an empty zone name the process's default zone.
#pragma once

#include <memory>

#include "Nodes/Functions/ENode_Func_DateTime.h"
#include "Nodes/Functions/ENode_Func_Numeric.h"
#include "Nodes/Functions/ENode_Func_String.h"

namespace brik {

class DateTimeTz;

// The clock functions read the clock at every evaluation (level 1) and are never NULL.
class ENode_Func_Now : public ENode_Func_DateTime {
  public:
    ENode_Func_Now();
    ENode_Func_Now(const ENode_Func_Now& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Now(*this)); }
    void ComputeResultType() override;
    i32 get_Level() override;
    i64 get_LLong(REC_ID record) override;
};

class ENode_Func_CurrDate : public ENode_Func_DateTime {
  public:
    ENode_Func_CurrDate();
    ENode_Func_CurrDate(const ENode_Func_CurrDate& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_CurrDate(*this)); }
    void ComputeResultType() override;
    i32 get_Level() override;
    i32 get_Long(REC_ID record) override;
};

class ENode_Func_CurrTime : public ENode_Func_DateTime {
  public:
    ENode_Func_CurrTime();
    ENode_Func_CurrTime(const ENode_Func_CurrTime& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_CurrTime(*this)); }
    void ComputeResultType() override;
    i32 get_Level() override;
    i32 get_Long(REC_ID record) override;
};

// Seconds since 1970-01-01 00:00:00 of the parts taken as UTC; milliseconds ignored.
class ENode_Func_UnixTimeStamp : public ENode_Func_DateTime {
  public:
    ENode_Func_UnixTimeStamp();
    ENode_Func_UnixTimeStamp(const ENode_Func_UnixTimeStamp& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_UnixTimeStamp(*this)); }
    void ComputeResultType() override;
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
    i64 get_LLong(REC_ID record) override;
};

class ENode_Func_FromUnixTimeStamp : public ENode_Func_DateTime {
  public:
    ENode_Func_FromUnixTimeStamp();
    ENode_Func_FromUnixTimeStamp(const ENode_Func_FromUnixTimeStamp& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_FromUnixTimeStamp(*this)); }
    void ComputeResultType() override;
    i64 get_LLong(REC_ID record) override;
};

// TO_UTC (direction 1) and FROM_UTC (0). An invalid zone or an ICU failure reads as NULL.
class ENode_Func_UTC : public ENode_Func_DateTime {
  public:
    explicit ENode_Func_UTC(bool toUtc);
    // The copy makes a converter of its own.
    ENode_Func_UTC(const ENode_Func_UTC& other);
    ~ENode_Func_UTC() override;

    void ComputeResultType() override;
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
    i64 get_LLong(REC_ID record) override;

  private:
    u8 mToUtc;
    std::unique_ptr<DateTimeTz> mConverter;
};

class ENode_Func_To_UTC : public ENode_Func_UTC {
  public:
    ENode_Func_To_UTC();
    ENode_Func_To_UTC(const ENode_Func_To_UTC& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_To_UTC(*this)); }
};

class ENode_Func_From_UTC : public ENode_Func_UTC {
  public:
    ENode_Func_From_UTC();
    ENode_Func_From_UTC(const ENode_Func_From_UTC& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_From_UTC(*this)); }
};

class ENode_Func_Is_TZName_Valid : public ENode_Func_Int {
  public:
    ENode_Func_Is_TZName_Valid();
    ENode_Func_Is_TZName_Valid(const ENode_Func_Is_TZName_Valid& other);
    ~ENode_Func_Is_TZName_Valid() override;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Is_TZName_Valid(*this)); }
    i32 get_Level() override;
    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;

  private:
    std::unique_ptr<DateTimeTz> mConverter;
};

// An unknown zone reads as the empty text, which is NULL.
class ENode_Func_Get_Canonical_TZName : public ENode_Func_String {
  public:
    ENode_Func_Get_Canonical_TZName();
    ENode_Func_Get_Canonical_TZName(const ENode_Func_Get_Canonical_TZName& other);
    ~ENode_Func_Get_Canonical_TZName() override;
    smart_ptr<I_Node> Clone() const override {
        return smart_ptr<I_Node>(new ENode_Func_Get_Canonical_TZName(*this));
    }
    i32 get_Level() override;
    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Func_String::get_String;

  private:
    std::unique_ptr<DateTimeTz> mConverter;
};

void RegisterDateClockFunctions(FunctionRegistry& registry);

}  // namespace brik
