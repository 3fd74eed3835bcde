// CAST(expression AS type): the node gives its expression the target's result type and answers
// each reading by the same reading of the expression. A text or another date kind cast to DATE,
// TIME or DATETIME is converted (text parsed in the database's date format; unreadable text is
// NULL) instead of having its bits read as a packed date.
#pragma once

#include "Nodes/Functions/ENode_Func.h"

namespace brik {

class ENode_TypeDef;
struct DTFormat;
struct I_Database;

class ENode_Func_Cast : public ENode_Func {
  public:
    // The second argument is the target's type definition.
    ENode_Func_Cast(smart_ptr<I_ENode> expression, smart_ptr<I_ENode> target);
    // The copy has no target until it is bound.
    ENode_Func_Cast(const ENode_Func_Cast& other);
    ~ENode_Func_Cast() override;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Cast(*this)); }

    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
    double get_Double(REC_ID record) override;
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override;
    String get_String(REC_ID record, i32 maxChars) override;
    // Text (2) for String, VarChar and Text targets, else 1; nothing before binding.
    void CalcLengthClass() override;
    // The expression's, whatever length the type declares.
    u32 CalcStringLength(REC_ID record) override;
    // Binds both arguments, takes the target and refuses the types a cast cannot give
    // (xFeatureError 0xA000 "Cast to <type>").
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
    void ComputeResultType() override;

    ENode_TypeDef* get_Target() const { return mTarget.get(); }

  private:
    // Whether the expression's value is converted rather than forwarded.
    bool Converts();
    // The converted packed word for the record; sets the null flag.
    i64 ConvertedWord(REC_ID record);
    const DTFormat* Format() const;

    smart_ptr<ENode_TypeDef> mTarget;
    // Borrowed: the database the cast was bound in, whose date format texts are read with.
    I_Database* mDatabase = nullptr;
};

// Whether CAST accepts the value type code as its target.
bool IsCastTargetAccepted(u32 code);

}  // namespace brik
