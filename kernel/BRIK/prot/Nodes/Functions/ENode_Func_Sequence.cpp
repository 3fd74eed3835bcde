#include "Nodes/Functions/ENode_Func_Sequence.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_Dependencies.h"
#include "Nodes/Functions/ENode_Func_DateRandom.h"
#include "Nodes/Expressions/Environment/Environment.h"

namespace brik {

namespace {

constexpr i64 kSecondsPerDay = 86400;

const char16_t kAlphabet[] = u"abcdefghijklmnopqrstuvwxyz";

i64 FloorDiv(i64 a, i64 b) { return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0); }

// Far enough that no day count of a packed year is near it, near enough that nothing overflows.
constexpr i64 kDayLimit = 4'000'000'000LL;

const char* const kHelpCurrVal =
    "Returns the value most recently obtained by nextval for this sequence in the current client session. "
    "Null means - it was no nextval call in this client session.";
const char* const kHelpCurrValGlobal =
    "Returns the value most recently obtained by nextval for this sequence in the current zKernel session. "
    "Null means - it was no nextval call in this zKernel session.";
const char* const kHelpNextVal =
    "Advance the sequence object to its next value and return that value. This is done atomically: even if "
    "multiple sessions execute nextval concurrently, each will safely receive a distinct sequence value.";
const char* const kHelpSetVal = "Reset the sequence object's counter value. ";

}  // namespace

// ---------------------------------------------------------------- counters

bool CounterToDate(i64 counter, i32& packedDate) {
    if (counter > kDayLimit || counter < -kDayLimit) return false;
    i64 year = 0;
    u32 month = 0, day = 0;
    CivilDateOf(counter, year, month, day);
    if (year < kMinPackedYear || year > kMaxPackedYear) return false;
    packedDate = PackDate(static_cast<i32>(year), static_cast<u16>(month), static_cast<u16>(day));
    return true;
}

u32 CounterToTime(i64 counter) {
    // Counter 0 is 00:00:01; the day wraps.
    const i64 inDay = counter % kSecondsPerDay;
    i64 seconds = inDay + 1;
    if (seconds < 0) seconds += kSecondsPerDay;
    if (seconds >= kSecondsPerDay) seconds -= kSecondsPerDay;
    return PackTime(static_cast<u16>(seconds / 3600), static_cast<u16>(seconds / 60 % 60), static_cast<u16>(seconds % 60),
                    0);
}

bool CounterToDateTime(i64 counter, i64& packedDateTime) {
    if (counter == std::numeric_limits<i64>::max()) return false;
    const i64 seconds = counter + 1;
    const i64 days = FloorDiv(seconds, kSecondsPerDay);
    i32 date = 0;
    if (!CounterToDate(days, date)) return false;
    const u32 time = CounterToTime(counter);
    packedDateTime = DateTimeEncoded::Pack(DateEncoded(date), TimeEncoded(time));
    return true;
}

String CounterToString(i64 counter, i32 maxChars) {
    const i64 low = static_cast<i32>(static_cast<u32>(static_cast<u64>(counter)));
    const u32 shift = static_cast<u32>((low < 0 ? -low : low) % 26);
    std::u16string rotated(kAlphabet + shift, kAlphabet + 26);
    rotated.append(kAlphabet, kAlphabet + shift);
    if (maxChars >= 0 && static_cast<size_t>(maxChars) < rotated.size()) rotated.resize(static_cast<size_t>(maxChars));
    return String(rotated.c_str());
}

i64 DateToCounter(i32 year, u16 month, u16 day) { return CivilDayNumber(year, month, day); }

i64 TimeToCounter(u16 hour, u16 minute, u16 second) {
    return (static_cast<i64>(hour) * 60 + minute) * 60 + second - 1;
}

i64 DateTimeToCounter(i32 year, u16 month, u16 day, u16 hour, u16 minute, u16 second) {
    return DateToCounter(year, month, day) * kSecondsPerDay + TimeToCounter(hour, minute, second);
}

bool DoubleToCounter(double value, i64& counter) {
    if (std::isnan(value)) return false;
    const double quotient = value / 0.1;
    const double whole = std::round(quotient);
    const double chosen = std::fabs(quotient - whole) <= 1e-9 ? whole : std::ceil(quotient);
    // 2^63 is the first double past the range.
    if (!(chosen >= -9223372036854775808.0 && chosen < 9223372036854775808.0)) return false;
    counter = static_cast<i64>(chosen);
    return true;
}

