// RAND_DATE, RAND_TIME and RAND_DATETIME (and their NEXT_..._RAND aliases): a random real date, time
// or date-time between two bounds, both included, drawn uniformly over days (milliseconds). A bound
// that is no real date or time (24:00:00.000 is allowed) reads as NULL; bounds in the wrong order
// raise 0x9050B with the packed numbers.
#pragma once

#include <string>

#include "Nodes/Functions/ENode_Func_DateTime.h"

namespace brik {

class Random;

class ENode_Func_RandDateTimeBase : public ENode_Func_DateTime {
  public:
    ENode_Func_RandDateTimeBase() = default;
    // The bounds are read again and the generator seeded anew.
    ENode_Func_RandDateTimeBase(const ENode_Func_RandDateTimeBase& other);
    ~ENode_Func_RandDateTimeBase() override;

    // A new value at every evaluation.
    i32 get_Level() override;
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;

  protected:
    // A bound as its packed value and its position on one scale (days, milliseconds, or both).
    struct Bound {
        bool isNull = true;
        i64 packed = 0;
        i64 scale = 0;
    };
    virtual Bound ReadBound(REC_ID record, u32 position, u8 form) = 0;
    virtual i64 PackScale(i64 scale) const = 0;
    virtual std::string PackedText(i64 packed) const = 0;
    // The packed value drawn for the record; the null flag set for a NULL bound.
    i64 Draw(REC_ID record);

  private:
    Bound TakeBound(REC_ID record, u32 position, u8 constant, const Bound& kept);

    u8 mMinConst = 0;
    Bound mMin;
    u8 mMaxConst = 0;
    Bound mMax;
    u8 mSecondForm = kDateArg_Text;
    smart_ptr<Random> mRandom;
};

class ENode_Func_Rand_Date : public ENode_Func_RandDateTimeBase {
  public:
    ENode_Func_Rand_Date();
    ENode_Func_Rand_Date(const ENode_Func_Rand_Date& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Rand_Date(*this)); }
    void ComputeResultType() override;
    i32 get_Long(REC_ID record) override;

  protected:
    Bound ReadBound(REC_ID record, u32 position, u8 form) override;
    i64 PackScale(i64 scale) const override;
    std::string PackedText(i64 packed) const override;
};

class ENode_Func_Rand_Time : public ENode_Func_RandDateTimeBase {
  public:
    ENode_Func_Rand_Time();
    ENode_Func_Rand_Time(const ENode_Func_Rand_Time& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Rand_Time(*this)); }
    void ComputeResultType() override;
    i32 get_Long(REC_ID record) override;

  protected:
    Bound ReadBound(REC_ID record, u32 position, u8 form) override;
    i64 PackScale(i64 scale) const override;
    std::string PackedText(i64 packed) const override;
};

class ENode_Func_Rand_DateTime : public ENode_Func_RandDateTimeBase {
  public:
    ENode_Func_Rand_DateTime();
    ENode_Func_Rand_DateTime(const ENode_Func_Rand_DateTime& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Rand_DateTime(*this)); }
    void ComputeResultType() override;
    i64 get_LLong(REC_ID record) override;

  protected:
    Bound ReadBound(REC_ID record, u32 position, u8 form) override;
    i64 PackScale(i64 scale) const override;
    std::string PackedText(i64 packed) const override;
};

// Proleptic Gregorian day numbers (0 is 1970-01-01) of any packed year, and back.
i64 CivilDayNumber(i64 year, u32 month, u32 day);
void CivilDateOf(i64 dayNumber, i64& year, u32& month, u32& day);
// A real date (month 1 to 12, day within its month).
bool IsRealDate(i64 year, u32 month, u32 day);

void RegisterDateRandomFunctions(FunctionRegistry& registry);

}  // namespace brik
