#include "Nodes/Expressions/Constants/ENode_Const.h"

#include "Streams/I_Stream.h"
#include "Values/I_Value.h"
#include "Values/I_ValueVariant.h"
#include "Values/Value_Registry.h"

namespace brik {

ENode_Const::ENode_Const(i32 kind) : ENode(kind) {}

void ENode_Const::Dump(I_OStream& out) const { DumpValue(out); }

smart_ptr<I_Node> ENode_Const::Clone() const { return smart_ptr<I_Node>(new ENode_Const(*this)); }

i32 ENode_Const::get_Level() { return mLevel; }

smart_ptr<I_ValueVariant> ENode_Const::get_Variant(REC_ID) {
    smart_ptr<I_Value> holder(internal::CreateValue(kTypeVariant, 1));
    smart_ptr<I_ValueVariant> variant = QueryInterfacePtr<I_ValueVariant>(holder, iid::I_ValueVariant);
    smart_ptr<I_Value> value = get_Value();
    if (value && value->get_Type() == kTypeVariant) {
        // Already a variant: hand out its own face rather than wrapping it twice.
        return QueryInterfacePtr<I_ValueVariant>(value, iid::I_ValueVariant);
    }
    if (variant) variant->put_VariantValue(smart_ptr<const I_Value>(value.get()));
    return variant;
}

void ENode_Const::SetNull() { mIsNull = true; }

void ENode_Const::DumpValue(I_OStream&) const {}

ENode_Null::ENode_Null() : ENode_Const(kNode_General) { mIsNull = true; }

smart_ptr<I_Node> ENode_Null::Clone() const { return smart_ptr<I_Node>(new ENode_Null(*this)); }

i32 ENode_Null::get_SpecialTag() { return kTag_NullLiteral; }

String ENode_Null::get_String(REC_ID, i32) {
    mIsNull = true;
    return String();
}

smart_ptr<I_Value> ENode_Null::get_Value() {
    smart_ptr<I_Value> value(internal::CreateValue(kTypeLong, 1));
    if (value) value->put_IsNull(true);
    return value;
}

void ENode_Null::DumpValue(I_OStream& out) const { PutConstLine(out, String("ENode_Null")); }

void PutConstLine(I_OStream& out, const String& text) {
    if (text.length() == 0) return;
    out.WriteIndent();
    out.put(text.c_str(), -1);
    out.put('\n');
}

}  // namespace brik