// ---------------------------------------------------------------- shared part

template <class T>
void ENode_Func_Seq<T>::CollectSequences(smart_ptr<SequenceArray>& sequences) {
    if (!mSequence) return;
    if (!sequences) sequences = smart_ptr<SequenceArray>(new SequenceArray());
    for (u32 i = 0; i < sequences->get_Count(); ++i)
        if ((*sequences)[i] == mSequence.get()) return;
    sequences->AddItem(mSequence.get());
}

template <class T>
smart_ptr<I_ENode> ENode_Func_Seq<T>::Preprocess_alg(Environment& env) {
    T::Preprocess_alg(env);
    mSeqDatabase = env.mDatabase;
    mSequence = nullptr;
    mNameIsConstant = false;
    if (this->mArgCount > 0 && this->Arg(0)->get_Level() == kConst) {
        mNameIsConstant = true;
        ResolveSequence(0);
        if (auto* goods = QueryInterfaceAs<I_Goods>(mSequence.get(), iid::I_Goods)) {
            I_Unknown* used = goods;
            if (std::find(env.mGoods.begin(), env.mGoods.end(), used) == env.mGoods.end()) env.mGoods.push_back(used);
        }
    }
    return nullptr;
}

template <class T>
void ENode_Func_Seq<T>::ResolveSequence(REC_ID record) {
    I_ENode* nameArg = this->Arg(0);
    String name = nameArg->get_String(record, -1);
    smart_ptr<I_Sequence> found;
    if (nameArg->get_IsNull()) {
        this->mIsNull = true;
        name = String();
    } else {
        this->mIsNull = false;
        if (mSeqDatabase) found = mSeqDatabase->get_Sequence(name);
    }
    // A NULL name is quoted as the empty name.
    if (!found) throw xSequenceError(ERR_SEQUENCE_NOT_FOUND, name.isEmpty() ? u"" : name.c_str());
    mSequence = found;
}

template <class T>
I_Sequence& ENode_Func_Seq<T>::Resolve(REC_ID record) {
    if (!mNameIsConstant || !mSequence) ResolveSequence(record);
    return *mSequence;
}

template <class T>
std::optional<i64> ENode_Func_Seq<T>::Current(REC_ID record, bool global) {
    I_Sequence& sequence = Resolve(record);
    std::optional<i64> value = global ? sequence.get_LastValueGlobal() : sequence.get_LastValue();
    this->mIsNull = !value.has_value();
    return value;
}

template class ENode_Func_Seq<ENode_Func_Int>;
template class ENode_Func_Seq<ENode_Func_Double>;
template class ENode_Func_Seq<ENode_Func_DateTime>;
template class ENode_Func_Seq<ENode_Func_String>;

smart_ptr<I_ENode> ENode_Func_DateTime_Seq::Preprocess_alg(Environment& env) {
    ENode_Func_Seq<ENode_Func_DateTime>::Preprocess_alg(env);
    if (get_IsSetter()) CheckArgIsDateTime(2);
    return nullptr;
}

u32 ENode_Func_String_Seq::CalcStringLength(REC_ID) { return 26; }

// ---------------------------------------------------------------- integer

ENode_Func_Int_Seq_CurrVal::ENode_Func_Int_Seq_CurrVal() {
    Describe(*this, "CurrVal", ArgCountWord(1, 1), "sequence_name", kHelpCurrVal);
}
i64 ENode_Func_Int_Seq_CurrVal::get_LLong(REC_ID record) { return Current(record, false).value_or(0); }
i32 ENode_Func_Int_Seq_CurrVal::get_Long(REC_ID record) { return static_cast<i32>(get_LLong(record)); }

ENode_Func_Int_Seq_CurrValGlobal::ENode_Func_Int_Seq_CurrValGlobal() {
    Describe(*this, "CurrValGlobal", ArgCountWord(1, 1), "sequence_name", kHelpCurrValGlobal);
}
i64 ENode_Func_Int_Seq_CurrValGlobal::get_LLong(REC_ID record) { return Current(record, true).value_or(0); }
i32 ENode_Func_Int_Seq_CurrValGlobal::get_Long(REC_ID record) { return static_cast<i32>(get_LLong(record)); }

