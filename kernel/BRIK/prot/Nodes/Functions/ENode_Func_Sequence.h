// The sequence functions: for each of six forms (integer, double, date, time, date-time, string)
// the current value of this client, of the whole kernel, the next value and setting the counter.
// Every sequence keeps one 64-bit counter; a form only shows it as its type and turns a value back
// into a counter. Date and time counters use plain proleptic arithmetic in 64 bits, so no zone shift
// moves a shown value and nothing wraps in 2038.
#pragma once

#include "Interfaces/I_Sequence.h"
#include "Nodes/Functions/ENode_Func_DateTime.h"
#include "Nodes/Functions/ENode_Func_Numeric.h"
#include "Nodes/Functions/ENode_Func_String.h"

namespace brik {

struct I_Database;

// The shared part of every sequence node over its value base T.
template <class T>
class ENode_Func_Seq : public T {
  public:
    ENode_Func_Seq() = default;
    // A copy is unresolved until its own preparation.
    ENode_Func_Seq(const ENode_Func_Seq& other) : I_Unknown(), T(other) {}

    // A sequence changes at every reading, whatever its name argument is.
    i32 get_Level() override { return kVolatile; }
    // Appends the node's sequence once; the arguments are not visited.
    void CollectSequences(smart_ptr<SequenceArray>& sequences) override;
    // Binds the database; a constant name resolves the sequence now (0x52501 when none).
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;

    I_Sequence* get_Sequence() const { return mSequence.get(); }

  protected:
    // The sequence for this record: the bound one for a constant name, else looked up again.
    I_Sequence& Resolve(REC_ID record);
    // Evaluates the name and looks it up; NULL names nothing. Raises 0x52501 when nothing is found.
    void ResolveSequence(REC_ID record);
    // The last value this client (global: anybody) drew; sets the null flag.
    std::optional<i64> Current(REC_ID record, bool global);

    I_Database* mSeqDatabase = nullptr;
    // Counted: a name read per record may find a sequence nothing else keeps for the statement.
    smart_ptr<I_Sequence> mSequence;
    bool mNameIsConstant = false;
};

using ENode_Func_Int_Seq = ENode_Func_Seq<ENode_Func_Int>;
using ENode_Func_Double_Seq = ENode_Func_Seq<ENode_Func_Double>;

// Date, time and date-time forms: the result type is fixed by the form.
class ENode_Func_DateTime_Seq : public ENode_Func_Seq<ENode_Func_DateTime> {
  public:
    explicit ENode_Func_DateTime_Seq(i32 shownType) : mShownType(shownType) {}
    ENode_Func_DateTime_Seq(const ENode_Func_DateTime_Seq& other) = default;

    void ComputeResultType() override { mType = mShownType; }
    // A set function also checks that its second argument can give a date, time or date-time.
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;

  protected:
    virtual bool get_IsSetter() const { return false; }

    i32 mShownType;
};

class ENode_Func_String_Seq : public ENode_Func_Seq<ENode_Func_String> {
  public:
    ENode_Func_String_Seq() = default;
    ENode_Func_String_Seq(const ENode_Func_String_Seq& other) = default;
    // The 26 letters.
    u32 CalcStringLength(REC_ID record) override;
};

// Counter conversions. Dates count days from 1970-01-01; times and date-times count seconds from
// 00:00:01 (1970-01-01 00:00:01). False when the value does not fit a packed date.
bool CounterToDate(i64 counter, i32& packedDate);
u32 CounterToTime(i64 counter);
bool CounterToDateTime(i64 counter, i64& packedDateTime);
// The alphabet rotated left by |low 32 bits of counter| mod 26, cut to maxChars (negative: no cut).
String CounterToString(i64 counter, i32 maxChars);
i64 DateToCounter(i32 year, u16 month, u16 day);
i64 TimeToCounter(u16 hour, u16 minute, u16 second);
i64 DateTimeToCounter(i32 year, u16 month, u16 day, u16 hour, u16 minute, u16 second);
// The counter a double value stands for: a quotient by 0.1 within 1e-9 of a whole number is that
// number, else it is rounded up. False for NaN and values beyond the 64-bit range.
bool DoubleToCounter(double value, i64& counter);

#define BRIK_SEQ_LEAF(Name, Base, ...)                                                        \
    class Name : public Base {                                                               \
      public:                                                                                \
        Name();                                                                              \
        Name(const Name& other) = default;                                                   \
        smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new Name(*this)); } \
        __VA_ARGS__                                                                          \
    };

#define BRIK_SEQ_INT_READS                   \
    i32 get_Long(REC_ID record) override;    \
    i64 get_LLong(REC_ID record) override;
#define BRIK_SEQ_DOUBLE_READS double get_Double(REC_ID record) override;
#define BRIK_SEQ_DATE_READS i32 get_Long(REC_ID record) override;
#define BRIK_SEQ_DATETIME_READS              \
    i32 get_Long(REC_ID record) override;    \
    i64 get_LLong(REC_ID record) override;
