#include "Nodes/Expressions/Predicates/PinnedOperand.h"

#include <utility>

#include "Nodes/Expressions/Constants/ENode_Array.h"
#include "Values/I_ValueVariant.h"

namespace brik {

PinnedOperand::PinnedOperand(smart_ptr<I_ENode> source) : ENode(kNode_General), mSource(std::move(source)) {}

i32 PinnedOperand::get_Long(REC_ID record) {
    if (!(mHave & kLong)) {
        mLong = mSource->get_Long(record);
        mLongNull = mSource->get_IsNull();
        mHave |= kLong;
    }
    mIsNull = mLongNull;
    return mLong;
}

i64 PinnedOperand::get_LLong(REC_ID record) {
    if (!(mHave & kLLong)) {
        mLLong = mSource->get_LLong(record);
        mLLongNull = mSource->get_IsNull();
        mHave |= kLLong;
    }
    mIsNull = mLLongNull;
    return mLLong;
}

double PinnedOperand::get_Double(REC_ID record) {
    if (!(mHave & kDouble)) {
        mDouble = mSource->get_Double(record);
        mDoubleNull = mSource->get_IsNull();
        mHave |= kDouble;
    }
    mIsNull = mDoubleNull;
    return mDouble;
}

const String& PinnedOperand::Text(REC_ID record) {
    if (!(mHave & kText)) {
        mText = mSource->get_String(record, -1);
        mTextNull = mSource->get_IsNull();
        mHave |= kText;
    }
    mIsNull = mTextNull;
    return mText;
}

String PinnedOperand::get_String(REC_ID record, i32 maxChars) {
    const String& text = Text(record);
    if (maxChars < 0 || maxChars >= text.length()) return text;
    return String(text.c_str(), maxChars);
}

char16_t* PinnedOperand::get_String(REC_ID record, char16_t* buffer, u32 maxChars) {
    const String& text = Text(record);
    if (mIsNull) return nullptr;
    u32 length = static_cast<u32>(text.length());
    if (length > maxChars) length = maxChars;
    for (u32 i = 0; i < length; ++i) buffer[i] = text.c_str()[i];
    buffer[length] = 0;
    return buffer + length;
}

u32 PinnedOperand::get_StringLength(REC_ID record) {
    const bool wasNull = mIsNull;
    const u32 length = static_cast<u32>(Text(record).length());
    mIsNull = wasNull;
    return length;
}

smart_ptr<ENode_Array> PinnedOperand::get_Array(REC_ID record) {
    if (!(mHave & kArray)) {
        mArray = mSource->get_Array(record);
        mArrayNull = mSource->get_IsNull();
        mHave |= kArray;
    }
    mIsNull = mArrayNull;
    return mArray;
}

smart_ptr<I_ValueVariant> PinnedOperand::get_Variant(REC_ID record) {
    if (!(mHave & kVariant)) {
        mVariant = mSource->get_Variant(record);
        mVariantNull = mSource->get_IsNull();
        mHave |= kVariant;
    }
    mIsNull = mVariantNull;
    return mVariant;
}

}  // namespace brik