ENode_Func_Int_Seq_NextVal::ENode_Func_Int_Seq_NextVal() {
    Describe(*this, "NextVal", ArgCountWord(1, 1), "sequence_name", kHelpNextVal);
}
i64 ENode_Func_Int_Seq_NextVal::get_LLong(REC_ID record) {
    I_Sequence& sequence = Resolve(record);
    mIsNull = false;
    return sequence.NextValue();
}
i32 ENode_Func_Int_Seq_NextVal::get_Long(REC_ID record) { return static_cast<i32>(get_LLong(record)); }

ENode_Func_Int_Seq_SetVal::ENode_Func_Int_Seq_SetVal() {
    Describe(*this, "SetVal", ArgCountWord(2, 2), "sequence_name, new_value", kHelpSetVal);
}
i64 ENode_Func_Int_Seq_SetVal::get_LLong(REC_ID record) {
    I_Sequence& sequence = Resolve(record);
    const i64 value = Arg(1)->get_LLong(record);
    mIsNull = Arg(1)->get_IsNull();
    if (mIsNull) return 0;
    sequence.put_Value(value);
    return value;
}
i32 ENode_Func_Int_Seq_SetVal::get_Long(REC_ID record) { return static_cast<i32>(get_LLong(record)); }

// ---------------------------------------------------------------- double

ENode_Func_Double_Seq_CurrVal::ENode_Func_Double_Seq_CurrVal() {
    Describe(*this, "CurrDoubleVal", ArgCountWord(1, 1), "sequence_name", kHelpCurrVal);
}
double ENode_Func_Double_Seq_CurrVal::get_Double(REC_ID record) {
    const std::optional<i64> value = Current(record, false);
    return value ? static_cast<double>(*value) * 0.1 : 0.0;
}

ENode_Func_Double_Seq_CurrValGlobal::ENode_Func_Double_Seq_CurrValGlobal() {
    Describe(*this, "CurrDoubleValGlobal", ArgCountWord(1, 1), "sequence_name", kHelpCurrValGlobal);
}
double ENode_Func_Double_Seq_CurrValGlobal::get_Double(REC_ID record) {
    const std::optional<i64> value = Current(record, true);
    return value ? static_cast<double>(*value) * 0.1 : 0.0;
}

ENode_Func_Double_Seq_NextVal::ENode_Func_Double_Seq_NextVal() {
    Describe(*this, "NextDoubleVal", ArgCountWord(1, 1), "sequence_name", kHelpNextVal);
}
double ENode_Func_Double_Seq_NextVal::get_Double(REC_ID record) {
    I_Sequence& sequence = Resolve(record);
    mIsNull = false;
    return static_cast<double>(sequence.NextValue()) * 0.1;
}

ENode_Func_Double_Seq_SetVal::ENode_Func_Double_Seq_SetVal() {
    Describe(*this, "SetDoubleVal", ArgCountWord(2, 2), "sequence_name, new_double_value", kHelpSetVal);
}
double ENode_Func_Double_Seq_SetVal::get_Double(REC_ID record) {
    I_Sequence& sequence = Resolve(record);
    const double value = Arg(1)->get_Double(record);
    mIsNull = Arg(1)->get_IsNull();
    if (mIsNull) return 0.0;
    i64 counter = 0;
    if (!DoubleToCounter(value, counter)) {
        String text;
        text.setDouble(value);
        throw xSequenceError(ERR_SEQUENCE_BAD_VALUE, sequence.get_Name().c_str(), text.c_str());
    }
    sequence.put_Value(counter);
    return value;
}

// ---------------------------------------------------------------- date

namespace {

// The shown date of a counter; NULL past the packed years.
i32 ShowDate(bool& isNull, std::optional<i64> counter) {
    i32 date = 0;
    if (!counter || !CounterToDate(*counter, date)) {
        isNull = true;
        return 0;
    }
    isNull = false;
    return date;
}

i64 ShowDateTime(bool& isNull, std::optional<i64> counter) {
    i64 value = 0;
    if (!counter || !CounterToDateTime(*counter, value)) {
        isNull = true;
        return 0;
    }
    isNull = false;
    return value;
}

i32 ShowTime(bool& isNull, std::optional<i64> counter) {
    isNull = !counter;
    return counter ? static_cast<i32>(CounterToTime(*counter)) : 0;
}

}  // namespace