#define BRIK_SEQ_STRING_READS                               \
    String get_String(REC_ID record, i32 maxChars) override; \
    using ENode_Func_String::get_String;
#define BRIK_SEQ_SETTER bool get_IsSetter() const override { return true; }

BRIK_SEQ_LEAF(ENode_Func_Int_Seq_CurrVal, ENode_Func_Int_Seq, BRIK_SEQ_INT_READS)
BRIK_SEQ_LEAF(ENode_Func_Int_Seq_CurrValGlobal, ENode_Func_Int_Seq, BRIK_SEQ_INT_READS)
BRIK_SEQ_LEAF(ENode_Func_Int_Seq_NextVal, ENode_Func_Int_Seq, BRIK_SEQ_INT_READS)
BRIK_SEQ_LEAF(ENode_Func_Int_Seq_SetVal, ENode_Func_Int_Seq, BRIK_SEQ_INT_READS)

BRIK_SEQ_LEAF(ENode_Func_Double_Seq_CurrVal, ENode_Func_Double_Seq, BRIK_SEQ_DOUBLE_READS)
BRIK_SEQ_LEAF(ENode_Func_Double_Seq_CurrValGlobal, ENode_Func_Double_Seq, BRIK_SEQ_DOUBLE_READS)
BRIK_SEQ_LEAF(ENode_Func_Double_Seq_NextVal, ENode_Func_Double_Seq, BRIK_SEQ_DOUBLE_READS)
BRIK_SEQ_LEAF(ENode_Func_Double_Seq_SetVal, ENode_Func_Double_Seq, BRIK_SEQ_DOUBLE_READS)

BRIK_SEQ_LEAF(ENode_Func_Date_Seq_CurrVal, ENode_Func_DateTime_Seq, BRIK_SEQ_DATE_READS)
BRIK_SEQ_LEAF(ENode_Func_Date_Seq_CurrValGlobal, ENode_Func_DateTime_Seq, BRIK_SEQ_DATE_READS)
BRIK_SEQ_LEAF(ENode_Func_Date_Seq_NextVal, ENode_Func_DateTime_Seq, BRIK_SEQ_DATE_READS)
BRIK_SEQ_LEAF(ENode_Func_Date_Seq_SetVal, ENode_Func_DateTime_Seq, BRIK_SEQ_DATE_READS BRIK_SEQ_SETTER)

BRIK_SEQ_LEAF(ENode_Func_Time_Seq_CurrVal, ENode_Func_DateTime_Seq, BRIK_SEQ_DATE_READS)
BRIK_SEQ_LEAF(ENode_Func_Time_Seq_CurrValGlobal, ENode_Func_DateTime_Seq, BRIK_SEQ_DATE_READS)
BRIK_SEQ_LEAF(ENode_Func_Time_Seq_NextVal, ENode_Func_DateTime_Seq, BRIK_SEQ_DATE_READS)
BRIK_SEQ_LEAF(ENode_Func_Time_Seq_SetVal, ENode_Func_DateTime_Seq, BRIK_SEQ_DATE_READS BRIK_SEQ_SETTER)

BRIK_SEQ_LEAF(ENode_Func_DateTime_Seq_CurrVal, ENode_Func_DateTime_Seq, BRIK_SEQ_DATETIME_READS)
BRIK_SEQ_LEAF(ENode_Func_DateTime_Seq_CurrValGlobal, ENode_Func_DateTime_Seq, BRIK_SEQ_DATETIME_READS)
BRIK_SEQ_LEAF(ENode_Func_DateTime_Seq_NextVal, ENode_Func_DateTime_Seq, BRIK_SEQ_DATETIME_READS)
BRIK_SEQ_LEAF(ENode_Func_DateTime_Seq_SetVal, ENode_Func_DateTime_Seq, BRIK_SEQ_DATETIME_READS BRIK_SEQ_SETTER)

BRIK_SEQ_LEAF(ENode_Func_String_Seq_CurrVal, ENode_Func_String_Seq, BRIK_SEQ_STRING_READS)
BRIK_SEQ_LEAF(ENode_Func_String_Seq_CurrValGlobal, ENode_Func_String_Seq, BRIK_SEQ_STRING_READS)
BRIK_SEQ_LEAF(ENode_Func_String_Seq_NextVal, ENode_Func_String_Seq, BRIK_SEQ_STRING_READS)
BRIK_SEQ_LEAF(ENode_Func_String_Seq_SetVal, ENode_Func_String_Seq, BRIK_SEQ_STRING_READS)

#undef BRIK_SEQ_LEAF
#undef BRIK_SEQ_INT_READS
#undef BRIK_SEQ_DOUBLE_READS
#undef BRIK_SEQ_DATE_READS
#undef BRIK_SEQ_DATETIME_READS
#undef BRIK_SEQ_STRING_READS
#undef BRIK_SEQ_SETTER

// The twenty-four names.
void RegisterSequenceFunctions(FunctionRegistry& registry);

}  // namespace brik
