#include "Nodes/Expressions/Constants/ENode_Variant.h"

#include <algorithm>
#include <cstring>

#include "Nodes/Expressions/Constants/ENode_Array.h"
#include "Values/Value_Registry.h"

namespace brik {

namespace {

smart_ptr<I_ValueVariant> CopyOf(const smart_ptr<I_ValueVariant>& variant) {
    if (!variant) return nullptr;
    auto* value = QueryInterfaceAs<I_Value>(variant.get(), iid::I_Value);
    if (!value) return nullptr;
    smart_ptr<I_Value> copy = value->Clone(true);
    return QueryInterfacePtr<I_ValueVariant>(copy, iid::I_ValueVariant);
}

}  // namespace

ENode_Variant::ENode_Variant(smart_ptr<I_ValueVariant> variant)
    : ENode_Const(kNode_VariantConst), mVariant(std::move(variant)) {
    mType = kExpr_VARIANT;
    mValueType = static_cast<i32>(kTypeVariant);
}

ENode_Variant::ENode_Variant(const ENode_Variant& other) : ENode_Const(other), mVariant(CopyOf(other.mVariant)) {}

smart_ptr<I_Node> ENode_Variant::Clone() const { return smart_ptr<I_Node>(new ENode_Variant(*this)); }

smart_ptr<I_Value> ENode_Variant::Inner() {
    smart_ptr<I_Value> inner = mVariant ? mVariant->get_VariantValue() : nullptr;
    mIsNull = !inner || inner->get_IsNull();
    return mIsNull ? nullptr : inner;
}

i32 ENode_Variant::get_Long(REC_ID) {
    smart_ptr<I_Value> inner = Inner();
    return inner ? inner->get_Long() : 0;
}

i64 ENode_Variant::get_LLong(REC_ID) {
    smart_ptr<I_Value> inner = Inner();
    return inner ? inner->get_LLong() : 0;
}

double ENode_Variant::get_Double(REC_ID) {
    smart_ptr<I_Value> inner = Inner();
    return inner ? inner->get_Double() : 0.0;
}

char16_t* ENode_Variant::get_String(REC_ID, char16_t* buffer, u32 maxChars) {
    smart_ptr<I_Value> inner = Inner();
    if (!inner || !buffer) return nullptr;
    const String text = inner->get_String(-1);
    const u32 n = std::min(static_cast<u32>(text.length()), maxChars);
    if (n) std::memcpy(buffer, text.c_str(), n * sizeof(char16_t));
    buffer[n] = 0;
    return buffer + n;
}

String ENode_Variant::get_String(REC_ID, i32 maxChars) {
    smart_ptr<I_Value> inner = Inner();
    if (!inner) return String();
    String text = inner->get_String(-1);
    if (maxChars >= 0 && maxChars < text.length()) text.truncate(maxChars);
    return text;
}

smart_ptr<ENode_Array> ENode_Variant::get_Array(REC_ID) { return nullptr; }

smart_ptr<I_ValueVariant> ENode_Variant::get_Variant(REC_ID) {
    return QueryInterfacePtr<I_ValueVariant>(get_Value(), iid::I_ValueVariant);
}

u32 ENode_Variant::CalcStringLength(REC_ID) {
    if (mLength != 0) return static_cast<u32>(mLength);
    smart_ptr<I_Value> inner = Inner();
    mLength = inner ? static_cast<i32>(inner->get_MaxChars()) : 0;
    return static_cast<u32>(mLength);
}

smart_ptr<I_Value> ENode_Variant::get_Value() {
    if (auto* value = mVariant ? QueryInterfaceAs<I_Value>(mVariant.get(), iid::I_Value) : nullptr)
        return value->Clone(true);
    smart_ptr<I_Value> empty(internal::CreateValue(kTypeVariant, 1));
    if (empty) empty->put_IsNull(true);
    return empty;
}

void ENode_Variant::Assign(smart_ptr<I_ENode> source) {
    mLength = 0;
    if (!mVariant) mVariant = QueryInterfacePtr<I_ValueVariant>(smart_ptr<I_Value>(internal::CreateValue(kTypeVariant, 1)),
                                                                iid::I_ValueVariant);
    mIsNull = !source || source->get_IsNull();
    if (mIsNull) {
        if (auto* value = mVariant ? QueryInterfaceAs<I_Value>(mVariant.get(), iid::I_Value) : nullptr)
            value->put_IsNull(true);
        return;
    }
    smart_ptr<I_Value> value = source->get_Value();
    if (value && value->get_Type() == kTypeVariant) {
        mVariant = QueryInterfacePtr<I_ValueVariant>(value, iid::I_ValueVariant);
    } else if (mVariant) {
        mVariant->put_VariantValue(smart_ptr<const I_Value>(value.get()));
    }
}

void ENode_Variant::DumpValue(I_OStream& out) const { PutConstLine(out, String("ENode_Variant() ")); }

}  // namespace brik