ENode_Func_Date_Seq_CurrVal::ENode_Func_Date_Seq_CurrVal() : ENode_Func_DateTime_Seq(kExpr_DATE) {
    Describe(*this, "CurrDateVal", ArgCountWord(1, 1), "sequence_name", kHelpCurrVal);
}
i32 ENode_Func_Date_Seq_CurrVal::get_Long(REC_ID record) { return ShowDate(mIsNull, Current(record, false)); }

ENode_Func_Date_Seq_CurrValGlobal::ENode_Func_Date_Seq_CurrValGlobal() : ENode_Func_DateTime_Seq(kExpr_DATE) {
    Describe(*this, "CurrDateValGlobal", ArgCountWord(1, 1), "sequence_name", kHelpCurrValGlobal);
}
i32 ENode_Func_Date_Seq_CurrValGlobal::get_Long(REC_ID record) { return ShowDate(mIsNull, Current(record, true)); }

ENode_Func_Date_Seq_NextVal::ENode_Func_Date_Seq_NextVal() : ENode_Func_DateTime_Seq(kExpr_DATE) {
    Describe(*this, "NextDateVal", ArgCountWord(1, 1), "sequence_name", kHelpNextVal);
}
i32 ENode_Func_Date_Seq_NextVal::get_Long(REC_ID record) {
    I_Sequence& sequence = Resolve(record);
    return ShowDate(mIsNull, sequence.NextValue());
}

ENode_Func_Date_Seq_SetVal::ENode_Func_Date_Seq_SetVal() : ENode_Func_DateTime_Seq(kExpr_DATE) {
    Describe(*this, "SetDateVal", ArgCountWord(2, 2), "sequence_name, new_date_value", kHelpSetVal);
}
i32 ENode_Func_Date_Seq_SetVal::get_Long(REC_ID record) {
    I_Sequence& sequence = Resolve(record);
    i32 year = 0;
    u16 month = 0, day = 0;
    GetArgDate(record, 2, year, month, day);
    if (mIsNull || Arg(1)->get_IsNull()) {
        mIsNull = true;
        return 0;
    }
    sequence.put_Value(DateToCounter(year, month, day));
    return PackDate(year, month, day);
}

// ---------------------------------------------------------------- time

ENode_Func_Time_Seq_CurrVal::ENode_Func_Time_Seq_CurrVal() : ENode_Func_DateTime_Seq(kExpr_TIME) {
    Describe(*this, "CurrTimeVal", ArgCountWord(1, 1), "sequence_name", kHelpCurrVal);
}
i32 ENode_Func_Time_Seq_CurrVal::get_Long(REC_ID record) { return ShowTime(mIsNull, Current(record, false)); }

ENode_Func_Time_Seq_CurrValGlobal::ENode_Func_Time_Seq_CurrValGlobal() : ENode_Func_DateTime_Seq(kExpr_TIME) {
    Describe(*this, "CurrTimeValGlobal", ArgCountWord(1, 1), "sequence_name", kHelpCurrValGlobal);
}
i32 ENode_Func_Time_Seq_CurrValGlobal::get_Long(REC_ID record) { return ShowTime(mIsNull, Current(record, true)); }

ENode_Func_Time_Seq_NextVal::ENode_Func_Time_Seq_NextVal() : ENode_Func_DateTime_Seq(kExpr_TIME) {
    Describe(*this, "NextTimeVal", ArgCountWord(1, 1), "sequence_name", kHelpNextVal);
}
i32 ENode_Func_Time_Seq_NextVal::get_Long(REC_ID record) {
    I_Sequence& sequence = Resolve(record);
    return ShowTime(mIsNull, sequence.NextValue());
}

ENode_Func_Time_Seq_SetVal::ENode_Func_Time_Seq_SetVal() : ENode_Func_DateTime_Seq(kExpr_TIME) {
    Describe(*this, "SetTimeVal", ArgCountWord(2, 2), "sequence_name, new_time_value", kHelpSetVal);
}
i32 ENode_Func_Time_Seq_SetVal::get_Long(REC_ID record) {
    I_Sequence& sequence = Resolve(record);
    u16 hour = 0, minute = 0, second = 0, millisecond = 0;
    GetArgTime(record, 2, hour, minute, second, millisecond);
    if (mIsNull || Arg(1)->get_IsNull()) {
        mIsNull = true;
        return 0;
    }
    sequence.put_Value(TimeToCounter(hour, minute, second));
    return static_cast<i32>(PackTime(hour, minute, second, millisecond));
}

