#include "Nodes/Expressions/Predicates/PinnedOperand.h"

#include <utility>

#include "Nodes/Expressions/Constants/ENode_Array.h"
#include "Values/I_ValueVariant.h"

namespace brik {

PinnedOperand::PinnedOperand(smart_ptr<I_ENode> source) : ENode(kNode_General), mSource(std::move(source)) {}

template <class T, class Read>
const T& PinnedOperand::Pinned(u32 kind, T& slot, bool& slotNull, Read read) {
    if (!(mHave & kind)) {
        slot = read();
        slotNull = mSource->get_IsNull();
        mHave |= kind;
    }
    mIsNull = slotNull;
    return slot;
}

i32 PinnedOperand::get_Long(REC_ID record) {
    return Pinned(kLong, mLong, mLongNull, [&] { return mSource->get_Long(record); });
}

i64 PinnedOperand::get_LLong(REC_ID record) {
    return Pinned(kLLong, mLLong, mLLongNull, [&] { return mSource->get_LLong(record); });
}

double PinnedOperand::get_Double(REC_ID record) {
    return Pinned(kDouble, mDouble, mDoubleNull, [&] { return mSource->get_Double(record); });
}

const String& PinnedOperand::Text(REC_ID record) {
    return Pinned(kText, mText, mTextNull, [&] { return mSource->get_String(record, -1); });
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
    return Pinned(kArray, mArray, mArrayNull, [&] { return mSource->get_Array(record); });
}

smart_ptr<I_ValueVariant> PinnedOperand::get_Variant(REC_ID record) {
    return Pinned(kVariant, mVariant, mVariantNull, [&] { return mSource->get_Variant(record); });
}

}  // namespace brik
