#include "Nodes/Expressions/Constants/ENode_HexStr.h"

#include <algorithm>
#include <cstring>

#include "Codecs/HexText.h"
#include "Values/Binary/Value_Raw.h"

namespace brik {

namespace internal {

u32 ReadHexNumber(const char* text, size_t length) {
    if (!text) return 0;
    size_t i = 0;
    auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    while (i < length && isSpace(text[i])) ++i;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // "0x" counts only when a digit follows; else the 0 alone is read.
    if (i + 2 < length && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') && digit(text[i + 2]) >= 0)
        i += 2;
    u64 value = 0;
    bool overflow = false;
    for (; i < length && digit(text[i]) >= 0; ++i) {
        value = value * 16 + static_cast<u64>(digit(text[i]));
        if (value > 0xFFFFFFFFull) {
            overflow = true;
            value = 0xFFFFFFFFull;
        }
    }
    if (overflow) return 0xFFFFFFFFu;
    const u32 low = static_cast<u32>(value);
    return negative ? static_cast<u32>(0u - low) : low;
}

}  // namespace internal

ENode_HexStr::ENode_HexStr(std::string hexText) : ENode_HexStr(std::move(hexText), kTypeFixedBinary) {}

ENode_HexStr::ENode_HexStr(std::string hexText, u32 valueType)
    : ENode_Const(kNode_StringConst), mHexText(std::move(hexText)) {
    u32 length = static_cast<u32>(mHexText.size());
    mData.reset(DataFromHexString(mHexText.c_str(), length));
    mDataLength = mData ? length : 0;
    mType = kExpr_STRING;
    mValueType = static_cast<i32>(valueType);
    mLengthClass = kLength_Fixed;
    mLength = static_cast<i32>(mDataLength);
}

ENode_HexStr::ENode_HexStr(const ENode_HexStr& other)
    : ENode_Const(other), mHexText(other.mHexText), mDataLength(other.mDataLength) {
    if (other.mData) {
        mData.reset(new u8[mDataLength ? mDataLength : 1]);
        if (mDataLength) std::memcpy(mData.get(), other.mData.get(), mDataLength);
    }
}

smart_ptr<I_Node> ENode_HexStr::Clone() const { return smart_ptr<I_Node>(new ENode_HexStr(*this)); }

i32 ENode_HexStr::get_Long(REC_ID) {
    return static_cast<i32>(internal::ReadHexNumber(mHexText.data(), mHexText.size()));
}

i64 ENode_HexStr::get_LLong(REC_ID) {
    return static_cast<i64>(internal::ReadHexNumber(mHexText.data(), mHexText.size()));
}

double ENode_HexStr::get_Double(REC_ID) {
    return static_cast<double>(internal::ReadHexNumber(mHexText.data(), mHexText.size()));
}

const u8* ENode_HexStr::get_Bytes() { return mData.get(); }

char16_t* ENode_HexStr::get_String(REC_ID, char16_t* buffer, u32 maxChars) {
    if (!buffer) return nullptr;
    const u64 room = 2 * static_cast<u64>(maxChars);
    const u32 units = static_cast<u32>(std::min<u64>(mDataLength, room) / 2);
    if (units) std::memcpy(buffer, mData.get(), 2 * static_cast<size_t>(units));
    buffer[units] = 0;
    return buffer + units;
}

String ENode_HexStr::get_String(REC_ID, i32 maxChars) {
    u64 n = mDataLength;
    if (maxChars >= 0) n = std::min<u64>(n, 2 * static_cast<u64>(maxChars));
    const i32 units = static_cast<i32>(n / 2);
    if (units == 0) return String();
    String text;
    char16_t* target = text.getBuffer(units + 1);
    std::memcpy(target, mData.get(), 2 * static_cast<size_t>(units));
    text.releaseBuffer(units);
    return text;
}

smart_ptr<I_Value> ENode_HexStr::NewValue() const {
    return smart_ptr<I_Value>(new Value_fixedbinary_null(mDataLength, 0));
}

smart_ptr<I_Value> ENode_FixedBinary::NewValue() const { return ENode_HexStr::NewValue(); }
smart_ptr<I_Value> ENode_Blob::NewValue() const { return ENode_HexStr::NewValue(); }

smart_ptr<I_Value> ENode_VarBinary::NewValue() const {
    return smart_ptr<I_Value>(new Value_varbinary_null(mDataLength, 0));
}

// Nullable, so a null constant gives a null picture rather than an empty one.
smart_ptr<I_Value> ENode_BlobPicture::NewValue() const {
    return smart_ptr<I_Value>(new Value_picture_null(mDataLength, 0));
}

smart_ptr<I_Value> ENode_HexStr::get_Value() {
    smart_ptr<I_Value> value = NewValue();
    if (auto* binary = QueryInterfaceAs<I_ValueBinary>(value.get(), iid::I_ValueBinary)) {
        if (mDataLength) binary->put_Data(mData.get(), mDataLength);
    }
    value->put_IsNull(mIsNull);
    return value;
}

void ENode_HexStr::DumpValue(I_OStream& out) const {
    String line(get_DumpLabel());
    line.append(mHexText.data(), static_cast<i32>(mHexText.size()));
    line += "' )";
    PutConstLine(out, line);
}

}  // namespace brik