// ---------------------------------------------------------------- date-time

ENode_Func_DateTime_Seq_CurrVal::ENode_Func_DateTime_Seq_CurrVal() : ENode_Func_DateTime_Seq(kExpr_DATETIME) {
    Describe(*this, "CurrDateTimeVal", ArgCountWord(1, 1), "sequence_name", kHelpCurrVal);
}
i64 ENode_Func_DateTime_Seq_CurrVal::get_LLong(REC_ID record) { return ShowDateTime(mIsNull, Current(record, false)); }
i32 ENode_Func_DateTime_Seq_CurrVal::get_Long(REC_ID record) { return static_cast<i32>(get_LLong(record)); }

ENode_Func_DateTime_Seq_CurrValGlobal::ENode_Func_DateTime_Seq_CurrValGlobal()
    : ENode_Func_DateTime_Seq(kExpr_DATETIME) {
    Describe(*this, "CurrDateTimeValGlobal", ArgCountWord(1, 1), "sequence_name", kHelpCurrValGlobal);
}
i64 ENode_Func_DateTime_Seq_CurrValGlobal::get_LLong(REC_ID record) {
    return ShowDateTime(mIsNull, Current(record, true));
}
i32 ENode_Func_DateTime_Seq_CurrValGlobal::get_Long(REC_ID record) { return static_cast<i32>(get_LLong(record)); }

ENode_Func_DateTime_Seq_NextVal::ENode_Func_DateTime_Seq_NextVal() : ENode_Func_DateTime_Seq(kExpr_DATETIME) {
    Describe(*this, "NextDateTimeVal", ArgCountWord(1, 1), "sequence_name", kHelpNextVal);
}
i64 ENode_Func_DateTime_Seq_NextVal::get_LLong(REC_ID record) {
    I_Sequence& sequence = Resolve(record);
    return ShowDateTime(mIsNull, sequence.NextValue());
}
i32 ENode_Func_DateTime_Seq_NextVal::get_Long(REC_ID record) { return static_cast<i32>(get_LLong(record)); }

ENode_Func_DateTime_Seq_SetVal::ENode_Func_DateTime_Seq_SetVal() : ENode_Func_DateTime_Seq(kExpr_DATETIME) {
    Describe(*this, "SetDateTimeVal", ArgCountWord(2, 2), "sequence_name, new_datetime_value", kHelpSetVal);
}
i64 ENode_Func_DateTime_Seq_SetVal::get_LLong(REC_ID record) {
    I_Sequence& sequence = Resolve(record);
    i32 year = 0;
    u16 month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    GetArgDateTime(record, 2, year, month, day, hour, minute, second, millisecond, ArgFormOf(2));
    if (mIsNull || Arg(1)->get_IsNull()) {
        mIsNull = true;
        return 0;
    }
    sequence.put_Value(DateTimeToCounter(year, month, day, hour, minute, second));
    return PackDateTime(year, month, day, hour, minute, second, millisecond);
}
i32 ENode_Func_DateTime_Seq_SetVal::get_Long(REC_ID record) { return static_cast<i32>(get_LLong(record)); }

// ---------------------------------------------------------------- string

ENode_Func_String_Seq_CurrVal::ENode_Func_String_Seq_CurrVal() {
    Describe(*this, "CurrStringVal", ArgCountWord(1, 1), "sequence_name", kHelpCurrVal);
}
String ENode_Func_String_Seq_CurrVal::get_String(REC_ID record, i32 maxChars) {
    const std::optional<i64> value = Current(record, false);
    return value ? CounterToString(*value, maxChars) : String();
}

ENode_Func_String_Seq_CurrValGlobal::ENode_Func_String_Seq_CurrValGlobal() {
    Describe(*this, "CurrStringValGlobal", ArgCountWord(1, 1), "sequence_name", kHelpCurrValGlobal);
}
String ENode_Func_String_Seq_CurrValGlobal::get_String(REC_ID record, i32 maxChars) {
    const std::optional<i64> value = Current(record, true);
    return value ? CounterToString(*value, maxChars) : String();
}

ENode_Func_String_Seq_NextVal::ENode_Func_String_Seq_NextVal() {
    Describe(*this, "NextStringVal", ArgCountWord(1, 1), "sequence_name", kHelpNextVal);
}
String ENode_Func_String_Seq_NextVal::get_String(REC_ID record, i32 maxChars) {
    I_Sequence& sequence = Resolve(record);
    mIsNull = false;
    return CounterToString(sequence.NextValue(), maxChars);
}

