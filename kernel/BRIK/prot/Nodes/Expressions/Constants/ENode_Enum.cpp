#include "Nodes/Expressions/Constants/ENode_Enum.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Type.h"
#include "Values/Value_enum.h"

namespace brik {

namespace {

// The ordinal as the type's u16, checked; numbers beyond 16 bits are refused rather than cut.
u16 CheckedOrdinal(i64 ordinal, const smart_ptr<I_Type_Enumerated>& type) {
    if (ordinal < 0 || ordinal > 0xFFFF) {
        auto* face = type ? QueryInterfaceAs<I_Type>(type.get(), iid::I_Type) : nullptr;
        String name = face ? face->get_TypeName() : String();
        String number;
        number.setLLong(ordinal);
        throw xValueError(ERR_ENUM_VALUE_INVALID, number.c_str(), name.c_str());
    }
    const auto n = static_cast<u16>(ordinal);
    CheckValue(n, type);
    return n;
}

}  // namespace

ENode_Enum::ENode_Enum(smart_ptr<I_Type_Enumerated> type, i32 ordinal)
    : ENode_Const(kNode_IntConst), mValue(static_cast<u32>(ordinal)), mEnumType(std::move(type)) {
    mType = kExpr_ENUM;
    mValueType = static_cast<i32>(kTypeEnum);
    mLengthClass = kLength_Variable;
    CheckedOrdinal(ordinal, mEnumType);
    if (mEnumType) mBoundObject = smart_ptr<I_Unknown>(QueryInterfaceAs<I_Type>(mEnumType.get(), iid::I_Type));
}

smart_ptr<I_Node> ENode_Enum::Clone() const { return smart_ptr<I_Node>(new ENode_Enum(*this)); }

i32 ENode_Enum::get_Long(REC_ID) { return static_cast<i32>(mValue); }
i64 ENode_Enum::get_LLong(REC_ID) { return static_cast<i64>(mValue); }
double ENode_Enum::get_Double(REC_ID) { return static_cast<double>(mValue); }

u32 ENode_Enum::CalcStringLength(REC_ID) {
    if (mLength != 0) return static_cast<u32>(mLength);
    mText = mEnumType ? mEnumType->get_IdentAsString(static_cast<u16>(mValue)) : String();
    return static_cast<u32>(mText.length());
}

char16_t* ENode_Enum::get_String(REC_ID record, char16_t* buffer, u32 maxChars) {
    const u32 n = std::min(get_StringLength(record), maxChars);
    if (!buffer) return nullptr;
    if (n) std::memcpy(buffer, mText.c_str(), n * sizeof(char16_t));
    buffer[n] = 0;
    return buffer + n;
}

String ENode_Enum::get_String(REC_ID record, i32 maxChars) {
    u32 n = get_StringLength(record);
    if (maxChars >= 0) n = std::min(n, static_cast<u32>(maxChars));
    return n ? mText.left(static_cast<i32>(n)) : String();
}

smart_ptr<I_Value> ENode_Enum::get_Value() {
    smart_ptr<I_Value> value(internal::CreateValue_Enum(mEnumType, 1, false));
    if (mIsNull) value->put_IsNull(true);
    else value->put_ULong(mValue);
    return value;
}

void ENode_Enum::Assign(smart_ptr<I_ENode> source) {
    if (!source) {
        mIsNull = true;
        mLength = 0;
        return;
    }
    if (source->get_Type() == kExpr_STRING) {
        const String text = source->get_String(0, -1);
        mValue = source->get_IsNull() ? 0 : GetEnumValueAsInt(text, mEnumType);
    } else {
        mValue = CheckedOrdinal(source->get_Long(0), mEnumType);
    }
    mIsNull = source->get_IsNull();
    mLength = 0;
}

void ENode_Enum::DumpValue(I_OStream& out) const {
    String line("ENode_Enum( ");
    line.addLLong(static_cast<i64>(mValue));
    line += " )";
    PutConstLine(out, line);
}

}  // namespace brik
