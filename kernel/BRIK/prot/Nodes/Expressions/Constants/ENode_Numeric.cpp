#include "Nodes/Expressions/Constants/ENode_Numeric.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "Nodes/Expressions/Base/NumberConversions.h"
#include "Values/Value_Registry.h"

namespace brik {

namespace {

// Copies at most maxChars units of the cached text and a zero; answers the zero's position.
char16_t* CopyText(const String& text, u32 length, char16_t* buffer, u32 maxChars) {
    if (!buffer) return nullptr;
    const u32 n = std::min(length, maxChars);
    if (n) std::memcpy(buffer, text.c_str(), n * sizeof(char16_t));
    buffer[n] = 0;
    return buffer + n;
}

String HeadOf(const String& text, u32 length, i32 maxChars) {
    u32 n = length;
    if (maxChars >= 0) n = std::min(n, static_cast<u32>(maxChars));
    return String(text.c_str(), static_cast<int>(n));
}

smart_ptr<I_Value> NewNullable(u32 type) { return smart_ptr<I_Value>(internal::CreateValue(type, 1)); }

void FormatNumber(String& text, i64 value) { text.setLLong(value); }
void FormatNumber(String& text, u64 value) { text.setULLong(value); }
void FormatNumber(String& text, double value) { text.setDouble(value); }

void PutNumber(I_Value& value, i64 number) { value.put_LLong(number); }
void PutNumber(I_Value& value, u64 number) { value.put_ULLong(number); }
void PutNumber(I_Value& value, double number) { value.put_Double(number); }

// Integers are read through the 64-bit getter (unsigned ones keep its bits), doubles as doubles.
template <typename Number>
Number ReadNumber(I_ENode& source) {
    if constexpr (std::is_same_v<Number, double>) {
        return source.get_Double(0);
    } else {
        return static_cast<Number>(source.get_LLong(0));
    }
}

}  // namespace

// What the number kinds share.

template <typename Number>
ENode_Number<Number>::ENode_Number(Number value, i32 nodeKind, i32 exprType, u32 valueType, int textRoom)
    : ENode_Const(nodeKind), mValue(value), mText(textRoom, u'\0', 0) {
    mType = exprType;
    mValueType = static_cast<i32>(valueType);
    mLengthClass = kLength_Fixed;
}

template <typename Number>
u32 ENode_Number<Number>::CalcStringLength(REC_ID) {
    if (mLength != 0) return static_cast<u32>(mLength);
    FormatNumber(mText, mValue);
    return static_cast<u32>(mText.length());
}

template <typename Number>
char16_t* ENode_Number<Number>::get_String(REC_ID record, char16_t* buffer, u32 maxChars) {
    return CopyText(mText, get_StringLength(record), buffer, maxChars);
}

template <typename Number>
String ENode_Number<Number>::get_String(REC_ID record, i32 maxChars) {
    return HeadOf(mText, get_StringLength(record), maxChars);
}

template <typename Number>
void ENode_Number<Number>::Assign(smart_ptr<I_ENode> source) {
    if (source) {
        mValue = ReadNumber<Number>(*source);
        mIsNull = source->get_IsNull();
    } else {
        mValue = Number{};
        mIsNull = true;
    }
    mLength = 0;
}

template <typename Number>
smart_ptr<I_Value> ENode_Number<Number>::get_Value() {
    smart_ptr<I_Value> value = NewNullable(static_cast<u32>(mValueType));
    if (!value) return nullptr;
    PutNumber(*value, mValue);
    value->put_IsNull(mIsNull);
    return value;
}

template class ENode_Number<i64>;
template class ENode_Number<u64>;
template class ENode_Number<double>;

// Signed integers.

ENode_Int::ENode_Int(i64 value) : ENode_Int(value, kTypeLLong) {}

ENode_Int::ENode_Int(i64 value, u32 valueType) : ENode_Number(value, kNode_IntConst, kExpr_INT, valueType, 20) {}

smart_ptr<I_Node> ENode_Int::Clone() const { return smart_ptr<I_Node>(new ENode_Int(*this)); }

i32 ENode_Int::get_Long(REC_ID) { return static_cast<i32>(static_cast<u32>(static_cast<u64>(mValue))); }
i64 ENode_Int::get_LLong(REC_ID) { return mValue; }
double ENode_Int::get_Double(REC_ID) { return static_cast<double>(mValue); }

void ENode_Int::DumpValue(I_OStream& out) const {
    String line(get_DumpLabel());
    line.addLLong(mValue);
    line += " )";
    PutConstLine(out, line);
}

// Unsigned integers.

ENode_UInt::ENode_UInt(u64 value) : ENode_UInt(value, kTypeULLong) {}

ENode_UInt::ENode_UInt(u64 value, u32 valueType) : ENode_Number(value, kNode_IntConst, kExpr_INT, valueType, 20) {}

smart_ptr<I_Node> ENode_UInt::Clone() const { return smart_ptr<I_Node>(new ENode_UInt(*this)); }

i32 ENode_UInt::get_Long(REC_ID) { return static_cast<i32>(static_cast<u32>(mValue)); }
i64 ENode_UInt::get_LLong(REC_ID) { return static_cast<i64>(mValue); }
double ENode_UInt::get_Double(REC_ID) { return static_cast<double>(mValue); }

void ENode_UInt::DumpValue(I_OStream& out) const {
    String line(get_DumpLabel());
    String digits;
    digits.setULLong(mValue);
    line += digits;
    line += " )";
    PutConstLine(out, line);
}

// Doubles and money.

ENode_Double::ENode_Double(double value) : ENode_Double(value, kTypeDouble) {}

ENode_Double::ENode_Double(double value, u32 valueType)
    : ENode_Number(value, kNode_DoubleConst, kExpr_DOUBLE, valueType, 40) {}

smart_ptr<I_Node> ENode_Double::Clone() const { return smart_ptr<I_Node>(new ENode_Double(*this)); }

i32 ENode_Double::get_Long(REC_ID) { return DoubleToLong(mValue); }
i64 ENode_Double::get_LLong(REC_ID) { return DoubleToLLong(mValue); }
double ENode_Double::get_Double(REC_ID) { return mValue; }

void ENode_Double::DumpValue(I_OStream& out) const {
    String line(get_DumpLabel());
    line.addDouble(mValue);
    line += " )";
    PutConstLine(out, line);
}

}  // namespace brik
