// A variant value as a constant: every reading is that of the inner value. A variant that holds
// no inner value, or a null one, reads as null.
#pragma once

#include "Nodes/Expressions/Constants/ENode_Const.h"
#include "Values/I_ValueVariant.h"

namespace brik {

class ENode_Variant : public ENode_Const {
  public:
    explicit ENode_Variant(smart_ptr<I_ValueVariant> variant);
    // The copy holds a copy of the variant value.
    ENode_Variant(const ENode_Variant& other);

    smart_ptr<I_Node> Clone() const override;

    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
    double get_Double(REC_ID record) override;
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override;
    String get_String(REC_ID record, i32 maxChars) override;
    // Null, and the null flag left as it is.
    smart_ptr<ENode_Array> get_Array(REC_ID record) override;
    smart_ptr<I_ValueVariant> get_Variant(REC_ID record) override;
    u32 CalcStringLength(REC_ID record) override;
    // A copy of the variant value (a null variant value when there is none).
    smart_ptr<I_Value> get_Value() override;
    // A variant source replaces the variant; another source's value goes inside it.
    void Assign(smart_ptr<I_ENode> source) override;
    void DumpValue(I_OStream& out) const override;

  private:
    // The inner value; null (and the flag set) when there is none or it is null.
    smart_ptr<I_Value> Inner();

    smart_ptr<I_ValueVariant> mVariant;
};

}  // namespace brik
