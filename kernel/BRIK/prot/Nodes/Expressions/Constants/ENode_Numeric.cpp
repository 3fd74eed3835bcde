#include "Nodes/Expressions/Constants/ENode_Numeric.h"

#include <algorithm>
#include <cstring>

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

}  // namespace

// Signed integers.

ENode_Int::ENode_Int(i64 value) : ENode_Int(value, kTypeLLong) {}

ENode_Int::ENode_Int(i64 value, u32 valueType) : ENode_Const(kNode_IntConst), mValue(value), mText(20, u'\0', 0) {
    mType = kExpr_INT;
    mValueType = static_cast<i32>(valueType);
    mLengthClass = kLength_Fixed;
}

smart_ptr<I_Node> ENode_Int::Clone() const { return smart_ptr<I_Node>(new ENode_Int(*this)); }

i32 ENode_Int::get_Long(REC_ID) { return static_cast<i32>(static_cast<u32>(static_cast<u64>(mValue))); }
i64 ENode_Int::get_LLong(REC_ID) { return mValue; }
double ENode_Int::get_Double(REC_ID) { return static_cast<double>(mValue); }

u32 ENode_Int::CalcStringLength(REC_ID) {
    if (mLength != 0) return static_cast<u32>(mLength);
    mText.setLLong(mValue);
    return static_cast<u32>(mText.length());
}

char16_t* ENode_Int::get_String(REC_ID record, char16_t* buffer, u32 maxChars) {
    return CopyText(mText, get_StringLength(record), buffer, maxChars);
}

String ENode_Int::get_String(REC_ID record, i32 maxChars) {
    return HeadOf(mText, get_StringLength(record), maxChars);
}

void ENode_Int::put_LLong(i64 value) {
    mValue = value;
    mIsNull = false;
    mLength = 0;
}

void ENode_Int::Assign(smart_ptr<I_ENode> source) {
    if (source) {
        mValue = source->get_LLong(0);
        mIsNull = source->get_IsNull();
    } else {
        mValue = 0;
        mIsNull = true;
    }
    mLength = 0;
}

smart_ptr<I_Value> ENode_Int::get_Value() {
    smart_ptr<I_Value> value = NewNullable(static_cast<u32>(mValueType));
    if (!value) return nullptr;
    value->put_LLong(mValue);
    value->put_IsNull(mIsNull);
    return value;
}

void ENode_Int::DumpValue(I_OStream& out) const {
    String line(get_DumpLabel());
    line.addLLong(mValue);
    line += " )";
    PutConstLine(out, line);
}

// Unsigned integers.

ENode_UInt::ENode_UInt(u64 value) : ENode_UInt(value, kTypeULLong) {}

ENode_UInt::ENode_UInt(u64 value, u32 valueType)
    : ENode_Const(kNode_IntConst), mValue(value), mText(20, u'\0', 0) {
    mType = kExpr_INT;
    mValueType = static_cast<i32>(valueType);
    mLengthClass = kLength_Fixed;
}

smart_ptr<I_Node> ENode_UInt::Clone() const { return smart_ptr<I_Node>(new ENode_UInt(*this)); }

i32 ENode_UInt::get_Long(REC_ID) { return static_cast<i32>(static_cast<u32>(mValue)); }
i64 ENode_UInt::get_LLong(REC_ID) { return static_cast<i64>(mValue); }
double ENode_UInt::get_Double(REC_ID) { return static_cast<double>(mValue); }

u32 ENode_UInt::CalcStringLength(REC_ID) {
    if (mLength != 0) return static_cast<u32>(mLength);
    mText.setULLong(mValue);
    return static_cast<u32>(mText.length());
}

char16_t* ENode_UInt::get_String(REC_ID record, char16_t* buffer, u32 maxChars) {
    return CopyText(mText, get_StringLength(record), buffer, maxChars);
}

String ENode_UInt::get_String(REC_ID record, i32 maxChars) {
    return HeadOf(mText, get_StringLength(record), maxChars);
}

void ENode_UInt::put_LLong(i64 value) {
    mValue = static_cast<u64>(value);
    mIsNull = false;
    mLength = 0;
}

void ENode_UInt::Assign(smart_ptr<I_ENode> source) {
    if (source) {
        mValue = static_cast<u64>(source->get_LLong(0));
        mIsNull = source->get_IsNull();
    } else {
        mValue = 0;
        mIsNull = true;
    }
    mLength = 0;
}

smart_ptr<I_Value> ENode_UInt::get_Value() {
    smart_ptr<I_Value> value = NewNullable(static_cast<u32>(mValueType));
    if (!value) return nullptr;
    value->put_ULLong(mValue);
    value->put_IsNull(mIsNull);
    return value;
}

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
    : ENode_Const(kNode_DoubleConst), mValue(value), mText(40, u'\0', 0) {
    mType = kExpr_DOUBLE;
    mValueType = static_cast<i32>(valueType);
    mLengthClass = kLength_Fixed;
}

smart_ptr<I_Node> ENode_Double::Clone() const { return smart_ptr<I_Node>(new ENode_Double(*this)); }

i32 ENode_Double::get_Long(REC_ID) { return DoubleToLong(mValue); }
i64 ENode_Double::get_LLong(REC_ID) { return DoubleToLLong(mValue); }
double ENode_Double::get_Double(REC_ID) { return mValue; }

u32 ENode_Double::CalcStringLength(REC_ID) {
    if (mLength != 0) return static_cast<u32>(mLength);
    mText.setDouble(mValue);
    return static_cast<u32>(mText.length());
}

char16_t* ENode_Double::get_String(REC_ID record, char16_t* buffer, u32 maxChars) {
    return CopyText(mText, get_StringLength(record), buffer, maxChars);
}

String ENode_Double::get_String(REC_ID record, i32 maxChars) {
    return HeadOf(mText, get_StringLength(record), maxChars);
}

void ENode_Double::put_Double(double value) {
    mValue = value;
    mIsNull = false;
    mLength = 0;
}

void ENode_Double::Assign(smart_ptr<I_ENode> source) {
    if (source) {
        mValue = source->get_Double(0);
        mIsNull = source->get_IsNull();
    } else {
        mValue = 0.0;
        mIsNull = true;
    }
    mLength = 0;
}

smart_ptr<I_Value> ENode_Double::get_Value() {
    smart_ptr<I_Value> value = NewNullable(static_cast<u32>(mValueType));
    if (!value) return nullptr;
    value->put_Double(mValue);
    value->put_IsNull(mIsNull);
    return value;
}

void ENode_Double::DumpValue(I_OStream& out) const {
    String line(get_DumpLabel());
    line.addDouble(mValue);
    line += " )";
    PutConstLine(out, line);
}

}  // namespace brik
