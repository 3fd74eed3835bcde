// A value of an enumerated type: the ordinal and the type that names it. The identifier text is
// looked up in the type on every read, so renaming an identifier shows at once.
#pragma once

#include "Interfaces/I_Type_Enumerated.h"
#include "Nodes/Expressions/Constants/ENode_Const.h"

namespace brik {

class ENode_Enum : public ENode_Const {
  public:
    // An ordinal the type does not define (0 always is): xValueError 0x62509.
    ENode_Enum(smart_ptr<I_Type_Enumerated> type, i32 ordinal);
    ENode_Enum(const ENode_Enum& other) = default;

    smart_ptr<I_Node> Clone() const override;

    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
    double get_Double(REC_ID record) override;
    u32 CalcStringLength(REC_ID record) override;
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override;
    String get_String(REC_ID record, i32 maxChars) override;
    // Enum8 or Enum16 by the type's maximum; any other maximum: xFeatureError 0xA000.
    smart_ptr<I_Value> get_Value() override;
    // A string source names an identifier or spells an ordinal; others give their number.
    void Assign(smart_ptr<I_ENode> source) override;
    void DumpValue(I_OStream& out) const override;

    smart_ptr<I_Type_Enumerated> get_EnumType() const { return mEnumType; }

  private:
    u32 mValue;
    String mText;
    smart_ptr<I_Type_Enumerated> mEnumType;
};

}  // namespace brik
