// Date arithmetic: DATEADD (shift by date parts on an ICU calendar), DATEDIFF (start minus end in a
// date part, from day numbers and seconds), DATEROUND and DATETRUNC (reset at a date part, upward or
// downward, on an ICU calendar) and DATETRUNC2 (keep the parts down to a level, no calendar).
#pragma once

#include "Nodes/Functions/ENode_Func_DateTime.h"

namespace brik {

// DATEADD(Date, DatePart, Delta): a delta or result outside what the packed forms hold is NULL.
class ENode_Func_Period_Add : public ENode_Func_DateTime {
  public:
    ENode_Func_Period_Add();
    ENode_Func_Period_Add(const ENode_Func_Period_Add& other);
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Period_Add(*this)); }
    void ComputeResultType() override;
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
    void InitSelfOnPreprocess(I_Database* database) override;
    i64 get_LLong(REC_ID record) override;

  private:
    OwnedCalendar mCalendar;
    // ICU field added to; -1 until chosen.
    i32 mField = -1;
    u8 mTimesThree = 0;
};

// DATEDIFF(StartDate, EndDate, DatePart): start minus end.
class ENode_Func_Period_Diff : public ENode_Func_DateTime {
  public:
    ENode_Func_Period_Diff();
    ENode_Func_Period_Diff(const ENode_Func_Period_Diff& other);
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Period_Diff(*this)); }
    void ComputeResultType() override;
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
    i64 get_LLong(REC_ID record) override;

  private:
    // to_days of start and end, time_to_sec of start and end.
    smart_ptr<ENode_Func_DateTime> mInner[4];
    i32 mPart = kPart_None;
};

// DATEROUND (truncate 0: always moves forward to the next boundary) and DATETRUNC (truncate 1).
class ENode_Func_DateRound : public ENode_Func_DateTime {
  public:
    explicit ENode_Func_DateRound(bool truncate);
    ENode_Func_DateRound(const ENode_Func_DateRound& other);
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_DateRound(*this)); }
    void ComputeResultType() override;
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
    void InitSelfOnPreprocess(I_Database* database) override;
    i64 get_LLong(REC_ID record) override;

  private:
    void Step(void* calendar, EDatePart part);

    u8 mTruncate;
    OwnedCalendar mCalendar;
    EDatePart mPart = kPart_None;
    u8 mArgCached = 0;
    u8 mPartCached = 0;
    // The parts kept while the first argument is constant.
    DateTimeParts mCache;
};

class ENode_Func_DateTrunc_Simple : public ENode_Func_DateTime {
  public:
    ENode_Func_DateTrunc_Simple();
    ENode_Func_DateTrunc_Simple(const ENode_Func_DateTrunc_Simple& other);
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_DateTrunc_Simple(*this)); }
    void ComputeResultType() override;
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
    i64 get_LLong(REC_ID record) override;

  private:
    i32 mLevel = 0;
    u8 mArgCached = 0;
    u8 mPartCached = 0;
    // The parts kept while the first argument is constant.
    DateTimeParts mCache;
};

void RegisterDateArithFunctions(FunctionRegistry& registry);

}  // namespace brik