ENode_Func_String_Seq_SetVal::ENode_Func_String_Seq_SetVal() {
    Describe(*this, "SetStringVal", ArgCountWord(2, 2), "sequence_name, new_string_value", kHelpSetVal);
}
String ENode_Func_String_Seq_SetVal::get_String(REC_ID record, i32 maxChars) {
    I_Sequence& sequence = Resolve(record);
    const String value = Arg(1)->get_String(record, -1);
    mIsNull = true;
    if (Arg(1)->get_IsNull() || value.isEmpty()) return String();
    const char16_t first = value.c_str()[0];
    if (first < u'a' || first > u'z') return String();
    sequence.put_Value(static_cast<i64>(first - u'a'));
    mIsNull = false;
    return CutText(value, maxChars);
}

// ---------------------------------------------------------------- registration

void RegisterSequenceFunctions(FunctionRegistry& registry) {
    RegisterFunc(String("currval"), MakeNodeFactory<ENode_Func_Int_Seq_CurrVal>(), registry);
    RegisterFunc(String("currvalglobal"), MakeNodeFactory<ENode_Func_Int_Seq_CurrValGlobal>(), registry);
    RegisterFunc(String("nextval"), MakeNodeFactory<ENode_Func_Int_Seq_NextVal>(), registry);
    RegisterFunc(String("setval"), MakeNodeFactory<ENode_Func_Int_Seq_SetVal>(), registry);
    RegisterFunc(String("currdoubleval"), MakeNodeFactory<ENode_Func_Double_Seq_CurrVal>(), registry);
    RegisterFunc(String("currdoublevalglobal"), MakeNodeFactory<ENode_Func_Double_Seq_CurrValGlobal>(), registry);
    RegisterFunc(String("nextdoubleval"), MakeNodeFactory<ENode_Func_Double_Seq_NextVal>(), registry);
    RegisterFunc(String("setdoubleval"), MakeNodeFactory<ENode_Func_Double_Seq_SetVal>(), registry);
    RegisterFunc(String("currdateval"), MakeNodeFactory<ENode_Func_Date_Seq_CurrVal>(), registry);
    RegisterFunc(String("currdatevalglobal"), MakeNodeFactory<ENode_Func_Date_Seq_CurrValGlobal>(), registry);
    RegisterFunc(String("nextdateval"), MakeNodeFactory<ENode_Func_Date_Seq_NextVal>(), registry);
    RegisterFunc(String("setdateval"), MakeNodeFactory<ENode_Func_Date_Seq_SetVal>(), registry);
    RegisterFunc(String("currtimeval"), MakeNodeFactory<ENode_Func_Time_Seq_CurrVal>(), registry);
    RegisterFunc(String("currtimevalglobal"), MakeNodeFactory<ENode_Func_Time_Seq_CurrValGlobal>(), registry);
    RegisterFunc(String("nexttimeval"), MakeNodeFactory<ENode_Func_Time_Seq_NextVal>(), registry);
    RegisterFunc(String("settimeval"), MakeNodeFactory<ENode_Func_Time_Seq_SetVal>(), registry);
    RegisterFunc(String("currdatetimeval"), MakeNodeFactory<ENode_Func_DateTime_Seq_CurrVal>(), registry);
    RegisterFunc(String("currdatetimevalglobal"), MakeNodeFactory<ENode_Func_DateTime_Seq_CurrValGlobal>(),
                 registry);
    RegisterFunc(String("nextdatetimeval"), MakeNodeFactory<ENode_Func_DateTime_Seq_NextVal>(), registry);
    RegisterFunc(String("setdatetimeval"), MakeNodeFactory<ENode_Func_DateTime_Seq_SetVal>(), registry);
    RegisterFunc(String("currstringval"), MakeNodeFactory<ENode_Func_String_Seq_CurrVal>(), registry);
    RegisterFunc(String("currstringvalglobal"), MakeNodeFactory<ENode_Func_String_Seq_CurrValGlobal>(), registry);
    RegisterFunc(String("nextstringval"), MakeNodeFactory<ENode_Func_String_Seq_NextVal>(), registry);
    RegisterFunc(String("setstringval"), MakeNodeFactory<ENode_Func_String_Seq_SetVal>(), registry);
}

}  // namespace brik
